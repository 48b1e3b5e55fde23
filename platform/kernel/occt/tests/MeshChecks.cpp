/*
 * Facets a body and boils the triangles of its faces down to one summary. Every face has a mesh of
 * its own, so corners are matched by rounded position, and the directed edges are gathered in one
 * map across all faces. That map is read only after the last face, when each edge has had the
 * chance to meet its partner.
 */
#include "MeshChecks.h"

#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Faceter.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace kernel_test {

namespace {

using Key = std::array<long long, 3>;

// Corners of neighbouring faces are the same points up to rounding.
Key keyOf(const kernel::SPAposition& p) {
    // Rounds to steps of 1e-6: 1.0000001 and 1.0 both become 1000000.
    const double q = 1e6;
    return {std::llround(p.x() * q), std::llround(p.y() * q), std::llround(p.z() * q)};
}

} // namespace

MeshSummary summarizeMesh(kernel::BODY* body) {
    MeshSummary out;
    if (!api_facet_entity(body).ok())
        return out;
    kernel::ENTITY_LIST faces;
    if (!api_get_faces(body, faces).ok())
        return out;
    out.faceted = true;
    std::map<std::pair<Key, Key>, int> directed;
    for (kernel::ENTITY* e : faces) {
        kernel::POLYGON_POINT_MESH* raw = nullptr;
        if (!api_get_face_mesh(static_cast<kernel::FACE*>(e), raw).ok() || !raw) {
            // The remaining faces are still summed, so the other figures then describe only part
            // of the body.
            out.faceted = false;
            continue;
        }
        std::unique_ptr<kernel::POLYGON_POINT_MESH> mesh(raw);
        for (int i = 0; i < mesh->polygon_count(); ++i) {
            const auto& p = mesh->polygon(i);
            if (p.size() != 3)
                continue;
            ++out.triangles;
            const kernel::SPAposition &a = p[0].position, &b = p[1].position, &c = p[2].position;
            // Signed volume of the tetrahedron from the origin to the triangle; over a closed mesh
            // the parts outside the body cancel.
            out.signedVolume +=
                (a.x() * (b.y() * c.z() - b.z() * c.y()) - a.y() * (b.x() * c.z() - b.z() * c.x()) +
                 a.z() * (b.x() * c.y() - b.y() * c.x())) /
                6;
            const Key k[3] = {keyOf(a), keyOf(b), keyOf(c)};
            // A triangle squeezed to a line (at a pole or apex) has no side.
            if (k[0] == k[1] || k[1] == k[2] || k[2] == k[0])
                continue;
            for (int j = 0; j < 3; ++j)
                ++directed[{k[j], k[(j + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : directed) {
        // An edge used three times the same way adds 2.
        if (count > 1)
            out.sameWayEdges += count - 1;
        auto back = directed.find({edge.second, edge.first});
        if (back == directed.end())
            ++out.openEdges;
    }
    return out;
}

} // namespace kernel_test
