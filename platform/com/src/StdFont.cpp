// The standard font object: a font description with IFont, IFontDisp and
// IPersistStream. get_hFont makes the GDI font on first use (96 pixels per
// inch) and again after a change; fonts it made stay alive until the object
// goes, since a context may still have one selected.
#include "com/Runtime.h"

#include "RefCounted.h"
#include "base/Text.h"
#include "draw/Gdi.h"

#include <algorithm>

#include <cstring>
#include <vector>

namespace {

// The member defaults are what OleCreateFontIndirect hands out when it gets no FONTDESC, so
// changing one changes the default font.
struct Description {
    std::u16string name = u"DejaVu Sans";
    CY size{80000}; // 8 points
    SHORT weight = 400;
    SHORT charset = 0;
    bool italic = false, underline = false, strike = false;
    // IsEqual rests on this. Every field counts, the name is compared exactly, case included, and
    // the size by its full 64 bits.
    bool operator==(const Description& o) const {
        return name == o.name && size.int64 == o.size.int64 && weight == o.weight && charset == o.charset &&
               italic == o.italic && underline == o.underline && strike == o.strike;
    }
};

// The three bases each carry their own IUnknown part, so one object has three interface addresses.
// The single set of AddRef and Release overrides makes them share one count.
class StdFont final : public IFont, public IFontDisp, public IPersistStream {
public:
    explicit StdFont(Description d) : m_desc(std::move(d)) {}
    // Deletes every font get_hFont ever made, including those that a later change replaced. An
    // HFONT taken from this object is therefore good only while the object lives.
    ~StdFont() {
        for (HFONT f : m_fonts)
            DeleteObject(f);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // IUnknown is answered with the IFont part whichever interface is asked, so two IUnknown
        // pointers to one font compare equal. The casts matter: a plain this would not be the
        // address of the interface wanted.
        if (riid == IID_IUnknown || riid == IID_IFont)
            *object = static_cast<IFont*>(this);
        else if (riid == IID_IDispatch || riid == IID_IFontDisp)
            *object = static_cast<IFontDisp*>(this);
        else if (riid == IID_IPersist || riid == IID_IPersistStream)
            *object = static_cast<IPersistStream*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_refs.add(); }
    ULONG Release() override {
        // The count is kept in a local because no member may be read once delete has run.
        ULONG n = m_refs.drop();
        if (n == 0)
            delete this;
        return n;
    }

