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

// Record layouts. Each struct names the fields of one record shape and reads
// them at their offsets from the record's start (type and size fill bytes 0
// to 7). The checker has seen the fixed part, and every count and offset that
// points further, before any of them is read.
using Record = std::span<const uint8_t>;

struct PointL {
    int32_t x = 0, y = 0;
};
struct RectL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct XForm {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};
inline PointL pointLAt(Record r, size_t off) {
    return {i32(r, off), i32(r, off + 4)};
}
inline PointL point16At(Record r, size_t off) {
    return {i16(r, off), i16(r, off + 2)};
}
inline RectL rectLAt(Record r, size_t off) {
    return {i32(r, off), i32(r, off + 4), i32(r, off + 8), i32(r, off + 12)};
}
inline XForm xformAt(Record r, size_t off) {
    return {f32(r, off),      f32(r, off + 4),  f32(r, off + 8),
            f32(r, off + 12), f32(r, off + 16), f32(r, off + 20)};
}

// Modes, colours, handles and counts: one 32-bit value (SETMAPMODE,
// SETBKMODE, SETTEXTCOLOR, SELECTOBJECT, RESTOREDC, SELECTCLIPPATH ...).
struct ValueRecord {
    uint32_t value;
    static ValueRecord read(Record r) { return {u32(r, 8)}; }
};

// Origins, extents and pen moves (SETWINDOWORGEX, SETVIEWPORTEXTEX,
// MOVETOEX, LINETO ...).
struct PointRecord {
    PointL point;
    static PointRecord read(Record r) { return {pointLAt(r, 8)}; }
};

// SCALEWINDOWEXTEX, SCALEVIEWPORTEXTEX.
struct ScaleExtentRecord {
    int32_t xNum, xDenom, yNum, yDenom;
    static ScaleExtentRecord read(Record r) { return {i32(r, 8), i32(r, 12), i32(r, 16), i32(r, 20)}; }
};

// SETWORLDTRANSFORM has the transform only; MODIFYWORLDTRANSFORM adds a mode.
struct WorldTransformRecord {
    XForm xform;
    uint32_t mode; // MODIFYWORLDTRANSFORM only
    static WorldTransformRecord read(Record r) { return {xformAt(r, 8), 0}; }
    static WorldTransformRecord readModify(Record r) { return {xformAt(r, 8), u32(r, 32)}; }
};

// SETMITERLIMIT: written as an integer by some producers, a float by others.
struct MiterLimitRecord {
    uint32_t asInteger;
    float asFloat;
    static MiterLimitRecord read(Record r) { return {u32(r, 8), f32(r, 8)}; }
};

// CREATEPEN: a LOGPEN whose width is a point (only x counts).
struct CreatePenRecord {
    uint32_t handle, style;
    int32_t width;
    uint32_t colour;
    static CreatePenRecord read(Record r) { return {u32(r, 8), u32(r, 12), i32(r, 16), u32(r, 24)}; }
};

// EXTCREATEPEN: bitmap offsets, then a LOGPEN32 and its style entries.
struct ExtCreatePenRecord {
    static constexpr size_t kBitmap = 12, kStyleCount = 48, kStyles = 52;
    uint32_t handle, style, width, brushStyle, colour;
    static ExtCreatePenRecord read(Record r) {
        return {u32(r, 8), u32(r, 28), u32(r, 32), u32(r, 36), u32(r, 40)};
    }
};

// CREATEBRUSHINDIRECT: a LOGBRUSH32.
struct CreateBrushRecord {
    uint32_t handle, style, colour, hatch;
    static CreateBrushRecord read(Record r) { return {u32(r, 8), u32(r, 12), u32(r, 16), u32(r, 20)}; }
};

// Where a record's bitmap lies inside it: header with colour table, rows.
// GDICOMMENT: the data's size, then the data.
struct CommentRecord {
    static constexpr size_t kDataSize = 8, kData = 12;
};

