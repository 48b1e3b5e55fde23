// The records behind GDI handles, and the table that keeps them. A handle is
// the record's address; it is looked up in the table before use, so a stale
// or foreign handle fails the call instead of touching freed memory.
#pragma once
#include "draw/GdiTypes.h"
#include "draw/Objects.h"

#include <mutex>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace draw::detail {

struct GdiObject {
    ObjectKind kind = ObjectKind::None;
    int stock = -1;
    int uses = 0; // references from contexts' current and saved states
    LOGPEN pen;
    LOGBRUSH brush;
    LOGFONTW font;
    cairo_font_face_t* face = nullptr;  // resolved lazily by the raster device
    cairo_surface_t* surface = nullptr; // bitmap pixels
    std::vector<RECT> rects;            // region
    ~GdiObject();
};

// Live object or null. Callers on other threads may delete objects; the
// project's contexts are single-threaded, so a looked-up object stays valid
// for the call that uses it.
GdiObject* lookup(HGDIOBJ handle);
GdiObject* lookup(HGDIOBJ handle, ObjectKind kind);
void addUse(HGDIOBJ handle);
void dropUse(HGDIOBJ handle);
std::mutex& tableMutex();

// The font face of a font object (fontconfig match), created on first use.
cairo_font_face_t* fontFace(GdiObject& font);

// Region algebra on disjoint rectangle sets.
std::vector<RECT> intersectRects(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> subtractRects(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> unionRects(const std::vector<RECT>& a, const std::vector<RECT>& b);

// Devices register so that DeleteObject can tell them.
void registerDevice(Device* device);
void unregisterDevice(Device* device);

} // namespace draw::detail
