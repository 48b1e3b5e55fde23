#include "WmfConvert.h"

#include "EmfFormat.h"
#include "WmfFormat.h"
#include "base/Text.h"
#include "emf/Dib.h"
#include "emf/EnhMetaFile.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <string>

namespace emf::detail {
using namespace fmt;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The reference device of converted files: 96 dots per inch.
constexpr int kDpi = 96;

// What a WMF object index currently holds. Only Drawing slots have an object in the EMF output;
// regions and palettes take up an index but are never created there.
enum class Slot { Free, Drawing, Region, Palette };

struct RectL {
    int32_t l, t, r, b;
};

class Converter {
public:
    explicit Converter(std::span<const uint8_t> wmf) : m_in(wmf) {}
    base::Result<std::vector<uint8_t>> run();

private:
    // m_at is the start of the current record, set by run before the record is examined.
    base::Error bad(const std::string& what) const {
        return base::Error{Malformed, "WMF record at byte " + std::to_string(m_at) + ": " + what};
    }
    // Parameter words of the current record; reading past them marks it short.
    int16_t p(size_t i) {
        // Parameters start after 4 bytes of size and 2 of function, so p(2) reads bytes 10 and 11
        // and needs a record of at least 12 bytes. The 0 returned on a short record may still
        // reach m_out, which does no harm because record then fails and run returns the error
        // instead of the output.
        if (6 + 2 * i + 2 > m_rec.size()) {
            m_short = true;
            return 0;
        }
        return i16(m_rec, 6 + 2 * i);
    }
    uint16_t up(size_t i) { return uint16_t(p(i)); }
    // Low word first, as for colours and raster operations.
    uint32_t p32(size_t i) { return uint32_t(up(i)) | uint32_t(up(i + 1)) << 16; }
    std::span<const uint8_t> tail(size_t word) {
        size_t at = 6 + 2 * word;
        if (at > m_rec.size()) {
            m_short = true;
            return {};
        }
        return m_rec.subspan(at);
    }

