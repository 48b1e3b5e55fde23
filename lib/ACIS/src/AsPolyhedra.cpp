/*
 * Turns corner points into a vertex list and face records for wedges, pyramids, hexahedra, prisms
 * and tetrahedra. Apart from the wedge, each maker checks its input, fills a fixed face table and
 * then reverses every record if the base turns out to look at the top. The table must be filled
 * first, since the orientation and flatness tests read it. Records number vertices from one, and 0
 * fills the unused fourth slot of a triangle. The wedge answers unsuitable numbers with false,
 * while the others throw.
 */
#include "ACIS/AsPolyhedra.h"

#include <kernel/Math.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace {

using kernel::SPAvector;

// The distance from the plane at which a fourth corner makes a quad bent. The test uses >=, so
// this exact distance already fails.
constexpr double kFlatness = 1e-10;

// Yields a kernel vector, so in the code below * between differences is a cross product and % a
// dot product.
SPAvector operator-(const Point3& a, const Point3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Makers test this before any geometry, because NaN slips through comparisons: a NaN distance is
// neither below SPAresabs nor above 0, so pointsOnOneSide() could accept it.
bool isFinite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

template <std::size_t N> bool allFinite(std::span<const Point3, N> points) {
    for (const Point3& p : points)
        if (!isFinite(p))
            return false;
    return true;
}

// A zero vector stays zero, so a degenerate face or a reference on its first
// vertex reads as "not in front".
SPAvector unitOrZero(const SPAvector& v) {
    const double length = v.len();
    return length > 0 ? v / length : v;
}

// Slots are one-based and their sign is ignored: 1 reads index 0, and -3 reads index 2. Slot 0
// wraps to a huge index, for which vector::at() throws.
const Point3& at(const std::vector<Point3>& vertices, std::int32_t slot) {
    return vertices.at(static_cast<std::size_t>(std::abs(slot) - 1));
}

// Counts down past trailing zeros, so {1, 2, 5, 0} gives 3 and an all-zero record gives 0.
int usedSlots(const MeshFace& face) {
    int used = 4;
    while (used > 0 && face.slot[used - 1] == 0)
        --used;
    return used;
}

// Signed distances, so the answer does not depend on the size of the base
// triangle: a base in a line has no side, and a point nearer the plane than
// resabs counts as on it.
bool pointsOnOneSide(std::span<const Point3> tests, std::span<const Point3, 3> plane) {
    const SPAvector n = (plane[1] - plane[0]) * (plane[2] - plane[1]);
    const double length = n.len();
    // The length of n is twice the area of the base triangle, so it is compared with the tolerance
    // squared.
    if (length <= kernel::SPAresabs * kernel::SPAresabs)
        return false;
    const double first = n % (tests[0] - plane[0]) / length;
    // Starts again at tests[0], so the first point also gets the on-the-plane test. Over a base in
    // z = 0, heights 1 and 2 pass, while 1 and -1 fail.
    for (const Point3& t : tests) {
        const double d = n % (t - plane[0]) / length;
        if (std::abs(d) < kernel::SPAresabs || (d > 0) != (first > 0))
            return false;
    }
    return true;
}

[[noreturn]] void refuse(const char* why) {
    throw std::runtime_error(why);
}

// The table's records, base face first; the vertex numbers are one-based.
void fill(std::vector<Point3>& vertices, std::vector<MeshFace>& faces, std::initializer_list<Point3> points,
          std::initializer_list<MeshFace> records) {
    vertices.assign(points);
    faces.assign(records);
}

// Turns every record over when the base face looks at the first top point.
void orientOutward(const std::vector<Point3>& vertices, std::vector<MeshFace>& faces,
                   const Point3& firstTop) {
    // Looking at the base face is enough, because each table winds its faces consistently. For a
    // unit square wound counter-clockwise from above, {1, 4, 3, 2} has normal (0, 0, -1); with the
    // top at z = 1 it looks away and nothing is turned.
    if (!isOutwardFace(faces.front(), vertices, firstTop))
        reverseFaces(faces);
}

} // namespace

