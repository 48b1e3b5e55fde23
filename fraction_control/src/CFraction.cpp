/*
 * Implements a windowless COM control that draws a numerator over or beside a denominator. A
 * container finds the interfaces through QueryInterface, hands over its client site, and activates
 * the control with DoVerb, which obtains the in-place site that later redraw and resize requests
 * need. Property setters change the stored state and mark it dirty; the font and fore colour
 * setters also ask the property sinks first and tell them and the view afterwards. Drawing runs
 * from Draw to OnDraw and reads that state. Held sites, sinks and fonts are counted references
 * that the destructor gives back.
 */
#include "CFraction.h"

#include "FractionDispatch.h"
#include "Module.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/Guids.h"
#include "com/Runtime.h"
#include "draw/Gdi.h"

#include <algorithm>

namespace numbrel {

namespace {

// Only the fallback for GetMiscStatus. OLEMISC_SETCLIENTSITEFIRST asks the container to set the
// client site before it loads the control's state.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
constexpr DWORD kViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;

// The pointer is cleared before Release runs, so code called back from Release sees null instead
// of a dying object, and a second call does nothing.
template <typename T> void release(T*& p) {
    if (p) {
        T* q = p;
        p = nullptr;
        q->Release();
    }
}

// Returns null when memory runs out. Otherwise the caller owns the string.
BSTR toBstr(const std::string& ansi) {
    std::u16string wide = base::utf8ToUtf16(ansi);
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

// A null BSTR counts as empty text. The length comes from SysStringLen, so an embedded null
// character does not cut the text short.
std::string fromBstr(BSTR text) {
    if (!text)
        return {};
    return base::utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

// Pixels to HIMETRIC at 96 pixels per inch, rounded as the control base does.
LONG pixelToHiMetric(LONG pixels) {
    // 10 pixels give (25400 + 48) / 96 = 265, where the exact value is 264.58. The 64-bit product
    // keeps large pixel counts from overflowing.
    return LONG((2540LL * pixels + 48) / 96);
}

} // namespace

CFraction::CFraction() : m_notify(controllingUnknown()) {
    moduleLock();
}

// Sinks and references go first and the module lock last, since the releases can still run code
// while the object is being torn down.
CFraction::~CFraction() {
    m_notify.disconnectAll();
    release(m_pFont);
    release(m_inPlaceSite);
    release(m_site);
    release(m_viewSink);
    for (auto& [cookie, sink] : m_oleSinks)
        sink->Release();
    release(m_marshaler);
    moduleUnlock();
}

// Must run after construction, because the marshaler is aggregated and takes this control as its
// outer unknown. Until it succeeds, a query for IMarshal ends in E_NOINTERFACE.
HRESULT CFraction::FinalConstruct() {
    return CoCreateFreeThreadedMarshaler(controllingUnknown(), &m_marshaler);
}

// Each base has its own vtable, so the cast must name the interface asked for before the pointer
// becomes void*. IUnknown is answered through IFraction every time, because COM compares that
// pointer to tell whether two interfaces belong to one object. The IMarshal branch returns
// directly, as the marshaler counts its own reference.
HRESULT CFraction::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The interface map, in its order; IMarshal goes to the marshaler.
    void* p = nullptr;
    if (riid == IID_IUnknown || riid == IID_IFraction || riid == IID_IDispatch)
        p = static_cast<IFraction*>(this);
    else if (riid == IID_IViewObjectEx || riid == IID_IViewObject2 || riid == IID_IViewObject)
        p = static_cast<IViewObjectEx*>(this);
    else if (riid == IID_IOleInPlaceObjectWindowless || riid == IID_IOleInPlaceObject ||
             riid == IID_IOleWindow)
        p = static_cast<IOleInPlaceObjectWindowless*>(this);
    else if (riid == IID_IOleInPlaceActiveObject)
        p = static_cast<IOleInPlaceActiveObject*>(this);
    else if (riid == IID_IOleControl)
        p = static_cast<IOleControl*>(this);
    else if (riid == IID_IOleObject)
        p = static_cast<IOleObject*>(this);
    else if (riid == IID_IPersistStreamInit || riid == IID_IPersist)
        p = static_cast<IPersistStreamInit*>(this);
    else if (riid == IID_ISupportErrorInfo)
        p = static_cast<ISupportErrorInfo*>(this);
    else if (riid == IID_IConnectionPointContainer)
        p = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_ISpecifyPropertyPages)
        p = static_cast<ISpecifyPropertyPages*>(this);
    else if (riid == IID_IQuickActivate)
        p = static_cast<IQuickActivate*>(this);
    else if (riid == IID_IPersistStorage)
        p = static_cast<IPersistStorage*>(this);
    else if (riid == IID_IDataObject)
        p = static_cast<IDataObject*>(this);
    else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        p = static_cast<IProvideClassInfo2*>(this);
    else if (riid == IID_IMarshal && m_marshaler)
        return m_marshaler->QueryInterface(riid, object);
    if (!p)
        return E_NOINTERFACE;
    *object = p;
    AddRef();
    return S_OK;
}

// The object keeps the single-thread model: calls come one at a time, so
// the count needs no atomics.
ULONG CFraction::AddRef() {
    return ++m_refs;
}

// The count is copied to a local because the member is gone once the object deletes itself.
ULONG CFraction::Release() {
    ULONG n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CFraction::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

// There is one type description, at index 0. It comes from the same table that GetIDsOfNames and
// Invoke use, so names, ids and calls agree.
HRESULT CFraction::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return com::createTypeInfo(kIFractionDispatch, info);
}

HRESULT CFraction::GetClassInfo(ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    return com::createClassTypeInfo(kFractionClass, info);
}

HRESULT CFraction::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return com::dispatchIdsOfNames(kIFractionDispatch, names, count, ids);
}

