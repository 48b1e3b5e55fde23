// The free-threaded marshaler. As an aggregated inner object it answers
// IMarshal for its outer object and delegates IUnknown to it; marshalling
// writes the raw interface pointer, so the unmarshalled pointer on another
// thread is the very same object.
#include "com/Runtime.h"

#include "RefCounted.h"

#include <cstring>

namespace {

constexpr std::uint32_t kMagic = 0x314D5446; // "FTM1"

// 4 + 4 + 16 + 8 = 32 bytes. The reserved field puts pointer at offset 24 without padding, so no
// unset bytes go into the stream. The pointer has meaning only in the process that wrote it.
struct Packet {
    std::uint32_t magic = kMagic;
    std::uint32_t reserved = 0;
    IID iid;
    std::uint64_t pointer = 0;
};

// One object with two faces: IMarshal, whose reference calls go to the outer object, and Inner,
// whose own count decides how long the marshaler lives.
class FreeThreadedMarshaler final : public IMarshal {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : m_outer(outer), m_inner(this) {}

    // IMarshal's IUnknown belongs to the outer object.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        return m_outer->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

    HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_InProcFreeMarshaler;
        return S_OK;
    }
    HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override {
        if (!size)
            return E_POINTER;
        *size = sizeof(Packet);
        return S_OK;
    }
    HRESULT MarshalInterface(IStream* stream, REFIID riid, void* object, DWORD, void*, DWORD) override {
        if (!stream || !object)
            return E_POINTER;
        void* iface = nullptr;
        // This query adds the reference that the packet will carry.
        HRESULT hr = static_cast<IUnknown*>(object)->QueryInterface(riid, &iface);
        if (FAILED(hr))
            return hr;
        Packet p;
        p.iid = riid;
        p.pointer = reinterpret_cast<std::uintptr_t>(iface);
        ULONG written = 0;
        hr = stream->Write(&p, sizeof p, &written);
        // No reader will claim an incomplete packet, so its reference is dropped here. A short
        // write can come with a success code, which is turned into STG_E_MEDIUMFULL.
        if (FAILED(hr) || written != sizeof p) {
            static_cast<IUnknown*>(iface)->Release();
            return FAILED(hr) ? hr : STG_E_MEDIUMFULL;
        }
        return S_OK; // the reference travels in the packet
    }
    HRESULT UnmarshalInterface(IStream* stream, REFIID riid, void** object) override;
    HRESULT ReleaseMarshalData(IStream* stream) override;
    HRESULT DisconnectObject(DWORD) override { return S_OK; }

    // The non-delegating IUnknown the outer object holds.
    struct Inner final : IUnknown {
        explicit Inner(FreeThreadedMarshaler* self) : m_self(self) {}
        HRESULT QueryInterface(REFIID riid, void** object) override {
            if (!object)
                return E_POINTER;
            // IUnknown must return Inner itself, not forward to the outer object, or the outer
            // could not control the marshaler's lifetime through it.
            if (riid == IID_IUnknown) {
                *object = static_cast<IUnknown*>(this);
            } else if (riid == IID_IMarshal) {
                *object = static_cast<IMarshal*>(m_self);
            } else {
                *object = nullptr;
                return E_NOINTERFACE;
            }
            // The IMarshal pointer's references count on the outer object.
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return m_refs.add(); }
        ULONG Release() override {
            ULONG n = m_refs.drop();
            if (n == 0)
                delete m_self;
            // n is a local because Inner is a member of the object just deleted.
            return n;
        }
        FreeThreadedMarshaler* m_self;
        com::detail::RefCount m_refs;
    };
    Inner* inner() { return &m_inner; }

private:
    // A counted reference would make a cycle in which the outer object and the marshaler keep each
    // other alive.
    IUnknown* m_outer; // not owned: the outer object owns us
    Inner m_inner;
};

// Accepts only a full packet with the right magic and a non-null pointer. It reads from the
// stream's current position, so a caller that has just written the packet must seek back first.
bool readPacket(IStream* stream, Packet& p) {
    ULONG read = 0;
    return SUCCEEDED(stream->Read(&p, sizeof p, &read)) && read == sizeof p && p.magic == kMagic && p.pointer;
}

HRESULT FreeThreadedMarshaler::UnmarshalInterface(IStream* stream, REFIID riid, void** object) {
    if (!stream || !object)
        return E_POINTER;
    *object = nullptr;
    Packet p;
    if (!readPacket(stream, p))
        return E_INVALIDARG;
    auto* iface = reinterpret_cast<IUnknown*>(std::uintptr_t(p.pointer));
    // Query first, release second: the packet's reference may be the last one holding the object.
    // It is given up even if the query fails, so a packet can be unmarshalled only once.
    HRESULT hr = iface->QueryInterface(riid, object);
    iface->Release();
    return hr;
}

// For a packet that will not be unmarshalled: it gives up the reference without returning a
// pointer. Use either this or unmarshalling on a packet, not both, or the reference is released
// twice.
HRESULT FreeThreadedMarshaler::ReleaseMarshalData(IStream* stream) {
    if (!stream)
        return E_POINTER;
    Packet p;
    if (!readPacket(stream, p))
        return E_INVALIDARG;
    reinterpret_cast<IUnknown*>(std::uintptr_t(p.pointer))->Release();
    return S_OK;
}

} // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
    if (!marshaler)
        return E_POINTER;
    *marshaler = nullptr;
    if (!outer)
        return E_INVALIDARG; // an unaggregated marshaler would marshal nothing
    auto* m = new FreeThreadedMarshaler(outer);
    *marshaler = m->inner();
    return S_OK;
}

HRESULT CoMarshalInterface(IStream* stream, REFIID riid, IUnknown* object, DWORD context, void* reserved,
                           DWORD flags) {
    if (!stream || !object)
        return E_INVALIDARG;
    IMarshal* marshal = nullptr;
    // The object must offer IMarshal itself, for example by aggregating the marshaler above.
    // Whatever the query's own error, the caller sees E_NOINTERFACE.
    if (FAILED(object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal))))
        return E_NOINTERFACE; // no standard proxies in this runtime
    HRESULT hr = marshal->MarshalInterface(stream, riid, object, context, reserved, flags);
    // Drops only the IMarshal reference; the one in the packet stays until the packet is consumed.
    marshal->Release();
    return hr;
}

HRESULT CoUnmarshalInterface(IStream* stream, REFIID riid, void** object) {
    if (!stream || !object)
        return E_INVALIDARG;
    *object = nullptr;
    Packet p;
    // Reads the packet directly, without looking up an unmarshal class. This works because
    // CoMarshalInterface puts no header in front, so the stream must hold a packet in this file's
    // format.
    if (!readPacket(stream, p))
        return E_INVALIDARG;
    auto* iface = reinterpret_cast<IUnknown*>(std::uintptr_t(p.pointer));
    HRESULT hr = iface->QueryInterface(riid, object);
    iface->Release();
    return hr;
}
