// GDI objects: creation, the handle table, stock objects, deletion and the
// queries devices and callers make about them.
#include "draw/Objects.h"

#include "GdiObject.h"
#include "base/Text.h"
#include "draw/Device.h"
#include "draw/Gdi.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cstring>
#include <unordered_set>

namespace draw::detail {

namespace {

// Creates GDI objects, keeps them in a table of live addresses and frees them again. An object is
// filled in first and then entered by add; from then on lookup finds it by its address, and
// contexts count their uses of it. DeleteObject refuses an object in use, and otherwise removes it
// from the table, tells the devices and frees it, in that order. Regions are lists of disjoint
// rectangles, combined by cutting one list with another. The table, the device list and their
// shared mutex are deliberately never freed, so they still work while other statics are destroyed
// at exit.
std::unordered_set<GdiObject*>& table() {
    static auto* t = new std::unordered_set<GdiObject*>;
    return *t;
}

// Holds plain pointers without owning them, so a device must unregister before it is freed.
std::vector<Device*>& devices() {
    static auto* d = new std::vector<Device*>;
    return *d;
}

// The object must be complete before it gets here, since other threads can look it up as soon as
// the lock is released.
HGDIOBJ add(GdiObject* object) {
    std::lock_guard lock(tableMutex());
    table().insert(object);
    return object;
}

} // namespace

// One mutex guards the object table, the device list, the use counts and the creation of font
// faces. It is not recursive, so code that holds it must not call lookup or any function that
// does.
std::mutex& tableMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Gives up this record's references; cairo counts its own, so a face or surface still used
// elsewhere in cairo stays alive.
GdiObject::~GdiObject() {
    if (face)
        cairo_font_face_destroy(face);
    if (surface)
        cairo_surface_destroy(surface);
}

GdiObject* lookup(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    std::lock_guard lock(tableMutex());
    // The cast reads no memory: the address is only compared with those in the table, so even a
    // pointer to freed memory can be tested.
    auto* object = static_cast<GdiObject*>(handle);
    return table().count(object) ? object : nullptr;
}

GdiObject* lookup(HGDIOBJ handle, ObjectKind kind) {
    GdiObject* object = lookup(handle);
    return object && object->kind == kind ? object : nullptr;
}

void addUse(HGDIOBJ handle) {
    // The lookup takes and releases the mutex itself, so it has to finish before the lock below is
    // taken. Handles that are not live are ignored.
    if (GdiObject* object = lookup(handle)) {
        std::lock_guard lock(tableMutex());
        ++object->uses;
    }
}

void dropUse(HGDIOBJ handle) {
    if (GdiObject* object = lookup(handle)) {
        std::lock_guard lock(tableMutex());
        --object->uses;
    }
}

void registerDevice(Device* device) {
    std::lock_guard lock(tableMutex());
    devices().push_back(device);
}

void unregisterDevice(Device* device) {
    std::lock_guard lock(tableMutex());
    auto& d = devices();
    d.erase(std::remove(d.begin(), d.end(), device), d.end());
}

namespace {

// A rectangle whose edges are reversed counts as empty too, which callers of intersect depend on.
bool empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not meet give reversed edges: spans 0 to 10 and 20 to 30 yield left 20 and
// right 10. The result must therefore go through empty before use.
RECT intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// a minus b as up to four disjoint pieces.
void subtractOne(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    // The pieces above and below take the full width of a, and those beside the overlap only its
    // height, so none overlap. Cutting {2,3,5,6} out of {0,0,10,10} gives {0,0,10,3}, {0,6,10,10},
    // {0,3,2,6} and {5,3,10,6}.
    RECT i = intersect(a, b);
    if (empty(i)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top)
        out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom)
        out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left)
        out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right)
        out.push_back({i.right, i.top, a.right, i.bottom});
}

} // namespace

// Every pair is intersected. As each input is disjoint within itself, the pieces are disjoint too.
std::vector<RECT> intersectRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    std::vector<RECT> out;
    for (const RECT& x : a)
        for (const RECT& y : b) {
            RECT i = intersect(x, y);
            if (!empty(i))
                out.push_back(i);
        }
    return out;
}

std::vector<RECT> subtractRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    // Each rectangle of b is cut from what the earlier ones left, so the list can grow at every
    // round.
    std::vector<RECT> current = a;
    for (const RECT& y : b) {
        std::vector<RECT> next;
        for (const RECT& x : current)
            subtractOne(x, y, next);
        current = std::move(next);
    }
    return current;
}

