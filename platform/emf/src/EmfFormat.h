// The on-disk layout of enhanced metafile records: record numbers, the fixed
// sizes and field offsets the reader checks before it touches a field, and
// little-endian access that never reads past the record it is given.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace emf::fmt {

// Record types.
enum : uint32_t {
    HEADER = 1,
    POLYBEZIER = 2,
    POLYGON = 3,
    POLYLINE = 4,
    POLYBEZIERTO = 5,
    POLYLINETO = 6,
    POLYPOLYLINE = 7,
    POLYPOLYGON = 8,
    SETWINDOWEXTEX = 9,
    SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12,
    SETBRUSHORGEX = 13,
    // EOF is a macro of <cstdio>, which would replace the plain name; hence the underscore.
    EOF_ = 14,
    SETPIXELV = 15,
    SETMAPPERFLAGS = 16,
    SETMAPMODE = 17,
    SETBKMODE = 18,
    SETPOLYFILLMODE = 19,
    SETROP2 = 20,
    SETSTRETCHBLTMODE = 21,
    SETTEXTALIGN = 22,
    SETCOLORADJUSTMENT = 23,
    SETTEXTCOLOR = 24,
    SETBKCOLOR = 25,
    OFFSETCLIPRGN = 26,
    MOVETOEX = 27,
    SETMETARGN = 28,
    EXCLUDECLIPRECT = 29,
    INTERSECTCLIPRECT = 30,
    SCALEVIEWPORTEXTEX = 31,
    SCALEWINDOWEXTEX = 32,
    SAVEDC = 33,
    RESTOREDC = 34,
    SETWORLDTRANSFORM = 35,
    MODIFYWORLDTRANSFORM = 36,
    SELECTOBJECT = 37,
    CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40,
    ANGLEARC = 41,
    ELLIPSE = 42,
    RECTANGLE = 43,
    ROUNDRECT = 44,
    ARC = 45,
    CHORD = 46,
    PIE = 47,
    SELECTPALETTE = 48,
    CREATEPALETTE = 49,
    SETPALETTEENTRIES = 50,
    RESIZEPALETTE = 51,
    REALIZEPALETTE = 52,
    EXTFLOODFILL = 53,
    LINETO = 54,
    ARCTO = 55,
    POLYDRAW = 56,
    SETARCDIRECTION = 57,
    SETMITERLIMIT = 58,
    BEGINPATH = 59,
    ENDPATH = 60,
    CLOSEFIGURE = 61,
    FILLPATH = 62,
    STROKEANDFILLPATH = 63,
    STROKEPATH = 64,
    FLATTENPATH = 65,
    WIDENPATH = 66,
    SELECTCLIPPATH = 67,
    ABORTPATH = 68,
    GDICOMMENT = 70,
    FILLRGN = 71,
    FRAMERGN = 72,
    INVERTRGN = 73,
    PAINTRGN = 74,
    EXTSELECTCLIPRGN = 75,
    BITBLT = 76,
    STRETCHBLT = 77,
    MASKBLT = 78,
    PLGBLT = 79,
    SETDIBITSTODEVICE = 80,
    STRETCHDIBITS = 81,
    EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTA = 83,
    EXTTEXTOUTW = 84,
    POLYBEZIER16 = 85,
    POLYGON16 = 86,
    POLYLINE16 = 87,
    POLYBEZIERTO16 = 88,
    POLYLINETO16 = 89,
    POLYPOLYLINE16 = 90,
    POLYPOLYGON16 = 91,
    POLYDRAW16 = 92,
    CREATEMONOBRUSH = 93,
    CREATEDIBPATTERNBRUSHPT = 94,
    EXTCREATEPEN = 95,
    POLYTEXTOUTA = 96,
    POLYTEXTOUTW = 97,
    SETICMMODE = 98,
    SETLAYOUT = 115,
    ALPHABLEND = 114,
    TRANSPARENTBLT = 116,
    GRADIENTFILL = 118,
    LAST_KNOWN = 122,
};

// Compared with what u32() returns, so the low byte comes first in the file: 20 45 4D 46.
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfPlusTag = 0x2B464D45; // "EMF+" at the start of a comment
constexpr size_t kHeaderMin = 88;            // up to szlMillimeters
constexpr size_t kHeaderFull = 108;          // with pixel format and szlMicrometers
// Set in an object handle that names a stock object instead of a slot in the metafile's handle
// table: 0x80000007 is BLACK_PEN.
constexpr uint32_t kStockBit = 0x80000000u;