    // WMF records that create an object do not name its index: it is the lowest free one. With
    // slots 0 to 2 in use and 1 deleted, the next object gets 1. Every creating record must
    // therefore allocate, even when its object cannot be converted, or later selects and deletes
    // would hit the wrong slot.
    int allocate(Slot kind) {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i] == Slot::Free) {
                m_slots[i] = kind;
                return int(i);
            }
        m_slots.push_back(kind);
        return int(m_slots.size() - 1);
    }
    // EMF handle 0 stands for the metafile itself, so slot 0 becomes handle 1. The largest handle
    // goes into the header.
    uint32_t handleOf(int slot) {
        m_maxHandle = std::max<uint32_t>(m_maxHandle, uint32_t(slot) + 1);
        return uint32_t(slot) + 1;
    }

    void simple(uint32_t type, std::initializer_list<int32_t> values) {
        RecordBuilder rb(m_out, type);
        for (int32_t v : values)
            m_out.i32(v);
        rb.end();
    }
    void see(int32_t x, int32_t y) {
        m_seen.l = std::min(m_seen.l, x);
        m_seen.t = std::min(m_seen.t, y);
        m_seen.r = std::max(m_seen.r, x);
        m_seen.b = std::max(m_seen.b, y);
    }
    void bounds16() { // rclBounds of a drawing record: left to the player
        for (int i = 0; i < 4; ++i)
            m_out.i32(0);
    }
    void poly(uint32_t type, size_t countWord);
    void polyPolygon();
    void text(int32_t x, int32_t y, uint16_t options, const int16_t* rect, std::span<const uint8_t> str,
              std::span<const uint8_t> dx);
    void stretchDib(int32_t xd, int32_t yd, int32_t cxd, int32_t cyd, int32_t xs, int32_t ys, int32_t cxs,
                    int32_t cys, uint32_t rop, uint32_t usage, std::span<const uint8_t> packed);
    void patBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop);
    base::Status record(uint16_t function);

    // What a placeable header says of the picture.
    struct Placement {
        bool placeable = false;
        RectL bounds{0, 0, 0, 0};
        int unitsPerInch = 0;
    };
    // The extent in logical units, and the picture's size in device pixels.
    struct Picture {
        int64_t w = 1, h = 1;
        int32_t pw = 1, ph = 1;
    };
    // Where the first record starts.
    base::Result<size_t> readHeaders(Placement& placement) const;
    // Through the end record.
    base::Status convertRecords(size_t offset);
    RectL frame(const Placement& placement) const;
    static Picture picture(RectL frame, int unitsPerInch);
    Bytes header(const Picture& pic) const;
    static Bytes prologue(RectL frame, const Picture& pic);
    std::vector<uint8_t> assemble(Bytes header, Bytes prologue);

    // One handler per kind of record, found by function number.
    using Handler = void (Converter::*)(uint16_t fn);
    struct Entry {
        uint16_t function = 0;
        Handler handler = nullptr;
    };
    using Dispatch = std::array<Entry, 256>;
    static const Dispatch& dispatch();
    void copyState(uint16_t fn);
    void window(uint16_t fn);
    void penMove(uint16_t fn);
    void shape(uint16_t fn);
    void patternBlit(uint16_t fn);
    void polyRecord(uint16_t fn);
    void textOut(uint16_t fn);
    void extTextOut(uint16_t fn);
    void selectObject(uint16_t fn);
    void selectClipRegion(uint16_t fn);
    void deleteObject(uint16_t fn);
    void createPen(uint16_t fn);
    void createBrush(uint16_t fn);
    void createDibBrush(uint16_t fn);
    void createFont(uint16_t fn);
    void createPalette(uint16_t fn);
    void createRegion(uint16_t fn);
    void dibBlit(uint16_t fn);
    std::u16string decode(std::span<const uint8_t> s) const;

    std::span<const uint8_t> m_in;
    std::span<const uint8_t> m_rec;
    size_t m_at = 0;
    bool m_short = false;
    Bytes m_out;
    // Indexed by WMF object index; m_regions and m_fontCharsets share that index but grow only
    // when needed, so check their size before reading.
    std::vector<Slot> m_slots;
    std::vector<RectL> m_regions; // bounding box per slot, for regions
    uint32_t m_maxHandle = 0;
    uint32_t m_records = 0;
    // Selects how decode reads string bytes; changed when a slot with a stored value is selected.
    uint8_t m_charset = 0;
    std::vector<uint8_t> m_fontCharsets; // per slot
    int32_t m_winX = 0, m_winY = 0;
    bool m_haveWindow = false;
    // Set from the first window extent and the origin in force at that time; later window records
    // do not change it.
    RectL m_window{0, 0, 0, 0};
    // Starts inverted so that the first point sets all four sides; l > r means nothing was seen.
    RectL m_seen{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

std::u16string Converter::decode(std::span<const uint8_t> s) const {
    std::string bytes(s.begin(), s.end());
    if (m_charset == 134 || m_charset == 136) { // GB2312, Big5: the Chinese code page
        auto w = base::gbkToUtf16(bytes);
        if (w)
            return w.value();
    }
    // Also reached when the code page conversion fails. Each byte becomes the code unit of the
    // same value, so 0xE9 gives U+00E9, and text is never lost to an error.
    std::u16string out;
    for (unsigned char c : bytes)
        out.push_back(char16_t(c));
    return out;
}

void Converter::poly(uint32_t type, size_t countWord) {
    uint16_t n = up(countWord);
    // Tested before the record is opened, so a short one leaves no partial output. With the count
    // in word 0, 3 points need 6 + 2 + 12 = 20 bytes.
    if (6 + 2 * (countWord + 1) + size_t(n) * 4 > m_rec.size()) {
        m_short = true;
        return;
    }
    RecordBuilder rb(m_out, type);
    bounds16();
    m_out.u32(n);
    for (uint16_t i = 0; i < n; ++i) {
        // Points are stored x first, unlike the parameters of most drawing calls.
        int16_t x = p(countWord + 1 + 2 * i), y = p(countWord + 2 + 2 * i);
        see(x, y);
        m_out.i16(x);
        m_out.i16(y);
    }
    rb.end();
}

void Converter::polyPolygon() {
    uint16_t polys = up(0);
    size_t total = 0;
    for (uint16_t i = 0; i < polys; ++i)
        total += up(1 + i);
    // m_short is tested too because a missing count reads as 0 and would make total too small.
    // Polygons of 3 and 4 points need 6 + 2 * 3 + 7 * 4 = 40 bytes.
    if (m_short || 6 + 2 * (1 + size_t(polys)) + total * 4 > m_rec.size()) {
        m_short = true;
        return;
    }
    RecordBuilder rb(m_out, POLYPOLYGON16);
    bounds16();
    m_out.u32(polys);
    m_out.u32(uint32_t(total));
    for (uint16_t i = 0; i < polys; ++i)
        m_out.u32(up(1 + i));
    // The points begin after the polygon count and the per-polygon counts: word 3 for two
    // polygons.
    size_t at = 1 + polys;
    for (size_t i = 0; i < total; ++i) {
        int16_t x = p(at + 2 * i), y = p(at + 2 * i + 1);
        see(x, y);
        m_out.i16(x);
        m_out.i16(y);
    }
    rb.end();
}

void Converter::text(int32_t x, int32_t y, uint16_t options, const int16_t* rect,
                     std::span<const uint8_t> str, std::span<const uint8_t> dx) {
    std::u16string w = decode(str);
    see(x, y);
    RecordBuilder rb(m_out, EXTTEXTOUTW);
    bounds16();
    m_out.u32(1);    // GM_COMPATIBLE
    m_out.f32(0.0f); // exScale
    m_out.f32(0.0f); // eyScale
    m_out.i32(x);
    m_out.i32(y);
    m_out.u32(uint32_t(w.size()));
    m_out.u32(76); // string right after the fixed part
    // Other option bits are dropped, as the record written here has neither glyph indices nor
    // paired spacing.
    m_out.u32(options & (ETO_OPAQUE | ETO_CLIPPED));
    for (int i = 0; i < 4; ++i)
        m_out.i32(rect ? rect[i] : 0);
    // Widths only when there is one per character (a GBK pair has one per byte).
    bool widths = dx.size() >= w.size() * 2 && w.size() == str.size() && !w.empty();
    // Must agree with the pad4 call after the string: 5 characters take 10 bytes, padded to 12, so
    // the widths start at 88. An offset of 0 tells the player that there are none.
    uint32_t offDx = widths ? uint32_t(76 + ((w.size() * 2 + 3) & ~size_t(3))) : 0;
    m_out.u32(offDx);
    for (char16_t c : w)
        m_out.u16(uint16_t(c));
    m_out.pad4();
    if (widths)
        for (size_t i = 0; i < w.size(); ++i)
            m_out.i32(i16(dx, 2 * i));
    rb.end();
}

void Converter::stretchDib(int32_t xd, int32_t yd, int32_t cxd, int32_t cyd, int32_t xs, int32_t ys,
                           int32_t cxs, int32_t cys, uint32_t rop, uint32_t usage,
                           std::span<const uint8_t> packed) {
    auto dib = splitPackedDib(packed);
    if (!dib) // an unreadable bitmap is skipped like GDI skips it
        return;
    // Opposite corners, so a mirrored bitmap with negative width or height is covered as well.
    see(xd, yd);
    see(xd + cxd, yd + cyd);
    const auto& d = dib.value();
    RecordBuilder rb(m_out, STRETCHDIBITS);
    bounds16();
    for (int32_t v : {xd, yd, xs, ys, cxs, cys})
        m_out.i32(v);
    uint32_t bitsBytes = uint32_t(d.bytes.size() - d.headerBytes);
    // The fixed part is 80 bytes. The header follows directly and the bits start at the next
    // multiple of 4, matching the pad4 call between the two: a 40-byte header puts them at 120.
    uint32_t offBmi = 80, offBits = 80 + ((d.headerBytes + 3) & ~3u);
    m_out.u32(offBmi);
    m_out.u32(d.headerBytes);
    m_out.u32(offBits);
    m_out.u32(bitsBytes);
    m_out.u32(usage);
    m_out.u32(rop);
    m_out.i32(cxd);
    // In this record the destination size comes last, apart from the destination position.
    m_out.i32(cyd);
    m_out.bytes(std::span(d.bytes).first(d.headerBytes));
    m_out.pad4();
    m_out.bytes(std::span(d.bytes).subspan(d.headerBytes));
    rb.end();
}

void Converter::patBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop) {
    see(x, y);
    see(x + cx, y + cy);
    // A BITBLT without a source: the identity transform and the six zeros, which include the
    // bitmap offsets and sizes, bring it to the 100 bytes that checkRecord requires.
    RecordBuilder rb(m_out, BITBLT);
    bounds16();
    for (int32_t v : {x, y, cx, cy})
        m_out.i32(v);
    m_out.u32(rop);
    m_out.i32(0);
    m_out.i32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        m_out.f32(f);
    for (int i = 0; i < 6; ++i)
        m_out.u32(0);
    rb.end();
}