struct BitmapPlace {
    uint32_t offBmi, cbBmi, offBits, cbBits;
    Record info(Record r) const { return r.subspan(offBmi, cbBmi); }
    Record bits(Record r) const { return r.subspan(offBits, cbBits); }
};
inline BitmapPlace bitmapAt(Record r, size_t off) {
    return {u32(r, off), u32(r, off + 4), u32(r, off + 8), u32(r, off + 12)};
}

// CREATEDIBPATTERNBRUSHPT, CREATEMONOBRUSH.
struct CreateDibBrushRecord {
    static constexpr size_t kBitmap = 16;
    uint32_t handle, usage;
    BitmapPlace bitmap;
    static CreateDibBrushRecord read(Record r) { return {u32(r, 8), u32(r, 12), bitmapAt(r, kBitmap)}; }
};

// EXTCREATEFONTINDIRECTW: the handle, then a LOGFONTW.
struct CreateFontRecord {
    static constexpr int kFaceUnits = 32;
    uint32_t handle;
    int32_t height, width, escapement, weight;
    uint8_t italic, underline, strikeOut, charSet;
    Record r;
    static CreateFontRecord read(Record r) {
        return {u32(r, 8), i32(r, 12), i32(r, 16), i32(r, 20), i32(r, 28), r[32], r[33], r[34], r[35], r};
    }
    char16_t faceUnit(int i) const { return char16_t(u16(r, 40 + 2 * size_t(i))); }
};

// RECTANGLE, ELLIPSE, ROUNDRECT (with its corner), INTERSECTCLIPRECT and
// EXCLUDECLIPRECT.
struct BoxRecord {
    RectL box;
    static BoxRecord read(Record r) { return {rectLAt(r, 8)}; }
};
struct RoundRectRecord {
    RectL box;
    PointL corner;
    static RoundRectRecord read(Record r) { return {rectLAt(r, 8), pointLAt(r, 24)}; }
};

// ARC, CHORD, PIE, ARCTO: a box and two radial points.
struct ArcRecord {
    RectL box;
    PointL start, end;
    static ArcRecord read(Record r) { return {rectLAt(r, 8), pointLAt(r, 24), pointLAt(r, 32)}; }
};

// ANGLEARC: angles in degrees, counter-clockwise.
struct AngleArcRecord {
    PointL centre;
    uint32_t radius;
    float start, sweep;
    static AngleArcRecord read(Record r) { return {pointLAt(r, 8), u32(r, 16), f32(r, 20), f32(r, 24)}; }
};

// SETPIXELV.
struct SetPixelRecord {
    PointL point;
    uint32_t colour;
    static SetPixelRecord read(Record r) { return {pointLAt(r, 8), u32(r, 16)}; }
};

// POLYGON, POLYLINE, POLYBEZIER and their TO and 16-bit forms: bounds, a
// count, then the points (16-bit forms: two shorts each). POLYDRAW adds one
// type byte per point after them.
struct PolyRecord {
    static constexpr size_t kCount = 24, kPoints = 28;
    Record r;
    bool shorts;
    uint32_t count;
    static PolyRecord read(Record r, bool shorts) { return {r, shorts, u32(r, kCount)}; }
    PointL point(uint32_t i) const {
        return shorts ? point16At(r, kPoints + 4 * size_t(i)) : pointLAt(r, kPoints + 8 * size_t(i));
    }
    uint8_t drawType(uint32_t i) const { return r[kPoints + size_t(count) * (shorts ? 4 : 8) + i]; }
};

// POLYPOLYGON, POLYPOLYLINE and their 16-bit forms: bounds, the number of
// polygons and of points, one count per polygon, then all the points.
struct PolyPolyRecord {
    static constexpr size_t kPolygons = 24, kPointCount = 28, kCounts = 32;
    Record r;
    bool shorts;
    uint32_t polygons;
    static PolyPolyRecord read(Record r, bool shorts) { return {r, shorts, u32(r, kPolygons)}; }
    uint32_t countOf(uint32_t polygon) const { return u32(r, kCounts + 4 * size_t(polygon)); }
    PointL point(size_t k) const {
        size_t base = kCounts + size_t(polygons) * 4;
        return shorts ? point16At(r, base + 4 * k) : pointLAt(r, base + 8 * k);
    }
};

