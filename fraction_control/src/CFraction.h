// The Fraction control: two texts drawn as a horizontal fraction, a diagonal
// fraction or a stacked tolerance, with the OLE control interfaces a
// container drives it through. Activation is windowless only: the site must
// offer IOleInPlaceSiteWindowless and agree to windowless activation.
#pragma once
#include "com/ComPtr.h"
#include "com/ConnectionPoint.h"
#include "com/Ole.h"
#include "fraction_control/Numbrel.h"

#include <atomic>
#include <string>
#include <vector>

namespace numbrel {

// One object implements every interface by multiple inheritance, and the single AddRef, Release
// and QueryInterface overrides serve all the bases. Several bases share method names with
// different parameters: IViewObject2 and IOleObject each have a GetExtent, while the stream and
// storage interfaces each have a Load, a Save and an InitNew. These are separate overrides, so
// changing a parameter list here detaches the method from its interface instead of adjusting it. A
// method that returns E_NOTIMPL inline tells the container to do without that service.
class CFraction final : public IFraction,
                        public IViewObjectEx,
                        public IOleInPlaceObjectWindowless,
                        public IOleInPlaceActiveObject,
                        public IOleControl,
                        public IOleObject,
                        public IPersistStreamInit,
                        public ISupportErrorInfo,
                        public IConnectionPointContainer,
                        public ISpecifyPropertyPages,
                        public IQuickActivate,
                        public IPersistStorage,
                        public IDataObject,
                        public IProvideClassInfo2 {
public:
    CFraction();
    ~CFraction();
    // Aggregates the free-threaded marshaler; its failure fails the creation.
    HRESULT FinalConstruct();
    // IUnknown is inherited along many branches, so a direct conversion would be ambiguous. Going
    // through IFraction picks the same base each time, which gives callers a stable pointer to
    // compare. No reference is added: the pointer is borrowed and lives only as long as the
    // object.
    IUnknown* controllingUnknown() { return static_cast<IFraction*>(this); }

    // The drawing, into a context with the bounds rectangle.
    HRESULT OnDraw(HDC hdc, const RECT& bounds);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** object) override;
    // m_refs starts at 1, so a new object already carries its creator's reference and needs no
    // AddRef before its first use.
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // IFraction
    HRESULT put_BackColor(OLE_COLOR clr) override;
    HRESULT get_BackColor(OLE_COLOR* pclr) override;
    HRESULT putref_Font(IFontDisp* pFont) override;
    HRESULT put_Font(IFontDisp* pFont) override;
    HRESULT get_Font(IFontDisp** ppFont) override;
    HRESULT put_ForeColor(OLE_COLOR clr) override;
    HRESULT get_ForeColor(OLE_COLOR* pclr) override;
    HRESULT SetNumeratorAndDenominator(BSTR Numerator, BSTR Denominator) override;
    HRESULT get_Width(LONG* pVal) override;
    HRESULT put_Width(LONG newVal) override;
    HRESULT get_Height(LONG* pVal) override;
    HRESULT put_Height(LONG newVal) override;
    HRESULT GetNumeratorAndDenominator(BSTR* Numerator, BSTR* Denominator) override;
    HRESULT get_FractionType(tagFracType* pVal) override;
    HRESULT put_FractionType(tagFracType newVal) override;
    HRESULT ChangeSize(LONG newWidth, LONG newHeight, LONG bRepaint) override;
    HRESULT get_Zoom(LONG* pVal) override;
    HRESULT put_Zoom(LONG newVal) override;
    HRESULT get_FractionSize(LONG* pVal) override;
    HRESULT put_FractionSize(LONG newVal) override;

