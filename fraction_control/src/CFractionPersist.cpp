// The control's persisted stream. Records, in order:
//   1-3  VT_BSTR (u16 8), byte count (u32, 2 x (characters + 1)), denominator UTF-16LE with its NUL
//   4-6  the same for the numerator
//   7-8  VT_I4 (u16 3), zoom (i32)
//   9-10 VT_I4, layout (i32)
//   11   the property-map block: u32 version 0x0A00, _cx and _cy (4 raw bytes each), then BackColor,
//        Font and ForeColor as variant records read and written through IDispatch (colours
//        VT_UI4 + 4 bytes; the font VT_DISPATCH + the font's class id, CLSID_NULL for none, + its
//        own stream data).
// Loading checks every type and length before use, reads texts only as far
// as the stream really holds them, and changes nothing unless all of it reads.
#include "CFraction.h"

#include "base/Text.h"
#include "com/Guids.h"
#include "com/Runtime.h"

#include <cstring>
#include <optional>
#include <vector>

namespace numbrel {

namespace {

constexpr std::uint32_t kBlockVersion = 0x0A00;
// Longest text a stream may hold, in bytes; far beyond any fraction.
constexpr std::uint32_t kMaxTextBytes = 1u << 24;
constexpr HRESULT kCorrupt = STG_E_DOCFILECORRUPT;

// Writes records and remembers the first failure. Once m_hr holds an error, bytes does nothing
// more, so Save can put out all its records in a row and check the result once at the end.
// Integers are split by shifts, low byte first, so the stream does not depend on the machine's
// byte order.
class Writer {
public:
    explicit Writer(IStream* stream) : m_stream(stream) {}
    void bytes(const void* data, ULONG size) {
        if (FAILED(m_hr) || size == 0)
            return;
        ULONG written = 0;
        m_hr = m_stream->Write(data, size, &written);
        // A stream may report success and still take fewer bytes than asked. Without this check a
        // cut-off record would count as saved.
        if (SUCCEEDED(m_hr) && written != size)
            m_hr = STG_E_MEDIUMFULL;
    }
    void u16(std::uint16_t v) {
        unsigned char b[2] = {BYTE(v), BYTE(v >> 8)};
        bytes(b, 2);
    }
    void u32(std::uint32_t v) {
        unsigned char b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
        bytes(b, 4);
    }
    // Builds the whole record in memory and writes it in one call. The text "1" becomes 08 00,
    // then the length 04 00 00 00, then 31 00 and the NUL 00 00: ten bytes, which is the 6 + 2 x 2
    // reserved.
    void text(const std::string& ansi) {
        std::u16string wide = base::utf8ToUtf16(ansi);
        std::string record;
        record.reserve(6 + 2 * (wide.size() + 1));
        auto put16 = [&](std::uint16_t v) {
            record.push_back(char(v & 0xFF));
            record.push_back(char(v >> 8));
        };
        // The length includes the NUL, so an empty text has length 2 and never 0. Reader::text
        // relies on this when it refuses lengths below 2.
        const std::uint32_t length = std::uint32_t((wide.size() + 1) * 2);
        put16(VT_BSTR);
        put16(std::uint16_t(length & 0xFFFF));
        put16(std::uint16_t(length >> 16));
        for (char16_t c : wide)
            put16(c);
        put16(0);
        bytes(record.data(), ULONG(record.size()));
    }
    // For failures that arise outside bytes, such as a property that cannot be read. An earlier
    // error is kept, since it is the cause of what follows.
    void fail(HRESULT hr) {
        if (SUCCEEDED(m_hr))
            m_hr = hr;
    }
    HRESULT result() const { return m_hr; }
    IStream* stream() const { return m_stream; }

private:
    IStream* m_stream;
    HRESULT m_hr = S_OK;
};

// The counterpart of Writer, with the same lasting error. Each read gives an empty optional or
// false on failure, and result tells whether the stream failed or its content was wrong.
class Reader {
public:
    explicit Reader(IStream* stream) : m_stream(stream) {}
    bool bytes(void* data, ULONG size) {
        if (FAILED(m_hr))
            return false;
        ULONG read = 0;
        HRESULT hr = m_stream->Read(data, size, &read);
        // Read can succeed with fewer bytes at the end of the stream, so the count is compared as
        // well as the code.
        if (FAILED(hr) || read != size) {
            m_hr = FAILED(hr) ? hr : STG_E_READFAULT;
            return false;
        }
        return true;
    }
    std::optional<std::uint16_t> u16() {
        unsigned char b[2];
        if (!bytes(b, 2))
            return std::nullopt;
        return std::uint16_t(b[0] | (b[1] << 8));
    }
    std::optional<std::uint32_t> u32() {
        unsigned char b[4];
        if (!bytes(b, 4))
            return std::nullopt;
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    }
    bool expectType(VARTYPE type) {
        auto vt = u16();
        if (!vt)
            return false;
        if (*vt != type)
            return corrupt();
        return true;
    }
    // A VT_BSTR record's text, converted to ANSI.
    std::optional<std::string> text() {
        if (!expectType(VT_BSTR))
            return std::nullopt;
        auto length = u32();
        if (!length)
            return std::nullopt;
        // The length must be even, as it counts UTF-16 units of two bytes, and must leave room for
        // at least the NUL.
        if (*length < 2 || *length % 2 || *length > kMaxTextBytes) {
            corrupt();
            return std::nullopt;
        }
        // Grown as the data arrives, so a false length cannot make a large allocation.
        std::vector<unsigned char> data;
        constexpr std::uint32_t kChunk = 1u << 16;
        for (std::uint32_t done = 0; done < *length;) {
            // A length of 100,000 is read as 65,536 bytes and then 34,464. If the stream ends
            // early, at most one chunk too much has been allocated.
            std::uint32_t n = std::min(kChunk, *length - done);
            data.resize(done + n);
            if (!bytes(data.data() + done, n))
                return std::nullopt;
            done += n;
        }
        std::u16string wide(data.size() / 2, u'\0');
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        // The length check above ensures at least one unit, so back() has something to look at.
        // The NUL is then dropped, as the string keeps its own length.
        if (wide.back() != 0) {
            corrupt();
            return std::nullopt;
        }
        wide.pop_back();
        return base::utf16ToUtf8(wide);
    }
    std::optional<LONG> i4() {
        if (!expectType(VT_I4))
            return std::nullopt;
        auto v = u32();
        if (!v)
            return std::nullopt;
        return LONG(*v);
    }
    std::optional<std::uint32_t> colour() {
        auto vt = u16();
        if (!vt)
            return std::nullopt;
        // Save writes VT_UI4, but VT_I4 is taken too: both carry four bytes, and the bits are used
        // unchanged.
        if (*vt != VT_UI4 && *vt != VT_I4) {
            corrupt();
            return std::nullopt;
        }
        return u32();
    }
    // Returns false so that a caller can record the error and leave in one statement, as
    // expectType does. A stream error already noted is not overwritten.
    bool corrupt() {
        if (SUCCEEDED(m_hr))
            m_hr = kCorrupt;
        return false;
    }
    HRESULT result() const { return m_hr; }
    IStream* stream() const { return m_stream; }

private:
    IStream* m_stream;
    HRESULT m_hr = S_OK;
};

HRESULT getProperty(IDispatch* self, DISPID id, VARIANT& out) {
    DISPPARAMS none{};
    return self->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
}

// A property put must label its value with DISPID_PROPERTYPUT as a named argument, hence one
// argument and one name. The value stays the caller's.
HRESULT putProperty(IDispatch* self, DISPID id, VARIANT& value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return self->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

void writeColour(Writer& w, IDispatch* self, DISPID id) {
    VARIANT v;
    HRESULT hr = getProperty(self, id, v);
    if (FAILED(hr) || v.vt != VT_UI4) {
        w.fail(FAILED(hr) ? hr : E_UNEXPECTED);
        VariantClear(&v);
        return;
    }
    w.u16(VT_UI4);
    w.u32(v.ulVal);
}

// A null font, or one without IPersistStream, is stored as CLSID_NULL with no data after it.
// Otherwise the font's class id is followed by whatever the font writes.
void writeFont(Writer& w, IDispatch* self) {
    VARIANT v;
    HRESULT hr = getProperty(self, DISPID_FONT, v);
    if (FAILED(hr)) {
        w.fail(hr);
        return;
    }
    w.u16(VT_DISPATCH);
    com::ComPtr<IPersistStream> persist;
    CLSID clsid = CLSID_NULL;
    if (v.pdispVal && SUCCEEDED(v.pdispVal->QueryInterface(IID_IPersistStream, persist.putVoid())))
        persist->GetClassID(&clsid);
    w.bytes(&clsid, sizeof clsid);
    // The font writes straight to the stream and bypasses the Writer's error check, so an earlier
    // failure has to be tested here. Its own failure is handed back through fail.
    if (persist && SUCCEEDED(w.result())) {
        HRESULT saved = persist->Save(w.stream(), TRUE);
        if (FAILED(saved))
            w.fail(saved);
    }
    VariantClear(&v);
}

} // namespace

HRESULT CFraction::Save(IStream* stream, BOOL clearDirty) {
    if (!stream)
        return E_POINTER;
    Writer w(stream);
    w.text(m_denominator);
    w.text(m_numerator);
    w.u16(VT_I4);
    w.u32(std::uint32_t(m_zoom));
    w.u16(VT_I4);
    w.u32(std::uint32_t(m_fracType));
    // The property-map block.
    w.u32(kBlockVersion);
    w.u32(std::uint32_t(m_extent.cx));
    w.u32(std::uint32_t(m_extent.cy));
    IDispatch* self = static_cast<IFraction*>(this);
    writeColour(w, self, DISPID_BACKCOLOR);
    writeFont(w, self);
    writeColour(w, self, DISPID_FORECOLOR);
    // A failed write of any record fails the save.
    if (SUCCEEDED(w.result()) && clearDirty)
        m_dirty = false;
    return w.result();
}

// Reads everything into locals first. Each optional is read only if the one before it has a value,
// so a failure anywhere empties all that follow, and testing the last one, fore, covers the whole
// chain.
HRESULT CFraction::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    Reader r(stream);
    auto denominator = r.text();
    auto numerator = denominator ? r.text() : std::nullopt;
    auto zoom = numerator ? r.i4() : std::nullopt;
    auto layout = zoom ? r.i4() : std::nullopt;
    auto version = layout ? r.u32() : std::nullopt;
    // A lower version number passes and is read with this same layout.
    if (version && *version > kBlockVersion)
        return E_FAIL; // written by a newer control
    auto cx = version ? r.u32() : std::nullopt;
    auto cy = cx ? r.u32() : std::nullopt;
    auto back = cy ? r.colour() : std::nullopt;

