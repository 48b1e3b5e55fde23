// The active layout of a drawing flattened into what a plan view shows:
// polylines, filled areas, dots and text in drawing units, each in its final
// colour, in drawing order. Hidden layers are already left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dwg {

class Drawing;

struct Point2 {
    double x = 0, y = 0;
};

struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    bool empty() const { return !(minX <= maxX && minY <= maxY); }
    void add(Point2 p) {
        if (!(p.x == p.x && p.y == p.y) || p.x > 1e15 || p.x < -1e15 || p.y > 1e15 || p.y < -1e15)
            return; // unset or absurd coordinates would blow the zoom
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
};

struct Primitive {
    enum class Kind { Polyline, Polygon, Dot, Text };
    Kind kind = Kind::Polyline;
    uint32_t rgb = 0xFFFFFF; // 0xRRGGBB
    // Polyline: one run of points. Polygon: one or more closed loops, filled
    // with the even-odd rule (holes of hatches).
    std::vector<std::vector<Point2>> loops;
    // Text: the baseline anchor, height of capitals, angle in radians.
    std::u16string text;
    Point2 at;
    double height = 0, angle = 0, widthFactor = 1;
    int hAlign = 0;   // 0 left, 1 centre, 2 right of the anchor
    double width = 0; // the widest the text may run, in drawing units
};

struct Scene {
    std::vector<Primitive> items;
    Box extents; // of everything drawn, text boxes estimated
    // False when the drawing needs more work than the vectorizer allows
    // (primitives, or entities visited through inserts): items then hold only
    // part of it.
    bool complete = true;
};

// The work one drawing may cost. Entities are counted as visited through
// every insert and array cell: nested and self-referencing array inserts
// multiply within the depth limit.
struct WorkLimits {
    size_t maxItems = 2000000;
    size_t maxVisits = 4000000;
};

// Model space, or the active paper layout when the drawing is set to one and
// it holds more than viewports.
Scene vectorizeActiveLayout(const Drawing& drawing, const WorkLimits& limits = {});

// The 256 colours of the dark palette (index 7 white), 0xRRGGBB.
uint32_t paletteColour(int index);

} // namespace dwg