// The table turns the id and arguments into a call on IFraction. The locale is ignored and the
// exception record is left untouched.
HRESULT CFraction::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT* argError) {
    return com::dispatchInvoke(kIFractionDispatch, static_cast<IFraction*>(this), id, flags, params, result,
                               argError);
}

// The control's own properties. Setting one marks the control dirty, so that
// a container that saves only dirty controls keeps the change.
HRESULT CFraction::put_BackColor(OLE_COLOR clr) {
    m_textColor = clr;
    setDirty();
    return S_OK;
}

HRESULT CFraction::get_BackColor(OLE_COLOR* pclr) {
    if (!pclr)
        return E_POINTER;
    *pclr = m_textColor;
    return S_OK;
}

// Shares the caller's font object. A sink that refuses the edit stops the change with S_FALSE. The
// new font gets its reference before the old one is released, so that setting the same object
// again cannot destroy it. Null removes the font, after which OnDraw draws nothing.
HRESULT CFraction::putref_Font(IFontDisp* pFont) {
    if (!m_notify.requestEdit(DISPID_FONT))
        return S_FALSE;
    if (pFont)
        pFont->AddRef();
    release(m_pFont);
    m_pFont = pFont;
    setDirty();
    m_notify.changed(DISPID_FONT);
    fireViewChange();
    return S_OK;
}

// Stores a clone, so later changes to the caller's font do not reach the control. If the font is
// null, lacks IFont or cannot be cloned, the control ends up without a font.
HRESULT CFraction::put_Font(IFontDisp* pFont) {
    if (!m_notify.requestEdit(DISPID_FONT))
        return S_FALSE;
    IFontDisp* copy = nullptr;
    if (pFont) {
        com::ComPtr<IFont> font;
        if (SUCCEEDED(pFont->QueryInterface(IID_IFont, font.putVoid()))) {
            com::ComPtr<IFont> clone;
            if (SUCCEEDED(font->Clone(clone.put())) && clone)
                clone->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(&copy));
        }
    }
    release(m_pFont);
    m_pFont = copy;
    setDirty();
    m_notify.changed(DISPID_FONT);
    fireViewChange();
    return S_OK;
}

// With no font set the result is null and still S_OK. Otherwise the caller receives a reference to
// release.
HRESULT CFraction::get_Font(IFontDisp** ppFont) {
    if (!ppFont)
        return E_POINTER;
    *ppFont = m_pFont;
    if (m_pFont)
        m_pFont->AddRef();
    return S_OK;
}

