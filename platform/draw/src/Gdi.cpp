// The free functions: argument checks, then the context's device. DrawText is
// built here from the device's text calls, so a recording device sees the
// text records a real metafile would hold.
#include "draw/Gdi.h"

#include "DibCall.h"
#include "GdiObject.h"
#include "RasterDevice.h"
#include "base/Text.h"

#include <cairo.h>
#include <cmath>
#include <cstring>
#include <string>

using draw::detail::GdiObject;
using draw::detail::lookup;

namespace {

// An HDC points straight at the device object, so the functions below make this test before they
// go through the pointer. The null test comes first and spares GetObjectType a null handle.
bool live(HDC dc) {
    return dc && GetObjectType(dc) != 0;
}

// Takes the text of the A calls as UTF-8; a negative count means it runs to the terminating zero.
// The result can have fewer units than the input has bytes, so callers pass on the size of the
// result and not their own count.
std::u16string fromAnsi(LPCSTR text, int count) {
    if (!text)
        return {};
    size_t n = count < 0 ? std::strlen(text) : size_t(count);
    return base::utf8ToUtf16(std::string_view(text, n));
}

} // namespace

// The context passed in is ignored: the result is a new raster device in any case, and the caller
// owns it until DeleteDC.
HDC CreateCompatibleDC(HDC) {
    return new draw::detail::RasterDevice;
}

BOOL DeleteDC(HDC dc) {
    if (!live(dc))
        return FALSE;
    delete dc;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
    // Only the layout that bitmaps already have in memory is accepted: 32 bits, uncompressed and
    // top-down, which a negative height expresses. That is why the bitmap's own pixels can be
    // handed out below without a conversion.
    if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biBitCount != 32 ||
        info->bmiHeader.biHeight >= 0 || info->bmiHeader.biCompression != BI_RGB)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, info->bmiHeader.biWidth, -info->bmiHeader.biHeight);
    if (bitmap && bits)
        *bits = draw::bitmapPixels(bitmap).data;
    return bitmap;
}

// Decodes the whole DIB first and then copies rows, so a header that cannot be decoded leaves the
// bitmap untouched and returns 0. Otherwise the result is the number of rows copied.
int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    draw::PixelView view = draw::bitmapPixels(bitmap);
    draw::detail::DecodedDib dib;
    if (!view.data || !draw::detail::decodeDib(info, bits, usage, dib))
        return 0;
    // Scan lines count from the bottom, as in a bottom-up DIB.
    int written = 0;
    for (UINT i = start; i < start + lines && int(i) < dib.height; ++i) {
        int srcRow = dib.height - 1 - int(i);
        int dstRow = view.height - 1 - int(i);
        if (dstRow < 0)
            break;
        // The stride is in bytes, so the row offset is added to a byte pointer before going back
        // to pixels.
        auto* dst = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(view.data) +
                                                     std::ptrdiff_t(dstRow) * view.stride);
        // The narrower of the two widths: a wide DIB is cut at the right, and a narrow one leaves
        // the rest of the row as it was.
        int n = std::min(view.width, dib.width);
        std::memcpy(dst, dib.pixels.data() + size_t(srcRow) * size_t(dib.width), size_t(n) * 4);
        ++written;
    }
    // The rows were written behind the drawing layer's back, so it has to be told.
    draw::bitmapPixelsChanged(bitmap);
    return written;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return live(dc) ? dc->selectObject(object) : nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!live(dc))
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state().pen;
    case OBJ_BRUSH:
        return dc->state().brush;
    case OBJ_FONT:
        return dc->state().font;
    case OBJ_BITMAP:
        return dc->state().bitmap;
    default:
        return nullptr;
    }
}