    com::ComPtr<IFontDisp> font;
    bool fontRead = false;
    if (back) {
        auto vt = r.u16();
        CLSID clsid;
        if (vt && *vt != VT_DISPATCH && *vt != VT_UNKNOWN)
            r.corrupt();
        else if (vt && r.bytes(&clsid, sizeof clsid)) {
            // No font data follows in this case. The font pointer stays null, and the put below
            // then passes null on to the setter.
            if (clsid == CLSID_NULL) {
                fontRead = true;
            } else if (clsid != CLSID_StdFont) {
                r.corrupt(); // no other class is made from a stream
            } else {
                com::ComPtr<IPersistStream> persist;
                // The null description creates a default font, which then loads its own state from
                // the stream. It must consume exactly its own data, because the ForeColor record
                // begins right after it.
                HRESULT hr = OleCreateFontIndirect(nullptr, IID_IPersistStream, persist.putVoid());
                if (SUCCEEDED(hr))
                    hr = persist->Load(stream);
                if (SUCCEEDED(hr))
                    hr = persist.as(IID_IFontDisp, font);
                if (FAILED(hr))
                    return hr == STG_E_READFAULT ? STG_E_READFAULT : hr;
                fontRead = true;
            }
        }
    }
    auto fore = fontRead ? r.colour() : std::nullopt;
    if (!fore)
        return FAILED(r.result()) ? r.result() : E_FAIL;

