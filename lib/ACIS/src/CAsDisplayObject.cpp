/*
 * Keeps the display of an object as one ordered list of nodes, where a pair of marks with the same
 * entity encloses what was drawn for it, and pairs nest like brackets. Highlighting relies on that
 * pairing twice: to flag the chains between the marks, and to move the entity's whole stretch to
 * the end of its parent. Export copies the chains into linked records for the host and leaves the
 * list unchanged. The list owns its nodes, while exported records belong to the receiver until
 * releaseRecords.
 */
#include "ACIS/CAsDisplayObject.h"

#include "ACIS/AsTools.h"

#include <host/HostRecords.h>
#include <kernel/Math.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// Blocks meant for the host go back the way freeMemory releases them.
template <typename T> struct THostBlock {
    static void destroy(T* p) { ::operator delete(p); }
    static void destroyQuiet(T* p) noexcept { ::operator delete(p); }
};

CAsDisplayObject::CChain* chainOf(CAsDisplayObject::CNode* node) {
    return dynamic_cast<CAsDisplayObject::CChain*>(node);
}

} // namespace

CAsDisplayObject::CNode::~CNode() = default;

CAsDisplayObject::~CAsDisplayObject() {
    clear();
}

// Takes ownership at once: if the list can't grow, the node is deleted before the exception goes
// on.
void CAsDisplayObject::append(CNode* node) {
    try {
        m_nodes.push_back(node);
    } catch (...) {
        delete node;
        throw;
    }
}

void CAsDisplayObject::clear() {
    for (CNode* node : m_nodes)
        delete node;
    m_nodes.clear();
}

void CAsDisplayObject::addEntityMark(kernel::ENTITY* entity) {
    append(new CNode(entity));
}

// The count is in points, not doubles: 2 points read 6 values. Null points or a count below 1 add
// nothing.
void CAsDisplayObject::addChain(const double* points, int count, int flags, int colour) {
    if (count <= 0 || !points)
        return;
    auto* chain = new CChain;
    try {
        chain->flags = flags;
        chain->colour = colour;
        chain->points.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            chain->points.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
    } catch (...) {
        delete chain;
        throw;
    }
    append(chain);
}

void CAsDisplayObject::exportChains(HostDisplayRecord** out) const {
    *out = nullptr;
    // Each record is put at the head of the result, so walking backwards gives the host the list's
    // own order.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        const CChain* chain = chainOf(*it);
        if (!chain)
            continue;
        // A highlighted chain goes to the host even when its edge was drawn
        // before, so that the whole highlighted face shows. The list itself
        // keeps its flags: exporting again gives the same records.
        int flags = chain->flags;
        if (flags & ChainHighlighted)
            flags &= ~ChainRepeated;
        if (flags < 0)
            continue;
        const std::size_t n = chain->points.size();
        // The guard holds the points until a record takes them, in case allocating that record
        // throws.
        TAutoPtr<double, THostBlock<double>> points(newForHost<double>(3 * n));
        for (std::size_t i = 0; i < n; ++i) {
            points.get()[3 * i] = chain->points[i].x;
            points.get()[3 * i + 1] = chain->points[i].y;
            points.get()[3 * i + 2] = chain->points[i].z;
        }
        HostDisplayRecord* record = newForHost<HostDisplayRecord>();
        record->flags = static_cast<std::int16_t>(flags & 0xFFFF);
        record->colour = static_cast<std::int16_t>(chain->colour & 0xFFFF);
        record->reserved = -1;
        record->reserved2 = static_cast<std::int16_t>(chain->reserved2 & 0xFFFF);
        record->count = static_cast<std::int32_t>(n);
        record->points = points.release();
        record->next = *out;
        *out = record;
    }
}

void CAsDisplayObject::releaseRecords(HostDisplayRecord* first) noexcept {
    while (first) {
        // The link is read before its record is freed.
        HostDisplayRecord* next = first->next;
        ::operator delete(first->points);
        ::operator delete(first);
        first = next;
    }
}

void CAsDisplayObject::transform(const kernel::SPAtransf& t) {
    for (CNode* node : m_nodes) {
        auto* chain = chainOf(node);
        if (!chain)
            continue;
        for (Point3& p : chain->points) {
            kernel::SPAposition moved = t.apply(kernel::SPAposition(p.x, p.y, p.z));
            p = {moved.x(), moved.y(), moved.z()};
        }
    }
}

// Each mark of the chosen entity switches between inside and outside. In F c1 E c2 E F, choosing F
// flags both chains and choosing E only c2. With a null entity the walk starts inside.
void CAsDisplayObject::markChains(const kernel::ENTITY* sub, bool highlighted) {
    bool inside = sub == nullptr;
    for (CNode* node : m_nodes) {
        CChain* chain = chainOf(node);
        if (!chain) {
            if (node->entity == sub)
                inside = !inside;
            continue;
        }
        if (!inside)
            continue;
        if (highlighted)
            chain->flags |= ChainHighlighted;
        else
            chain->flags &= ~ChainHighlighted;
    }
}

void CAsDisplayObject::setHighlight(const kernel::ENTITY* sub) {
    markChains(sub, true);
    raiseEntity(sub);
}

void CAsDisplayObject::clearHighlight(const kernel::ENTITY* sub) {
    markChains(sub, false);
    raiseEntity(sub);
}

// Moves the target behind its siblings, just before the parent's closing mark. For target F in B F
// c1 F G c2 G B, the result is B G c2 G F c1 F B. An outermost target has no parent and stays
// where it is.
void CAsDisplayObject::raiseEntity(const kernel::ENTITY* target) {
    if (!target)
        return;
    using Position = std::list<CNode*>::iterator;
    const Position none = m_nodes.end();
    std::vector<Position> open;
    Position parent = none, targetStart = none, afterTarget = none;
    bool afterTargetSet = false;
    for (Position it = m_nodes.begin(); it != m_nodes.end();) {
        CNode* node = *it;
        Position next = std::next(it);
        if (chainOf(node)) {
            it = next;
            continue;
        }
        if (open.empty()) {
            // A mark equal to the innermost open one closes it; a different one opens a deeper
            // level.
            open.push_back(it);
        } else if (node->entity == (*open.back())->entity) {
            if (node->entity == target) {
                afterTarget = next;
                afterTargetSet = true;
            }
            if (parent != none && node->entity == (*parent)->entity) {
                // Splicing relinks the nodes without copying, so the iterators held here and in
                // the stack stay valid. A target that is already last needs no move.
                if (targetStart != none && afterTargetSet && afterTarget != it)
                    m_nodes.splice(it, m_nodes, targetStart, afterTarget);
                parent = none;
                targetStart = none;
                afterTargetSet = false;
            }
            open.pop_back();
        } else {
            if (node->entity == target) {
                parent = open.back();
                targetStart = it;
            }
            open.push_back(it);
        }
        it = next;
    }
}
