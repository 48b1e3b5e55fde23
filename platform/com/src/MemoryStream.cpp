// Memory streams and storages for persistence: what a container would hand
// the control from HGLOBAL memory or a compound file.
#include "com/Runtime.h"

#include "RefCounted.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// Shared by clones: they see the same bytes with their own position.
struct Bytes {
    std::vector<unsigned char> data;
};

class MemoryStream final
    : public com::detail::SingleInterfaceObject<IStream, IID_ISequentialStream, IID_IStream> {
public:
    // A limit of 0 means no limit; otherwise Write stops at that many bytes. The reference count
    // starts at 1, held by whoever called new.
    MemoryStream(std::shared_ptr<Bytes> bytes, ULONG limit) : m_bytes(std::move(bytes)), m_limit(limit) {}

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        const auto& d = m_bytes->data;
        // Seek may leave the position past the end, where the plain subtraction would wrap around.
        // With 10 bytes and position 12, nothing is available and the read gives 0 bytes.
        size_t available = m_position < d.size() ? d.size() - size_t(m_position) : 0;
        size_t n = std::min<size_t>(size, available);
        if (n)
            std::memcpy(buffer, d.data() + m_position, n);
        m_position += n;
        if (read)
            *read = ULONG(n);
        // A short read is S_OK with the count, as for HGLOBAL streams.
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        // Cleared first, so that the error returns below report 0 bytes unless they set a count of
        // their own.
        if (written)
            *written = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        auto& d = m_bytes->data;
        ULONGLONG end = m_position + size;
        // A write across the limit is done in part: with limit 10, position 8 and size 5, two
        // bytes are stored, *written is 2 and the result is still STG_E_MEDIUMFULL.
        if (m_limit && end > m_limit) {
            ULONG room = m_position < m_limit ? ULONG(m_limit - m_position) : 0;
            write(buffer, room);
            if (written)
                *written = room;
            return STG_E_MEDIUMFULL;
        }
        // Turns down a length the vector could not hold, for which resize would throw.
        if (end > d.max_size())
            return STG_E_MEDIUMFULL;
        write(buffer, size);
        if (written)
            *written = size;
        return S_OK;
    }

    // Moves the position without touching the bytes. A target past the end is accepted: Read finds
    // nothing there, and a later Write fills the gap with zeros. A target before the start fails
    // and leaves the position as it was.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        long long base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = (long long)m_position;
            break;
        case STREAM_SEEK_END:
            base = (long long)m_bytes->data.size();
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        long long target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = ULONGLONG(target);
        if (position)
            position->QuadPart = m_position;
        return S_OK;
    }

    // Cuts off the end or grows with zero bytes. The position stays, so after a cut it can lie
    // past the end. Streams that share the bytes see the new size too.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart > (1ull << 31))
            return STG_E_MEDIUMFULL;
        m_bytes->data.resize(size_t(size.QuadPart));
        return S_OK;
    }

    // Hands the bytes from the position on to target in one Write, at most size of them. The
    // position moves by the bytes read, whatever the target took; the two counts are reported
    // apart, so a caller can see a short write.
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (!target)
            return STG_E_INVALIDPOINTER;
        const auto& d = m_bytes->data;
        size_t available = m_position < d.size() ? d.size() - size_t(m_position) : 0;
        size_t n = size_t(std::min<ULONGLONG>(size.QuadPart, available));
        ULONG done = 0;
        HRESULT hr = target->Write(d.data() + m_position, ULONG(n), &done);
        m_position += n;
        if (read)
            read->QuadPart = n;
        if (written)
            written->QuadPart = done;
        return hr;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    // Writes go straight into the shared bytes, so there is no earlier state to go back to.
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        // This is the full length, not what is left after the position.
        stat->cbSize.QuadPart = m_bytes->data.size();
        return S_OK;
    }

    HRESULT Clone(IStream** copy) override {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        auto* c = new MemoryStream(m_bytes, m_limit);
        // The constructor starts at 0, so the position has to be carried over by hand. The limit
        // went in above, so writes through the clone meet the same bound.
        c->m_position = m_position;
        *copy = c;
        return S_OK;
    }

    const std::vector<unsigned char>& bytes() const { return m_bytes->data; }