// Records that carry over one to one, their parameters reordered.
void Converter::copyState(uint16_t fn) {
    switch (fn) {
    case wmf::SETBKCOLOR:
        simple(SETBKCOLOR, {int32_t(p32(0))});
        break;
    case wmf::SETBKMODE:
        simple(SETBKMODE, {up(0)});
        break;
    case wmf::SETROP2:
        simple(SETROP2, {up(0)});
        break;
    case wmf::SETPOLYFILLMODE:
        simple(SETPOLYFILLMODE, {up(0)});
        break;
    case wmf::SETSTRETCHBLTMODE:
        simple(SETSTRETCHBLTMODE, {up(0)});
        break;
    case wmf::SETTEXTCOLOR:
        simple(SETTEXTCOLOR, {int32_t(p32(0))});
        break;
    case wmf::SETTEXTALIGN:
        simple(SETTEXTALIGN, {up(0)});
        break;
    case wmf::SCALEWINDOWEXT:
        simple(SCALEWINDOWEXTEX, {p(3), p(2), p(1), p(0)});
        break;
    case wmf::EXCLUDECLIPRECT:
        simple(EXCLUDECLIPRECT, {p(3), p(2), p(1), p(0)});
        break;
    case wmf::INTERSECTCLIPRECT:
        simple(INTERSECTCLIPRECT, {p(3), p(2), p(1), p(0)});
        break;
    case wmf::OFFSETCLIPRGN:
        simple(OFFSETCLIPRGN, {p(1), p(0)});
        break;
    case wmf::SAVEDC:
        simple(SAVEDC, {});
        break;
    case wmf::RESTOREDC:
        simple(RESTOREDC, {p(0)});
        break;
    default:
        break;
    }
}

