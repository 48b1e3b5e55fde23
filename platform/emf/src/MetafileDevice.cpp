/*
 * Records drawing calls as enhanced metafile records instead of painting them. State setters let
 * the Device base class apply the change and then append a matching record to m_out; drawing calls
 * read that state, widen m_bounds through touch() and append theirs. GDI objects get an index and
 * a create record when first selected, and objectDeleted() gives the index back. finish() comes
 * last: it puts the header, which needs the final bounds and counts, in front of the records and
 * empties m_out.
 */
#include "MetafileDevice.h"

#include "draw/Dib.h"
#include "draw/Gdi.h"
#include "draw/Objects.h"
#include "emf/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emf::detail {

namespace {

// Paints with the selected brush and needs no source, so fillRect() can pass blitRecord() an empty
// DIB.
constexpr DWORD kPatCopy = 0x00F00021;

} // namespace

MetafileDevice::MetafileDevice(std::optional<files::AtomicFile> file, std::optional<RECT> frame,
                               std::u16string description)
    : m_file(std::move(file)), m_frame(frame), m_description(std::move(description)) {
    // Recording has no surface to measure text on; this context serves textExtentW() and
    // textMetrics(), which fail when it could not be created.
    m_reference = CreateCompatibleDC(nullptr);
}

MetafileDevice::~MetafileDevice() {
    if (m_reference)
        DeleteDC(m_reference);
}

// Writes a record made of 32-bit values alone. Code that builds a record by hand must raise
// m_records too, because finish() puts that count in the header.
void MetafileDevice::simple(uint32_t type, std::initializer_list<int32_t> values) {
    fmt::RecordBuilder rb(m_out, type);
    for (int32_t v : values)
        m_out.i32(v);
    rb.end();
    ++m_records;
}

// Gives the distance, in device units, by which a stroke reaches past its points. A pen 3 wide at
// a scale of 2 gives 3. Null pens and widths up to 1 add nothing, and the larger of the two scales
// is used so that the box is never too small on one axis.
double MetafileDevice::penHalfWidth() const {
    LOGPEN pen;
    if (!draw::penInfo(state().pen, pen) || (pen.lopnStyle & PS_STYLE_MASK) == PS_NULL ||
        pen.lopnWidth.x <= 1)
        return 0;
    return pen.lopnWidth.x * std::max(horizontalScale(), verticalScale()) / 2;
}

