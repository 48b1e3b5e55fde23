// The state half of a drawing context: selections, attributes, mapping,
// clipping and the SaveDC stack, shared by every kind of device.
#include "draw/Device.h"

#include "GdiObject.h"
#include "draw/Gdi.h"

#include <cmath>

namespace draw {

// Narrows from double to FLOAT, so converting to an XFORM and back can lose precision.
XFORM Affine::toXform() const {
    return {FLOAT(m11), FLOAT(m12), FLOAT(m21), FLOAT(m22), FLOAT(dx), FLOAT(dy)};
}

// The result applies this transform first and o second. Scaling by 2 and then shifting by 10 takes
// x = 3 to 16; composed the other way round it gives 26.
Affine Affine::then(const Affine& o) const {
    return {m11 * o.m11 + m12 * o.m21, m11 * o.m12 + m12 * o.m22,      m21 * o.m11 + m22 * o.m21,
            m21 * o.m12 + m22 * o.m22, dx * o.m11 + dy * o.m21 + o.dx, dx * o.m12 + dy * o.m22 + o.dy};
}

void Affine::apply(double x, double y, double& ox, double& oy) const {
    ox = m11 * x + m21 * y + dx;
    oy = m12 * x + m22 * y + dy;
}

// Returns false and leaves out untouched when the matrix has no usable inverse. out must be a
// different object from this one, because its fields are written while the source fields are still
// being read.
bool Affine::invert(Affine& out) const {
    double det = m11 * m22 - m12 * m21;
    if (det == 0 || !std::isfinite(det))
        return false;
    out.m11 = m22 / det;
    out.m12 = -m12 / det;
    out.m21 = -m21 / det;
    out.m22 = m11 / det;
    // The inverse has to undo the shift after the linear part, so the offset is the old one passed
    // through the inverted matrix and negated.
    out.dx = -(dx * out.m11 + dy * out.m21);
    out.dy = -(dx * out.m12 + dy * out.m22);
    return true;
}

Device::Device() {
    // A new context starts with stock objects selected. They are counted like other selections, so
    // that later replacements and the destructor can drop uses without a special case.
    m_state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    m_state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    m_state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    detail::addUse(m_state.pen);
    detail::addUse(m_state.brush);
    detail::addUse(m_state.font);
    detail::registerDevice(this);
}

Device::~Device() {
    // The device leaves the registry before its selections are taken apart.
    detail::unregisterDevice(this);
    DcState none;
    none.pen = nullptr;
    none.brush = nullptr;
    none.font = nullptr;
    replaceSelection(m_state, none);
    // Each saved level holds uses of its own, so releasing the current state alone would leave the
    // objects of unrestored levels counted as in use.
    for (DcState& saved : m_saved)
        replaceSelection(saved, none);
}

void Device::replaceSelection(DcState& target, const DcState& source) {
    HGDIOBJ before[] = {target.pen, target.brush, target.font, target.bitmap};
    HGDIOBJ after[] = {source.pen, source.brush, source.font, source.bitmap};
    // New uses are added before old ones are dropped. An object present in both states therefore
    // goes from 1 to 2 and back to 1, and does not pass through 0.
    for (HGDIOBJ h : after)
        detail::addUse(h);
    for (HGDIOBJ h : before)
        detail::dropUse(h);
    target.pen = source.pen;
    target.brush = source.brush;
    target.font = source.font;
    target.bitmap = source.bitmap;
}

Affine Device::logicalToDevice() const {
    const DcState& s = m_state;
    // Scale is viewport extent over window extent, with a zero window extent treated as scale 1.
    // In MM_LOMETRIC it is 96/254 across and -96/254 down, so 254 units make 96 pixels and
    // positive y goes up.
    double sx = s.windowExt.cx ? double(s.viewportExt.cx) / s.windowExt.cx : 1.0;
    double sy = s.windowExt.cy ? double(s.viewportExt.cy) / s.windowExt.cy : 1.0;
    // The window origin is a logical point and is scaled before being subtracted, so that it lands
    // exactly on the viewport origin, which is in device pixels.
    Affine page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
    // The world transform comes first and the page mapping second. In compatible mode the world
    // transform plays no part.
    return s.graphicsMode == GM_ADVANCED ? s.world.then(page) : page;
}

double Device::verticalScale() const {
    Affine a = logicalToDevice();
    // A logical unit step in y maps to (m21, m22), and the length of that vector is the scale. It
    // stays correct under rotation and is positive even when y is flipped.
    return std::hypot(a.m21, a.m22);
}

double Device::horizontalScale() const {
    Affine a = logicalToDevice();
    return std::hypot(a.m11, a.m12);
}

HGDIOBJ Device::selectObject(HGDIOBJ object) {
    detail::GdiObject* o = detail::lookup(object);
    if (!o)
        return nullptr;
    // The change is prepared on a copy and goes in through replaceSelection, which keeps the use
    // counts in step with the handles.
    DcState next = m_state;
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
    case ObjectKind::Pen:
        previous = m_state.pen;
        next.pen = static_cast<HPEN>(object);
        break;
    case ObjectKind::Brush:
        previous = m_state.brush;
        next.brush = static_cast<HBRUSH>(object);
        break;
    case ObjectKind::Font:
        previous = m_state.font;
        next.font = static_cast<HFONT>(object);
        break;
    case ObjectKind::Bitmap: {
        if (!acceptsBitmap())
            return nullptr;
        // A bitmap lives in one memory context at a time.
        std::lock_guard lock(detail::tableMutex());
        // Refuses a bitmap that is already in use, which includes one held by a saved level.
        // Selecting the current bitmap again is allowed and returns it as the previous one.
        if (o->uses > 0 && object != m_state.bitmap)
            return nullptr;
        previous = m_state.bitmap;
        next.bitmap = static_cast<HBITMAP>(object);
        break;
    }
    case ObjectKind::Region: {
        // A region is copied into the clip and not held as a selection, so no use is counted. The
        // answer is the complexity code cast to a handle, such as 2 for SIMPLEREGION, not a
        // previous object.
        int kind = extSelectClipRgn(static_cast<HRGN>(object), RGN_COPY);
        return kind == RGN_ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(std::uintptr_t(kind));
    }
    case ObjectKind::None:
        return nullptr;
    }
    replaceSelection(m_state, next);
    return previous;
}