// The setters in this group go through the device, which can react to or record the change, while
// the getters read its state directly. A dead handle gives CLR_INVALID for colours, 0 for modes
// and GDI_ERROR for the alignment, where 0 would be the valid TA_LEFT | TA_TOP.
COLORREF SetTextColor(HDC dc, COLORREF color) {
    return live(dc) ? dc->setTextColor(color) : CLR_INVALID;
}
COLORREF GetTextColor(HDC dc) {
    return live(dc) ? dc->state().textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    return live(dc) ? dc->setBkColor(color) : CLR_INVALID;
}
COLORREF GetBkColor(HDC dc) {
    return live(dc) ? dc->state().bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    return live(dc) ? dc->setBkMode(mode) : 0;
}
int GetBkMode(HDC dc) {
    return live(dc) ? dc->state().bkMode : 0;
}
UINT SetTextAlign(HDC dc, UINT align) {
    return live(dc) ? dc->setTextAlign(align) : GDI_ERROR;
}
UINT GetTextAlign(HDC dc) {
    return live(dc) ? dc->state().textAlign : GDI_ERROR;
}
int SetPolyFillMode(HDC dc, int mode) {
    return live(dc) ? dc->setPolyFillMode(mode) : 0;
}
int GetPolyFillMode(HDC dc) {
    return live(dc) ? dc->state().polyFillMode : 0;
}
int SetStretchBltMode(HDC dc, int mode) {
    return live(dc) ? dc->setStretchBltMode(mode) : 0;
}

int SetMapMode(HDC dc, int mode) {
    return live(dc) ? dc->setMapMode(mode) : 0;
}
int GetMapMode(HDC dc) {
    return live(dc) ? dc->state().mapMode : 0;
}
// The last argument of these four setters is passed on unchecked for the device to deal with. The
// matching getters below need a place to write to and fail on null.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* p) {
    return live(dc) ? dc->setWindowOrgEx(x, y, p) : FALSE;
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* p) {
    return live(dc) ? dc->setWindowExtEx(x, y, p) : FALSE;
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* p) {
    return live(dc) ? dc->setViewportOrgEx(x, y, p) : FALSE;
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* p) {
    return live(dc) ? dc->setViewportExtEx(x, y, p) : FALSE;
}

BOOL GetWindowOrgEx(HDC dc, POINT* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().windowOrg;
    return TRUE;
}
BOOL GetWindowExtEx(HDC dc, SIZE* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().windowExt;
    return TRUE;
}
BOOL GetViewportOrgEx(HDC dc, POINT* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().viewportOrg;
    return TRUE;
}
BOOL GetViewportExtEx(HDC dc, SIZE* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().viewportExt;
    return TRUE;
}

int SetGraphicsMode(HDC dc, int mode) {
    return live(dc) ? dc->setGraphicsMode(mode) : 0;
}
int GetGraphicsMode(HDC dc) {
    return live(dc) ? dc->state().graphicsMode : 0;
}
BOOL SetWorldTransform(HDC dc, const XFORM* x) {
    return live(dc) && x ? dc->setWorldTransform(*x) : FALSE;
}
// Unlike in SetWorldTransform, a null matrix goes through to the device, because MWT_IDENTITY
// needs none.
BOOL ModifyWorldTransform(HDC dc, const XFORM* x, DWORD mode) {
    return live(dc) ? dc->modifyWorldTransform(x, mode) : FALSE;
}
BOOL GetWorldTransform(HDC dc, XFORM* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().world.toXform();
    return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    // A null array is fine as long as the count is 0.
    if (!live(dc) || (!points && count))
        return FALSE;
    draw::Affine a = dc->logicalToDevice();
    for (int i = 0; i < count; ++i) {
        double x, y;
        a.apply(points[i].x, points[i].y, x, y);
        // Rounds to the nearest unit, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. A
        // plain cast would cut towards zero and shift points differently on either side of the
        // origin.
        points[i] = {LONG(std::lround(x)), LONG(std::lround(y))};
    }
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
    draw::Affine inverse;
    // The handle test has to stay first, since the last condition already goes through dc. A
    // transform that cannot be inverted fails here, before any point is changed.
    if (!live(dc) || (!points && count) || !dc->logicalToDevice().invert(inverse))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        double x, y;
        inverse.apply(points[i].x, points[i].y, x, y);
        points[i] = {LONG(std::lround(x)), LONG(std::lround(y))};
    }
    return TRUE;
}

