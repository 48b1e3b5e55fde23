/*
 * Compares points within a tolerance and maps points through the host's matrix.
 */
#include "host/Point3.h"

#include "host/HostMatrix.h"

#include <cmath>

bool Point3::samePoint(const Point3& other) const {
    constexpr double tolerance = 1e-6;
    // Closeness does not chain: x = 0, 0.8e-6 and 1.6e-6 match as neighbours, but the first and
    // last do not.
    return std::fabs(x - other.x) < tolerance && std::fabs(y - other.y) < tolerance &&
           std::fabs(z - other.z) < tolerance;
}

Point3 HostMatrix::apply(const Point3& p) const {
    return {p.x * X.x + p.y * Y.x + p.z * Z.x + O.x, p.x * X.y + p.y * Y.y + p.z * Z.y + O.y,
            p.x * X.z + p.y * Y.z + p.z * Z.z + O.z};
}