bool twoPointsOnOneSide(std::span<const Point3, 2> tests, std::span<const Point3, 3> plane) {
    return pointsOnOneSide(tests, plane);
}

bool threePointsOnOneSide(std::span<const Point3, 3> tests, std::span<const Point3, 3> plane) {
    return pointsOnOneSide(tests, plane);
}

bool fourPointsOnOneSide(std::span<const Point3, 4> tests, std::span<const Point3, 3> plane) {
    return pointsOnOneSide(tests, plane);
}

// The normal follows from the order of the first three corners. Both vectors are made unit, so the
// product is a cosine and the tolerance does not depend on the size of the face. A reference in
// the plane gives 0 and counts as outward.
bool isOutwardFace(const MeshFace& face, const std::vector<Point3>& vertices, const Point3& reference) {
    const Point3& v1 = at(vertices, face.slot[0]);
    const Point3& v2 = at(vertices, face.slot[1]);
    const Point3& v3 = at(vertices, face.slot[2]);
    const SPAvector n = (v2 - v1) * (v3 - v2);
    return unitOrZero(n) % unitOrZero(reference - v1) <= kernel::SPAresabs;
}

bool quadsArePlanar(const std::vector<Point3>& vertices, const std::vector<MeshFace>& faces) {
    for (const MeshFace& f : faces) {
        if (usedSlots(f) != 4)
            continue;
        // Dividing by the length of n gives the true distance of the fourth corner. Corners (0, 0,
        // 0), (1, 0, 0), (1, 1, 0) and (0, 1, 1e-9) give 1e-9, which is over the limit.
        const Point3& v1 = at(vertices, f.slot[0]);
        const SPAvector n = (at(vertices, f.slot[1]) - v1) * (at(vertices, f.slot[2]) - v1);
        const double length = n.len();
        // Three corners in line leave all four in one plane.
        if (length == 0)
            continue;
        // Off the plane on either side: a face cannot hold a vertex off its
        // surface, whichever way it leans.
        if (std::abs(n % (at(vertices, f.slot[3]) - v1)) / length >= kFlatness)
            return false;
    }
    return true;
}

void reverseFaces(std::vector<MeshFace>& faces) {
    for (MeshFace& f : faces) {
        // Swaps only the used slots, so a triangle keeps its 0 at the end: {1, 3, 2, 0} becomes
        // {2, 3, 1, 0}.
        const int used = usedSlots(f);
        for (int i = 0, j = used - 1; i < j; ++i, --j)
            std::swap(f.slot[i], f.slot[j]);
    }
}

bool makeWedgeMesh(const Point3& p1, const Point3& p2, double height, std::vector<Point3>& vertices,
                   std::vector<MeshFace>& faces) {
    if (!isFinite(p1) || !isFinite(p2) || !std::isfinite(height))
        return false;
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    // The base normal, hence the side to raise, needs a rectangle of area.
    if (dx == 0 || dy == 0)
        return false;
    // Picks the corner order that makes {1, 4, 3, 2} look away from the raised edge, so no later
    // turning is needed. From (0, 0, 0) to (2, 3, 0) with height 1 the base normal points down;
    // with height -1 the order flips and it points up. The raised edge stands over v1 and v4, both
    // at p1.x.
    const bool orderA = (height > 0 && dx * dy > 0) || (height <= 0 && dx * dy < 0);
    const Point3 alongX{p1.x + dx, p1.y, p1.z};
    const Point3 alongY{p1.x, p1.y + dy, p1.z};
    const Point3 v1 = orderA ? p1 : alongY;
    const Point3 v4 = orderA ? alongY : p1;
    fill(vertices, faces,
         {v1,
          orderA ? alongX : p2,
          orderA ? p2 : alongX,
          v4,
          {v1.x, v1.y, v1.z + height},
          {v4.x, v4.y, v4.z + height}},
         {{{1, 4, 3, 2}}, {{1, 5, 6, 4}}, {{1, 2, 5, 0}}, {{4, 6, 3, 0}}, {{2, 3, 6, 5}}});
    return true;
}