COLORREF Device::setTextColor(COLORREF color) {
    COLORREF old = m_state.textColor;
    m_state.textColor = color;
    return old;
}

COLORREF Device::setBkColor(COLORREF color) {
    COLORREF old = m_state.bkColor;
    m_state.bkColor = color;
    return old;
}

int Device::setBkMode(int mode) {
    // Valid modes are nonzero, so 0 can only mean that the call was rejected and the mode kept.
    // The other mode setters follow the same convention.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    int old = m_state.bkMode;
    m_state.bkMode = mode;
    return old;
}

UINT Device::setTextAlign(UINT align) {
    UINT old = m_state.textAlign;
    m_state.textAlign = align;
    return old;
}

int Device::setPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    int old = m_state.polyFillMode;
    m_state.polyFillMode = mode;
    return old;
}

int Device::setStretchBltMode(int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    int old = m_state.stretchBltMode;
    m_state.stretchBltMode = mode;
    return old;
}

namespace {

// Fixed modes at 96 pixels per inch: logical units per inch, y up.
bool fixedScale(int mode, int& unitsPerInch) {
    // The numbers are units per inch: a tenth of a millimetre gives 254, a hundredth gives 2540,
    // and a twip, 1/1440 inch, gives 1440.
    switch (mode) {
    case MM_LOMETRIC:
        unitsPerInch = 254;
        return true;
    case MM_HIMETRIC:
        unitsPerInch = 2540;
        return true;
    case MM_LOENGLISH:
        unitsPerInch = 100;
        return true;
    case MM_HIENGLISH:
        unitsPerInch = 1000;
        return true;
    case MM_TWIPS:
        unitsPerInch = 1440;
        return true;
    default:
        return false;
    }
}

} // namespace

int Device::setMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = m_state.mapMode;
    m_state.mapMode = mode;
    int units = 0;
    if (mode == MM_TEXT) {
        m_state.windowExt = {1, 1};
        m_state.viewportExt = {1, 1};
    } else if (fixedScale(mode, units)) {
        // The negative viewport height turns the y axis upwards. MM_ISOTROPIC and MM_ANISOTROPIC
        // reach neither branch and start from the extents already in force.
        m_state.windowExt = {units, units};
        m_state.viewportExt = {96, -96};
    }
    return old;
}

BOOL Device::setWindowOrgEx(int x, int y, POINT* previous) {
    if (previous)
        *previous = m_state.windowOrg;
    m_state.windowOrg = {x, y};
    return TRUE;
}

BOOL Device::setViewportOrgEx(int x, int y, POINT* previous) {
    if (previous)
        *previous = m_state.viewportOrg;
    m_state.viewportOrg = {x, y};
    return TRUE;
}