// Maps logical points to a device box, with the right and bottom edges included, and widens the
// picture's bounds by it. The result goes into the record being written. If the clip hides the
// whole box, the uncut box is returned and m_bounds stays as it was.
RECT MetafileDevice::touch(const POINT* points, int count, bool pen) {
    draw::Affine a = logicalToDevice();
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < count; ++i) {
        double x, y;
        a.apply(points[i].x, points[i].y, x, y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    double grow = pen ? penHalfWidth() : 0;
    // A double outside the range of LONG must be clamped before the cast, which would otherwise be
    // undefined.
    auto clampL = [](double v) { return LONG(std::clamp(v, -2147483648.0, 2147483647.0)); };
    RECT r{clampL(std::floor(minX - grow)), clampL(std::floor(minY - grow)), clampL(std::ceil(maxX + grow)),
           clampL(std::ceil(maxY + grow))};
    if (count == 0)
        return r;
    // What the clip region hides does not count, as with GDI's bounds.
    if (const auto& clip = state().clip) {
        if (clip->empty())
            return r;
        // The clip is reduced to the box around its rectangles, so a shape lying in a gap between
        // them still counts.
        RECT box = (*clip)[0];
        for (const RECT& c : *clip) {
            box.left = std::min(box.left, c.left);
            box.top = std::min(box.top, c.top);
            box.right = std::max(box.right, c.right);
            box.bottom = std::max(box.bottom, c.bottom);
        }
        // Clip rectangles exclude their right and bottom edges; bounds include theirs.
        RECT cut{std::max(r.left, box.left), std::max(r.top, box.top), std::min(r.right, box.right - 1),
                 std::min(r.bottom, box.bottom - 1)};
        if (cut.left > cut.right || cut.top > cut.bottom)
            return r;
        r = cut;
    }
    if (!m_drawn) {
        m_bounds = r;
        m_drawn = true;
    } else {
        m_bounds.left = std::min(m_bounds.left, r.left);
        m_bounds.top = std::min(m_bounds.top, r.top);
        m_bounds.right = std::max(m_bounds.right, r.right);
        m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
    }
    return r;
}

void MetafileDevice::putBounds(fmt::Bytes& b, const RECT& r) {
    b.i32(r.left);
    b.i32(r.top);
    b.i32(r.right);
    b.i32(r.bottom);
}

// Finds the index of an object or hands out the lowest free one. When created is set, the caller
// still has to write the create record, before any record that uses the index.
uint32_t MetafileDevice::handleFor(HGDIOBJ object, bool& created) {
    created = false;
    auto it = m_handles.find(object);
    if (it != m_handles.end())
        return it->second;
    // Index 0 is never given out, and m_used must already hold an entry for it. With 1 and 3
    // taken, the search returns 2; with 1 to 3 taken, it stops at the size, 4, and the table
    // grows. The table never shrinks, so its size is the handle count for the header.
    uint32_t ih = 1;
    while (ih < m_used.size() && m_used[ih])
        ++ih;
    if (ih == m_used.size())
        m_used.push_back(true);
    else
        m_used[ih] = true;
    m_handles[object] = ih;
    created = true;
    return ih;
}

// Writes the create record that ties the object to ih. Returns false without writing for kinds
// other than pen, brush and font, or if the object's data cannot be read.
bool MetafileDevice::writeObject(HGDIOBJ object, uint32_t ih) {
    switch (draw::objectKind(object)) {
    case draw::ObjectKind::Pen: {
        LOGPEN p;
        if (!draw::penInfo(object, p))
            return false;
        // The pen's width is a point in the record, of which y is 0 here.
        simple(fmt::CREATEPEN, {int32_t(ih), int32_t(p.lopnStyle), p.lopnWidth.x, 0, int32_t(p.lopnColor)});
        return true;
    }
    case draw::ObjectKind::Brush: {
        LOGBRUSH b;
        if (!draw::brushInfo(object, b))
            return false;
        simple(fmt::CREATEBRUSHINDIRECT,
               {int32_t(ih), int32_t(b.lbStyle), int32_t(b.lbColor), int32_t(b.lbHatch)});
        return true;
    }
    case draw::ObjectKind::Font: {
        LOGFONTW f;
        if (!draw::fontInfo(object, f))
            return false;
        fmt::RecordBuilder rb(m_out, fmt::EXTCREATEFONTINDIRECTW);
        m_out.u32(ih);
        // The font goes out field by field in LOGFONTW order: five 32-bit values, eight single
        // bytes, then the whole face name array, including what follows its NUL.
        for (LONG v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
            m_out.i32(v);
        for (BYTE v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                       f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
            m_out.u8(v);
        for (WCHAR c : f.lfFaceName)
            m_out.u16(uint16_t(c));
        rb.end();
        ++m_records;
        return true;
    }
    default:
        return false;
    }
}

HGDIOBJ MetafileDevice::selectObject(HGDIOBJ object) {
    // The base class selects first; if it refuses, nothing is recorded.
    HGDIOBJ previous = Device::selectObject(object);
    if (!previous)
        return nullptr;
    int stock = draw::stockIndex(object);
    // Stock objects exist in every player, so they need neither a create record nor a table index;
    // the high bit marks the number as a stock one.
    if (stock >= 0) {
        simple(fmt::SELECTOBJECT, {int32_t(fmt::kStockBit | uint32_t(stock))});
        return previous;
    }
    bool created = false;
    uint32_t ih = handleFor(object, created);
    // An object that cannot be described gives its index back, so no select record refers to an
    // index that was never created.
    if (created && !writeObject(object, ih)) {
        m_handles.erase(object);
        m_used[ih] = false;
        return previous;
    }
    simple(fmt::SELECTOBJECT, {int32_t(ih)});
    return previous;
}

// Must run when a selected or once selected object is deleted. The entry has to go because a new
// object may get the same handle value and would then be taken for the old one. The delete record
// comes before the index is free, so a player sees the old object end before the index is used
// again.
void MetafileDevice::objectDeleted(HGDIOBJ object) {
    auto it = m_handles.find(object);
    if (it == m_handles.end())
        return;
    simple(fmt::DELETEOBJECT, {int32_t(it->second)});
    m_used[it->second] = false;
    m_handles.erase(it);
}

// Recorded without a test of the old value: 0 is black, a valid colour, and not a sign of failure.
COLORREF MetafileDevice::setTextColor(COLORREF color) {
    COLORREF old = Device::setTextColor(color);
    simple(fmt::SETTEXTCOLOR, {int32_t(color)});
    return old;
}
COLORREF MetafileDevice::setBkColor(COLORREF color) {
    COLORREF old = Device::setBkColor(color);
    simple(fmt::SETBKCOLOR, {int32_t(color)});
    return old;
}
int MetafileDevice::setBkMode(int mode) {
    int old = Device::setBkMode(mode);
    // An old mode of 0 means the base class refused the new one, and a refused mode must not reach
    // the file. The fill, stretch and map mode setters below work the same way.
    if (old)
        simple(fmt::SETBKMODE, {mode});
    return old;
}
UINT MetafileDevice::setTextAlign(UINT align) {
    UINT old = Device::setTextAlign(align);
    simple(fmt::SETTEXTALIGN, {int32_t(align)});
    return old;
}
int MetafileDevice::setPolyFillMode(int mode) {
    int old = Device::setPolyFillMode(mode);
    if (old)
        simple(fmt::SETPOLYFILLMODE, {mode});
    return old;
}
int MetafileDevice::setStretchBltMode(int mode) {
    int old = Device::setStretchBltMode(mode);
    if (old)
        simple(fmt::SETSTRETCHBLTMODE, {mode});
    return old;
}
int MetafileDevice::setMapMode(int mode) {
    int old = Device::setMapMode(mode);
    if (old)
        simple(fmt::SETMAPMODE, {mode});
    return old;
}
BOOL MetafileDevice::setWindowOrgEx(int x, int y, POINT* previous) {
    // Origins, extents and transforms are recorded once the base class has accepted them. Its
    // state must match what a player will have, because touch() computes the bounds from it.
    if (!Device::setWindowOrgEx(x, y, previous))
        return FALSE;
    simple(fmt::SETWINDOWORGEX, {x, y});
    return TRUE;
}
BOOL MetafileDevice::setWindowExtEx(int x, int y, SIZE* previous) {
    if (!Device::setWindowExtEx(x, y, previous))
        return FALSE;
    simple(fmt::SETWINDOWEXTEX, {x, y});
    return TRUE;
}
BOOL MetafileDevice::setViewportOrgEx(int x, int y, POINT* previous) {
    if (!Device::setViewportOrgEx(x, y, previous))
        return FALSE;
    simple(fmt::SETVIEWPORTORGEX, {x, y});
    return TRUE;
}
BOOL MetafileDevice::setViewportExtEx(int x, int y, SIZE* previous) {
    if (!Device::setViewportExtEx(x, y, previous))
        return FALSE;
    simple(fmt::SETVIEWPORTEXTEX, {x, y});
    return TRUE;
}
BOOL MetafileDevice::setWorldTransform(const XFORM& x) {
    if (!Device::setWorldTransform(x))
        return FALSE;
    fmt::RecordBuilder rb(m_out, fmt::SETWORLDTRANSFORM);
    for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
        m_out.f32(v);
    rb.end();
    ++m_records;
    return TRUE;
}
BOOL MetafileDevice::modifyWorldTransform(const XFORM* x, DWORD mode) {
    if (!Device::modifyWorldTransform(x, mode))
        return FALSE;
    XFORM id;
    // A null x still needs six numbers in the record, and id supplies them.
    const XFORM& v = x ? *x : id;
    fmt::RecordBuilder rb(m_out, fmt::MODIFYWORLDTRANSFORM);
    for (float f : {v.eM11, v.eM12, v.eM21, v.eM22, v.eDx, v.eDy})
        m_out.f32(f);
    m_out.u32(mode);
    rb.end();
    ++m_records;
    return TRUE;
}
int MetafileDevice::saveDC() {
    int level = Device::saveDC();
    // A failed save is left out, since an extra SAVEDC would shift the levels that later restores
    // count from.
    if (level)
        simple(fmt::SAVEDC, {});
    return level;
}
BOOL MetafileDevice::restoreDC(int saved) {
    if (!Device::restoreDC(saved))
        return FALSE;
    simple(fmt::RESTOREDC, {saved});
    return TRUE;
}
BOOL MetafileDevice::moveToEx(int x, int y, POINT* previous) {
    if (!Device::moveToEx(x, y, previous))
        return FALSE;
    simple(fmt::MOVETOEX, {x, y});
    return TRUE;
}
int MetafileDevice::intersectClipRect(int l, int t, int r, int b) {
    int kind = Device::intersectClipRect(l, t, r, b);
    // Only 0 means an error. An empty result has a kind of its own, NULLREGION, so a clip that
    // hides everything is still recorded.
    if (kind)
        simple(fmt::INTERSECTCLIPRECT, {l, t, r, b});
    return kind;
}
int MetafileDevice::excludeClipRect(int l, int t, int r, int b) {
    int kind = Device::excludeClipRect(l, t, r, b);
    if (kind)
        simple(fmt::EXCLUDECLIPRECT, {l, t, r, b});
    return kind;
}
int MetafileDevice::extSelectClipRgn(HRGN region, int mode) {
    int kind = Device::extSelectClipRgn(region, mode);
    if (!kind)
        return kind;
    std::vector<RECT> rects = region ? draw::regionRects(region) : std::vector<RECT>{};
    fmt::RecordBuilder rb(m_out, fmt::EXTSELECTCLIPRGN);
    // The region data is a 32-byte header and 16 bytes for each rectangle, so two rectangles give
    // 64. Without a region the size is 0 and no data follows the mode.
    uint32_t cb = region ? uint32_t(32 + 16 * rects.size()) : 0;
    m_out.u32(cb);
    m_out.u32(uint32_t(mode));
    if (region) {
        // The box around all the rectangles is part of the region header; for an empty region it
        // is all zero.
        RECT box{};
        if (!rects.empty()) {
            box = rects[0];
            for (const RECT& r : rects) {
                box.left = std::min(box.left, r.left);
                box.top = std::min(box.top, r.top);
                box.right = std::max(box.right, r.right);
                box.bottom = std::max(box.bottom, r.bottom);
            }
        }
        // These four values are the header's own size, the type for plain rectangles, their number
        // and their size in bytes. With the box they make up the 32 bytes.
        m_out.u32(32);
        m_out.u32(1);
        m_out.u32(uint32_t(rects.size()));
        m_out.u32(uint32_t(16 * rects.size()));
        putBounds(m_out, box);
        for (const RECT& r : rects)
            putBounds(m_out, r);
    }
    rb.end();
    ++m_records;
    return kind;
}

BOOL MetafileDevice::lineTo(int x, int y) {
    // The line starts at the current position, so it must be read before setPosition() moves it to
    // the end point.
    POINT pts[2] = {state().position, POINT{x, y}};
    RECT bounds = touch(pts, 2, true);
    (void)bounds;
    // This record has no field for bounds; touch() was needed only to widen those of the picture.
    simple(fmt::LINETO, {x, y});
    setPosition(POINT{x, y});
    return TRUE;
}

// Writes the short form if every coordinate fits in 16 bits, otherwise the long one for all
// points: a single x of 40000 turns the whole record to 32 bits. The test looks at the logical
// points, which are what is stored, while the bounds are in device units.
void MetafileDevice::polyRecord(uint32_t type16, uint32_t type32, const POINT* points, int count, bool pen) {
    RECT bounds = touch(points, count, pen);
    bool fits16 = std::all_of(points, points + count, [](const POINT& p) {
        return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    });
    fmt::RecordBuilder rb(m_out, fits16 ? type16 : type32);
    putBounds(m_out, bounds);
    m_out.u32(uint32_t(count));
    for (int i = 0; i < count; ++i) {
        if (fits16) {
            m_out.i16(int16_t(points[i].x));
            m_out.i16(int16_t(points[i].y));
        } else {
            m_out.i32(points[i].x);
            m_out.i32(points[i].y);
        }
    }
    rb.end();
    ++m_records;
}

BOOL MetafileDevice::polyline(const POINT* points, int count) {
    if (!points || count < 2)
        return FALSE;
    polyRecord(fmt::POLYLINE16, fmt::POLYLINE, points, count, true);
    return TRUE;
}

BOOL MetafileDevice::polygon(const POINT* points, int count) {
    if (!points || count < 2)
        return FALSE;
    polyRecord(fmt::POLYGON16, fmt::POLYGON, points, count, true);
    return TRUE;
}

BOOL MetafileDevice::polyPolygon(const POINT* points, const INT* counts, int polygons) {
    if (!points || !counts || polygons <= 0)
        return FALSE;
    // All the counts are checked before anything is written, so a refused call leaves neither a
    // partial record nor wider bounds.
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2)
            return FALSE;
        total += size_t(counts[i]);
    }
    RECT bounds = touch(points, int(total), true);
    bool fits16 = std::all_of(points, points + total, [](const POINT& p) {
        return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    });
    fmt::RecordBuilder rb(m_out, fits16 ? fmt::POLYPOLYGON16 : fmt::POLYPOLYGON);
    putBounds(m_out, bounds);
    // The number of loops and the total number of points come first, then the size of each loop,
    // then all the points in one run.
    m_out.u32(uint32_t(polygons));
    m_out.u32(uint32_t(total));
    for (int i = 0; i < polygons; ++i)
        m_out.u32(uint32_t(counts[i]));
    for (size_t i = 0; i < total; ++i) {
        if (fits16) {
            m_out.i16(int16_t(points[i].x));
            m_out.i16(int16_t(points[i].y));
        } else {
            m_out.i32(points[i].x);
            m_out.i32(points[i].y);
        }
    }
    rb.end();
    ++m_records;
    return TRUE;
}

BOOL MetafileDevice::rectangle(int l, int t, int r, int b) {
    // Right and bottom lie outside the shape, so the last pixel is one less. The record itself
    // keeps the caller's values. ellipse() does the same.
    POINT pts[2] = {{l, t}, {r - 1, b - 1}};
    touch(pts, 2, true);
    simple(fmt::RECTANGLE, {l, t, r, b});
    return TRUE;
}

BOOL MetafileDevice::ellipse(int l, int t, int r, int b) {
    POINT pts[2] = {{l, t}, {r - 1, b - 1}};
    touch(pts, 2, true);
    simple(fmt::ELLIPSE, {l, t, r, b});
    return TRUE;
}

// Writes a blit with or without a picture. An empty dib means a pattern blit; otherwise dib holds
// headerBytes of header followed by the pixels. Width and height must be positive, which both
// callers make sure of.
void MetafileDevice::blitRecord(int x, int y, int w, int h, DWORD rop, const std::vector<uint8_t>& dib,
                                uint32_t headerBytes) {
    POINT pts[2] = {{x, y}, {x + w - 1, y + h - 1}};
    RECT bounds = touch(pts, 2, false);
    fmt::RecordBuilder rb(m_out, fmt::BITBLT);
    putBounds(m_out, bounds);
    for (int32_t v : {x, y, w, h})
        m_out.i32(v);
    m_out.u32(rop);
    // The source origin is 0, 0 and the source transform the identity, because the DIB contains
    // just the rectangle to be drawn.
    m_out.i32(0);
    m_out.i32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        m_out.f32(f);
    m_out.u32(0); // crBkColorSrc
    m_out.u32(DIB_RGB_COLORS);
    if (dib.empty()) {
        // The four offset and size fields stay in the record as zeros, which tells a player that
        // there is no source.
        for (int i = 0; i < 4; ++i)
            m_out.u32(0);
    } else {
        // The fixed part is 100 bytes long, counting the type and size fields. The header is
        // rounded up to a multiple of 4, so 40 stays 40 and 42 becomes 44; pad4() below must fill
        // the same gap or the pixels would not start at offBits.
        uint32_t offBits = 100 + ((headerBytes + 3) & ~3u);
        m_out.u32(100);
        m_out.u32(headerBytes);
        m_out.u32(offBits);
        m_out.u32(uint32_t(dib.size() - headerBytes));
        m_out.bytes(std::span(dib).first(headerBytes));
        m_out.pad4();
        m_out.bytes(std::span(dib).subspan(headerBytes));
    }
    rb.end();
    ++m_records;
}

BOOL MetafileDevice::fillRect(const RECT& rect, HBRUSH brush) {
    if (!brush || draw::objectKind(brush) != draw::ObjectKind::Brush)
        return FALSE;
    // As GDI records it: the brush selected, a pattern blit, the old brush back.
    HGDIOBJ old = selectObject(brush);
    if (!old)
        return FALSE;
    // An empty or inverted rectangle writes no blit, but the brush is selected and restored as
    // usual and the call succeeds.
    if (rect.right > rect.left && rect.bottom > rect.top)
        blitRecord(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kPatCopy, {}, 0);
    selectObject(old);
    return TRUE;
}

BOOL MetafileDevice::textExtentW(const WCHAR* text, int count, SIZE* size) {
    if (!m_reference)
        return FALSE;
    SelectObject(m_reference, state().font);
    BOOL ok = GetTextExtentPoint32W(m_reference, text, count, size);
    // The system font goes back in so that the reference context does not hold on to a font the
    // caller may delete. textMetrics() does likewise.
    SelectObject(m_reference, GetStockObject(SYSTEM_FONT));
    return ok;
}

BOOL MetafileDevice::textMetrics(TEXTMETRICA* metrics) {
    if (!m_reference)
        return FALSE;
    SelectObject(m_reference, state().font);
    BOOL ok = GetTextMetricsA(m_reference, metrics);
    SelectObject(m_reference, GetStockObject(SYSTEM_FONT));
    return ok;
}

// Records the text with an advance for each character, so that playback can keep the spacing
// measured here. The box computed on the way serves the bounds alone.
BOOL MetafileDevice::extTextOutW(int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                                 const INT* dx) {
    if (count && !text)
        return FALSE;
    if (count > 1000000)
        return FALSE;
    UINT align = state().textAlign;
    // With TA_UPDATECP the text starts at the current position and x and y are not used for
    // placing it.
    POINT ref = (align & TA_UPDATECP) ? state().position : POINT{x, y};
    // Advances of each character, as GDI stores them.
    std::vector<INT> advances(count);
    SIZE whole{};
    if (dx) {
        std::copy(dx, dx + count, advances.begin());
        for (UINT i = 0; i < count; ++i)
            whole.cx += dx[i];
    } else {
        // Character by character: a prefix at a time would be quadratic.
        for (UINT i = 0; i < count; ++i) {
            SIZE s{};
            textExtentW(text + i, 1, &s);
            advances[i] = s.cx;
            whole.cx += s.cx;
        }
    }
    TEXTMETRICA tm;
    textMetrics(&tm);
    whole.cy = tm.tmHeight;
    // The text box around the reference point, turned by the escapement.
    double left = (align & TA_CENTER) == TA_CENTER ? -whole.cx / 2.0 : (align & TA_RIGHT) ? -whole.cx : 0;
    double top = (align & TA_BASELINE) == TA_BASELINE ? -tm.tmAscent : (align & TA_BOTTOM) ? -whole.cy : 0;
    LOGFONTW f;
    // The escapement is in tenths of a degree, so 900 is a quarter turn.
    double angle = draw::fontInfo(state().font, f) ? f.lfEscapement * M_PI / 1800.0 : 0;
    POINT corners[4];
    int k = 0;
    for (double cx : {left, left + whole.cx})
        for (double cy : {top, top + whole.cy}) {
            // The y axis points down here, hence the signs: a quarter turn moves a corner at 100,
            // 0 to 0, -100, and the text runs upwards. The corners come out in no special order,
            // which touch() does not mind.
            double rx = cx * std::cos(angle) + cy * std::sin(angle),
                   ry = -cx * std::sin(angle) + cy * std::cos(angle);
            corners[k++] = POINT{LONG(std::lround(ref.x + rx)), LONG(std::lround(ref.y + ry))};
        }
    RECT bounds = count ? touch(corners, 4, false) : RECT{};
    // An opaque rectangle may reach beyond the text, so it is added to the picture's bounds too.
    // Without text it is the only thing that counts.
    if (rect && (options & ETO_OPAQUE)) {
        POINT pts[2] = {{rect->left, rect->top}, {rect->right - 1, rect->bottom - 1}};
        bounds = touch(pts, 2, false);
    }
    fmt::RecordBuilder rb(m_out, fmt::EXTTEXTOUTW);
    putBounds(m_out, bounds);
    m_out.u32(uint32_t(state().graphicsMode));
    m_out.f32(0);
    m_out.f32(0);
    // The caller's x and y are stored, not ref: the alignment was recorded earlier, and a player
    // applies it itself.
    m_out.i32(x);
    m_out.i32(y);
    m_out.u32(count);
    // The fixed part takes 76 bytes and the string follows. The advances start on a multiple of 4:
    // three characters take 6 bytes, rounded to 8, so offDx is 84. pad4() has to agree with this.
    // Without text there are no advances and the offset is 0.
    uint32_t offString = 76, offDx = count ? uint32_t(76 + ((count * 2 + 3) & ~3u)) : 0;
    m_out.u32(offString);
    m_out.u32(options & (ETO_OPAQUE | ETO_CLIPPED));
    putBounds(m_out, rect ? *rect : RECT{});
    m_out.u32(offDx);
    for (UINT i = 0; i < count; ++i)
        m_out.u16(uint16_t(text[i]));
    m_out.pad4();
    for (UINT i = 0; i < count; ++i)
        m_out.i32(advances[i]);
    rb.end();
    ++m_records;
    // Just x moves on, by the sum of the advances, so the next call continues the line.
    if (align & TA_UPDATECP)
        setPosition(POINT{LONG(ref.x + whole.cx), ref.y});
    return TRUE;
}

// Stores the whole DIB together with the source rectangle, and leaves the scaling to playback. The
// caller's bits must cover the full size that the header implies, even if a small part is drawn.
// Returns the number of lines in the DIB, or 0 if it is refused.
BOOL MetafileDevice::stretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                                   int hSrc, const void* bits, const BITMAPINFO* info, UINT usage,
                                   DWORD rop) {
    size_t headerBytes = 0, bitsBytes = 0;
    if (!bits || !info || usage != DIB_RGB_COLORS ||
        !draw::dibBlockSizes(info->bmiHeader, headerBytes, bitsBytes))
        return 0;
    POINT pts[2] = {{xDest, yDest},
                    {xDest + wDest - (wDest > 0 ? 1 : -1), yDest + hDest - (hDest > 0 ? 1 : -1)}};
    RECT bounds = touch(pts, 2, false);
    fmt::RecordBuilder rb(m_out, fmt::STRETCHDIBITS);
    putBounds(m_out, bounds);
    for (int32_t v : {xDest, yDest, xSrc, ySrc, wSrc, hSrc})
        m_out.i32(v);
    // As in blitRecord(), the offset must match the padding written after the header; the fixed
    // part is 80 bytes here.
    uint32_t offBits = uint32_t(80 + ((headerBytes + 3) & ~size_t(3)));
    m_out.u32(80);
    m_out.u32(uint32_t(headerBytes));
    m_out.u32(offBits);
    m_out.u32(uint32_t(bitsBytes));
    m_out.u32(usage);
    m_out.u32(rop);
    m_out.i32(wDest);
    m_out.i32(hDest);
    m_out.bytes(std::span(reinterpret_cast<const uint8_t*>(info), headerBytes));
    m_out.pad4();
    m_out.bytes(std::span(static_cast<const uint8_t*>(bits), bitsBytes));
    rb.end();
    ++m_records;
    return std::abs(info->bmiHeader.biHeight);
}