    // IViewObject, IViewObject2, IViewObjectEx
    HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDc, HDC drawDc,
                 LPCRECTL bounds, LPCRECTL windowBounds, ContinueCallback keepGoing,
                 ULONG_PTR keepGoingArg) override;
    // The control gives no palette, so a container cannot learn its colours from here and has to
    // draw with its own.
    HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    // No aspect can be frozen, so a container must not expect the picture to hold still between
    // two draws.
    HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;
    HRESULT GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
    HRESULT GetViewStatus(DWORD* status) override;
    HRESULT QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint, DWORD* hit) override;
    HRESULT QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint, DWORD* hit) override;
    // Refusing leaves the choice of size to the container, which can still use the extent methods.
    HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
        return E_NOTIMPL;
    }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless, IOleInPlaceActiveObject
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override;
    HRESULT UIDeactivate() override;
    HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT OnWindowMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result) override;
    HRESULT GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }
    // S_FALSE means the key was not used, so the container goes on to translate it itself. S_OK
    // here would swallow its accelerators.
    HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
    // This and the three notifications below are accepted with nothing done. They must still
    // succeed, since the container calls them as part of its normal activation.
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }

    // IOleControl
    HRESULT GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    HRESULT OnMnemonic(MSG*) override { return E_NOTIMPL; }
    // Ambient changes are acknowledged but have no effect, so colours and font follow the
    // control's own properties and not the container's ambient ones.
    HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD option) override;
    HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                   LPCRECT position) override;
    // Only the listing of verbs is refused; DoVerb is a separate override and does not depend on
    // this answer.
    HRESULT EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
    // Update and IsUpToDate succeed at once because the texts live in the object itself and there
    // is no linked source to fetch from.
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* clsid) override;
    HRESULT GetUserType(DWORD form, LPOLESTR* type) override;
    HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT Advise(IAdviseSink* sink, DWORD* connection) override;
    HRESULT Unadvise(DWORD connection) override;
    HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IPersist, IPersistStreamInit, IPersistStorage
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The stream's length depends on both texts and on the data the font writes for itself, so no
    // upper bound is offered.
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // The member initialisers below already give a new object its defaults. Nothing is reset here,
    // so calling it on an object in use leaves its texts and colours as they are.
    HRESULT InitNew() override { return S_OK; }
    HRESULT InitNew(IStorage* storage) override;
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    // The storage overloads of Load and Save open the stream for one call and keep no pointer to
    // it or to the storage. There is thus nothing to let go of in HandsOffStorage and nothing to
    // take up again here.
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // ISupportErrorInfo, IConnectionPointContainer, ISpecifyPropertyPages
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
    HRESULT GetPages(CAUUID* pages) override;

    // IQuickActivate
    HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) override;
    HRESULT SetContentExtent(LPSIZEL size) override;
    HRESULT GetContentExtent(LPSIZEL size) override;

    // IDataObject: no data formats are offered.
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IProvideClassInfo, IProvideClassInfo2
    HRESULT GetClassInfo(ITypeInfo** info) override;
    HRESULT GetGUID(DWORD kind, GUID* guid) override;

private:
    friend struct FractionState;
    // The flag is lowered in two places: a successful Save to a stream with clearDirty set, and
    // the end of a successful Load.
    void setDirty() { m_dirty = true; }
    // Tells the advise sink and a windowless site that the picture changed.
    void fireViewChange();
    HRESULT inPlaceActivate(LONG verb);

    // Atomic although calls come one at a time: the free-threaded marshaler
    // lets the object's pointers reach other threads, and AddRef/Release travel with them.
    std::atomic<ULONG> m_refs{1};
    com::PropertyNotifyPoint m_notify;

    // Members in the order of the member table.
    IUnknown* m_marshaler = nullptr;
    OLE_COLOR m_clrBackColor = 0; // the stock member; BackColor uses the text colour
    // A raw interface pointer, so whoever replaces it must handle the references by hand. Null is
    // a valid state, meaning no font is set, and the stream has its own form for it.
    IFontDisp* m_pFont = nullptr;
    // White: an OLE_COLOR holds blue, green and red in its low three bytes, and all three are 255
    // here.
    OLE_COLOR m_clrForeColor = 0xFFFFFF;
    OLE_COLOR m_textColor = 0xFFFFFF;
    // Width, height and m_size are not written to the stream. Save stores m_extent, the zoom and
    // the layout, so a reloaded control gets its extent back but not these.
    LONG m_width = 10;
    LONG m_height = 10;
    // Kept in UTF-8 while the interface and the stream use UTF-16, so a length in bytes here is
    // not a count of characters there.
    std::string m_numerator; // ANSI text (the code page is UTF-8)
    std::string m_denominator;
    LONG m_fracType = fracHorizontal;
    LONG m_size = 0;
    LONG m_zoom = 100;
    SIZE m_numeratorExtent{0, 0};
    SIZE m_denominatorExtent{0, 0};

    // Control-base state.
    bool m_dirty = false;
    bool m_recomposeOnResize = false;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    // 2540 HIMETRIC units make an inch, so 2540 / 4 = 635 is a quarter inch, or 24 pixels at 96
    // dpi. Load replaces this with the stored _cx and _cy.
    SIZEL m_extent{2540 / 4, 2540 / 4}; // HIMETRIC
    RECT m_rcPos{};
    // This pointer and the two below are raw, so nothing releases them automatically on
    // replacement or destruction. Each starts as null, which stands for no site or no sink, and
    // must be checked before use.
    IOleClientSite* m_site = nullptr;
    IOleInPlaceSiteWindowless* m_inPlaceSite = nullptr;
    IAdviseSink* m_viewSink = nullptr;
    DWORD m_viewAspects = 0;
    DWORD m_viewFlags = 0;
    // Each sink is stored beside its connection number. Because the number is not the position in
    // the vector, removing one entry leaves the numbers of the others valid.
    std::vector<std::pair<DWORD, IAdviseSink*>> m_oleSinks;
    // Starts at 1 because 0 is the customary OLE value for no connection.
    DWORD m_nextOleCookie = 1;
};

} // namespace numbrel
