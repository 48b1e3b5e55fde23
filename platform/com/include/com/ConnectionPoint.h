// A connection point for IPropertyNotifySink, embedded in the object that
// offers it: its reference count is the owner's, and the owner's
// IConnectionPointContainer is found through the owner's QueryInterface.
#pragma once
#include "com/Interfaces.h"

#include <vector>

namespace com {

class PropertyNotifyPoint final : public IConnectionPoint {
public:
    // owner: the controlling IUnknown of the object that embeds this point.
    explicit PropertyNotifyPoint(IUnknown* owner) : m_owner(owner) {}
    ~PropertyNotifyPoint();
    PropertyNotifyPoint(const PropertyNotifyPoint&) = delete;
    PropertyNotifyPoint& operator=(const PropertyNotifyPoint&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // CONNECT_E_CANNOTCONNECT for a sink without IPropertyNotifySink.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override; // CONNECT_E_NOCONNECTION for an unknown cookie
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // False when a sink refuses (S_FALSE) the edit.
    bool requestEdit(DISPID id);
    void changed(DISPID id);
    void disconnectAll();

private:
    struct Sink {
        DWORD cookie;
        IPropertyNotifySink* sink; // owned reference
    };
    IUnknown* m_owner;
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 1;
};

// An enumerator over fixed connection points (each AddRef'd as handed out).
HRESULT createConnectionPointEnum(IConnectionPoint* const* points, ULONG count, IEnumConnectionPoints** out);

} // namespace com