// The window origin and extent, which also give the picture frame.
void Converter::window(uint16_t fn) {
    switch (fn) {
    case wmf::SETWINDOWORG:
        m_winY = p(0);
        m_winX = p(1);
        if (!m_haveWindow) {
            m_window.l = m_winX;
            m_window.t = m_winY;
        }
        simple(SETWINDOWORGEX, {m_winX, m_winY});
        break;
    case wmf::SETWINDOWEXT:
        if (!m_haveWindow) {
            m_window.r = m_window.l + p(1);
            m_window.b = m_window.t + p(0);
            m_haveWindow = true;
        }
        simple(SETWINDOWEXTEX, {p(1), p(0)});
        break;
    case wmf::OFFSETWINDOWORG:
        m_winY += p(0);
        m_winX += p(1);
        simple(SETWINDOWORGEX, {m_winX, m_winY});
        break;
    default:
        break;
    }
}

void Converter::penMove(uint16_t fn) {
    switch (fn) {
    case wmf::LINETO:
        see(p(1), p(0));
        simple(LINETO, {p(1), p(0)});
        break;
    case wmf::MOVETO:
        see(p(1), p(0));
        simple(MOVETOEX, {p(1), p(0)});
        break;
    default:
        break;
    }
}

// Boxes, arcs and pixels; each widens the drawn extent.
void Converter::shape(uint16_t fn) {
    switch (fn) {
    case wmf::ARC:
    case wmf::PIE:
    case wmf::CHORD: {
        uint32_t type = fn == wmf::ARC ? ARC : fn == wmf::PIE ? PIE : CHORD;
        see(p(7), p(6));
        see(p(5), p(4));
        simple(type, {p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0)});
        break;
    }
    case wmf::ELLIPSE:
    case wmf::RECTANGLE:
        see(p(3), p(2));
        see(p(1), p(0));
        simple(fn == wmf::ELLIPSE ? ELLIPSE : RECTANGLE, {p(3), p(2), p(1), p(0)});
        break;
    case wmf::ROUNDRECT:
        see(p(5), p(4));
        see(p(3), p(2));
        simple(ROUNDRECT, {p(5), p(4), p(3), p(2), p(1), p(0)});
        break;
    case wmf::SETPIXEL:
        see(p(3), p(2));
        simple(SETPIXELV, {p(3), p(2), int32_t(p32(0))});
        break;
    default:
        break;
    }
}

void Converter::patternBlit(uint16_t) {
    patBlt(p(5), p(4), p(3), p(2), p32(0));
}