// OnDraw uses this colour for the pen that draws the fraction line, while the text takes
// m_textColor.
HRESULT CFraction::put_ForeColor(OLE_COLOR clr) {
    if (!m_notify.requestEdit(DISPID_FORECOLOR))
        return S_FALSE;
    m_clrForeColor = clr;
    setDirty();
    m_notify.changed(DISPID_FORECOLOR);
    fireViewChange();
    return S_OK;
}

HRESULT CFraction::get_ForeColor(OLE_COLOR* pclr) {
    if (!pclr)
        return E_POINTER;
    *pclr = m_clrForeColor;
    return S_OK;
}

// Replaces both texts together; a null argument empties its part. The change marks the control
// dirty but does not itself request a redraw.
HRESULT CFraction::SetNumeratorAndDenominator(BSTR Numerator, BSTR Denominator) {
    m_numerator = fromBstr(Numerator);
    m_denominator = fromBstr(Denominator);
    setDirty();
    return S_OK;
}

HRESULT CFraction::GetNumeratorAndDenominator(BSTR* Numerator, BSTR* Denominator) {
    // Both pointers are checked first, so no text is left behind on failure.
    if (!Numerator || !Denominator)
        return E_POINTER;
    // Both strings are made before either output is written. SysFreeString accepts null, so the
    // failure path can free both without asking which one failed.
    BSTR n = toBstr(m_numerator), d = toBstr(m_denominator);
    if (!n || !d) {
        SysFreeString(n);
        SysFreeString(d);
        return E_OUTOFMEMORY;
    }
    *Numerator = n;
    *Denominator = d;
    return S_OK;
}