// Copies the source pixels at once, because the source bitmap may change or be deleted before
// playback. Without a source it becomes a pattern blit, and only memory contexts can be read from.
BOOL MetafileDevice::bitBlt(int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) {
    if (w <= 0 || h <= 0)
        return FALSE;
    if (!source) {
        blitRecord(x, y, w, h, rop, {}, 0);
        return TRUE;
    }
    if (source->objectType() != OBJ_MEMDC)
        return FALSE;
    draw::PixelView px = draw::bitmapPixels(source->state().bitmap);
    if (!px.data)
        return FALSE;
    // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32. A square of 8192 is
    // exactly at the limit and passes.
    if (uint64_t(w) * uint64_t(h) > (64u << 20))
        return FALSE;
    // The source rectangle as a 32-bit bottom-up DIB; outside the bitmap is black.
    Pixels part;
    part.width = w;
    part.height = h;
    part.argb.assign(size_t(w) * size_t(h), 0xFF000000u);
    for (int row = 0; row < h; ++row) {
        int sy = ySrc + row;
        if (sy < 0 || sy >= px.height)
            continue;
        for (int col = 0; col < w; ++col) {
            int sx = xSrc + col;
            // Pixels outside the source keep the black set above: with an xSrc of -2, the first
            // two columns stay black.
            if (sx >= 0 && sx < px.width)
                part.argb[size_t(row) * size_t(w) + size_t(col)] = px.at(sx, sy);
        }
    }
    PackedDib dib = makeDib32(part);
    blitRecord(x, y, w, h, rop, dib.bytes, dib.headerBytes);
    return TRUE;
}

