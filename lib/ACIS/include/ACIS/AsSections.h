// Plane sheets for sections and slices: faces without loops on a plane given
// by a point and a normal of any non-zero length, each in a body of its own.
// Each maker runs in one kernel API block; a kernel failure (a zero normal
// among them) throws through checkOutcome with its number in lastErrorCode.
#pragma once
#include <host/Point3.h>

namespace kernel {
class BODY;
}

// A double-sided face with both sides outside: the whole plane as a sheet.
kernel::BODY* makePlaneSheet(const Point3& point, const Point3& normal);

// A single-sided face whose material fills the half-space of the side point.
// A side point on the plane throws std::exception before any body is made,
// with lastErrorCode untouched by it.
kernel::BODY* makeHalfSpaceSheet(const Point3& point, const Point3& normal, const Point3& sidePoint);

// Two single-sided faces on one plane: the first body's material fills the
// negative half-space (against the normal), the second's the positive one.
void makeHalfSpaceSheets(kernel::BODY*& first, kernel::BODY*& second, const Point3& point,
                         const Point3& normal);