bool makePyramidMesh(std::span<const Point3, 4> base, std::span<const Point3, 2> top,
                     std::vector<Point3>& vertices, std::vector<MeshFace>& faces) {
    if (!allFinite(base) || !allFinite(top))
        refuse("pyramid corners are not finite");
    // Three corners fix the base plane; the fourth is held to it later by quadsArePlanar().
    if (!twoPointsOnOneSide(top, base.first<3>()))
        refuse("pyramid top is not strictly on one side of its base");
    // Two equal top points make one apex and four triangles. Otherwise they form a ridge: top[0]
    // closes the triangle on side 4-1, top[1] the one on side 2-3, and the other two sides become
    // quads.
    if (top[0].samePoint(top[1]))
        fill(vertices, faces, {base[0], base[1], base[2], base[3], top[0]},
             {{{1, 4, 3, 2}}, {{4, 1, 5, 0}}, {{1, 2, 5, 0}}, {{2, 3, 5, 0}}, {{3, 4, 5, 0}}});
    else
        fill(vertices, faces, {base[0], base[1], base[2], base[3], top[0], top[1]},
             {{{1, 4, 3, 2}}, {{4, 1, 5, 0}}, {{1, 2, 6, 5}}, {{2, 3, 6, 0}}, {{3, 4, 5, 6}}});
    orientOutward(vertices, faces, top[0]);
    if (!quadsArePlanar(vertices, faces))
        refuse("pyramid has a face that is not flat");
    return true;
}

bool makeHexahedronMesh(std::span<const Point3, 4> base, std::span<const Point3, 4> top,
                        std::vector<Point3>& vertices, std::vector<MeshFace>& faces) {
    if (!allFinite(base) || !allFinite(top))
        refuse("hexahedron corners are not finite");
    if (!fourPointsOnOneSide(top, base.first<3>()))
        refuse("hexahedron top is not strictly on one side of its base");
    // Each top[i] is joined to base[i], so both rings must run the same way round from matching
    // corners.
    fill(vertices, faces, {base[0], base[1], base[2], base[3], top[0], top[1], top[2], top[3]},
         {{{1, 4, 3, 2}}, {{5, 6, 7, 8}}, {{1, 2, 6, 5}}, {{2, 3, 7, 6}}, {{3, 4, 8, 7}}, {{4, 1, 5, 8}}});
    orientOutward(vertices, faces, top[0]);
    if (!quadsArePlanar(vertices, faces))
        refuse("hexahedron has a face that is not flat");
    return true;
}

bool makePrismMesh(std::span<const Point3, 3> base, std::span<const Point3, 3> top,
                   std::vector<Point3>& vertices, std::vector<MeshFace>& faces) {
    if (!allFinite(base) || !allFinite(top))
        refuse("prism corners are not finite");
    if (!threePointsOnOneSide(top, base))
        refuse("prism top is not strictly on one side of its base");
    fill(vertices, faces, {base[0], base[1], base[2], top[0], top[1], top[2]},
         {{{1, 3, 2, 0}}, {{4, 5, 6, 0}}, {{1, 2, 5, 4}}, {{2, 3, 6, 5}}, {{3, 1, 4, 6}}});
    orientOutward(vertices, faces, top[0]);
    // Triangles are skipped there, so this tests just the three sides.
    if (!quadsArePlanar(vertices, faces))
        refuse("prism has a side face that is not flat");
    return true;
}

bool makeTetrahedronMesh(std::span<const Point3, 3> base, const Point3& apex, std::vector<Point3>& vertices,
                         std::vector<MeshFace>& faces) {
    if (!allFinite(base) || !isFinite(apex))
        refuse("tetrahedron corners are not finite");
    // All four faces are triangles and so flat by nature, which is why no flatness test follows.
    fill(vertices, faces, {base[0], base[1], base[2], apex},
         {{{1, 3, 2, 0}}, {{1, 2, 4, 0}}, {{2, 3, 4, 0}}, {{3, 1, 4, 0}}});
    orientOutward(vertices, faces, apex);
    return true;
}
