// A small control container for the tests: a private registry store for the
// whole test program, the module loaded as a container would, and the site
// objects a container hands the control, recording what the control calls.
#pragma once
#include "com/ComPtr.h"
#include "com/Ole.h"
#include "fraction_control/Numbrel.h"

#include <string>
#include <vector>

namespace container {

// The control made through the module's own class factory (no registry).
com::ComPtr<IFraction> createDirect();
// A font object for DejaVu Sans at the given size in points.
com::ComPtr<IFontDisp> makeFont(int points = 12);
// Registers the built module in the test's registry store.
HRESULT registerModule();
HRESULT unregisterModule();
const char* modulePath();

// Records every call the control makes on its site.
class Site final : public IOleClientSite,
                   public IOleInPlaceSiteWindowless,
                   public IAdviseSink,
                   public IPropertyNotifySink {
public:
    RECT position{10, 20, 130, 80};
    bool windowless = true;
    bool nullFrame = true;    // the site hands out no frame or document
    bool refuseEdits = false; // OnRequestEdit answers S_FALSE
    std::vector<std::string> calls;
    RECT lastPosRect{};
    std::vector<DISPID> changed;
    int viewChanges = 0;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    ULONG refs() const { return m_refs; }

    // IOleClientSite
    HRESULT SaveObject() override { return S_OK; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow and the in-place sites
    HRESULT GetWindow(HWND* w) override {
        *w = nullptr;
        return E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                             OLEINPLACEFRAMEINFO*) override;
    HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT DiscardUndoState() override { return S_OK; }
    HRESULT DeactivateAndUndo() override { return S_OK; }
    HRESULT OnPosRectChange(LPCRECT rect) override {
        calls.push_back("OnPosRectChange");
        lastPosRect = *rect;
        return S_OK;
    }
    HRESULT OnInPlaceActivateEx(BOOL*, DWORD) override {
        calls.push_back("OnInPlaceActivateEx");
        return S_OK;
    }
    HRESULT OnInPlaceDeactivateEx(BOOL) override { return S_OK; }
    HRESULT RequestUIActivate() override { return S_OK; }
    HRESULT CanWindowlessActivate() override { return windowless ? S_OK : S_FALSE; }
    HRESULT GetCapture() override { return S_FALSE; }
    HRESULT SetCapture(BOOL) override { return S_OK; }
    HRESULT GetFocus() override { return S_FALSE; }
    HRESULT SetFocus(BOOL) override { return S_OK; }
    HRESULT GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
    HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT InvalidateRect(LPCRECT, BOOL) override {
        calls.push_back("InvalidateRect");
        return S_OK;
    }
    HRESULT InvalidateRgn(HRGN, BOOL) override { return S_OK; }
    HRESULT ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    HRESULT AdjustRect(LPRECT) override { return S_OK; }
    HRESULT OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
    // IAdviseSink
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD, LONG) override { ++viewChanges; }
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    // IPropertyNotifySink
    HRESULT OnChanged(DISPID id) override {
        changed.push_back(id);
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override {
        calls.push_back("OnRequestEdit");
        return refuseEdits ? S_FALSE : S_OK;
    }

private:
    ULONG m_refs = 1; // owned by the test
};

} // namespace container