namespace {

HRESULT getValue(LONG* out, LONG value) {
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

HRESULT CFraction::get_Width(LONG* pVal) {
    return getValue(pVal, m_width);
}
// Stores the number alone. The extent that the container sees changes through ChangeSize or
// SetExtent.
HRESULT CFraction::put_Width(LONG newVal) {
    m_width = newVal;
    setDirty();
    return S_OK;
}
HRESULT CFraction::get_Height(LONG* pVal) {
    return getValue(pVal, m_height);
}
HRESULT CFraction::put_Height(LONG newVal) {
    m_height = newVal;
    setDirty();
    return S_OK;
}
HRESULT CFraction::get_FractionType(tagFracType* pVal) {
    if (!pVal)
        return E_POINTER;
    *pVal = tagFracType(m_fracType);
    return S_OK;
}
HRESULT CFraction::put_FractionType(tagFracType newVal) {
    m_fracType = newVal; // other values are kept and draw nothing
    setDirty();
    return S_OK;
}
HRESULT CFraction::get_Zoom(LONG* pVal) {
    return getValue(pVal, m_zoom);
}
HRESULT CFraction::put_Zoom(LONG newVal) {
    m_zoom = newVal;
    setDirty();
    return S_OK;
}
HRESULT CFraction::get_FractionSize(LONG* pVal) {
    return getValue(pVal, m_size);
}
HRESULT CFraction::put_FractionSize(LONG newVal) {
    m_size = newVal;
    setDirty();
    return S_OK;
}

// Resizes an in-place active control from pixel sizes; without an in-place site it returns
// S_FALSE. It converts to HIMETRIC, so 96 pixels become 2540, stores that through SetExtent, then
// reads the position from the site again and passes it to OnPosRectChange. A negative size that
// SetExtent refuses also gives S_FALSE.
HRESULT CFraction::ChangeSize(LONG newWidth, LONG newHeight, LONG) {
    if (!m_inPlaceSite)
        return S_FALSE;
    // The frame and document a site hands out may be null; only those it gave are released.
    auto context = [&](RECT& position) {
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT clip{};
        OLEINPLACEFRAMEINFO info;
        // The site reads cb to learn which size of structure it may fill, so it must be set before
        // the call.
        info.cb = sizeof info;
        m_inPlaceSite->GetWindowContext(&frame, &document, &position, &clip, &info);
        release(frame);
        release(document);
    };
    RECT position{};
    context(position);
    SIZEL size{pixelToHiMetric(newWidth), pixelToHiMetric(newHeight)};
    // The flag stays set, so from here on any SetExtent that changes the size also requests a
    // redraw.
    m_recomposeOnResize = true;
    if (FAILED(SetExtent(DVASPECT_CONTENT, &size)))
        return S_FALSE;
    position = RECT{};
    context(position);
    m_inPlaceSite->OnPosRectChange(&position);
    return S_OK;
}

// Draws inside bounds and leaves the device context with its former pen, brush and font. Without a
// font, or with both texts empty, there is nothing to draw and the result is still S_OK.
HRESULT CFraction::OnDraw(HDC hdc, const RECT& bounds) {
    if (!m_pFont || (m_numerator.empty() && m_denominator.empty()))
        return S_OK;
    com::ComPtr<IFont> font;
    HFONT hfont = nullptr;
    // A font object without IFont, or one that cannot give its font, draws nothing.
    if (FAILED(m_pFont->QueryInterface(IID_IFont, font.putVoid())) || FAILED(font->get_hFont(&hfont)) ||
        !hfont)
        return S_OK;

    HBRUSH brush = CreateSolidBrush(GetBkColor(hdc)); // selected, never used to fill
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    SetTextColor(hdc, m_textColor);
    HGDIOBJ oldFont = SelectObject(hdc, hfont);
    HPEN pen = CreatePen(PS_SOLID, 1, m_clrForeColor);
    HGDIOBJ oldPen = SelectObject(hdc, pen);

    // Reset on each draw because an empty text is not measured. Otherwise the slanting line would
    // use the width of an earlier text.
    m_numeratorExtent = SIZE{0, 0};
    m_denominatorExtent = SIZE{0, 0};
    if (!m_numerator.empty())
        GetTextExtentPoint32A(hdc, m_numerator.c_str(), int(m_numerator.size()), &m_numeratorExtent);
    if (!m_denominator.empty())
        GetTextExtentPoint32A(hdc, m_denominator.c_str(), int(m_denominator.size()), &m_denominatorExtent);

    // The middle separates the texts. For bounds from 0 to 40 it is 20: TA_BOTTOM ends the
    // numerator there, and the denominator, aligned to its top by default, starts there.
    const int yMid = (bounds.top + bounds.bottom) / 2;
    if (m_fracType == fracHorizontal || m_fracType == fracTolerance) {
        const bool horizontal = m_fracType == fracHorizontal;
        const UINT align = horizontal ? TA_CENTER : TA_LEFT;
        const int x = horizontal ? int((bounds.left + bounds.right) * 0.5) : bounds.left;
        if (!m_numerator.empty()) {
            SetTextAlign(hdc, align | TA_BOTTOM);
            TextOutA(hdc, x, yMid, m_numerator.c_str(), int(m_numerator.size()));
        }
        if (!m_denominator.empty()) {
            SetTextAlign(hdc, align);
            TextOutA(hdc, x, yMid, m_denominator.c_str(), int(m_denominator.size()));
        }
        if (horizontal) {
            MoveToEx(hdc, bounds.left, yMid, nullptr);
            LineTo(hdc, bounds.right, yMid);
        }
    } else if (m_fracType == fracDiagonal) {
        if (!m_numerator.empty()) {
            RECT r = bounds;
            DrawTextA(hdc, m_numerator.c_str(), -1, &r, DT_VCENTER);
        }
        if (!m_denominator.empty()) {
            RECT r = bounds;
            DrawTextA(hdc, m_denominator.c_str(), -1, &r, DT_VCENTER | DT_RIGHT);
        }
        // The line runs from one eighth to seven eighths of the height, 6 units clear of each
        // text's width. For bounds 100 by 40 with texts 20 and 30 wide, h is 20 and the line goes
        // from (26, 5) to (64, 35).
        const double h = (bounds.bottom - bounds.top) * 0.5;
        MoveToEx(hdc, int(bounds.left + m_numeratorExtent.cx + 6.0), int(bounds.top + h * 0.25), nullptr);
        LineTo(hdc, int(bounds.right - m_denominatorExtent.cx - 6.0), int(bounds.top + h * 1.75));
    }

    // The old objects must be selected again before the deletes, because GDI does not delete a pen
    // or brush that is in use. The font handle belongs to the IFont object and is not deleted
    // here.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldFont);
    DeleteObject(pen);
    DeleteObject(brush);
    return S_OK;
}

HRESULT CFraction::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDc, LPCRECTL bounds,
                        LPCRECTL, ContinueCallback, ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!drawDc)
        return E_INVALIDARG;
    // A windowless control may be drawn without bounds while it is active; it then uses the
    // position last given by its site. An inactive control has no such position, so missing bounds
    // are an error.
    RECT r;
    if (bounds)
        r = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
    else if (m_inPlaceActive)
        r = m_rcPos;
    else
        return E_INVALIDARG;
    return OnDraw(drawDc, r);
}

