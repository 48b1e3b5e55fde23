// The display list of a cached body: entity marks and polylines in one flat
// sequence, marks bracketing the chains of the entity they name. It is built
// by the display operations; the cache only moves, transforms and ends it.
#pragma once
#include <host/Point3.h>

#include <list>
#include <vector>

namespace kernel {
class ENTITY;
class SPAtransf;
} // namespace kernel

class CAsDisplayObject {
public:
    class CNode {
    public:
        explicit CNode(kernel::ENTITY* marked = nullptr) : entity(marked) {}
        virtual ~CNode();
        kernel::ENTITY* entity; // the marked entity; null in a chain
    };

    class CChain : public CNode {
    public:
        CChain() = default;
        int flags = 0;
        int colour = 0;
        int reserved1 = 0;
        int reserved2 = 0;
        std::vector<Point3> points;
    };

    CAsDisplayObject() = default;
    CAsDisplayObject(const CAsDisplayObject&) = delete;
    CAsDisplayObject& operator=(const CAsDisplayObject&) = delete;
    virtual ~CAsDisplayObject();

    // Takes ownership of the node.
    void append(CNode* node);
    void clear();
    bool empty() const { return m_nodes.empty(); }
    const std::list<CNode*>& nodes() const { return m_nodes; }

    // Moves every point of every chain by the transform.
    void transform(const kernel::SPAtransf& t);

private:
    std::list<CNode*> m_nodes;
};
