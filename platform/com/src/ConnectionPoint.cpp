#include "com/ConnectionPoint.h"

#include "RefCounted.h"
#include "com/Guids.h"
#include "com/Runtime.h"

namespace com {

PropertyNotifyPoint::~PropertyNotifyPoint() {
    disconnectAll();
}

HRESULT PropertyNotifyPoint::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT PropertyNotifyPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = IID_IPropertyNotifySink;
    return S_OK;
}

HRESULT PropertyNotifyPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    // The query gives the caller a counted reference to the owner, or passes on its failure code.
    return m_owner->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

// The cookie is set to 0 before the sink is examined, so a refused sink leaves 0 behind.
HRESULT PropertyNotifyPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    IPropertyNotifySink* notify = nullptr;
    // The reference this query adds is the one the list keeps, so there is no further AddRef.
    if (FAILED(sink->QueryInterface(IID_IPropertyNotifySink, reinterpret_cast<void**>(&notify))) || !notify)
        return CONNECT_E_CANNOTCONNECT;
    // Duplicates are not looked for: a sink advised twice gets two cookies, is called twice for
    // each change and needs two Unadvise calls.
    m_sinks.push_back({m_nextCookie, notify});
    *cookie = m_nextCookie++;
    return S_OK;
}

HRESULT PropertyNotifyPoint::Unadvise(DWORD cookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
        if (it->cookie == cookie) {
            IPropertyNotifySink* sink = it->sink;
            // The entry leaves the list before Release, because releasing may destroy the sink and
            // run its code, which could call back into this object.
            m_sinks.erase(it);
            sink->Release();
            return S_OK;
        }
    // Also the answer for a cookie that was already unadvised.
    return CONNECT_E_NOCONNECTION;
}

namespace {

class ConnectionsEnum final : public detail::SingleInterfaceObject<IEnumConnections, IID_IEnumConnections> {
public:
    explicit ConnectionsEnum(std::vector<CONNECTDATA> items) : m_items(std::move(items)) {
        for (auto& c : m_items)
            c.pUnk->AddRef();
    }
    ~ConnectionsEnum() {
        for (auto& c : m_items)
            c.pUnk->Release();
    }
    HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_at < m_items.size(); ++n, ++m_at) {
            out[n] = m_items[m_at];
            out[n].pUnk->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        m_at += count;
        return m_at <= m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_at = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumConnections** copy) override {
        if (!copy)
            return E_POINTER;
        auto* c = new ConnectionsEnum(m_items);
        c->m_at = m_at;
        *copy = c;
        return S_OK;
    }

private:
    std::vector<CONNECTDATA> m_items;
    size_t m_at = 0;
};

class PointsEnum final
    : public detail::SingleInterfaceObject<IEnumConnectionPoints, IID_IEnumConnectionPoints> {
public:
    PointsEnum(IConnectionPoint* const* points, ULONG count) : m_points(points, points + count) {
        for (auto* p : m_points)
            p->AddRef();
    }
    ~PointsEnum() {
        for (auto* p : m_points)
            p->Release();
    }
    HRESULT Next(ULONG count, IConnectionPoint** out, ULONG* fetched) override {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_at < m_points.size(); ++n, ++m_at) {
            out[n] = m_points[m_at];
            out[n]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        m_at += count;
        return m_at <= m_points.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_at = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumConnectionPoints** copy) override {
        if (!copy)
            return E_POINTER;
        auto* c = new PointsEnum(m_points.data(), ULONG(m_points.size()));
        c->m_at = m_at;
        *copy = c;
        return S_OK;
    }

private:
    std::vector<IConnectionPoint*> m_points;
    size_t m_at = 0;
};

} // namespace

HRESULT PropertyNotifyPoint::EnumConnections(IEnumConnections** connections) {
    if (!connections)
        return E_POINTER;
    // These pairs hold borrowed pointers; the enumerator's constructor adds the references.
    std::vector<CONNECTDATA> items;
    for (const Sink& s : m_sinks)
        items.push_back({s.sink, s.cookie});
    *connections = new ConnectionsEnum(std::move(items));
    return S_OK;
}

// The first S_FALSE vetoes the edit and the remaining sinks are not asked. Other results, error
// codes included, count as consent, and with no sinks the edit is allowed.
bool PropertyNotifyPoint::requestEdit(DISPID id) {
    std::vector<Sink> sinks = m_sinks; // a sink may unadvise while called
    for (const Sink& s : sinks)
        if (s.sink->OnRequestEdit(id) == S_FALSE)
            return false;
    return true;
}

void PropertyNotifyPoint::changed(DISPID id) {
    // Iterating over a copy keeps the loop valid when a sink changes m_sinks. A sink added during
    // this round first hears of the next change.
    std::vector<Sink> sinks = m_sinks;
    for (const Sink& s : sinks)
        s.sink->OnChanged(id);
}

void PropertyNotifyPoint::disconnectAll() {
    std::vector<Sink> sinks;
    // The list is emptied before the first Release. A sink that calls Unadvise while being
    // released then gets CONNECT_E_NOCONNECTION, and its reference is not dropped twice.
    sinks.swap(m_sinks);
    for (const Sink& s : sinks)
        s.sink->Release();
}

HRESULT createConnectionPointEnum(IConnectionPoint* const* points, ULONG count, IEnumConnectionPoints** out) {
    if (!out)
        return E_POINTER;
    *out = new PointsEnum(points, count);
    return S_OK;
}

} // namespace com