    // The first change to the object; every record has been read by now.
    m_denominator = std::move(*denominator);
    m_numerator = std::move(*numerator);
    m_zoom = *zoom;
    m_fracType = *layout;
    m_extent = SIZEL{LONG(*cx), LONG(*cy)};
    IDispatch* self = static_cast<IFraction*>(this);
    VARIANT v;
    v.vt = VT_UI4;
    v.ulVal = *back;
    HRESULT hr = putProperty(self, DISPID_BACKCOLOR, v);
    if (SUCCEEDED(hr)) {
        VARIANT f;
        f.vt = VT_DISPATCH;
        // The variant only borrows the pointer, which the ComPtr releases. Calling VariantClear on
        // it would release the font once too often.
        f.pdispVal = font.get();
        hr = putProperty(self, DISPID_FONT, f);
    }
    if (SUCCEEDED(hr)) {
        v.ulVal = *fore;
        hr = putProperty(self, DISPID_FORECOLOR, v);
    }
    // Done after the puts, since a property setter may mark the control as changed although it now
    // matches its stream.
    if (SUCCEEDED(hr))
        m_dirty = false;
    return hr;
}

HRESULT CFraction::InitNew(IStorage* storage) {
    return storage ? S_OK : E_POINTER;
}

HRESULT CFraction::Load(IStorage* storage) {
    if (!storage)
        return E_POINTER;
    com::ComPtr<IStream> stream;
    // Save uses the same stream name, so the two must be changed together. Compound files require
    // exclusive sharing for a stream opened inside a storage.
    HRESULT hr = storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (FAILED(hr))
        return hr;
    return Load(stream.get());
}

HRESULT CFraction::Save(IStorage* storage, BOOL) {
    if (!storage)
        return E_POINTER;
    com::ComPtr<IStream> stream;
    // STGM_CREATE replaces a stream already there, so a shorter save leaves no tail of the
    // previous one behind.
    HRESULT hr = storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       stream.put());
    if (FAILED(hr))
        return hr;
    return Save(stream.get(), TRUE);
}

} // namespace numbrel