COLORREF MetafileDevice::setPixel(int x, int y, COLORREF color) {
    POINT p{x, y};
    touch(&p, 1, false);
    simple(fmt::SETPIXELV, {x, y, int32_t(color)});
    return color;
}

// Call this once, after the last drawing call. It adds the end record and returns the complete
// file, leaving m_out empty.
std::vector<uint8_t> MetafileDevice::finish() {
    // The right and bottom edges are included in the bounds, so -1 there means an empty picture; 0
    // would mean one pixel.
    RECT bounds = m_drawn ? m_bounds : RECT{0, 0, -1, -1};
    RECT frame;
    if (m_frame) {
        frame = *m_frame;
    } else if (m_drawn) {
        // The pixels of the bounds, in 0.01 mm of the reference device.
        auto mm = [](LONG px, LONG devPx, LONG devMm) {
            return LONG(std::lround(double(px) * devMm * 100 / devPx));
        };
        frame = RECT{mm(bounds.left, kRefWidthPx, kRefWidthMm), mm(bounds.top, kRefHeightPx, kRefHeightMm),
                     mm(bounds.right + 1, kRefWidthPx, kRefWidthMm) - 1,
                     mm(bounds.bottom + 1, kRefHeightPx, kRefHeightMm) - 1};
    } else {
        frame = RECT{0, 0, -1, -1};
    }
    std::u16string desc = m_description;
    // The description has to end in two NULs. The first is added only if the text lacks it, the
    // second always; both are included in the length below.
    if (!desc.empty() && desc.back() != u'\0')
        desc.push_back(u'\0');
    if (!desc.empty())
        desc.push_back(u'\0');

    fmt::Bytes head;
    {
        fmt::RecordBuilder rb(head, fmt::HEADER);
        putBounds(head, bounds);
        putBounds(head, frame);
        head.u32(fmt::kSignature);
        head.u32(0x10000);
        head.u32(0); // bytes, below
        head.u32(0); // records, below
        // This counts index 0 as well, and is held to the 16 bits the field has.
        head.u16(uint16_t(std::min<size_t>(m_used.size(), 0xFFFF)));
        head.u16(0);
        head.u32(uint32_t(desc.size()));
        // The description follows the fixed fields, which end at 108 with the device size in
        // micrometres.
        head.u32(desc.empty() ? 0 : 108);
        head.u32(0);
        head.i32(kRefWidthPx);
        head.i32(kRefHeightPx);
        head.i32(kRefWidthMm);
        head.i32(kRefHeightMm);
        head.u32(0);
        head.u32(0);
        head.u32(0);
        head.i32(kRefWidthMm * 1000);
        head.i32(kRefHeightMm * 1000);
        for (char16_t c : desc)
            head.u16(uint16_t(c));
        rb.end();
    }
    {
        fmt::RecordBuilder rb(m_out, fmt::EOF_);
        m_out.u32(0);
        m_out.u32(16);
        // The last field repeats the length of the record: 8 bytes of type and size and three
        // 32-bit values make 20.
        m_out.u32(20);
        rb.end();
    }
    std::vector<uint8_t> all = std::move(head.data());
    all.insert(all.end(), m_out.data().begin(), m_out.data().end());
    // m_records leaves out the header and the end record, hence the 2.
    uint32_t total = uint32_t(all.size()), records = m_records + 2;
    for (int i = 0; i < 4; ++i) {
        // The two fields left at 0 above sit at bytes 48 and 52. They are filled in now that the
        // length is known, low byte first as the format demands.
        all[48 + i] = uint8_t(total >> (8 * i));
        all[52 + i] = uint8_t(records >> (8 * i));
    }
    m_out = fmt::Bytes{};
    return all;
}

} // namespace emf::detail
