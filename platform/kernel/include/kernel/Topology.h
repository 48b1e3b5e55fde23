// Topology records: BODY > LUMP > SHELL (> SUBSHELL) > FACE > LOOP > COEDGE >
// EDGE > VERTEX, WIRE for wire bodies, TRANSFORM for a body's placement.
// Links are raw pointers; every setter is undone by a failing API block.
//
// Conventions kept by the kernel:
// - an EDGE runs forward on its curve (start param < end param); a coedge
//   carries the orientation;
// - a closed edge (full circle) has one vertex at both ends;
// - partner coedges form a ring (next partner ... back to the first);
// - each VERTEX knows every EDGE that starts or ends at it.
#pragma once
#include "kernel/Entity.h"
#include "kernel/Geometry.h"
#include "kernel/Math.h"

#include <memory>

#include <string>
#include <vector>

namespace kernel {

// The bound on every walk along a next-linked chain or coedge ring, so that a
// damaged cycle ends the walk instead of hanging it. No real body comes near:
// ten million faces or coedges in one chain is gigabytes of records.
inline constexpr int kChainLimit = 10000000;

enum REVBIT { FORWARD = 0, REVERSED = 1 };
enum SidednessType { SINGLE_SIDED = 0, DOUBLE_SIDED = 1 };
enum ContainmentType { BOTH_OUTSIDE = 0, BOTH_INSIDE = 1 };

class LUMP;
class SHELL;
class SUBSHELL;
class FACE;
class LOOP;
class COEDGE;
class EDGE;
class VERTEX;
class WIRE;

class TRANSFORM : public SharedEntity {
public:
    explicit TRANSFORM(const SPAtransf& t = {});
    // As SAT keeps it: the matrix rows without the scale, the translation and
    // the scale; kept as given, so that saving it again writes the same numbers.
    TRANSFORM(const SPAvector unitRows[3], const SPAvector& translation, double scale);
    EntityType identity() const override { return EntityType::Transform; }
    const char* type_name() const override { return "transform"; }
    const SPAtransf& transform() const { return m.t; }
    void set_transform(const SPAtransf& t);
    const SPAvector& unit_row(int i) const { return m.unitRows[i]; }
    double scale() const { return m.scale; }
    TRANSFORM* make_copy() const;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAtransf t;
        SPAvector unitRows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        double scale = 1;
    } m;
};

// What a layer above keeps with a body for as long as the body is unchanged
// (the engine's shape of it). The keeper notes entity_changes() when it makes
// the memo and compares body_changed() with that before each use.
class BodyMemo {
public:
    virtual ~BodyMemo() = default;
};

class BODY : public ENTITY {
public:
    explicit BODY(LUMP* lump = nullptr);
    EntityType identity() const override { return EntityType::Body; }
    const char* type_name() const override { return "body"; }
    LUMP* lump() const { return m.lump; }
    WIRE* wire() const { return m.wire; }
    TRANSFORM* transform() const { return m.transform; }
    void set_lump(LUMP* l);
    void set_wire(WIRE* w);
    void set_transform(TRANSFORM* t); // takes a use of t, gives up the old one

    // Neither a change of the body nor undone by a failed block; deleted
    // with the body.
    BodyMemo* memo() const { return m_memo.get(); }
    void set_memo(std::unique_ptr<BodyMemo> memo) { m_memo = std::move(memo); }

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        LUMP* lump = nullptr;
        WIRE* wire = nullptr;
        TRANSFORM* transform = nullptr;
    } m;
    std::unique_ptr<BodyMemo> m_memo;
};

// The latest change() among the body, its topology, the geometry of its
// faces, edges and vertices, and its transform; the largest count of all
// when one of them is no longer alive. Attributes do not count.
unsigned long long body_changed(BODY* body);

class LUMP : public ENTITY {
public:
    explicit LUMP(SHELL* shell = nullptr, LUMP* next = nullptr);
    EntityType identity() const override { return EntityType::Lump; }
    const char* type_name() const override { return "lump"; }
    ENTITY* owner() const override;
    LUMP* next() const { return m.next; }
    SHELL* shell() const { return m.shell; }
    BODY* body() const { return m.body; }
    void set_next(LUMP* l);
    void set_shell(SHELL* s);
    void set_body(BODY* b);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        LUMP* next = nullptr;
        SHELL* shell = nullptr;
        BODY* body = nullptr;
    } m;
};

