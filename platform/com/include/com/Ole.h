// The OLE control interfaces: the object side (IOleObject, in-place and view
// objects, IOleControl, IQuickActivate, IDataObject) and the container side
// (client site, in-place site, advise sink) with the records they pass.
#pragma once
#include "com/Interfaces.h"
#include "draw/GdiTypes.h"

// Declares the two sides of an embedded control's conversation: the container hands over its sites
// and sinks, and the object answers with its activation, drawing and data interfaces. A control
// usually gets its client site first, is then activated through DoVerb, and reports back through
// the in-place site. The interfaces are called by vtable slot and the records are shared by
// layout, so methods and fields must keep their order. Both forward declarations are needed
// because earlier declarations name these types before their definitions.
struct IOleInPlaceActiveObject;
struct IAdviseSink;

inline constexpr DWORD DVASPECT_CONTENT = 1;
// Verbs from zero up belong to the object, while the negative ones have a meaning fixed by OLE.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
// The OLEMISC values are single bits, combined with OR into one status word: 0x80 and 0x100
// together give 0x180.
inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr DWORD VIEWSTATUS_OPAQUE = 1;
inline constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD USERCLASSTYPE_FULL = 1;
// This is a success code, with the top bit clear, so SUCCEEDED holds; test for it by value. The E
// codes below have the top bit set and go through hresult.
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
inline constexpr HRESULT OLEOBJ_E_NOVERBS = hresult(0x80040180);
inline constexpr HRESULT OLE_E_INVALIDRECT = hresult(0x8004000D);
inline constexpr HRESULT OLEOBJ_E_INVALIDVERB = hresult(0x80040181);
inline constexpr HRESULT VIEW_E_DRAW = hresult(0x80040140);

struct OLEINPLACEFRAMEINFO {
    // The record carries its own size so that the receiver can tell which layout it was given.
    UINT cb = sizeof(OLEINPLACEFRAMEINFO);
    BOOL fMDIApp = FALSE;
    HWND hwndFrame = nullptr;
    HACCEL haccel = nullptr;
    UINT cAccelEntries = 0;
};

// What the container offers in a single QuickActivate call. The pointers default to null, so a
// container fills in just what it has.
struct QACONTAINER {
    ULONG cbSize = sizeof(QACONTAINER);
    // The struct keyword declares the interface on the spot, as its definition comes later; pFont
    // does the same and spares an include of Font.h.
    struct IOleClientSite* pClientSite = nullptr;
    IAdviseSink* pAdviseSink = nullptr;
    IPropertyNotifySink* pPropertyNotifySink = nullptr;
    IUnknown* pUnkEventSink = nullptr;
    DWORD dwAmbientFlags = 0;
    OLE_COLOR colorFore = 0;
    OLE_COLOR colorBack = 0;
    struct IFont* pFont = nullptr;
    IOleUndoManager* pUndoMgr = nullptr;
    DWORD dwAppearance = 0;
    LONG lcid = 0;
    HPALETTE hpal = nullptr;
    IBindHost* pBindHost = nullptr;
    IOleControlSite* pOleControlSite = nullptr;
    IServiceProvider* pServiceProvider = nullptr;
};

// The control's answer to QACONTAINER. The container keeps the two cookies, since it needs them
// later to disconnect the event sink and the property sink that the control connected for it.
struct QACONTROL {
    ULONG cbSize = sizeof(QACONTROL);
    DWORD dwMiscStatus = 0;
    DWORD dwViewStatus = 0;
    DWORD dwEventCookie = 0;
    DWORD dwPropNotifyCookie = 0;
    DWORD dwPointerActivationPolicy = 0;
};

// The notifications return nothing, so a sink has no way to report a failure or veto the change.
struct IAdviseSink : IUnknown {
    virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual void OnViewChange(DWORD aspect, LONG index) = 0;
    virtual void OnRename(IMoniker* moniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;
};

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    // Here the caller supplies the medium to fill, whereas GetData has the object provide one that
    // the caller must release.
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    // With release TRUE, a successful call passes ownership of the medium to the object; with
    // FALSE the caller keeps it.
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    // The number stored in connection is what DUnadvise takes to end this subscription.
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** advise) = 0;
};

struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

// Common base of the in-place interfaces on both sides. An object that implements several of them
// inherits this base more than once, so a conversion to IOleWindow or IUnknown must name the path.
struct IOleWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
};

struct IOleInPlaceUIWindow : IOleWindow {
    virtual HRESULT GetBorder(LPRECT border) = 0;
    virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
    virtual HRESULT SetBorderSpace(const BORDERWIDTHS* widths) = 0;
    virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
    virtual HRESULT InsertMenus(HMENU shared, void* widths) = 0;
    virtual HRESULT SetMenu(HMENU shared, HOLEMENU ole, HWND active) = 0;
    virtual HRESULT RemoveMenus(HMENU shared) = 0;
    virtual HRESULT SetStatusText(LPCOLESTR text) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
    virtual HRESULT TranslateAccelerator(MSG* message, WORD id) = 0;
};