private:
    // Stores the bytes at the position and moves past them; Write has checked the limit before.
    // resize fills a gap left by Seek with zeros: with 4 bytes held, position 6 and size 2, the
    // result is 8 bytes, of which 4 and 5 are zero.
    void write(const void* buffer, ULONG size) {
        auto& d = m_bytes->data;
        if (m_position + size > d.size())
            d.resize(size_t(m_position + size));
        if (size)
            std::memcpy(d.data() + m_position, buffer, size);
        m_position += size;
    }

    std::shared_ptr<Bytes> m_bytes;
    ULONGLONG m_position = 0;
    ULONG m_limit = 0;
};

class MemoryStorage final : public com::detail::SingleInterfaceObject<IStorage, IID_IStorage> {
public:
    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (!name || !stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        std::u16string key(name);
        // Names have 1 to 31 characters, the limit that compound files set.
        if (key.empty() || key.size() > 31)
            return STG_E_INVALIDNAME;
        // A name in use is refused unless the caller passes STGM_CREATE to replace it.
        if (m_streams.count(key) && !(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        auto bytes = std::make_shared<Bytes>();
        // Puts new bytes in place of the old ones rather than emptying them: a stream still open
        // on this name keeps the old bytes and no longer shares with the storage.
        m_streams[key] = bytes;
        *stream = new MemoryStream(bytes, 0);
        return S_OK;
    }

    // The new stream works on the stored bytes themselves, from position 0, so what it writes is
    // in the storage with no further step. Two streams opened on one name see each other's writes.
    HRESULT OpenStream(LPCOLESTR name, void*, DWORD, DWORD, IStream** stream) override {
        if (!name || !stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        auto it = m_streams.find(name);
        if (it == m_streams.end())
            return STG_E_FILENOTFOUND;
        *stream = new MemoryStream(it->second, 0);
        return S_OK;
    }

    HRESULT CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT OpenStorage(LPCOLESTR, IStorage*, DWORD, OLECHAR**, DWORD, IStorage**) override {
        return STG_E_FILENOTFOUND;
    }
    HRESULT CopyTo(DWORD, const IID*, OLECHAR**, IStorage*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT DestroyElement(LPCOLESTR name) override {
        if (!name)
            return STG_E_INVALIDPOINTER;
        // Just the entry goes; a stream still open on it holds the bytes through its shared_ptr.
        return m_streams.erase(name) ? S_OK : STG_E_FILENOTFOUND;
    }
    HRESULT RenameElement(LPCOLESTR from, LPCOLESTR to) override {
        if (!from || !to)
            return STG_E_INVALIDPOINTER;
        auto it = m_streams.find(from);
        if (it == m_streams.end())
            return STG_E_FILENOTFOUND;
        // A name in use is refused, which also covers renaming an element to itself.
        if (m_streams.count(to))
            return STG_E_ACCESSDENIED;
        // Copied before the erase, which destroys the entry that it points to.
        auto bytes = it->second;
        m_streams.erase(it);
        m_streams[to] = bytes;
        return S_OK;
    }
    HRESULT SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return S_OK;
    }
    HRESULT SetClass(REFCLSID clsid) override {
        m_class = clsid;
        return S_OK;
    }
    HRESULT SetStateBits(DWORD, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STORAGE;
        stat->clsid = m_class;
        return S_OK;
    }

private:
    std::map<std::u16string, std::shared_ptr<Bytes>> m_streams;
    CLSID m_class;
};

} // namespace

namespace com {

HRESULT createMemoryStream(IStream** stream) {
    return createLimitedStream(0, stream);
}

// The caller receives the object's first reference and must Release it.
HRESULT createLimitedStream(ULONG limit, IStream** stream) {
    if (!stream)
        return E_POINTER;
    *stream = new MemoryStream(std::make_shared<Bytes>(), limit);
    return S_OK;
}

HRESULT createMemoryStorage(IStorage** storage) {
    if (!storage)
        return E_POINTER;
    *storage = new MemoryStorage;
    return S_OK;
}

// Copies the whole content, whatever the position. The cast picks out MemoryStream; a null pointer
// or another implementation gives an empty string, just as an empty stream does.
std::string streamBytes(IStream* stream) {
    auto* m = dynamic_cast<MemoryStream*>(stream);
    if (!m)
        return {};
    return std::string(m->bytes().begin(), m->bytes().end());
}

} // namespace com

// The BOOL, which for a caller's HGLOBAL says whether to free it on the last Release, has no
// effect: the bytes live in a vector that frees itself.
HRESULT CreateStreamOnHGlobal(void* memory, BOOL, IStream** stream) {
    if (memory)
        return E_INVALIDARG; // only fresh memory streams here
    return com::createMemoryStream(stream);
}
