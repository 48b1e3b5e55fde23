// Records of the host that the modeler interface passes by pointer: the
// palette, display polylines, snap candidates, mass properties and fillet
// requests. Kernel handles cross as opaque pointers.
#pragma once
#include <cstdint>

// The modeler's sub-entity handles; the host only stores and passes them.
namespace kernel {
class ENTITY;
class FACE;
class EDGE;
} // namespace kernel
using kernel::EDGE;
using kernel::ENTITY;
using kernel::FACE;

// 256 entries 0x00RRGGBB; colour index k in 1..255 uses entry k - 1.
struct HostPalette {
    std::uint32_t entries[256] = {};
};

// Colour index meaning "by layer".
inline constexpr int ColorByLayer = 256;

// One polyline of a display, linked to the next. The bridge allocates the
// record and its point array; the host releases both through freeMemory.
struct HostDisplayRecord {
    std::int16_t flags = 0;
    std::int16_t colour = 0;
    std::int32_t reserved = -1;
    std::int16_t reserved2 = 0;
    std::int32_t count = 0;            // number of points
    double* points = nullptr;          // 3 * count doubles, x, y, z per point
    HostDisplayRecord* next = nullptr; // null in the last record
};

// An object-snap candidate; type is the SnapMode bit that produced it.
struct SnapPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int type = 0;
};

enum SnapMode : unsigned {
    SnapEndpoint = 1,
    SnapMidpoint = 2,
    SnapCenter = 4,
    SnapQuadrant = 16,
    SnapPerpendicular = 128,
    SnapTangent = 256,
    SnapNearest = 512,
};

// Box, volume, centroid, inertia, gyration radii, principal moments and axes.
struct SolidMassProperties {
    double values[31] = {};
};

// The same for plane regions, as area moments.
struct RegionMassProperties {
    double values[24] = {};
};

// Result bits of the mass-property operations.
enum MassPropertyFlags : int {
    MassSolidsFilled = 1,
    MassRegionsFilled = 2,
};

// One edge of a fillet request: a handle of the entity's cached body and its radius.
struct FilletEdge {
    EDGE* edge = nullptr;
    double radius = 0.0;
};
