// The two bodies united: plates with round through-holes, overlapping at
// right angles, so that the union cuts planes against planes and cylinders.
// Both sides of the comparison build their solids from these numbers.
#pragma once
#include <vector>

namespace bench_bool {

struct Hole {
    double x, y, z;    // centre of one end
    double dx, dy, dz; // unit axis
    double length;
};

struct Plate {
    double x0, y0, z0, x1, y1, z1; // the block's corners
    double radius;                 // of every hole
    std::vector<Hole> holes;
};

// 120 x 80 x 20, holes down z in three rows of five.
inline Plate lyingPlate() {
    Plate p{0, 0, 0, 120, 80, 20, 6, {}};
    for (double y : {14.0, 32.0, 62.0})
        for (double x : {20.0, 40.0, 60.0, 80.0, 100.0})
            p.holes.push_back({x, y, -5, 0, 0, 1, 30});
    return p;
}

// 100 x 20 x 80 standing across the lying one, holes down y in two rows of
// four, the lower row breaking through the lying plate's top.
inline Plate standingPlate() {
    Plate p{10, 30, -30, 110, 50, 50, 3.5, {}};
    for (double z : {21.0, 38.0})
        for (double x : {30.0, 50.0, 70.0, 90.0})
            p.holes.push_back({x, 25, z, 0, 1, 0, 30});
    return p;
}

} // namespace bench_bool
