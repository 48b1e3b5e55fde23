// The display list of a cached body: entity marks and polylines in one flat
// sequence, marks bracketing the chains of the entity they name (the body
// around its faces, a face around its edges and isolines). The brackets let
// highlighting and recolouring find and reorder the chains of one entity.
#pragma once
#include <host/Point3.h>

#include <cstdint>

#include <list>
#include <vector>

namespace kernel {
class ENTITY;
class SPAtransf;
} // namespace kernel
struct HostDisplayRecord;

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

    // Chain flags.
    static constexpr int ChainDrawn = 1;
    static constexpr int ChainClosed = 2;
    static constexpr int ChainHighlighted = 0x20;
    // An edge drawn again inside the bracket of its second face; the host
    // gets it once.
    static constexpr int ChainRepeated = int(0x80000000u);

    // The entity of the marks around an isoline, which has no entity of its own.
    static kernel::ENTITY* isolineMark() { return reinterpret_cast<kernel::ENTITY*>(~std::uintptr_t(0)); }

    CAsDisplayObject() = default;
    CAsDisplayObject(const CAsDisplayObject&) = delete;
    CAsDisplayObject& operator=(const CAsDisplayObject&) = delete;
    virtual ~CAsDisplayObject();

    // Takes ownership of the node.
    void append(CNode* node);
    void clear();
    bool empty() const { return m_nodes.empty(); }
    const std::list<CNode*>& nodes() const { return m_nodes; }

    void addEntityMark(kernel::ENTITY* entity);
    // Copies count points (three doubles each); nothing for count <= 0.
    void addChain(const double* points, int count, int flags, int colour);

    // The chains as the host's linked records, in list order; a repeated
    // chain is left out unless highlighted. Records made before a failure
    // stay linked into *out.
    void exportChains(HostDisplayRecord** out) const;
    // Releases a list of records as the host does, through freeMemory's delete.
    static void releaseRecords(HostDisplayRecord* first) noexcept;

    // Moves every point of every chain by the transform.
    void transform(const kernel::SPAtransf& t);

    // Set or clear the highlight of the chains inside any bracket of sub (of
    // every chain for null), then raiseEntity(sub).
    void setHighlight(const kernel::ENTITY* sub);
    void clearHighlight(const kernel::ENTITY* sub);
    // Moves each bracket of target to the end of its enclosing bracket;
    // brackets at the top level stay where they are.
    void raiseEntity(const kernel::ENTITY* target);

private:
    void markChains(const kernel::ENTITY* sub, bool highlighted);

    std::list<CNode*> m_nodes;
};
