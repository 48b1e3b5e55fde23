// The display side of a cached object: when the list is reused, how the
// wireframe is built, and what a failed build leaves.
#include "ACIS/AsDisplayBuilders.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsObject.h"

#include <host/Point3.h>
#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Math.h>
#include <kernel/Topology.h>
#include <kernel_occt/Isolines.h>

#include <cmath>
#include <vector>

namespace {

// Wireframes tolerate a factor of 2 either way, shaded displays 1 %.
bool resolutionFits(DisplayMode mode, double stored, double requested) {
    if (requested < kernel::SPAresabs)
        return true;
    const double r = std::abs(stored / requested);
    return mode == DisplayWireframe ? r > 0.2 && r < 2 : r > 0.99 && r < 1.01;
}

// Deletes the entities of a vector from a position on, the isolines that
// follow a face's own edges; holding them takes no allocation.
class OwnedTail {
public:
    OwnedTail(const std::vector<kernel::ENTITY*>& entities, std::size_t from)
        : m_entities(entities), m_from(from) {}
    OwnedTail(const OwnedTail&) = delete;
    OwnedTail& operator=(const OwnedTail&) = delete;
    ~OwnedTail() {
        for (std::size_t i = m_from; i < m_entities.size(); ++i)
            CDeleteEntity::destroyQuiet(m_entities[i]);
    }

private:
    const std::vector<kernel::ENTITY*>& m_entities;
    std::size_t m_from;
};

} // namespace

void CAsObj::updateDisplay(HostDisplayRecord** out, int requestedIsolines, double requestedResolution) {
    const DisplayMode wanted = requestedIsolines < 0 ? DisplayShaded : DisplayWireframe;
    const bool reuse = mode == wanted && (wanted != DisplayWireframe || isolines == requestedIsolines) &&
                       !m_display.empty() && resolutionFits(wanted, resolution, requestedResolution);
    if (!reuse) {
        mode = wanted;
        resolution = std::abs(requestedResolution);
        isolines = requestedIsolines;
        rebuildDisplay();
    }
    m_display.exportChains(out);
}

void CAsObj::rebuildDisplay() {
    m_display.clear();
    try {
        if (mode == DisplayWireframe) {
            buildWireframe();
            if (kernel::TRANSFORM* t = m_body ? m_body->transform() : nullptr;
                t && !t->transform().identity())
                m_display.transform(t->transform());
        } else if (mode == DisplayShaded) {
            buildShaded();
        }
    } catch (...) {
        // A partial list would be taken for a whole one by the next equal
        // request, and markers left on edges would hide them from every
        // later wireframe; so nothing of the failed build stays.
        m_display.clear();
        mode = DisplayNone;
        if (m_body) {
            kernel::ENTITY_LIST edges;
            if (kernel::api_get_edges(m_body, edges).ok())
                clearMarkers(edges);
        }
        throw;
    }
}

bool CAsObj::getFirstPoint(Point3* out) {
    if (m_display.empty())
        rebuildDisplay();
    for (CAsDisplayObject::CNode* node : m_display.nodes()) {
        auto* chain = dynamic_cast<CAsDisplayObject::CChain*>(node);
        if (chain && !chain->points.empty()) {
            *out = chain->points.front();
            return true;
        }
    }
    return false;
}

void CAsObj::buildWireframe() {
    if (!m_body)
        failBridgeCheck();
    kernel::ENTITY_LIST faces;
    checkOutcome(kernel::api_get_faces(m_body, faces));
    m_display.addEntityMark(m_body);
    {
        kernel::IsolineScope conversion(m_body);
        for (kernel::ENTITY* e : faces) {
            auto* face = static_cast<kernel::FACE*>(e);
            std::vector<kernel::ENTITY*> entities;
            unsigned edgeCount = 0;
            addFaceIsolines(face, isolines, &entities, &edgeCount);
            // The isolines end once the face is drawn.
            OwnedTail isolineEdges(entities, edgeCount);
            m_display.addEntityMark(face);
            addEdgePolylines(&entities, static_cast<int>(edgeCount), resolution, &m_display);
            m_display.addEntityMark(face);
        }
    }
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(m_body, edges));
    clearMarkers(edges);
    m_display.addEntityMark(m_body);
}