void Converter::polyRecord(uint16_t fn) {
    switch (fn) {
    case wmf::POLYGON:
        poly(POLYGON16, 0);
        break;
    case wmf::POLYLINE:
        poly(POLYLINE16, 0);
        break;
    case wmf::POLYPOLYGON:
        polyPolygon();
        break;
    default:
        break;
    }
}

void Converter::textOut(uint16_t) {
    uint16_t len = up(0);
    size_t words = (size_t(len) + 1) / 2;
    auto s = tail(1);
    if (s.size() < words * 2 + 4) {
        m_short = true;
        return;
    }
    int16_t y = p(1 + words), x = p(2 + words);
    text(x, y, 0, nullptr, s.first(len), {});
}

void Converter::extTextOut(uint16_t) {
    int16_t y = p(0), x = p(1);
    uint16_t len = up(2), opts = up(3);
    int16_t rect[4] = {0, 0, 0, 0};
    size_t at = 4;
    if (opts & (ETO_OPAQUE | ETO_CLIPPED)) {
        for (int i = 0; i < 4; ++i)
            rect[i] = p(4 + i);
        at = 8;
    }
    auto s = tail(at);
    if (m_short || s.size() < len) {
        m_short = true;
        return;
    }
    size_t strBytes = (size_t(len) + 1) & ~size_t(1);
    auto dx = s.size() >= strBytes ? s.subspan(strBytes) : std::span<const uint8_t>{};
    text(x, y, opts, (opts & (ETO_OPAQUE | ETO_CLIPPED)) ? rect : nullptr, s.first(len), dx);
}

void Converter::selectObject(uint16_t) {
    uint16_t slot = up(0);
    if (slot < m_slots.size() && m_slots[slot] == Slot::Drawing) {
        simple(SELECTOBJECT, {int32_t(handleOf(slot))});
        if (slot < m_fontCharsets.size() && m_fontCharsets[slot] != 0xFF)
            m_charset = m_fontCharsets[slot];
    }
}

void Converter::selectClipRegion(uint16_t) {
    uint16_t slot = up(0);
    if (slot < m_slots.size() && m_slots[slot] == Slot::Region && slot < m_regions.size()) {
        const RectL& r = m_regions[slot];
        RecordBuilder rb(m_out, EXTSELECTCLIPRGN);
        m_out.u32(48);
        m_out.u32(RGN_COPY);
        for (uint32_t v : {32u, 1u, 1u, 16u})
            m_out.u32(v);
        for (int rep = 0; rep < 2; ++rep)
            for (int32_t v : {r.l, r.t, r.r, r.b})
                m_out.i32(v);
        rb.end();
    } else if (slot == 0 && m_slots.empty()) {
        simple(EXTSELECTCLIPRGN, {0, int32_t(RGN_COPY)});
    }
}

void Converter::deleteObject(uint16_t) {
    uint16_t slot = up(0);
    if (slot < m_slots.size()) {
        if (m_slots[slot] == Slot::Drawing)
            simple(DELETEOBJECT, {int32_t(handleOf(slot))});
        m_slots[slot] = Slot::Free;
    }
}

void Converter::createPen(uint16_t) {
    int slot = allocate(Slot::Drawing);
    simple(CREATEPEN, {int32_t(handleOf(slot)), up(0), p(1), p(2), int32_t(p32(3))});
}

void Converter::createBrush(uint16_t fn) {
    int slot = allocate(Slot::Drawing);
    if (fn == wmf::CREATEBRUSHINDIRECT)
        simple(CREATEBRUSHINDIRECT, {int32_t(handleOf(slot)), up(0), int32_t(p32(1)), up(3)});
    else // a device-dependent pattern: its average is not worth decoding
        simple(CREATEBRUSHINDIRECT, {int32_t(handleOf(slot)), int32_t(BS_SOLID), 0x808080, 0});
}

void Converter::createDibBrush(uint16_t) {
    int slot = allocate(Slot::Drawing);
    uint16_t style = up(0), usage = up(1);
    auto dib = style == BS_PATTERN ? base::Result<PackedDib>(base::Error{Malformed, "bitmap16"})
                                   : splitPackedDib(tail(2));
    if (!dib) {
        simple(CREATEBRUSHINDIRECT, {int32_t(handleOf(slot)), int32_t(BS_SOLID), 0x808080, 0});
        return;
    }
    const auto& d = dib.value();
    RecordBuilder rb(m_out, CREATEDIBPATTERNBRUSHPT);
    m_out.u32(handleOf(slot));
    m_out.u32(usage);
    uint32_t offBits = 32 + ((d.headerBytes + 3) & ~3u);
    m_out.u32(32);
    m_out.u32(d.headerBytes);
    m_out.u32(offBits);
    m_out.u32(uint32_t(d.bytes.size() - d.headerBytes));
    m_out.bytes(std::span(d.bytes).first(d.headerBytes));
    m_out.pad4();
    m_out.bytes(std::span(d.bytes).subspan(d.headerBytes));
    rb.end();
}