// There is room for one view sink, so a new one replaces the old and null removes it. Taking the
// new reference first keeps the same sink alive when it is set twice.
HRESULT CFraction::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    if (sink)
        sink->AddRef();
    release(m_viewSink);
    m_viewSink = sink;
    m_viewAspects = aspects;
    m_viewFlags = flags;
    return S_OK;
}

// Any of the three outputs may be null if the caller does not want it. A returned sink carries its
// own reference.
HRESULT CFraction::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects)
        *aspects = m_viewAspects;
    if (flags)
        *flags = m_viewFlags;
    if (sink) {
        *sink = m_viewSink;
        if (m_viewSink)
            m_viewSink->AddRef();
    }
    return S_OK;
}

HRESULT CFraction::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    return GetExtent(aspect, size);
}

HRESULT CFraction::GetViewStatus(DWORD* status) {
    if (!status)
        return E_POINTER;
    *status = kViewStatus;
    return S_OK;
}

// The right and bottom edges lie outside: with bounds from 0 to 10, x = 9 hits and x = 10 misses.
HRESULT CFraction::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT p, LONG, DWORD* hit) {
    if (!bounds || !hit)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    *hit = p.x >= bounds->left && p.x < bounds->right && p.y >= bounds->top && p.y < bounds->bottom ? 3 : 0;
    return S_OK;
}

HRESULT CFraction::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT r, LONG, DWORD* hit) {
    if (!bounds || !r || !hit)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    // Strict comparisons mean that rectangles which only share an edge do not overlap.
    bool overlap = r->left < bounds->right && r->right > bounds->left && r->top < bounds->bottom &&
                   r->bottom > bounds->top;
    *hit = overlap ? 3 : 0;
    return S_OK;
}

HRESULT CFraction::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = nullptr;
    return E_FAIL; // windowless
}

// UI deactivation comes first, while the in-place site is still held. The active flag is cleared
// before the site is told, so a nested call returns at once, and the site is released last.
// Calling this on an inactive control does nothing.
HRESULT CFraction::InPlaceDeactivate() {
    if (!m_inPlaceActive)
        return S_OK;
    UIDeactivate();
    m_inPlaceActive = false;
    if (m_inPlaceSite)
        m_inPlaceSite->OnInPlaceDeactivateEx(TRUE);
    release(m_inPlaceSite);
    return S_OK;
}

HRESULT CFraction::UIDeactivate() {
    if (m_uiActive && m_inPlaceSite)
        m_inPlaceSite->OnUIDeactivate(FALSE);
    m_uiActive = false;
    return S_OK;
}

HRESULT CFraction::SetObjectRects(LPCRECT position, LPCRECT) {
    if (!position)
        return E_POINTER;
    // Draw falls back on this rectangle when it gets no bounds. The clip rectangle is ignored.
    m_rcPos = *position;
    return S_OK;
}

// S_FALSE tells the container that the message was not handled here.
HRESULT CFraction::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) {
    if (result)
        *result = 0;
    return S_FALSE;
}

HRESULT CFraction::SetClientSite(IOleClientSite* site) {
    // A null site clears the old one; only a site that was given is released.
    if (site)
        site->AddRef();
    release(m_site);
    m_site = site;
    return S_OK;
}