namespace {

// MM_ISOTROPIC keeps one unit the same size in x and y by shrinking the
// viewport extent along the longer axis.
void makeIsotropic(DcState& s) {
    if (s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    double sx = double(s.viewportExt.cx) / s.windowExt.cx;
    double sy = double(s.viewportExt.cy) / s.windowExt.cy;
    if (std::fabs(sx) > std::fabs(sy)) {
        // The larger scale is reduced to the smaller one and the sign of the extent is kept, so a
        // flipped axis stays flipped. With a 100 x 100 window and a 200 x 100 viewport, the scales
        // 2 and 1 become 1 and 1, and the viewport width becomes 100.
        double v = std::fabs(sy) * s.windowExt.cx;
        s.viewportExt.cx = LONG(std::lround(sx < 0 ? -v : v));
    } else if (std::fabs(sy) > std::fabs(sx)) {
        double v = std::fabs(sx) * s.windowExt.cy;
        s.viewportExt.cy = LONG(std::lround(sy < 0 ? -v : v));
    }
}

} // namespace

BOOL Device::setWindowExtEx(int x, int y, SIZE* previous) {
    // The old extent is reported before the checks, so the caller receives it even when the call
    // is ignored or fails.
    if (previous)
        *previous = m_state.windowExt;
    if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC)
        return TRUE; // ignored in the other modes, as GDI does
    if (x == 0 || y == 0)
        return FALSE;
    m_state.windowExt = {x, y};
    if (m_state.mapMode == MM_ISOTROPIC)
        makeIsotropic(m_state);
    return TRUE;
}

BOOL Device::setViewportExtEx(int x, int y, SIZE* previous) {
    if (previous)
        *previous = m_state.viewportExt;
    if (m_state.mapMode != MM_ISOTROPIC && m_state.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    m_state.viewportExt = {x, y};
    if (m_state.mapMode == MM_ISOTROPIC)
        makeIsotropic(m_state);
    return TRUE;
}

int Device::setGraphicsMode(int mode) {
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED)
        return 0;
    // In compatible mode the world transform is ignored, so it has to be reset to the identity
    // before the switch.
    if (mode == GM_COMPATIBLE && !m_state.world.isIdentity())
        return 0; // GDI refuses to leave advanced mode with a transform set
    int old = m_state.graphicsMode;
    m_state.graphicsMode = mode;
    return old;
}

BOOL Device::setWorldTransform(const XFORM& xform) {
    if (m_state.graphicsMode != GM_ADVANCED)
        return FALSE;
    // The inverse is computed only as a test and then discarded. A singular matrix is refused and
    // the current transform stays in place.
    Affine a = Affine::fromXform(xform), inverse;
    if (!a.invert(inverse))
        return FALSE;
    m_state.world = a;
    return TRUE;
}

BOOL Device::modifyWorldTransform(const XFORM* xform, DWORD mode) {
    if (m_state.graphicsMode != GM_ADVANCED)
        return FALSE;
    if (mode == MWT_IDENTITY) {
        m_state.world = Affine{};
        return TRUE;
    }
    if (!xform)
        return FALSE;
    Affine a = Affine::fromXform(*xform), next, inverse;
    // Left multiplication applies the new transform before the existing one, right multiplication
    // after it. The order matters as soon as scaling or rotation meets a shift.
    if (mode == MWT_LEFTMULTIPLY)
        next = a.then(m_state.world);
    else if (mode == MWT_RIGHTMULTIPLY)
        next = m_state.world.then(a);
    else
        return FALSE;
    if (!next.invert(inverse))
        return FALSE;
    m_state.world = next;
    return TRUE;
}

int Device::saveDC() {
    DcState copy = m_state;
    // The copy holds the same handles as the current state, so each one needs a second use that
    // lasts until the level is popped.
    detail::addUse(copy.pen);
    detail::addUse(copy.brush);
    detail::addUse(copy.font);
    detail::addUse(copy.bitmap);
    m_saved.push_back(std::move(copy));
    // The returned number is the new depth, starting at 1, and restoreDC takes it as an absolute
    // level.
    return int(m_saved.size());
}

BOOL Device::restoreDC(int saved) {
    // Negative values count back from the top: with three levels saved, -1 gives 3 - 1 + 1 = 3,
    // the newest. Zero falls below 1 and is refused.
    int level = saved < 0 ? int(m_saved.size()) + saved + 1 : saved;
    if (level < 1 || level > int(m_saved.size()))
        return FALSE;
    // Works on a copy, because the level itself is popped further down.
    DcState target = m_saved[size_t(level - 1)];
    replaceSelection(m_state, target); // the selections now match the target's
    m_state = std::move(target);
    DcState none;
    none.pen = nullptr;
    none.brush = nullptr;
    none.font = nullptr;
    // Drops the restored level and those above it. Restoring level 2 of 3 leaves only level 1.
    while (int(m_saved.size()) >= level) {
        replaceSelection(m_saved.back(), none);
        m_saved.pop_back();
    }
    return TRUE;
}