std::vector<RECT> unionRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    // Removing b from a first keeps the sum disjoint: {0,0,10,10} joined with {5,0,15,10} becomes
    // {0,0,5,10} and {5,0,15,10}. Neighbouring pieces are not merged.
    std::vector<RECT> out = subtractRects(a, b);
    for (const RECT& y : b)
        if (!empty(y))
            out.push_back(y);
    return out;
}

} // namespace draw::detail

using draw::ObjectKind;
using draw::detail::GdiObject;
using draw::detail::lookup;

namespace {

// Works in both directions between the ANSI and wide structures. The face name is left out because
// its character type differs, so callers convert it themselves.
template <typename From, typename To> void copyFontFields(const From& f, To& t) {
    t.lfHeight = f.lfHeight;
    t.lfWidth = f.lfWidth;
    t.lfEscapement = f.lfEscapement;
    t.lfOrientation = f.lfOrientation;
    t.lfWeight = f.lfWeight;
    t.lfItalic = f.lfItalic;
    t.lfUnderline = f.lfUnderline;
    t.lfStrikeOut = f.lfStrikeOut;
    t.lfCharSet = f.lfCharSet;
    t.lfOutPrecision = f.lfOutPrecision;
    t.lfClipPrecision = f.lfClipPrecision;
    t.lfQuality = f.lfQuality;
    t.lfPitchAndFamily = f.lfPitchAndFamily;
}

GdiObject* newPen(const LOGPEN& pen) {
    auto* o = new GdiObject;
    o->kind = ObjectKind::Pen;
    o->pen = pen;
    return o;
}

GdiObject* newBrush(const LOGBRUSH& brush) {
    auto* o = new GdiObject;
    o->kind = ObjectKind::Brush;
    o->brush = brush;
    return o;
}

LOGFONTW widen(const LOGFONTA& a) {
    LOGFONTW w;
    copyFontFields(a, w);
    // A name may fill the whole array without a terminator, so its length is bounded by the array
    // size.
    std::string name(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE));
    std::u16string wide = base::utf8ToUtf16(name);
    size_t n = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
    std::copy_n(wide.begin(), n, w.lfFaceName);
    return w;
}

GdiObject* newFont(const LOGFONTW& font) {
    auto* o = new GdiObject;
    o->kind = ObjectKind::Font;
    o->font = font;
    // The last slot is forced to zero because the name is later read as a zero-terminated string;
    // a caller's unterminated array would be read past its end.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return o;
}

GdiObject* newBitmap(int width, int height) {
    // Both sides must lie between 1 and 32767; anything else yields null before memory is
    // allocated.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface and not a null pointer, so there is still
        // a reference to drop.
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Opaque black, as a fresh compatible bitmap is.
    cairo_surface_flush(s);
    // The stride is in bytes, so rows are found by byte arithmetic before the cast to 32-bit
    // pixels.
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(data + std::ptrdiff_t(y) * stride), width, 0xFF000000u);
    // Tells cairo that the memory was changed outside its own drawing calls.
    cairo_surface_mark_dirty(s);
    auto* o = new GdiObject;
    o->kind = ObjectKind::Bitmap;
    o->surface = s;
    return o;
}

LOGFONTW stockFont(const char* face, LONG height, LONG weight) {
    LOGFONTA a;
    a.lfHeight = height;
    a.lfWeight = weight;
    std::strncpy(a.lfFaceName, face, LF_FACESIZE - 1);
    return widen(a);
}

GdiObject* makeStock(int index) {
    auto solidBrush = [](COLORREF c) { return newBrush({BS_SOLID, c, 0}); };
    switch (index) {
    case WHITE_BRUSH:
        return solidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return solidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH:
        return solidBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return solidBrush(RGB(64, 64, 64));
    case BLACK_BRUSH:
        return solidBrush(RGB(0, 0, 0));
    case NULL_BRUSH:
        return newBrush({BS_NULL, 0, 0});
    case WHITE_PEN:
        return newPen({PS_SOLID, {1, 0}, RGB(255, 255, 255)});
    case BLACK_PEN:
        return newPen({PS_SOLID, {1, 0}, RGB(0, 0, 0)});
    case NULL_PEN:
        return newPen({PS_NULL, {1, 0}, 0});
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return newFont(stockFont("DejaVu Sans Mono", 16, FW_NORMAL));
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FONT:
        return newFont(stockFont("DejaVu Sans", 16, FW_BOLD));
    case DEFAULT_GUI_FONT:
        // A negative height asks for the height of the characters, while the positive ones above
        // ask for the height of the whole cell.
        return newFont(stockFont("DejaVu Sans", -11, FW_NORMAL));
    default:
        return nullptr;
    }
}

} // namespace

