// The drafting host's point and vector record: three doubles and nothing
// else, so arrays of it can be handed across as plain memory.
#pragma once

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The same point when every coordinate differs by strictly less than 1e-6.
    bool samePoint(const Point3& other) const;
};

static_assert(sizeof(Point3) == 3 * sizeof(double), "Point3 is three doubles, no padding");