BOOL Device::moveToEx(int x, int y, POINT* previous) {
    if (previous)
        *previous = m_state.position;
    // Stored in logical units as given, so a later mapping change also moves where this point
    // lands on the device.
    m_state.position = {x, y};
    return TRUE;
}

namespace {

// An absent clip means unrestricted drawing, whereas a present but empty list means that nothing
// is drawn. The two must not be confused.
int regionKind(const std::optional<std::vector<RECT>>& clip) {
    if (!clip)
        return SIMPLEREGION;
    return clip->empty() ? NULLREGION : clip->size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Device pixels covered by a logical rectangle (bounding box under rotation).
RECT deviceRect(const Affine& a, int left, int top, int right, int bottom) {
    double xs[4], ys[4];
    a.apply(left, top, xs[0], ys[0]);
    a.apply(right, top, xs[1], ys[1]);
    a.apply(left, bottom, xs[2], ys[2]);
    a.apply(right, bottom, xs[3], ys[3]);
    // Taking the minimum and maximum over all four corners also puts the edges in order when an
    // axis is flipped. In MM_LOMETRIC, top 0 and bottom -254 become 0 and 96.
    double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, xs[i]);
        x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]);
        y1 = std::max(y1, ys[i]);
    }
    return {LONG(std::lround(x0)), LONG(std::lround(y0)), LONG(std::lround(x1)), LONG(std::lround(y1))};
}

// Within cairo's fixed-point range.
constexpr RECT kEverything{-(1 << 22), -(1 << 22), 1 << 22, 1 << 22};

} // namespace

int Device::intersectClipRect(int left, int top, int right, int bottom) {
    RECT r = deviceRect(logicalToDevice(), left, top, right, bottom);
    // Without a clip the operation starts from one huge rectangle, so the result is an explicit
    // list from then on.
    std::vector<RECT> base = m_state.clip ? *m_state.clip : std::vector<RECT>{kEverything};
    m_state.clip = detail::intersectRects(base, {r});
    return regionKind(m_state.clip);
}

int Device::excludeClipRect(int left, int top, int right, int bottom) {
    RECT r = deviceRect(logicalToDevice(), left, top, right, bottom);
    // Cutting a small box out of an unrestricted clip leaves several rectangles around it, which
    // is reported as COMPLEXREGION.
    std::vector<RECT> base = m_state.clip ? *m_state.clip : std::vector<RECT>{kEverything};
    m_state.clip = detail::subtractRects(base, {r});
    return regionKind(m_state.clip);
}

int Device::extSelectClipRgn(HRGN region, int mode) {
    // A null region with RGN_COPY removes the clip altogether. With the other modes it is an error
    // and the clip stays as it was.
    if (!region) {
        if (mode != RGN_COPY)
            return RGN_ERROR;
        m_state.clip.reset();
        return SIMPLEREGION;
    }
    detail::GdiObject* o = detail::lookup(region, ObjectKind::Region);
    if (!o)
        return RGN_ERROR;
    std::vector<RECT> base = m_state.clip ? *m_state.clip : std::vector<RECT>{kEverything};
    switch (mode) {
    case RGN_COPY:
        // Region rectangles are taken as device pixels, without the logical mapping that the two
        // rectangle calls apply. The clip receives a copy, so later changes to the region do not
        // reach it.
        m_state.clip = o->rects;
        break;
    case RGN_AND:
        m_state.clip = detail::intersectRects(base, o->rects);
        break;
    case RGN_OR:
        m_state.clip = detail::unionRects(base, o->rects);
        break;
    case RGN_DIFF:
        m_state.clip = detail::subtractRects(base, o->rects);
        break;
    case RGN_XOR:
        // What is in exactly one of the two areas: the clip without the region, joined with the
        // region without the clip.
        m_state.clip =
            detail::unionRects(detail::subtractRects(base, o->rects), detail::subtractRects(o->rects, base));
        break;
    default:
        return RGN_ERROR;
    }
    return regionKind(m_state.clip);
}

BOOL Device::polyPolygon(const POINT* points, const INT* counts, int figures) {
    if (!points || !counts || figures < 1)
        return FALSE;
    for (int i = 0; i < figures; ++i) {
        // Figures are handled one after another, so those ahead of a count below 2 have already
        // gone to polygon() when FALSE is returned.
        if (counts[i] < 2)
            return FALSE;
        polygon(points, counts[i]);
        points += counts[i];
    }
    return TRUE;
}

int Device::deviceCaps(int index) const {
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return 1024;
    case VERTRES:
        return 768;
    case HORZSIZE:
        // Millimetres at 96 pixels per inch: 25.4 / 96 is written as 254 / 960 to stay in
        // integers, giving 270 here and 203 for the height.
        return 1024 * 254 / 960;
    case VERTSIZE:
        return 768 * 254 / 960;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

} // namespace draw