int SaveDC(HDC dc) {
    return live(dc) ? dc->saveDC() : 0;
}
BOOL RestoreDC(HDC dc, int saved) {
    return live(dc) ? dc->restoreDC(saved) : FALSE;
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
    return live(dc) ? dc->intersectClipRect(l, t, r, b) : RGN_ERROR;
}
int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
    return live(dc) ? dc->excludeClipRect(l, t, r, b) : RGN_ERROR;
}
int SelectClipRgn(HDC dc, HRGN region) {
    // Selecting is the extended call with RGN_COPY, which replaces the clip instead of combining
    // with it.
    return live(dc) ? dc->extSelectClipRgn(region, RGN_COPY) : RGN_ERROR;
}
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    return live(dc) ? dc->extSelectClipRgn(region, mode) : RGN_ERROR;
}

// Works out the box in device units from one of three sources, then converts it to logical units.
// The return value tells the shape of the clip, not whether the box is large or small.
int GetClipBox(HDC dc, RECT* out) {
    if (!live(dc) || !out)
        return RGN_ERROR;
    RECT box{};
    int kind = SIMPLEREGION;
    // No clip at all and a clip without rectangles are different: the first leaves the whole
    // surface open, the second lets nothing through and gives a zero box.
    if (dc->state().clip) {
        const auto& rects = *dc->state().clip;
        if (rects.empty()) {
            *out = {};
            return NULLREGION;
        }
        // Starts from the first rectangle, so the origin is not drawn into the box by accident.
        // (0, 0, 10, 10) and (20, 5, 30, 40) give (0, 0, 30, 40) and COMPLEXREGION.
        box = rects.front();
        for (const RECT& r : rects) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        kind = rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
    } else if (auto* raster = dynamic_cast<draw::detail::RasterDevice*>(dc)) {
        box = {0, 0, cairo_image_surface_get_width(raster->surface()),
               cairo_image_surface_get_height(raster->surface())};
    } else {
        // A device without a surface has no edges to report, so a box of 4194304 units each way
        // stands in for them.
        box = {-(1 << 22), -(1 << 22), 1 << 22, 1 << 22};
    }
    // A mapping whose y axis points up swaps top and bottom in the conversion, so the corners are
    // put back in order with min and max below.
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    DPtoLP(dc, corners, 2);
    *out = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
            std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return kind;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    return live(dc) ? dc->moveToEx(x, y, previous) : FALSE;
}
BOOL GetCurrentPositionEx(HDC dc, POINT* out) {
    if (!live(dc) || !out)
        return FALSE;
    *out = dc->state().position;
    return TRUE;
}
BOOL LineTo(HDC dc, int x, int y) {
    return live(dc) ? dc->lineTo(x, y) : FALSE;
}
BOOL Polyline(HDC dc, const POINT* p, int n) {
    return live(dc) ? dc->polyline(p, n) : FALSE;
}
BOOL Polygon(HDC dc, const POINT* p, int n) {
    return live(dc) ? dc->polygon(p, n) : FALSE;
}
BOOL PolyPolygon(HDC dc, const POINT* p, const INT* counts, int figures) {
    return live(dc) ? dc->polyPolygon(p, counts, figures) : FALSE;
}
int GetDeviceCaps(HDC dc, int index) {
    return live(dc) ? dc->deviceCaps(index) : 0;
}
BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
    return live(dc) ? dc->rectangle(l, t, r, b) : FALSE;
}
BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
    return live(dc) ? dc->ellipse(l, t, r, b) : FALSE;
}
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return live(dc) && rect ? dc->fillRect(*rect, brush) : 0;
}
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    return live(dc) ? dc->setPixel(x, y, c) : CLR_INVALID;
}
COLORREF GetPixel(HDC dc, int x, int y) {
    return live(dc) ? dc->getPixel(x, y) : CLR_INVALID;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    // A negative count is refused here, as fromAnsi would otherwise take it as a request to
    // measure the text.
    if (!live(dc) || count < 0)
        return FALSE;
    std::u16string wide = fromAnsi(text, count);
    return dc->extTextOutW(x, y, 0, nullptr, wide.c_str(), UINT(wide.size()), nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    if (!live(dc) || count < 0)
        return FALSE;
    return dc->extTextOutW(x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
    if (!live(dc))
        return FALSE;
    std::u16string wide = fromAnsi(text, int(count));
    // Advances are given per byte of the ANSI text; keep them only where
    // every character is one byte, as in a single-byte code page.
    const INT* advances = wide.size() == count ? dx : nullptr;
    return dc->extTextOutW(x, y, options, rect, wide.c_str(), UINT(wide.size()), advances);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
    return live(dc) ? dc->extTextOutW(x, y, options, rect, text, count, dx) : FALSE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    if (!live(dc) || count < 0)
        return FALSE;
    std::u16string wide = fromAnsi(text, count);
    return dc->textExtentW(wide.c_str(), int(wide.size()), size);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    return live(dc) ? dc->textExtentW(text, count, size) : FALSE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
    return live(dc) ? dc->textMetrics(out) : FALSE;
}

namespace {

// One output line of DrawTextW, with its prefixes already removed; underline is an index into this
// cleaned text and -1 when nothing is marked.
struct Line {
    std::u16string text;
    int underline = -1; // index of the character a '&' prefix marks
};

// Splits into lines and resolves '&' prefixes.
std::vector<Line> prepareLines(const std::u16string& text, UINT format) {
    // Starts with one line, so empty text still counts as a line. A break at the end of the text
    // likewise adds an empty last line, which takes up height.
    std::vector<Line> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
            // A CR LF pair is one break; skipping the LF keeps it from adding an empty line.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        // "E&xit" becomes "Exit" with underline 1, and "A&&B" becomes "A&B" with none. If a line
        // has several prefixes, the last one wins. An '&' at the very end has nothing to mark and
        // is kept as text.
        if (c == u'&' && !(format & DT_NOPREFIX) && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                lines.back().underline = int(lines.back().text.size());
            c = text[i];
        }
        lines.back().text.push_back(c);
    }
    return lines;
}

// A failed measurement counts as width 0.
int extentOf(HDC dc, const std::u16string& s) {
    SIZE size;
    return dc->textExtentW(s.c_str(), int(s.size()), &size) ? size.cx : 0;
}

// Breaks a line at blanks so that each piece fits the width; a word wider
// than the width stays whole on its own line.
std::vector<Line> wrap(HDC dc, const Line& line, int width) {
    std::vector<Line> out;
    const std::u16string& s = line.text;
    size_t start = 0;
    // The second condition gives an empty line one empty piece, so blank lines survive wrapping.
    while (start < s.size() || out.empty()) {
        size_t end = start, lastBreak = std::u16string::npos;
        while (end < s.size()) {
            if (s[end] == u' ')
                lastBreak = end;
            // The first character of a piece is taken whatever its width; without end > start a
            // very narrow box would yield empty pieces for ever. With room for five equal
            // characters, "one two six" overflows at "one tw" and goes back to the blank, giving
            // "one", "two" and "six".
            if (extentOf(dc, s.substr(start, end - start + 1)) > width && end > start) {
                if (lastBreak != std::u16string::npos && lastBreak > start)
                    end = lastBreak;
                break;
            }
            ++end;
        }
        Line piece{s.substr(start, end - start), -1};
        // The mark moves to the piece that holds its character and is counted from that piece's
        // start.
        if (line.underline >= int(start) && line.underline < int(end))
            piece.underline = line.underline - int(start);
        out.push_back(piece);
        start = end;
        // Blanks at a break belong to neither piece, so the next one does not begin indented.
        while (start < s.size() && s[start] == u' ')
            ++start;
        if (end >= s.size())
            break;
    }
    return out;
}

} // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    if (!live(dc) || !rect || (!text && count))
        return 0;
    std::u16string all = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
    std::vector<Line> lines = prepareLines(all, format);
    const int boxWidth = rect->right - rect->left;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        std::vector<Line> wrapped;
        for (const Line& l : lines)
            for (Line& piece : wrap(dc, l, boxWidth))
                wrapped.push_back(std::move(piece));
        lines = std::move(wrapped);
    }
    TEXTMETRICA tm;
    if (!dc->textMetrics(&tm))
        return 0;
    const int lineHeight = tm.tmHeight;
    const int total = lineHeight * int(lines.size());
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        // One line of height 16 in a box of height 40 starts (40 - 16) / 2 = 12 below the top.
        // Text taller than the box gives a negative offset and starts above it.
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    // Only measures: right and bottom are set, left and top stay. It returns before the alignment
    // is touched, so there is nothing to restore.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, extentOf(dc, l.text));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    const UINT oldAlign = dc->state().textAlign;
    // The positions below are top-left corners, so another alignment would shift the text. The
    // call is skipped when nothing changes, which keeps needless calls from the device; the old
    // value is put back after the loop.
    if (oldAlign != (TA_LEFT | TA_TOP))
        dc->setTextAlign(TA_LEFT | TA_TOP);
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    int y = top;
    for (const Line& l : lines) {
        // Each line is placed by its own width: 40 wide in a box of 100, centred text starts at 30
        // and right-aligned text at 60.
        int width = extentOf(dc, l.text);
        int x = rect->left;
        if (format & DT_RIGHT)
            x = rect->right - width;
        else if (format & DT_CENTER)
            x = rect->left + (boxWidth - width) / 2;
        // An empty line makes no text call but still moves y down by one line height.
        if (!l.text.empty())
            dc->extTextOutW(x, y, options, (format & DT_NOCLIP) ? nullptr : rect, l.text.c_str(),
                            UINT(l.text.size()), nullptr);
        if (l.underline >= 0) {
            // Measures the text before the marked character for the bar's start and the character
            // alone for its length. The bar is one unit high, just under the baseline, in the text
            // colour.
            int before = extentOf(dc, l.text.substr(0, size_t(l.underline)));
            int glyph = extentOf(dc, l.text.substr(size_t(l.underline), 1));
            HBRUSH brush = CreateSolidBrush(dc->state().textColor);
            RECT bar{x + before, y + tm.tmAscent + 1, x + before + glyph, y + tm.tmAscent + 2};
            dc->fillRect(bar, brush);
            // fillRect is done with the brush by now; each marked line makes its own and has to
            // release it.
            DeleteObject(brush);
        }
        y += lineHeight;
    }
    if (oldAlign != (TA_LEFT | TA_TOP))
        dc->setTextAlign(oldAlign);
    // Here the result is the distance from the top of the rectangle to the bottom of the text: 12
    // + 16 = 28 in the example above.
    if (format & DT_SINGLELINE && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + lineHeight;
    return total;
}

int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    if (!text && count)
        return 0;
    std::u16string wide = fromAnsi(text, count);
    // Passes the converted length, so the negative count has been settled already and DrawTextW
    // does not look for a terminator again.
    return DrawTextW(dc, wide.c_str(), int(wide.size()), rect, format);
}

BOOL BitBlt(HDC dc, int x, int y, int w, int h, HDC source, int xSrc, int ySrc, DWORD rop) {
    // A null source is let through, since raster operations such as PATBLT need none; one that is
    // given must be live.
    if (!live(dc) || (source && !live(source)))
        return FALSE;
    return dc->bitBlt(x, y, w, h, source, xSrc, ySrc, rop);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!live(dc))
        return 0;
    if (!dc->stretchDIBits(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits, info, usage, rop))
        return 0;
    // Returns the number of source rows, -20 counting as 20. A height of 0 gives 1, because 0
    // would read as failure.
    return hSrc < 0 ? -hSrc : hSrc ? hSrc : 1;
}