void Converter::createFont(uint16_t) {
    int slot = allocate(Slot::Drawing);
    auto face = tail(9);
    if (m_short)
        return;
    uint8_t charset = uint8_t(up(8) & 0xFF);
    if (m_fontCharsets.size() <= size_t(slot))
        m_fontCharsets.resize(size_t(slot) + 1, 0xFF);
    m_fontCharsets[size_t(slot)] = charset;
    RecordBuilder rb(m_out, EXTCREATEFONTINDIRECTW);
    m_out.u32(handleOf(slot));
    for (int i = 0; i < 5; ++i)
        m_out.i32(p(i));
    for (int i = 0; i < 4; ++i) { // italic … quality, pitch and family: 8 bytes from 5 words
        m_out.u8(uint8_t(up(5 + i) & 0xFF));
        m_out.u8(uint8_t(up(5 + i) >> 8));
    }
    size_t n = 0;
    while (n < face.size() && n < 32 && face[n])
        ++n;
    uint8_t saved = m_charset;
    m_charset = charset;
    std::u16string name = decode(face.first(n));
    m_charset = saved;
    name.resize(32, u'\0');
    name[31] = u'\0';
    for (char16_t c : name)
        m_out.u16(uint16_t(c));
    rb.end();
}

void Converter::createPalette(uint16_t) {
    allocate(Slot::Palette);
}

void Converter::createRegion(uint16_t) {
    int slot = allocate(Slot::Region);
    if (m_regions.size() <= size_t(slot))
        m_regions.resize(size_t(slot) + 1);
    m_regions[size_t(slot)] = RectL{p(7), p(8), p(9), p(10)};
}

void Converter::dibBlit(uint16_t fn) {
    bool noBitmap = (m_rec.size() / 2) == size_t((fn >> 8) + 3);
    if (fn == wmf::DIBBITBLT) {
        if (noBitmap)
            patBlt(p(8), p(7), p(6), p(5), p32(0));
        else
            stretchDib(p(7), p(6), p(5), p(4), p(3), p(2), p(5), p(4), p32(0), DIB_RGB_COLORS, tail(8));
    } else if (fn == wmf::DIBSTRETCHBLT) {
        if (noBitmap)
            patBlt(p(10), p(9), p(8), p(7), p32(0));
        else
            stretchDib(p(9), p(8), p(7), p(6), p(5), p(4), p(3), p(2), p32(0), DIB_RGB_COLORS, tail(10));
    } else if (fn == wmf::STRETCHDIB) {
        stretchDib(p(10), p(9), p(8), p(7), p(6), p(5), p(4), p(3), p32(0), up(2), tail(11));
    } else {
        stretchDib(p(8), p(7), p(6), p(5), p(4), p(3), p(6), p(5), SRCCOPY, up(0), tail(9));
    }
}