HGDIOBJ GetStockObject(int index) {
    // The 18 slots cover indices 0 to 17. Indices without a case in makeStock keep a null entry,
    // and callers get null for them just as for an index out of range.
    static std::array<GdiObject*, 18> stock{};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < int(stock.size()); ++i)
            if (GdiObject* o = makeStock(i)) {
                // A stock index of 0 or more marks the object as permanent for DeleteObject, so it
                // is set before the object becomes visible in the table.
                o->stock = i;
                draw::detail::add(o);
                stock[i] = o;
            }
    });
    if (index < 0 || index >= int(stock.size()))
        return nullptr;
    return stock[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN pen{UINT(style), {width, 0}, color};
    return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    // Only the style bits are checked, so PS_USERSTYLE and PS_ALTERNATE are refused; other flag
    // bits in the value are stored unchanged.
    if (!pen || (pen->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    return static_cast<HPEN>(draw::detail::add(newPen(*pen)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH brush{BS_SOLID, color, 0};
    return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    // Hatched and pattern brushes are not drawn by these devices.
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return nullptr;
    return static_cast<HBRUSH>(draw::detail::add(newBrush(*brush)));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font)
        return nullptr;
    return static_cast<HFONT>(draw::detail::add(newFont(widen(*font))));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font)
        return nullptr;
    return static_cast<HFONT>(draw::detail::add(newFont(*font)));
}

// The context is ignored, as every bitmap has the same 32-bit format. A refused size gives null.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    GdiObject* o = newBitmap(width, height);
    return o ? static_cast<HBITMAP>(draw::detail::add(o)) : nullptr;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* o = new GdiObject;
    o->kind = ObjectKind::Region;
    // Corners may come in any order: 10, 10, 0, 0 gives {0,0,10,10}. Without any area the region
    // is still created, but with an empty list, so no stored rectangle is ever empty.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.right > r.left && r.bottom > r.top)
        o->rects.push_back(r);
    return static_cast<HRGN>(draw::detail::add(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN target, HRGN a, HRGN b, int mode) {
    GdiObject* t = lookup(target, ObjectKind::Region);
    GdiObject* x = lookup(a, ObjectKind::Region);
    // RGN_COPY does not use b, which may then be null; letting y repeat x passes the check below.
    GdiObject* y = mode == RGN_COPY ? x : lookup(b, ObjectKind::Region);
    if (!t || !x || !y)
        return RGN_ERROR;
    using namespace draw::detail;
    // The target may also be one of the sources, because each result is built in a new list before
    // it replaces the old one.
    switch (mode) {
    case RGN_AND:
        t->rects = intersectRects(x->rects, y->rects);
        break;
    case RGN_OR:
        t->rects = unionRects(x->rects, y->rects);
        break;
    case RGN_XOR:
        // The two differences share no area, so joining them gives exactly what lies in one region
        // but not in both.
        t->rects = unionRects(subtractRects(x->rects, y->rects), subtractRects(y->rects, x->rects));
        break;
    case RGN_DIFF:
        t->rects = subtractRects(x->rects, y->rects);
        break;
    case RGN_COPY:
        t->rects = x->rects;
        break;
    default:
        return RGN_ERROR;
    }
    return t->rects.empty() ? NULLREGION : t->rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL DeleteObject(HGDIOBJ handle) {
    GdiObject* object = lookup(handle);
    if (!object)
        return FALSE;
    // Deleting a stock object reports success and leaves it in place, because it is shared by all
    // callers.
    if (object->stock >= 0)
        return TRUE;
    std::vector<draw::Device*> toTell;
    {
        // The use count is tested and the entry removed under one lock, so no use can be added in
        // between. The device list is copied so that the devices can be told after the lock is
        // released; a device that calls lookup would otherwise deadlock.
        std::lock_guard lock(draw::detail::tableMutex());
        if (object->uses > 0)
            return FALSE;
        draw::detail::table().erase(object);
        toTell = draw::detail::devices();
    }
    // At this point lookup no longer finds the handle, but its memory is still allocated, so no
    // new object can get the same address before the devices have dropped it.
    for (draw::Device* d : toTell)
        d->objectDeleted(handle);
    delete object;
    return TRUE;
}

UINT GetObjectType(HGDIOBJ handle) {
    if (GdiObject* o = lookup(handle)) {
        switch (o->kind) {
        case ObjectKind::Pen:
            return OBJ_PEN;
        case ObjectKind::Brush:
            return OBJ_BRUSH;
        case ObjectKind::Font:
            return OBJ_FONT;
        case ObjectKind::Bitmap:
            return OBJ_BITMAP;
        case ObjectKind::Region:
            return OBJ_REGION;
        case ObjectKind::None:
            return 0;
        }
    }
    {
        // Contexts are not in the object table, so they are searched separately by address. The
        // lock is held while objectType runs, so that method must not look up handles.
        std::lock_guard lock(draw::detail::tableMutex());
        auto& d = draw::detail::devices();
        for (draw::Device* device : d)
            if (device == handle)
                return device->objectType();
    }
    return 0;
}

namespace {

// Follows the GetObject convention: a null buffer asks for the size needed, and a buffer that is
// too small gets nothing and returns 0. Regions have no structure to copy and return 0 as well.
int getObject(HGDIOBJ handle, int size, void* out, bool wide) {
    GdiObject* o = lookup(handle);
    if (!o)
        return 0;
    auto copy = [&](const void* src, int n) {
        if (!out)
            return n;
        if (size < n)
            return 0;
        std::memcpy(out, src, size_t(n));
        return n;
    };
    switch (o->kind) {
    case ObjectKind::Pen:
        return copy(&o->pen, sizeof(LOGPEN));
    case ObjectKind::Brush:
        return copy(&o->brush, sizeof(LOGBRUSH));
    case ObjectKind::Font: {
        if (wide)
            return copy(&o->font, sizeof(LOGFONTW));
        // Fonts are stored wide, so the ANSI form is built on the stack for each call, with the
        // face name converted to UTF-8 and cut to fit.
        LOGFONTA a;
        copyFontFields(o->font, a);
        std::u16string name(o->font.lfFaceName);
        std::string narrow = base::utf16ToUtf8(name);
        std::strncpy(a.lfFaceName, narrow.c_str(), LF_FACESIZE - 1);
        return copy(&a, sizeof(LOGFONTA));
    }
    case ObjectKind::Bitmap: {
        BITMAP b;
        b.bmWidth = cairo_image_surface_get_width(o->surface);
        b.bmHeight = cairo_image_surface_get_height(o->surface);
        b.bmWidthBytes = cairo_image_surface_get_stride(o->surface);
        b.bmBits = nullptr;
        return copy(&b, sizeof(BITMAP));
    }
    default:
        return 0;
    }
}

} // namespace

int GetObjectA(HGDIOBJ handle, int size, void* out) {
    return getObject(handle, size, out, false);
}
int GetObjectW(HGDIOBJ handle, int size, void* out) {
    return getObject(handle, size, out, true);
}

namespace draw {

ObjectKind objectKind(HGDIOBJ object) {
    GdiObject* o = lookup(object);
    return o ? o->kind : ObjectKind::None;
}

// The value -1 covers both ordinary objects and handles that are not live.
int stockIndex(HGDIOBJ object) {
    GdiObject* o = lookup(object);
    return o ? o->stock : -1;
}

// The output is written only on success; for a dead handle or another kind of object it keeps its
// old contents. The brush and font queries work the same way.
bool penInfo(HGDIOBJ object, LOGPEN& out) {
    GdiObject* o = lookup(object, ObjectKind::Pen);
    if (o)
        out = o->pen;
    return o != nullptr;
}

bool brushInfo(HGDIOBJ object, LOGBRUSH& out) {
    GdiObject* o = lookup(object, ObjectKind::Brush);
    if (o)
        out = o->brush;
    return o != nullptr;
}

bool fontInfo(HGDIOBJ object, LOGFONTW& out) {
    GdiObject* o = lookup(object, ObjectKind::Font);
    if (o)
        out = o->font;
    return o != nullptr;
}

// Returns a copy, so later changes to the region do not affect it. A dead handle looks the same as
// an empty region.
std::vector<RECT> regionRects(HRGN region) {
    GdiObject* o = lookup(region, ObjectKind::Region);
    return o ? o->rects : std::vector<RECT>{};
}

PixelView bitmapPixels(HBITMAP bitmap) {
    GdiObject* o = lookup(bitmap, ObjectKind::Bitmap);
    if (!o)
        return {};
    // Pending drawing must reach the memory before it is read or written directly. After writing,
    // callers must call bitmapPixelsChanged. The stride is in bytes although the data pointer is
    // to 32-bit pixels, so stepping between rows needs a byte pointer.
    cairo_surface_flush(o->surface);
    return {cairo_image_surface_get_width(o->surface), cairo_image_surface_get_height(o->surface),
            cairo_image_surface_get_stride(o->surface),
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(o->surface))};
}

void bitmapPixelsChanged(HBITMAP bitmap) {
    if (GdiObject* o = lookup(bitmap, ObjectKind::Bitmap))
        cairo_surface_mark_dirty(o->surface);
}

} // namespace draw