HRESULT CFraction::GetClientSite(IOleClientSite** site) {
    if (!site)
        return E_POINTER;
    *site = m_site;
    if (m_site)
        m_site->AddRef();
    return S_OK;
}

// The save option is ignored, so nothing is stored here. The control leaves its active state
// before the sinks hear of the close.
HRESULT CFraction::Close(DWORD) {
    InPlaceDeactivate();
    for (auto& [cookie, sink] : m_oleSinks)
        sink->OnClose();
    return S_OK;
}

// Brings the control to the in-place active state and, for OLEIVERB_UIACTIVATE, on to UI active. A
// client site must be set first. An already active control skips the first stage, so a later verb
// can still raise it to UI active.
HRESULT CFraction::inPlaceActivate(LONG verb) {
    if (!m_site)
        return E_UNEXPECTED;
    if (!m_inPlaceActive) {
        com::ComPtr<IOleInPlaceSiteWindowless> site;
        // The site answers "no" with S_FALSE, which is a success code, so the test has to compare
        // with S_OK.
        if (FAILED(m_site->QueryInterface(IID_IOleInPlaceSiteWindowless, site.putVoid())) ||
            site->CanWindowlessActivate() != S_OK)
            return E_FAIL; // this control has no window to activate in
        if (site->CanInPlaceActivate() != S_OK)
            return E_FAIL;
        BOOL noRedraw = FALSE;
        HRESULT hr = site->OnInPlaceActivateEx(&noRedraw, 1 /* ACTIVATE_WINDOWLESS */);
        if (FAILED(hr))
            return hr;
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT clip{};
        OLEINPLACEFRAMEINFO info;
        if (SUCCEEDED(site->GetWindowContext(&frame, &document, &m_rcPos, &clip, &info))) {
            release(frame);
            release(document);
        }
        // The reference moves from the local pointer to the member. This happens only after the
        // site has accepted activation, so the earlier failures leave the control inactive.
        m_inPlaceSite = site.detach();
        m_inPlaceActive = true;
    }
    if (verb == OLEIVERB_UIACTIVATE && !m_uiActive) {
        m_inPlaceSite->OnUIActivate();
        m_uiActive = true;
    }
    return S_OK;
}

// The site argument is adopted only if the control has none. A position given by the caller
// replaces the one read from the site, but only after activation has succeeded. Verbs not listed
// return a success code that reports them as invalid.
HRESULT CFraction::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND, LPCRECT position) {
    if (site && !m_site)
        SetClientSite(site);
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
        HRESULT hr = inPlaceActivate(verb);
        if (SUCCEEDED(hr) && position)
            m_rcPos = *position;
        return hr;
    }
    case OLEIVERB_HIDE:
        return InPlaceDeactivate();
    default:
        return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT CFraction::GetUserClassID(CLSID* clsid) {
    return GetClassID(clsid);
}

HRESULT CFraction::GetUserType(DWORD, LPOLESTR* type) {
    if (!type)
        return E_POINTER;
    // sizeof includes the terminator: 15 characters of 2 bytes make 30 bytes. The caller frees the
    // copy with CoTaskMemFree.
    static const char16_t kName[] = u"Fraction Class";
    *type = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
    if (!*type)
        return E_OUTOFMEMORY;
    std::copy(std::begin(kName), std::end(kName), *type);
    return S_OK;
}

HRESULT CFraction::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!size)
        return E_POINTER;
    if (size->cx < 0 || size->cy < 0)
        return E_INVALIDARG;
    // Compared before the store, so that setting the same size again neither marks the control
    // dirty nor redraws it.
    const bool changed = size->cx != m_extent.cx || size->cy != m_extent.cy;
    m_extent = *size;
    if (changed) {
        setDirty();
        if (m_recomposeOnResize)
            fireViewChange();
    }
    return S_OK;
}

HRESULT CFraction::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    *size = m_extent;
    return S_OK;
}