// Records the converter does not list (mappings of our own, escapes, palette
// changes) draw nothing. The low byte of a function number tells the
// functions apart; the whole number is matched as well.
const Converter::Dispatch& Converter::dispatch() {
    static const Dispatch table = [] {
        Dispatch t{};
        auto on = [&t](std::initializer_list<uint16_t> functions, Handler h) {
            for (uint16_t f : functions) {
                assert(!t[f & 0xFF].handler && "two functions share a low byte");
                t[f & 0xFF] = {f, h};
            }
        };
        on({wmf::SETBKCOLOR, wmf::SETBKMODE, wmf::SETROP2, wmf::SETPOLYFILLMODE, wmf::SETSTRETCHBLTMODE,
            wmf::SETTEXTCOLOR, wmf::SETTEXTALIGN, wmf::SCALEWINDOWEXT, wmf::EXCLUDECLIPRECT,
            wmf::INTERSECTCLIPRECT, wmf::OFFSETCLIPRGN, wmf::SAVEDC, wmf::RESTOREDC},
           &Converter::copyState);
        on({wmf::SETWINDOWORG, wmf::SETWINDOWEXT, wmf::OFFSETWINDOWORG}, &Converter::window);
        on({wmf::LINETO, wmf::MOVETO}, &Converter::penMove);
        on({wmf::ARC, wmf::PIE, wmf::CHORD, wmf::ELLIPSE, wmf::RECTANGLE, wmf::ROUNDRECT, wmf::SETPIXEL},
           &Converter::shape);
        on({wmf::PATBLT}, &Converter::patternBlit);
        on({wmf::POLYGON, wmf::POLYLINE, wmf::POLYPOLYGON}, &Converter::polyRecord);
        on({wmf::TEXTOUT}, &Converter::textOut);
        on({wmf::EXTTEXTOUT}, &Converter::extTextOut);
        on({wmf::SELECTOBJECT}, &Converter::selectObject);
        on({wmf::SELECTCLIPREGION}, &Converter::selectClipRegion);
        on({wmf::DELETEOBJECT}, &Converter::deleteObject);
        on({wmf::CREATEPENINDIRECT}, &Converter::createPen);
        on({wmf::CREATEBRUSHINDIRECT, wmf::CREATEPATTERNBRUSH}, &Converter::createBrush);
        on({wmf::DIBCREATEPATTERNBRUSH}, &Converter::createDibBrush);
        on({wmf::CREATEFONTINDIRECT}, &Converter::createFont);
        on({wmf::CREATEPALETTE}, &Converter::createPalette);
        on({wmf::CREATEREGION}, &Converter::createRegion);
        on({wmf::DIBBITBLT, wmf::DIBSTRETCHBLT, wmf::STRETCHDIB, wmf::SETDIBTODEV}, &Converter::dibBlit);
        return t;
    }();
    return table;
}

base::Status Converter::record(uint16_t fn) {
    const Entry& e = dispatch()[fn & 0xFF];
    if (e.handler && e.function == fn)
        (this->*e.handler)(fn);
    if (m_short)
        return bad("parameters beyond the record");
    ++m_records;
    return {};
}

// The stages of a conversion: the headers, the records, the frame of the
// picture, and the metafile put together around the converted records.
base::Result<size_t> Converter::readHeaders(Placement& placement) const {
    size_t off = 0;
    placement.placeable = m_in.size() >= 22 && u32(m_in, 0) == kPlaceableKey;
    if (placement.placeable) {
        placement.bounds = RectL{i16(m_in, 6), i16(m_in, 8), i16(m_in, 10), i16(m_in, 12)};
        placement.unitsPerInch = u16(m_in, 14);
        off = 22;
    }
    if (m_in.size() < off + 18)
        return base::Error{NotAMetafile, "WMF header cut off"};
    uint16_t headerWords = u16(m_in, off + 2);
    if (headerWords != 9)
        return base::Error{NotAMetafile, "WMF header size"};
    return off + 18;
}

base::Status Converter::convertRecords(size_t off) {
    while (off < m_in.size()) {
        m_at = off;
        if (m_in.size() - off < 6)
            return bad("record header cut off");
        uint64_t words = u32(m_in, off);
        if (words < 3 || words * 2 > m_in.size() - off)
            return bad("size " + std::to_string(words) + " words beyond the file");
        uint16_t fn = u16(m_in, off + 4);
        m_rec = m_in.subspan(off, size_t(words * 2));
        m_short = false;
        off += size_t(words * 2);
        if (fn == 0)
            return {};
        if (auto st = record(fn); !st)
            return st.error();
    }
    return base::Error{Malformed, "WMF has no end record"};
}

RectL Converter::frame(const Placement& placement) const {
    RectL bbox = placement.bounds;
    if (!placement.placeable) {
        if (m_haveWindow && m_window.r != m_window.l && m_window.b != m_window.t)
            bbox = m_window;
        else if (m_seen.l <= m_seen.r)
            bbox = m_seen;
        if (bbox.r == bbox.l)
            bbox.r = bbox.l + 1;
        if (bbox.b == bbox.t)
            bbox.b = bbox.t + 1;
    }
    if (bbox.r < bbox.l)
        std::swap(bbox.l, bbox.r);
    if (bbox.b < bbox.t)
        std::swap(bbox.t, bbox.b);
    return bbox;
}