class SHELL : public ENTITY {
public:
    explicit SHELL(FACE* face = nullptr, SUBSHELL* subshell = nullptr, SHELL* next = nullptr);
    EntityType identity() const override { return EntityType::Shell; }
    const char* type_name() const override { return "shell"; }
    ENTITY* owner() const override;
    SHELL* next() const { return m.next; }
    SUBSHELL* subshell() const { return m.subshell; }
    FACE* face() const { return m.face; }
    WIRE* wire() const { return m.wire; }
    LUMP* lump() const { return m.lump; }
    // The first face of the shell, or of its first subshell when it has none.
    FACE* first_face() const;
    void set_next(SHELL* s);
    void set_subshell(SUBSHELL* s);
    void set_face(FACE* f);
    void set_wire(WIRE* w);
    void set_lump(LUMP* l);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        SHELL* next = nullptr;
        SUBSHELL* subshell = nullptr;
        FACE* face = nullptr;
        WIRE* wire = nullptr;
        LUMP* lump = nullptr;
    } m;
};

class SUBSHELL : public ENTITY {
public:
    SUBSHELL() = default;
    EntityType identity() const override { return EntityType::Subshell; }
    const char* type_name() const override { return "subshell"; }
    ENTITY* owner() const override { return m.parent; }
    ENTITY* parent() const { return m.parent; } // SHELL or SUBSHELL
    SUBSHELL* sibling() const { return m.sibling; }
    SUBSHELL* child() const { return m.child; }
    FACE* face() const { return m.face; }
    WIRE* wire() const { return m.wire; }
    void set_parent(ENTITY* p);
    void set_sibling(SUBSHELL* s);
    void set_child(SUBSHELL* s);
    void set_face(FACE* f);
    void set_wire(WIRE* w);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        ENTITY* parent = nullptr;
        SUBSHELL* sibling = nullptr;
        SUBSHELL* child = nullptr;
        FACE* face = nullptr;
        WIRE* wire = nullptr;
    } m;
};

class FACE : public ENTITY {
public:
    FACE(LOOP* loop = nullptr, FACE* next = nullptr, SURFACE* geometry = nullptr, REVBIT sense = FORWARD);
    EntityType identity() const override { return EntityType::Face; }
    const char* type_name() const override { return "face"; }
    ENTITY* owner() const override;
    FACE* next() const { return m.next; }
    LOOP* loop() const { return m.loop; }
    SHELL* shell() const { return m.shell; }
    SUBSHELL* subshell() const { return m.subshell; }
    SURFACE* geometry() const { return m.geometry; }
    REVBIT sense() const { return m.sense; }
    SidednessType sides() const { return m.sides; }
    ContainmentType cont() const { return m.cont; }
    void set_next(FACE* f);
    void set_loop(LOOP* l);
    void set_shell(SHELL* s);
    void set_subshell(SUBSHELL* s);
    void set_geometry(SURFACE* s); // takes a use of s, gives up the old one
    void set_sense(REVBIT s);
    void set_sides(SidednessType s);
    void set_cont(ContainmentType c);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        FACE* next = nullptr;
        LOOP* loop = nullptr;
        SHELL* shell = nullptr;
        SUBSHELL* subshell = nullptr;
        SURFACE* geometry = nullptr;
        REVBIT sense = FORWARD;
        SidednessType sides = SINGLE_SIDED;
        ContainmentType cont = BOTH_OUTSIDE;
    } m;
};

class LOOP : public ENTITY {
public:
    explicit LOOP(COEDGE* start = nullptr, LOOP* next = nullptr);
    EntityType identity() const override { return EntityType::Loop; }
    const char* type_name() const override { return "loop"; }
    ENTITY* owner() const override;
    LOOP* next() const { return m.next; }
    COEDGE* start() const { return m.start; }
    FACE* face() const { return m.face; }
    void set_next(LOOP* l);
    void set_start(COEDGE* c);
    void set_face(FACE* f);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        LOOP* next = nullptr;
        COEDGE* start = nullptr;
        FACE* face = nullptr;
    } m;
};