// Cookies come from a running counter and are not taken from list positions, so removing one sink
// leaves the others' cookies valid.
HRESULT CFraction::Advise(IAdviseSink* sink, DWORD* connection) {
    if (!sink || !connection)
        return E_POINTER;
    sink->AddRef();
    m_oleSinks.emplace_back(m_nextOleCookie, sink);
    *connection = m_nextOleCookie++;
    return S_OK;
}

HRESULT CFraction::Unadvise(DWORD connection) {
    for (auto it = m_oleSinks.begin(); it != m_oleSinks.end(); ++it)
        if (it->first == connection) {
            // The function returns straight after the erase, which invalidates the iterator. An
            // unknown cookie falls through to OLE_E_NOCONNECTION.
            it->second->Release();
            m_oleSinks.erase(it);
            return S_OK;
        }
    return OLE_E_NOCONNECTION;
}

HRESULT CFraction::GetMiscStatus(DWORD aspect, DWORD* status) {
    if (!status)
        return E_POINTER;
    // Registered as MiscStatus; the same value when the registry has none.
    if (FAILED(OleRegGetMiscStatus(CLSID_Fraction, aspect, status)))
        *status = kMiscStatus;
    return S_OK;
}

HRESULT CFraction::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_Fraction;
    return S_OK;
}

HRESULT CFraction::IsDirty() {
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT CFraction::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IFraction ? S_OK : S_FALSE;
}

HRESULT CFraction::EnumConnectionPoints(IEnumConnectionPoints** points) {
    IConnectionPoint* list[] = {&m_notify};
    return com::createConnectionPointEnum(list, 1, points);
}

// Property change notifications are the one outgoing interface. Any other id, including the event
// interface named by GetGUID, gets CONNECT_E_NOCONNECTION.
HRESULT CFraction::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (riid != IID_IPropertyNotifySink)
        return CONNECT_E_NOCONNECTION;
    *point = &m_notify;
    m_notify.AddRef();
    return S_OK;
}

HRESULT CFraction::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    // The property map's pages in order, each once: colour (BackColor, ForeColor), font.
    pages->cElems = 2;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
    if (!pages->pElems) {
        // The count returns to 0 so that a caller who looks at it after the failure does not walk
        // a null array.
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_StockColorPage;
    pages->pElems[1] = CLSID_StockFontPage;
    return S_OK;
}

// Does in one call what a container would otherwise do in several: site, view sink, property sink
// and status. The structure sizes are checked before any field is used. A null client site clears
// the current one, while a null view sink leaves the present one in place.
HRESULT CFraction::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    if (!container || !control)
        return E_POINTER;
    if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    SetClientSite(container->pClientSite);
    if (container->pAdviseSink)
        SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    // Zero stays as the answer when there is no property sink to connect.
    control->dwPropNotifyCookie = 0;
    if (container->pPropertyNotifySink)
        m_notify.Advise(container->pPropertyNotifySink, &control->dwPropNotifyCookie);
    control->dwEventCookie = 0; // no event connection point
    GetMiscStatus(DVASPECT_CONTENT, &control->dwMiscStatus);
    control->dwViewStatus = kViewStatus;
    control->dwPointerActivationPolicy = 0;
    return S_OK;
}

// The same as SetExtent for the content aspect, including its refusal of negative sizes.
HRESULT CFraction::SetContentExtent(LPSIZEL size) {
    return SetExtent(DVASPECT_CONTENT, size);
}
HRESULT CFraction::GetContentExtent(LPSIZEL size) {
    return GetExtent(DVASPECT_CONTENT, size);
}

HRESULT CFraction::GetGUID(DWORD kind, GUID* guid) {
    if (!guid)
        return E_POINTER;
    // Only the default source interface can be asked for. Any other kind fails, with GUID_NULL in
    // the output.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__IFractionEvents;
    return S_OK;
}

// Two routes lead to a redraw, and both are taken if both exist: an active control invalidates its
// whole area through the in-place site, and the view sink is told that the content changed. An
// inactive control with no view sink tells nobody.
void CFraction::fireViewChange() {
    if (m_inPlaceActive && m_inPlaceSite)
        m_inPlaceSite->InvalidateRect(nullptr, TRUE);
    if (m_viewSink)
        m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

} // namespace numbrel
