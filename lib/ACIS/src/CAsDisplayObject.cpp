#include "ACIS/CAsDisplayObject.h"

#include <kernel/Math.h>

CAsDisplayObject::CNode::~CNode() = default;

CAsDisplayObject::~CAsDisplayObject() {
    clear();
}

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

void CAsDisplayObject::transform(const kernel::SPAtransf& t) {
    for (CNode* node : m_nodes) {
        auto* chain = dynamic_cast<CChain*>(node);
        if (!chain)
            continue;
        for (Point3& p : chain->points) {
            kernel::SPAposition moved = t.apply(kernel::SPAposition(p.x, p.y, p.z));
            p = {moved.x(), moved.y(), moved.z()};
        }
    }
}