// The container's side of in-place activation. The object asks CanInPlaceActivate before it
// announces OnInPlaceActivate, and announces OnUIActivate after that; deactivation runs the other
// way, UI first.
struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT CanInPlaceActivate() = 0;
    virtual HRESULT OnInPlaceActivate() = 0;
    virtual HRESULT OnUIActivate() = 0;
    // The frame and document pointers come back with references that the object must release. The
    // document is null when the frame is also the document window.
    virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                     LPRECT position, LPRECT clip, OLEINPLACEFRAMEINFO* info) = 0;
    virtual HRESULT Scroll(SIZE extent) = 0;
    virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT OnInPlaceDeactivate() = 0;
    virtual HRESULT DiscardUndoState() = 0;
    virtual HRESULT DeactivateAndUndo() = 0;
    virtual HRESULT OnPosRectChange(LPCRECT position) = 0;
};

struct IOleInPlaceSiteEx : IOleInPlaceSite {
    virtual HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) = 0;
    virtual HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) = 0;
    virtual HRESULT RequestUIActivate() = 0;
};

// For objects that draw into the container's window instead of owning one: capture, focus, device
// contexts and repainting, normally window calls, are requested from the site.
struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
    virtual HRESULT CanWindowlessActivate() = 0;
    // The answer is the return code itself: S_OK when this object has the capture, S_FALSE when it
    // has not. GetFocus works the same way.
    virtual HRESULT GetCapture() = 0;
    virtual HRESULT SetCapture(BOOL capture) = 0;
    virtual HRESULT GetFocus() = 0;
    virtual HRESULT SetFocus(BOOL focus) = 0;
    // A successful call has to be matched by ReleaseDC, because the container may prepare the
    // drawing and finish it on release.
    virtual HRESULT GetDC(LPCRECT rect, DWORD flags, HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // A null rectangle stands for the whole object.
    virtual HRESULT InvalidateRect(LPCRECT rect, BOOL erase) = 0;
    virtual HRESULT InvalidateRgn(HRGN region, BOOL erase) = 0;
    virtual HRESULT ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) = 0;
    virtual HRESULT AdjustRect(LPRECT rect) = 0;
    virtual HRESULT OnDefWindowMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result) = 0;
};

struct IOleObject : IUnknown {
    // Passing null detaches the object from its container, which breaks the reference cycle
    // between the two.
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR app, LPCOLESTR object) = 0;
    virtual HRESULT Close(DWORD option) = 0;
    virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT GetClipboardData(DWORD reserved, IDataObject** data) = 0;
    // Takes an OLEIVERB value or one of the object's own verbs. The site passed here serves this
    // activation and does not replace the one set by SetClientSite.
    virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                           LPCRECT position) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** verbs) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT GetUserType(DWORD form, LPOLESTR* type) = 0;
    // Sizes are in HIMETRIC, 0.01 mm, not pixels: 2540 is one inch, or 96 pixels at 96 dpi.
    virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT Unadvise(DWORD connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** advise) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT SetColorScheme(LOGPALETTE* palette) = 0;
};

struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    // The position gives the full place of the object and clip the visible part, so a partly
    // scrolled object keeps its size.
    virtual HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
    // The message result goes into result, while the return code tells whether the object handled
    // it; S_FALSE leaves the message to the container.
    virtual HRESULT OnWindowMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result) = 0;
    virtual HRESULT GetDropTarget(IDropTarget** target) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
    // S_OK means the key was used up. S_FALSE lets the caller go on processing the message, so it
    // must not be treated as plain success.
    virtual HRESULT TranslateAccelerator(MSG* message) = 0;
    virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
};

struct IOleControl : IUnknown {
    virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
    virtual HRESULT OnMnemonic(MSG* message) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
    // Calls nest, so each TRUE needs its own FALSE before events flow again.
    virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

using ContinueCallback = BOOL (*)(ULONG_PTR);
struct IViewObject : IUnknown {
    // Draws without activating the object. The bounds are in the logical units of drawDc, and
    // keepGoing, when given, lets the caller stop a long drawing by returning FALSE.
    virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDc,
                         HDC drawDc, LPCRECTL bounds, LPCRECTL windowBounds, ContinueCallback keepGoing,
                         ULONG_PTR keepGoingArg) = 0;
    virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                HDC targetDc, LOGPALETTE** colors) = 0;
    // The number stored in freeze is the key that Unfreeze needs.
    virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    virtual HRESULT Unfreeze(DWORD freeze) = 0;
    // Holds a single sink, unlike IOleObject::Advise: a new one replaces the old, and null removes
    // it.
    virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

struct IViewObject2 : IViewObject {
    // Shares its name with IOleObject::GetExtent but not its parameters, so a class that
    // implements both interfaces must override both.
    virtual HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) = 0;
};

struct IViewObjectEx : IViewObject2 {
    virtual HRESULT GetRect(DWORD aspect, RECTL* rect) = 0;
    virtual HRESULT GetViewStatus(DWORD* status) = 0;
    // The return code reports whether the test could run; the outcome of the test itself is in
    // hit.
    virtual HRESULT QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint,
                                  DWORD* hit) = 0;
    virtual HRESULT QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint,
                                 DWORD* hit) = 0;
    virtual HRESULT GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, HDC targetDc,
                                     DVEXTENTINFO* info, LPSIZEL size) = 0;
};

struct IQuickActivate : IUnknown {
    // Replaces a series of separate calls that set the site, connect the sinks and read the status
    // bits. The caller must set cbSize in both records; their default initializers already do.
    virtual HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) = 0;
    virtual HRESULT SetContentExtent(LPSIZEL size) = 0;
    virtual HRESULT GetContentExtent(LPSIZEL size) = 0;
};
