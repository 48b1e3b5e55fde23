// The reference count that the layer's own objects share; atomic, since the
// free-threaded marshaler lets their pointers reach other threads.
#pragma once
#include "com/Guids.h"
#include "com/Interfaces.h"

#include <atomic>

namespace com::detail {

class RefCount {
public:
    ULONG add() { return ++m_count; }
    // True when the last reference went.
    ULONG drop() { return --m_count; }

private:
    std::atomic<ULONG> m_count{1};
};

// IUnknown of the layer's heap objects that answer one interface (under its
// own IID and those of the interfaces it extends) and delete themselves with
// their last reference.
template <typename Interface, const IID&... Iids> class SingleInterfaceObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.add(); }
    ULONG Release() override {
        const ULONG n = m_refs.drop();
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~SingleInterfaceObject() = default;

private:
    RefCount m_refs;
};

} // namespace com::detail