// EXTTEXTOUTA, EXTTEXTOUTW: bounds, graphics mode, scales, then an EMRTEXT
// whose string and spacing lie at offsets in the record.
struct ExtTextOutRecord {
    static constexpr size_t kReference = 36, kChars = 44, kOffString = 48, kOptions = 52, kRectangle = 56,
                            kOffDx = 72;
    Record r;
    PointL reference;
    uint32_t chars, offString, options;
    RectL rectangle;
    uint32_t offDx;
    static ExtTextOutRecord read(Record r) {
        return {r,
                pointLAt(r, kReference),
                u32(r, kChars),
                u32(r, kOffString),
                u32(r, kOptions),
                rectLAt(r, kRectangle),
                u32(r, kOffDx)};
    }
    char16_t wideChar(uint32_t i) const { return char16_t(u16(r, offString + 2 * size_t(i))); }
    std::string narrowChars() const {
        return std::string(reinterpret_cast<const char*>(r.data()) + offString, chars);
    }
    int32_t dx(uint32_t i) const { return i32(r, offDx + ((options & ETO_PDY) ? 8 : 4) * size_t(i)); }
};

// BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT: destination, raster
// operation, source origin, source transform and colour, the bitmap, and for
// all but BITBLT the source extent.
struct BlitRecord {
    PointL dest, destExtent;
    uint32_t rop;
    PointL source;
    BitmapPlace bitmap;
    static constexpr size_t kBitmap = 84;
    static BlitRecord read(Record r) {
        return {pointLAt(r, 24), pointLAt(r, 32), u32(r, 40), pointLAt(r, 44), bitmapAt(r, kBitmap)};
    }
    static PointL sourceExtent(Record r) { return pointLAt(r, 100); }
};

// STRETCHDIBITS and SETDIBITSTODEVICE: destination, source rectangle and the
// bitmap; STRETCHDIBITS adds a raster operation and the destination extent.
struct DibitsRecord {
    PointL dest, source, sourceExtent;
    BitmapPlace bitmap;
    static constexpr size_t kBitmap = 48;
    static DibitsRecord read(Record r) {
        return {pointLAt(r, 24), pointLAt(r, 32), pointLAt(r, 40), bitmapAt(r, kBitmap)};
    }
    static uint32_t stretchRop(Record r) { return u32(r, 68); }
    static PointL stretchDestExtent(Record r) { return pointLAt(r, 72); }
};

// Region data (RGNDATA): a 32-byte header with the rectangle count, then the
// rectangles.
struct RegionData {
    static constexpr size_t kCount = 8, kHeader = 32, kRect = 16;
    Record r;
    size_t at;
    uint32_t count() const { return u32(r, at + kCount); }
    RectL rect(uint32_t i) const { return rectLAt(r, at + kHeader + kRect * size_t(i)); }
};

// EXTSELECTCLIPRGN: the region's size and the combining mode, then the region.
struct SelectClipRegionRecord {
    static constexpr size_t kRegionSize = 8, kRegion = 16;
    uint32_t cbRegion, mode;
    RegionData region;
    static SelectClipRegionRecord read(Record r) { return {u32(r, kRegionSize), u32(r, 12), {r, kRegion}}; }
};

// FILLRGN: bounds, the region's size, the brush, then the region.
struct FillRegionRecord {
    static constexpr size_t kRegionSize = 24, kRegion = 32;
    uint32_t cbRegion, brush;
    RegionData region;
    static FillRegionRecord read(Record r) { return {u32(r, kRegionSize), u32(r, 28), {r, kRegion}}; }
};

// A DIB header's own fields that the player looks at.
inline bool dibBottomUp(Record info) {
    return u32(info, 0) >= 40 && i32(info, 8) > 0;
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
