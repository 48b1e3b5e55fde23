// The shaded display: the faces' facets as closed chains, each face's
// polygons in a bracket of that face, coloured as the face is.
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsMeshes.h"
#include "ACIS/AsObject.h"
#include "ACIS/AsTools.h"

#include <kernel/Api.h>
#include <kernel/ApiBlock.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>
#include <kernel_occt/Faceter.h>

#include <vector>

void CAsObj::buildShaded() {
    if (!m_body)
        failBridgeCheck();
    // Bodies of their own settings aside, every shaded build leaves its
    // settings in force for the next faceting.
    API_BEGIN
    THolder<kernel::REFINEMENT, TLose<kernel::REFINEMENT>> refinement;
    kernel::check_outcome(kernel::api_create_refinement(*refinement.receive()));
    setRefinementSettings(refinement.get(), resolution);
    kernel::check_outcome(kernel::api_set_default_refinement(refinement.get()));
    refinement.reset();
    API_END
    checkOutcome(result);

    checkOutcome(kernel::api_facet_entity(m_body));
    kernel::ENTITY_LIST faces;
    checkOutcome(kernel::api_get_faces(m_body, faces));
    std::vector<double> points;
    for (kernel::ENTITY* e : faces) {
        auto* face = static_cast<kernel::FACE*>(e);
        THolder<kernel::POLYGON_POINT_MESH, TDelete<kernel::POLYGON_POINT_MESH>> mesh;
        checkOutcome(kernel::api_get_face_mesh(face, *mesh.receive()));
        if (!mesh)
            continue;
        const int colour = getEntityColor(face);
        m_display.addEntityMark(face);
        for (int i = 0; i < mesh->polygon_count(); ++i) {
            const kernel::POLYGON_POINT_MESH::Polygon& polygon = mesh->polygon(i);
            points.clear();
            for (const kernel::POLYGON_POINT_MESH::Node& node : polygon)
                points.insert(points.end(), {node.position.x(), node.position.y(), node.position.z()});
            m_display.addChain(points.data(), static_cast<int>(polygon.size()),
                               CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainClosed, colour);
        }
        m_display.addEntityMark(face);
    }
}