class COEDGE : public ENTITY {
public:
    COEDGE(EDGE* edge = nullptr, REVBIT sense = FORWARD, COEDGE* previous = nullptr, COEDGE* next = nullptr);
    EntityType identity() const override { return EntityType::Coedge; }
    const char* type_name() const override { return "coedge"; }
    ENTITY* owner() const override { return m.owner; }
    COEDGE* next() const { return m.next; }
    COEDGE* previous() const { return m.previous; }
    COEDGE* partner() const { return m.partner; }
    EDGE* edge() const { return m.edge; }
    REVBIT sense() const { return m.sense; }
    LOOP* loop() const;
    WIRE* wire() const;
    PCURVE* geometry() const { return m.pcurve; }
    VERTEX* start() const; // by the sense, from the edge
    VERTEX* end() const;
    SPAposition start_pos() const;
    SPAposition end_pos() const;
    void set_next(COEDGE* c);
    void set_previous(COEDGE* c);
    void set_partner(COEDGE* c);
    void set_edge(EDGE* e);
    void set_sense(REVBIT s);
    void set_owner(ENTITY* loopOrWire);
    void set_geometry(PCURVE* p);

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        COEDGE* next = nullptr;
        COEDGE* previous = nullptr;
        COEDGE* partner = nullptr;
        EDGE* edge = nullptr;
        REVBIT sense = FORWARD;
        ENTITY* owner = nullptr;
        PCURVE* pcurve = nullptr;
    } m;
};

class EDGE : public ENTITY {
public:
    // A null curve, or equal start and end params, gives the default range:
    // the curve's period for closed curves, [0, |end - start|] on lines.
    EDGE(VERTEX* start = nullptr, VERTEX* end = nullptr, CURVE* curve = nullptr, REVBIT sense = FORWARD);
    EDGE(VERTEX* start, VERTEX* end, CURVE* curve, REVBIT sense, double startParam, double endParam);
    EntityType identity() const override { return EntityType::Edge; }
    const char* type_name() const override { return "edge"; }
    ENTITY* owner() const override; // the first coedge
    VERTEX* start() const { return m.start; }
    VERTEX* end() const { return m.end; }
    COEDGE* coedge() const { return m.coedge; }
    CURVE* geometry() const { return m.curve; }
    REVBIT sense() const { return m.sense; }
    double start_param() const { return m.startParam; }
    double end_param() const { return m.endParam; }
    SPAinterval param_range() const { return {m.startParam, m.endParam}; }
    SPAposition start_pos() const;
    SPAposition end_pos() const;
    SPAposition mid_pos() const;
    bool closed() const { return m.start && m.start == m.end; }
    const std::string& convexity() const { return m.convexity; }
    void set_start(VERTEX* v);
    void set_end(VERTEX* v);
    void set_coedge(COEDGE* c);
    void set_geometry(CURVE* c); // takes a use of c, gives up the old one
    void set_sense(REVBIT s);
    void set_param_range(double startParam, double endParam);
    void set_convexity(std::string text);
    // Range from the vertex positions on the curve (closed: a full period).
    void set_param_range_default();

protected:
    ~EDGE() override;
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        VERTEX* start = nullptr;
        VERTEX* end = nullptr;
        COEDGE* coedge = nullptr;
        CURVE* curve = nullptr;
        REVBIT sense = FORWARD;
        double startParam = 0, endParam = 0;
        std::string convexity = "unknown";
    } m;
};

class VERTEX : public ENTITY {
public:
    explicit VERTEX(APOINT* point = nullptr);
    EntityType identity() const override { return EntityType::Vertex; }
    const char* type_name() const override { return "vertex"; }
    ENTITY* owner() const override;
    EDGE* edge() const { return m.edge; } // the edge saved in SAT
    // Every live edge that starts or ends here, in order of attachment.
    const std::vector<EDGE*>& edges() const { return m.edges; }
    APOINT* geometry() const { return m.point; }
    void set_edge(EDGE* e);
    void set_geometry(APOINT* p); // takes a use of p, gives up the old one

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    friend class EDGE;
    void attachEdge(EDGE* e);
    void detachEdge(EDGE* e);
    struct Fields {
        EDGE* edge = nullptr;
        std::vector<EDGE*> edges;
        APOINT* point = nullptr;
    } m;
};

class WIRE : public ENTITY {
public:
    explicit WIRE(COEDGE* coedge = nullptr, WIRE* next = nullptr);
    EntityType identity() const override { return EntityType::Wire; }
    const char* type_name() const override { return "wire"; }
    ENTITY* owner() const override { return m.owner; }
    WIRE* next() const { return m.next; }
    COEDGE* coedge() const { return m.coedge; }
    BODY* body() const;
    SHELL* shell() const;
    void set_next(WIRE* w);
    void set_coedge(COEDGE* c);
    void set_owner(ENTITY* bodyOrShell);

protected:
    std::function<void()> snapshot() override;
    void loseChildren() override;

private:
    struct Fields {
        WIRE* next = nullptr;
        COEDGE* coedge = nullptr;
        ENTITY* owner = nullptr;
    } m;
};

} // namespace kernel