// Picture size on the reference device: from the placeable header's units
// per inch, else the logical units taken as pixels, kept to a screen size.
Converter::Picture Converter::picture(RectL bbox, int unitsPerInch) {
    Picture pic;
    pic.w = std::max<int64_t>(1, int64_t(bbox.r) - bbox.l);
    pic.h = std::max<int64_t>(1, int64_t(bbox.b) - bbox.t);
    double px = unitsPerInch > 0 ? double(kDpi) / unitsPerInch : 1.0;
    double longest = double(std::max(pic.w, pic.h)) * px;
    if (longest > 4000)
        px *= 4000 / longest;
    if (longest * 1.0 < 16)
        px *= 16 / longest;
    pic.pw = std::max<int32_t>(1, int32_t(pic.w * px + 0.5));
    pic.ph = std::max<int32_t>(1, int32_t(pic.h * px + 0.5));
    return pic;
}

Bytes Converter::header(const Picture& pic) const {
    Bytes head;
    RecordBuilder rb(head, HEADER);
    for (int32_t v : {0, 0, pic.pw - 1, pic.ph - 1})
        head.i32(v);
    for (int32_t v :
         {0, 0, int32_t(int64_t(pic.pw) * 2540 / kDpi) - 1, int32_t(int64_t(pic.ph) * 2540 / kDpi) - 1})
        head.i32(v);
    head.u32(kSignature);
    head.u32(0x10000);
    head.u32(0); // bytes, filled in by assemble
    head.u32(0); // records
    head.u16(uint16_t(std::min<uint32_t>(m_maxHandle + 1, 0xFFFF)));
    head.u16(0);
    head.u32(0);
    head.u32(0);
    head.u32(0);
    head.i32(1920);
    head.i32(1080);
    head.i32(508);
    head.i32(286);
    head.u32(0);
    head.u32(0);
    head.u32(0);
    head.i32(508000);
    head.i32(285750);
    rb.end();
    return head;
}

// The mapping from the WMF's logical units onto the picture.
Bytes Converter::prologue(RectL bbox, const Picture& pic) {
    Bytes prologue;
    auto put = [&](uint32_t type, std::initializer_list<int32_t> vals) {
        RecordBuilder rb(prologue, type);
        for (int32_t v : vals)
            prologue.i32(v);
        rb.end();
    };
    put(SETMAPMODE, {int32_t(MM_ANISOTROPIC)});
    put(SETWINDOWORGEX, {bbox.l, bbox.t});
    put(SETWINDOWEXTEX, {int32_t(pic.w), int32_t(pic.h)});
    put(SETVIEWPORTORGEX, {0, 0});
    put(SETVIEWPORTEXTEX, {pic.pw, pic.ph});
    return prologue;
}

std::vector<uint8_t> Converter::assemble(Bytes head, Bytes prologue) {
    std::vector<uint8_t> out = std::move(head.data());
    out.insert(out.end(), prologue.data().begin(), prologue.data().end());
    out.insert(out.end(), m_out.data().begin(), m_out.data().end());
    Bytes eof;
    {
        RecordBuilder rb(eof, EOF_);
        eof.u32(0);
        eof.u32(16);
        eof.u32(20);
        rb.end();
    }
    out.insert(out.end(), eof.data().begin(), eof.data().end());
    uint32_t total = uint32_t(out.size());
    uint32_t records = m_records + 7;
    for (int i = 0; i < 4; ++i) {
        out[48 + i] = uint8_t(total >> (8 * i));
        out[52 + i] = uint8_t(records >> (8 * i));
    }
    return out;
}

base::Result<std::vector<uint8_t>> Converter::run() {
    Placement placement;
    auto first = readHeaders(placement);
    if (!first)
        return first.error();
    // The header goes in front once the extent is known.
    if (auto st = convertRecords(first.value()); !st)
        return st.error();
    const RectL bbox = frame(placement);
    const Picture pic = picture(bbox, placement.unitsPerInch);
    return assemble(header(pic), prologue(bbox, pic));
}

} // namespace

// A cheap test for choosing a reader; run does the full header checks. Without the placeable key
// it needs type 1 or 2 and a header size of 9 words.
bool looksLikeWmf(std::span<const uint8_t> b) {
    if (b.size() >= 4 && u32(b, 0) == kPlaceableKey)
        return true;
    return b.size() >= 18 && (u16(b, 0) == 1 || u16(b, 0) == 2) && u16(b, 2) == 9;
}

base::Result<std::vector<uint8_t>> wmfToEmf(std::span<const uint8_t> wmf) {
    return Converter(wmf).run();
}

} // namespace emf::detail