// Stock objects (index below the stock bit).
enum : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};

// Map modes.
enum : uint32_t {
    // The entries without a number count on from here to MM_ANISOTROPIC = 8. They are values
    // stored in files, so inserting or reordering an entry would change how records are read.
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};

// Pen styles (low nibble), brush styles.
enum : uint32_t {
    // Numbered by position as well, up to PS_ALTERNATE = 8. The bits above the nibble hold end
    // cap, join and pen type, so mask with 15 before comparing.
    PS_SOLID = 0,
    PS_DASH,
    PS_DOT,
    PS_DASHDOT,
    PS_DASHDOTDOT,
    PS_NULL,
    PS_INSIDEFRAME,
    PS_USERSTYLE,
    PS_ALTERNATE
};
enum : uint32_t {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HATCHED = 2,
    BS_PATTERN = 3,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6
};

// Names such as SRCCOPY, TRANSPARENT and OPAQUE are macros in wingdi.h, which would break these
// declarations if it were included first.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t TRANSPARENT = 1, OPAQUE = 2;
constexpr uint32_t ALTERNATE = 1, WINDING = 2;
// These are not independent bits: TA_CENTER contains TA_RIGHT, and TA_BASELINE contains TA_BOTTOM.
// Compare the masked value (align & 6, align & 24), since testing bit 2 alone would take centred
// text for right-aligned.
constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000;
constexpr uint32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// With GDI's row vectors, a left multiply applies the record's matrix before the current transform
// and a right multiply applies it after.
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr uint32_t DIB_RGB_COLORS = 0;

// Little-endian reads at a byte offset; callers check the span first.
inline uint32_t u32(std::span<const uint8_t> b, size_t off) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. The span's operator[] is not required to check bounds.
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}
inline int32_t i32(std::span<const uint8_t> b, size_t off) {
    return int32_t(u32(b, off));
}
inline uint16_t u16(std::span<const uint8_t> b, size_t off) {
    return uint16_t(b[off] | b[off + 1] << 8);
}
inline int16_t i16(std::span<const uint8_t> b, size_t off) {
    return int16_t(u16(b, off));
}
inline float f32(std::span<const uint8_t> b, size_t off) {
    uint32_t v = u32(b, off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Appends little-endian values; the writer and the WMF converter build records with it.
class Bytes {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_b.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u16(uint16_t v) {
        m_b.push_back(uint8_t(v));
        m_b.push_back(uint8_t(v >> 8));
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        // Inside the class this is the appending member, which hides the namespace's reading u32.
        u32(v);
    }
    void u8(uint8_t v) { m_b.push_back(v); }
    void bytes(std::span<const uint8_t> s) { m_b.insert(m_b.end(), s.begin(), s.end()); }
    // Pads relative to the start of the buffer, not of a record, so a record gets a size divisible
    // by 4 only if it began at a multiple of 4.
    void pad4() {
        while (m_b.size() % 4)
            m_b.push_back(0);
    }
    // Overwrites bytes that were already appended and does not grow the buffer, so off + 4 must
    // not exceed size().
    void put32(size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_b[off + i] = uint8_t(v >> (8 * i));
    }
    size_t size() const { return m_b.size(); }
    // Mutable so that the finished buffer can be moved out, as makeDib32 does; the object should
    // not be read after that.
    std::vector<uint8_t>& data() { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

// Starts a record of type t; end() fills in its size (padded to 4).
class RecordBuilder {
public:
    // The size stays a zero placeholder until end() is called, and EnhMetaFile::fromEmf refuses a
    // record of size 0. The start is kept as an offset because appending may reallocate the
    // buffer. `out` must outlive the builder, and a record has to be ended before the next begins,
    // or its size would include that one.
    RecordBuilder(Bytes& out, uint32_t type) : m_out(out), m_start(out.size()) {
        out.u32(type);
        out.u32(0);
    }
    // With 6 bytes of payload the record is 8 + 6 = 14 bytes long, is padded to 16, and 16 goes
    // into the size field.
    void end() {
        m_out.pad4();
        m_out.put32(m_start + 4, uint32_t(m_out.size() - m_start));
    }

private:
    Bytes& m_out;
    size_t m_start;
};

} // namespace emf::fmt
