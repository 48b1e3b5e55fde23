// The interfaces of COM and OLE that the control and its containers use, as
// structs of pure virtual functions without a virtual destructor, so that the
// vtable has QueryInterface in slot 0 and each method in its Win32 order.
// Records that the project never looks into are left opaque.
#pragma once
#include "com/Types.h"

// Declares the binary contracts through which a control and its container find, call, persist and
// notify each other. Calls start at IUnknown: QueryInterface yields the other interfaces of an
// object, and the reference counts decide how long it lives. State moves through the persistence
// interfaces, which read and write the streams and storages declared here. Change notices go the
// other way: a client finds a connection point, hands it a sink, and keeps the cookie that later
// ends the connection. Callers depend on slot positions, so methods cannot be reordered or
// inserted.
struct ITypeInfo;
struct IMoniker;
struct IOleContainer;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IEnumFORMATETC;
struct IDropTarget;
struct IOleUndoManager;
struct IBindHost;
struct IOleControlSite;
struct IServiceProvider;
struct MSG;
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct FORMATETC;
struct STGMEDIUM;
struct DVEXTENTINFO;
struct CONTROLINFO;
using HACCEL = void*;
using HMENU = void*;
using HPALETTE = void*;
using HOLEMENU = void*;
using BORDERWIDTHS = RECT;

struct IUnknown {
    // On success the pointer comes back with a reference added, which the caller must release.
    // Asking one object for IUnknown must give the same pointer each time, since COM identity is
    // tested that way.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // The object may be gone once this returns; use the count for diagnostics only.
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    // A non-null outer asks for aggregation; riid must then be IUnknown, so that the outer object
    // receives the inner one's own unknown.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    // The first name is the member and the others are its parameter names, so ids needs room for
    // count entries.
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    // Arguments sit in params in reverse order: for f(a, b), entry 0 is b and entry 1 is a.
    // argError is an index into that reversed array.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;
};

struct ISequentialStream : IUnknown {
    // A short read at the end of the stream may still be a success code, so compare the count in
    // read with size.
    virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    // The move is signed and relative to origin (0 start, 1 current, 2 end); moving 0 from origin
    // 1 just reports the position.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    // The name in stat is task memory that the caller frees, unless the flags ask for no name.
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;
};

struct IEnumSTATSTG;
struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, OLECHAR** exclude,
                                DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludeCount, const IID* exclude, OLECHAR** excludeNames,
                           IStorage* target) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* target, LPCOLESTR newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR name, const FILETIME* c, const FILETIME* a,
                                    const FILETIME* m) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    // Only bits set in mask change: state 0101 with bits 0010 and mask 0011 becomes 0110.
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
    // S_OK means changed and S_FALSE unchanged; both pass SUCCEEDED.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// Repeats the methods of IPersistStream instead of deriving from it, so the two are unrelated
// types and a pointer to one does not convert to the other. A new object gets either InitNew or
// Load, not both.
struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;
};

// Load is in slot 6 here but in slot 5 of the stream variants, because InitNew comes before it.
struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
    // Ends the period begun by Save, in which the object must not write to its storage; a non-null
    // storage replaces the one it held.
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;
};

// GetUnmarshalClass names the class whose instance reads back what MarshalInterface wrote. A
// packet that will not be unmarshaled goes to ReleaseMarshalData, so that the references it stands
// for are dropped.
struct IMarshal : IUnknown {
    virtual HRESULT GetUnmarshalClass(REFIID riid, void* object, DWORD destContext, void* reserved,
                                      DWORD flags, CLSID* clsid) = 0;
    virtual HRESULT GetMarshalSizeMax(REFIID riid, void* object, DWORD destContext, void* reserved,
                                      DWORD flags, DWORD* size) = 0;
    virtual HRESULT MarshalInterface(IStream* stream, REFIID riid, void* object, DWORD destContext,
                                     void* reserved, DWORD flags) = 0;
    virtual HRESULT UnmarshalInterface(IStream* stream, REFIID riid, void** object) = 0;
    virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
    virtual HRESULT DisconnectObject(DWORD reserved) = 0;
};

struct IPropertyNotifySink : IUnknown {
    virtual HRESULT OnChanged(DISPID id) = 0;
    // Asked before the change: S_FALSE refuses it, and the property must then keep its value.
    virtual HRESULT OnRequestEdit(DISPID id) = 0;
};

struct IConnectionPointContainer;
struct CONNECTDATA {
    IUnknown* pUnk = nullptr;
    DWORD dwCookie = 0;
};
struct IEnumConnections : IUnknown {
    // S_FALSE means fewer than count entries were delivered. Each delivered pUnk carries a
    // reference for the caller to release.
    virtual HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The connection point asks the sink for the interface named by GetConnectionInterface and
    // holds a reference until Unadvise gets the cookie. A forgotten Unadvise keeps the sink alive.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(ULONG count, IConnectionPoint** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

struct ISpecifyPropertyPages : IUnknown {
    // The array in pages is task memory, which the caller frees with CoTaskMemFree.
    virtual HRESULT GetPages(CAUUID* pages) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};

inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
// Derives from IProvideClassInfo, so GetClassInfo stays in slot 3 and GetGUID follows in slot 4;
// one implementation can serve both interface ids.
struct IProvideClassInfo2 : IProvideClassInfo {
    virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};
