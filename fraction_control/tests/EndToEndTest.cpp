// One container session from start to end: register the module, create the
// control by ProgID, site it, set it up through IDispatch and IFraction, draw
// every layout, save, load into a fresh control that draws the same, and
// unregister.
#include "Container.h"

#include "com/Activation.h"
#include "com/Guids.h"
#include "com/Runtime.h"
#include "draw/RasterDC.h"

#include <gtest/gtest.h>

namespace {

using com::ComPtr;

// The session depends on its order: registration comes before any lookup by ProgID, the client
// site before InitNew, and the release of every interface before the module is unloaded and
// unregistered. createByProgId gives an empty pointer when the ProgID does not resolve, which the
// last check uses as proof of unregistration. Pixel lists from paint carry the drawing checks and
// the comparison of the saved control with the loaded one.
ComPtr<IFraction> createByProgId(const char16_t* progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid)))
        return {};
    ComPtr<IFraction> control;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFraction, control.putVoid());
    return control;
}

// Automation requires the new value of a property put to be a named argument with the id
// DISPID_PROPERTYPUT, hence one argument of which one is named.
HRESULT putByDispatch(IDispatch* object, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// Pixels are stored row by row, so (x, y) is at y * 120 + x; (119, 30), for example, is element
// 3719.
std::vector<COLORREF> paint(IFraction* control) {
    ComPtr<IViewObject> view;
    control->QueryInterface(IID_IViewObject, view.putVoid());
    draw::RasterDC dc(120, 60);
    RECTL bounds{0, 0, 120, 60};
    EXPECT_EQ(
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.hdc(), &bounds, nullptr, nullptr, 0),
        S_OK);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            pixels.push_back(dc.pixel(x, y));
    return pixels;
}

TEST(EndToEnd, aContainerSession) {
    ASSERT_EQ(container::registerModule(), S_OK);
    auto control = createByProgId(u"Numbrel.Fraction.1");
    ASSERT_TRUE(control);

    container::Site site;
    ComPtr<IOleObject> ole;
    ASSERT_EQ(control.as(IID_IOleObject, ole), S_OK);
    DWORD misc = 0;
    ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // With this flag set a container must hand over its site before initialising or loading the
    // control, which is the order followed below.
    EXPECT_NE(misc & OLEMISC_SETCLIENTSITEFIRST, 0u);
    ASSERT_EQ(ole->SetClientSite(&site), S_OK);
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(control.as(IID_IPersistStreamInit, persist), S_OK);
    ASSERT_EQ(persist->InitNew(), S_OK);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, nullptr, &site.position), S_OK);

    // Texts and layout through IDispatch, colours and font through IFraction.
    VARIANT args[2];
    // Invoke takes arguments last to first: args[1] is the first parameter, the numerator "3", and
    // args[0] the denominator "8".
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(u"3");
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"8");
    DISPPARAMS call{args, nullptr, 2, 0};
    ASSERT_EQ(control->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &call, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    ASSERT_EQ(control->put_ForeColor(RGB(255, 0, 0)), S_OK);
    ASSERT_EQ(control->put_BackColor(RGB(0, 255, 0)), S_OK);
    ASSERT_EQ(control->putref_Font(container::makeFont().get()), S_OK);
    EXPECT_GT(site.calls.size(), 0u);

    for (LONG layout : {fracHorizontal, fracDiagonal, fracTolerance}) {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = layout;
        ASSERT_EQ(putByDispatch(control.get(), 5, v), S_OK);
        std::vector<COLORREF> pixels = paint(control.get());
        auto at = [&](int x, int y) { return pixels[size_t(y) * 120 + size_t(x)]; };
        // Both ends of row 30 are tested because only the bar reaches from edge to edge.
        const bool bar = at(0, 30) == RGB(255, 0, 0) && at(119, 30) == RGB(255, 0, 0);
        EXPECT_EQ(bar, layout == fracHorizontal) << layout;
        bool slantStart = false; // the slanted line begins on row 7 (an eighth of 60)
        for (int x = 0; x < 60; ++x)
            slantStart = slantStart || at(x, 7) == RGB(255, 0, 0);
        EXPECT_EQ(slantStart, layout == fracDiagonal) << layout;
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), RGB(0, 255, 0)), 0) << "text in the text colour";
    }

    // S_OK means dirty and S_FALSE clean. Both are success codes, so they are compared exactly and
    // not through SUCCEEDED.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    const std::vector<COLORREF> before = paint(control.get());

    // The ProgID without a version number must lead to a control that reads the same stream.
    auto fresh = createByProgId(u"Numbrel.Fraction");
    ASSERT_TRUE(fresh);
    ComPtr<IPersistStreamInit> freshPersist;
    fresh.as(IID_IPersistStreamInit, freshPersist);
    LARGE_INTEGER zero;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(freshPersist->Load(stream.get()), S_OK);
    EXPECT_EQ(paint(fresh.get()), before);

    ole->Close(OLECLOSE_NOSAVE);
    ole->SetClientSite(nullptr);
    ole.reset();
    persist.reset();
    control.reset();
    freshPersist.reset();
    fresh.reset();
    // The site lives on the stack, so its count must be back at 1 here; a reference still held
    // would outlive it.
    EXPECT_EQ(site.refs(), 1u);
    CoFreeUnusedLibraries();
    ASSERT_EQ(container::unregisterModule(), S_OK);
    EXPECT_FALSE(createByProgId(u"Numbrel.Fraction.1"));
}

} // namespace
