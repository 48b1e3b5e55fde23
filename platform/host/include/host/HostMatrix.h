// The host's transform record: the images of the three axes and the origin,
// so a point (x, y, z) maps to x*X + y*Y + z*Z + O. The identity flag is a
// promise of the caller; the host library never checks it against the numbers.
#pragma once
#include "host/Point3.h"

#include <cstddef>

struct HostMatrix {
    Point3 X{1.0, 0.0, 0.0};
    Point3 Y{0.0, 1.0, 0.0};
    Point3 Z{0.0, 0.0, 1.0};
    Point3 O{0.0, 0.0, 0.0};
    bool identity = true;

    // The image of a point under the twelve numbers (the flag is not read).
    Point3 apply(const Point3& p) const;
};

static_assert(offsetof(HostMatrix, X) == 0 && offsetof(HostMatrix, Y) == 24 &&
                  offsetof(HostMatrix, Z) == 48 && offsetof(HostMatrix, O) == 72 &&
                  offsetof(HostMatrix, identity) == 96,
              "HostMatrix layout is fixed");