    // IFont
    HRESULT get_Name(BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = SysAllocStringLen(m_desc.name.data(), UINT(m_desc.name.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR name) override {
        if (!name)
            return E_INVALIDARG;
        // The length comes from the BSTR's own count, so an embedded NUL stays in the name.
        m_desc.name.assign(name, SysStringLen(name));
        return changed();
    }
    HRESULT get_Size(CY* size) override { return get(size, m_desc.size); }
    HRESULT put_Size(CY size) override {
        // CY counts ten-thousandths of a point. Zero and negative sizes are turned away before
        // anything changes, so the old size and the current font stay in use.
        if (size.int64 <= 0)
            return E_INVALIDARG;
        m_desc.size = size;
        return changed();
    }
    // Bold is not stored; it is read off the weight. A weight of 600 reads as bold, 599 does not.
    HRESULT get_Bold(BOOL* bold) override { return get(bold, BOOL(m_desc.weight >= 600)); }
    HRESULT put_Bold(BOOL bold) override {
        // This replaces the weight outright: a font of weight 900 set to bold becomes 700, and
        // clearing bold leaves 400, not the earlier weight.
        m_desc.weight = bold ? 700 : 400;
        return changed();
    }
    HRESULT get_Italic(BOOL* v) override { return get(v, BOOL(m_desc.italic)); }
    HRESULT put_Italic(BOOL v) override {
        m_desc.italic = v;
        return changed();
    }
    HRESULT get_Underline(BOOL* v) override { return get(v, BOOL(m_desc.underline)); }
    HRESULT put_Underline(BOOL v) override {
        m_desc.underline = v;
        return changed();
    }
    HRESULT get_Strikethrough(BOOL* v) override { return get(v, BOOL(m_desc.strike)); }
    HRESULT put_Strikethrough(BOOL v) override {
        m_desc.strike = v;
        return changed();
    }
    HRESULT get_Weight(SHORT* v) override { return get(v, m_desc.weight); }
    HRESULT put_Weight(SHORT v) override {
        m_desc.weight = v;
        return changed();
    }
    HRESULT get_Charset(SHORT* v) override { return get(v, m_desc.charset); }
    HRESULT put_Charset(SHORT v) override {
        m_desc.charset = v;
        return changed();
    }
    // The object keeps ownership of the font it returns, and callers get the same handle until a
    // property is set or a stream loaded. For the default 80000 the height is (7680000 + 360000) /
    // 720000, cut to 11, stored as -11.
    HRESULT get_hFont(HFONT* font) override {
        if (!font)
            return E_POINTER;
        if (!m_current) {
            LOGFONTW lf;
            // Points to pixels at 96 per inch, rounded; negative: the em height.
            lf.lfHeight = -LONG((m_desc.size.int64 * 96 + 72 * 5000) / (72 * 10000));
            lf.lfWeight = m_desc.weight;
            lf.lfItalic = m_desc.italic;
            lf.lfUnderline = m_desc.underline;
            lf.lfStrikeOut = m_desc.strike;
            lf.lfCharSet = BYTE(m_desc.charset);
            // Only the GDI font gets the shortened name. m_desc keeps all of it, so get_Name and
            // Save are not affected by the face name limit.
            size_t n = std::min<size_t>(m_desc.name.size(), LF_FACESIZE - 1);
            std::copy_n(m_desc.name.begin(), n, lf.lfFaceName);
            // If this fails m_current stays null, and the next call tries again.
            m_current = CreateFontIndirectW(&lf);
            if (!m_current)
                return E_FAIL;
            // From here the destructor is responsible for the handle.
            m_fonts.push_back(m_current);
        }
        *font = m_current;
        return S_OK;
    }
    // Only the description is copied. The clone starts with one reference, which goes to the
    // caller, and makes its own GDI font when first asked.
    HRESULT Clone(IFont** copy) override {
        if (!copy)
            return E_POINTER;
        *copy = new StdFont(m_desc);
        return S_OK;
    }
    HRESULT IsEqual(IFont* other) override {
        if (!other)
            return E_POINTER;
        // An IFont of some other class makes the cast null and counts as different, not as an
        // error. The test is on descriptions, so neither object needs to have made a GDI font.
        auto* o = dynamic_cast<StdFont*>(other);
        return o && o->m_desc == m_desc ? S_OK : S_FALSE;
    }
    // The ratio is ignored because get_hFont works at a fixed 96 pixels per inch.
    HRESULT SetRatio(LONG, LONG) override { return S_OK; }
    HRESULT QueryTextMetrics(TEXTMETRICOLE* metrics) override {
        if (!metrics)
            return E_POINTER;
        HFONT font;
        // May create the GDI font, so asking for metrics counts as a first use.
        if (FAILED(get_hFont(&font)))
            return E_FAIL;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        BOOL ok = GetTextMetricsA(dc, metrics);
        // The old object goes back first, so the font is no longer selected when the context is
        // deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        return ok ? S_OK : E_FAIL;
    }
    // Callers' claims on a handle are not counted. They need not be, since no handle is deleted
    // before the object itself goes.
    HRESULT AddRefHfont(HFONT) override { return S_OK; }
    HRESULT ReleaseHfont(HFONT) override { return S_OK; }
    HRESULT SetHdc(HDC) override { return S_OK; }

    // IDispatch over the font's properties.
    HRESULT GetTypeInfoCount(UINT* count) override {
        // Zero agrees with GetTypeInfo below, which has no type information to give.
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

    // IPersistStream: version 1, charset, flags, weight, size, name; the
    // size is the CY's low 32 bits, the name UTF-8 after a length byte.
    HRESULT GetClassID(CLSID* clsid) override { return get(clsid, CLSID_StdFont); }
    // S_OK means changed since the last save, so a container that asks will save the font each
    // time.
    HRESULT IsDirty() override { return S_OK; }
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size)
            return E_POINTER;
        // Eleven bytes of header and the longest name a length byte can describe, 266 in all. Save
        // cuts the name to 255 bytes, which keeps this bound true; a new field in the format must
        // be added here as well.
        size->QuadPart = 1 + 2 + 1 + 2 + 4 + 1 + 255;
        return S_OK;
    }

private:
    // Gives the simple getters one null check and one conversion, such as bool to BOOL.
    template <typename T, typename V> static HRESULT get(T* out, const V& value) {
        if (!out)
            return E_POINTER;
        *out = T(value);
        return S_OK;
    }
    // Every setter and Load end here. The old font is only forgotten, not deleted, and stays in
    // m_fonts for the destructor. Setting a property to the value it already has also leads to a
    // new font on the next use.
    HRESULT changed() {
        m_current = nullptr;
        return S_OK;
    }

    com::detail::RefCount m_refs;
    Description m_desc;
    // Null when the font must be made anew; otherwise the last entry of m_fonts, which is the
    // owner.
    HFONT m_current = nullptr;
    // Grows by one for each font made and shrinks only with the object.
    std::vector<HFONT> m_fonts;
};

struct FontMember {
    const char16_t* name;
    DISPID id;
};
// The names that GetIDsOfNames knows. A new entry also needs a case in both switches of Invoke, or
// its id would be found and then refused.
constexpr FontMember kMembers[] = {{u"Name", DISPID_FONT_NAME},       {u"Size", DISPID_FONT_SIZE},
                                   {u"Bold", DISPID_FONT_BOLD},       {u"Italic", DISPID_FONT_ITALIC},
                                   {u"Underline", DISPID_FONT_UNDER}, {u"Strikethrough", DISPID_FONT_STRIKE},
                                   {u"Weight", DISPID_FONT_WEIGHT},   {u"Charset", DISPID_FONT_CHARSET}};

// Folds only A to Z, so other letters must match exactly and no locale plays a part. The loop
// stops at the shorter text, and the last comparison then rejects a mere prefix: for "Size" and
// "Sizes" it compares NUL with 's'.
bool sameName(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b) {
        char16_t x = *a >= 'A' && *a <= 'Z' ? char16_t(*a + 32) : *a;
        char16_t y = *b >= 'A' && *b <= 'Z' ? char16_t(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

HRESULT StdFont::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    // Only the first name can be a member; the rest would be argument names, which these
    // properties do not have. For {"Bold", "x"} ids[0] is filled, ids[1] is DISPID_UNKNOWN and the
    // call returns DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (i == 0)
            for (const FontMember& m : kMembers)
                if (names[0] && sameName(names[0], m.name))
                    ids[0] = m.id;
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT StdFont::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) {
    if (!params)
        return E_INVALIDARG;
    // A call whose flags hold both put and get is handled as a put.
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (put) {
        if (params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VARTYPE want = id == DISPID_FONT_NAME ? VT_BSTR : id == DISPID_FONT_SIZE ? VT_R8 : VT_I4;
        // The value is converted before the id is looked at, so an unknown id with a value that
        // does not convert to VT_I4 reports the conversion's error, not DISP_E_MEMBERNOTFOUND.
        HRESULT hr = VariantChangeType(&v, &params->rgvarg[0], 0, want);
        if (FAILED(hr))
            return hr;
        switch (id) {
        case DISPID_FONT_NAME:
            hr = put_Name(v.bstrVal);
            break;
        case DISPID_FONT_SIZE:
            // Points to ten-thousandths, cut toward zero: 9.75 becomes 97500. A value below 0.0001
            // becomes 0 and put_Size refuses it.
            hr = put_Size(CY{LONGLONG(v.dblVal * 10000)});
            break;
        case DISPID_FONT_BOLD:
            hr = put_Bold(v.lVal != 0);
            break;
        case DISPID_FONT_ITALIC:
            hr = put_Italic(v.lVal != 0);
            break;
        case DISPID_FONT_UNDER:
            hr = put_Underline(v.lVal != 0);
            break;
        case DISPID_FONT_STRIKE:
            hr = put_Strikethrough(v.lVal != 0);
            break;
        case DISPID_FONT_WEIGHT:
            hr = put_Weight(SHORT(v.lVal));
            break;
        case DISPID_FONT_CHARSET:
            hr = put_Charset(SHORT(v.lVal));
            break;
        default:
            hr = DISP_E_MEMBERNOTFOUND;
        }
        // Reached from every case, failures included. put_Name has copied the characters by now,
        // so the converted string can go.
        VariantClear(&v);
        return hr;
    }
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    VARIANT v;
    switch (id) {
    case DISPID_FONT_NAME:
        v.vt = VT_BSTR;
        get_Name(&v.bstrVal);
        break;
    case DISPID_FONT_SIZE:
        // Reading gives the stored CY unrounded, although a put takes the value as a double.
        v.vt = VT_CY;
        v.cyVal = m_desc.size;
        break;
    case DISPID_FONT_BOLD:
    case DISPID_FONT_ITALIC:
    case DISPID_FONT_UNDER:
    case DISPID_FONT_STRIKE: {
        // The threshold must stay the same as in get_Bold, or the two ways of asking would
        // disagree.
        bool b = id == DISPID_FONT_BOLD     ? m_desc.weight >= 600
                 : id == DISPID_FONT_ITALIC ? m_desc.italic
                 : id == DISPID_FONT_UNDER  ? m_desc.underline
                                            : m_desc.strike;
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case DISPID_FONT_WEIGHT:
        v.vt = VT_I2;
        v.iVal = m_desc.weight;
        break;
    case DISPID_FONT_CHARSET:
        v.vt = VT_I2;
        v.iVal = m_desc.charset;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // The copy passes ownership of the name's BSTR to the caller, so v must not be cleared as
    // well. The old content of the result is overwritten without being released. With no result
    // wanted, the string is freed here.
    if (result)
        *result = v;
    else
        VariantClear(&v);
    return S_OK;
}

HRESULT StdFont::Save(IStream* stream, BOOL) {
    if (!stream)
        return E_POINTER;
    std::string name = base::utf16ToUtf8(m_desc.name);
    if (name.size() > 255) { // cut before the character that crosses the limit, never inside it
        // Steps back over continuation bytes to a lead byte. With "A" and ninety three-byte
        // characters, bytes 255 and 254 are continuations and 253 starts a character, so 253 bytes
        // remain.
        std::size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    std::vector<unsigned char> out;
    // Low byte first, whatever the machine's own order; Load puts the bytes together the same way.
    auto put16 = [&](std::uint16_t v) {
        out.push_back(BYTE(v));
        out.push_back(BYTE(v >> 8));
    };
    out.push_back(1);
    put16(std::uint16_t(m_desc.charset));
    // Bold has no bit of its own, since the weight that follows carries it.
    out.push_back(BYTE((m_desc.italic ? 2 : 0) | (m_desc.underline ? 4 : 0) | (m_desc.strike ? 8 : 0)));
    put16(std::uint16_t(m_desc.weight));
    std::uint32_t lo = std::uint32_t(m_desc.size.int64);
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(lo >> (8 * i)));
    out.push_back(BYTE(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    ULONG written = 0;
    HRESULT hr = stream->Write(out.data(), ULONG(out.size()), &written);
    if (FAILED(hr))
        return hr;
    // A stream may report success and still take fewer bytes, so the count is checked too.
    return written == out.size() ? S_OK : STG_E_MEDIUMFULL;
}

// Reads the fixed 11 bytes, then the name, and builds a separate description. m_desc is assigned
// only after all checks, so a failed load leaves the font as it was, though the stream has moved
// on.
HRESULT StdFont::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    unsigned char head[11];
    ULONG read = 0;
    if (FAILED(stream->Read(head, sizeof head, &read)) || read != sizeof head)
        return STG_E_READFAULT;
    if (head[0] != 1)
        return STG_E_DOCFILECORRUPT;
    std::string name(head[10], '\0');
    // An empty name is valid and needs no second read.
    if (!name.empty() &&
        (FAILED(stream->Read(name.data(), ULONG(name.size()), &read)) || read != name.size()))
        return STG_E_READFAULT;
    // We write UTF-8; other bytes would load as U+FFFD and save differently.
    if (base::utf16ToUtf8(base::utf8ToUtf16(name)) != name)
        return STG_E_DOCFILECORRUPT;
    Description d;
    // The cast to SHORT brings back the sign: bytes FF FF give -1. For the weight, 90 01 gives
    // 0x0190, which is 400.
    d.charset = SHORT(head[1] | (head[2] << 8));
    d.italic = head[3] & 2;
    d.underline = head[3] & 4;
    d.strike = head[3] & 8;
    d.weight = SHORT(head[4] | (head[5] << 8));
    std::uint32_t lo = std::uint32_t(head[6]) | (std::uint32_t(head[7]) << 8) |
                       (std::uint32_t(head[8]) << 16) | (std::uint32_t(head[9]) << 24);
    // Widened from an unsigned value, so a set top bit does not make the size negative and only
    // zero can fail the next check.
    d.size.int64 = lo;
    if (d.size.int64 <= 0)
        return STG_E_DOCFILECORRUPT;
    d.name = base::utf8ToUtf16(name);
    m_desc = d;
    return changed();
}

} // namespace

// A null description gives the default font. A null name or a size that is not positive keeps that
// default alone, but weight, charset and style are taken as they come, so a zeroed FONTDESC gives
// weight 0.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    Description d;
    if (desc) {
        if (desc->lpstrName)
            d.name = desc->lpstrName;
        if (desc->cySize.int64 > 0)
            d.size = desc->cySize;
        d.weight = desc->sWeight;
        d.charset = desc->sCharset;
        d.italic = desc->fItalic;
        d.underline = desc->fUnderline;
        d.strike = desc->fStrikethrough;
    }
    auto* font = new StdFont(d);
    HRESULT hr = static_cast<IFont*>(font)->QueryInterface(riid, object);
    // Gives up the reference the object was created with. After a successful query the caller
    // holds the only one; after a failed query this destroys the font.
    static_cast<IFont*>(font)->Release();
    return hr;
}
