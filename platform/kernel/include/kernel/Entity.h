// ENTITY, the base of every kernel record (topology, geometry, attributes),
// with its type identities, attribute chain, live registry and the backup
// hook that lets an API block undo changes.
#pragma once
#include "kernel/Allocator.h"

#include <functional>

namespace kernel {

class ATTRIB;
class BODY;

// Type identities; identity() gives the most derived, is_kind() tests bases.
enum class EntityType {
    Entity,
    Body,
    Lump,
    Shell,
    Subshell,
    Face,
    Loop,
    Coedge,
    Edge,
    Vertex,
    Wire,
    Transform,
    Point,
    Curve,
    Straight,
    Ellipse,
    Intcurve,
    Pcurve,
    Surface,
    Plane,
    Cone,
    Sphere,
    Torus,
    Spline,
    Attrib,
};

class ENTITY : public ACIS_OBJECT {
public:
    ENTITY(const ENTITY&) = delete;
    ENTITY& operator=(const ENTITY&) = delete;

    virtual EntityType identity() const = 0;
    bool is_kind(EntityType t) const;
    // Record name in SAT ("body", "plane-surface", ...).
    virtual const char* type_name() const = 0;

    // The entity one level up (a face's shell, an edge's first coedge ...).
    virtual ENTITY* owner() const { return nullptr; }

    // First attribute of the chain (each attribute links to the next).
    ATTRIB* attrib() const { return m_attrib; }
    void set_attrib(ATTRIB* a);
    void add_attrib(ATTRIB* a); // appends to the chain and sets its owner

    // Deletes this entity and everything it owns (attributes, lower topology,
    // geometry whose use count drops to 0). Use api_del_entity from outside.
    virtual void lose();

    // The number of the entity's last change, from the count of all changes
    // (entity_changes()): its making, a setter, or an undo that put its
    // fields back. A change of its attribute chain does not count.
    unsigned long long changed() const { return m_changed; }

protected:
    ENTITY();
    virtual ~ENTITY();
    // Called by every setter: inside an API block, records the entity's fields
    // once so a failing block can put them back. snapshot() gives the restorer.
    void backup();
    virtual std::function<void()> snapshot();
    // Deletes what the entity owns (not the entity itself).
    virtual void loseChildren() {}
    void loseAttributes();

private:
    friend class ApiJournal;
    friend struct EntityMarks;
    friend void destroyEntity(ENTITY*);
    ATTRIB* m_attrib = nullptr;
    // Kernel bookkeeping: the API block that made the entity, the block that
    // last saved its fields, and a scratch mark for walks over many entities.
    unsigned long long m_madeIn = 0;
    unsigned long long m_savedIn = 0;
    unsigned long long m_mark = 0;
    long m_markValue = 0;
    // The topology walk's own mark, apart from the one above: a save or a
    // restore may walk topology while its numbering is held in that one.
    unsigned long long m_walked = 0;
    unsigned long long m_changed = 0;
};

// The count of all changes of all entities so far; grows with each.
unsigned long long entity_changes();

// The live-entity registry: true while the entity has not been deleted.
bool is_alive(const ENTITY* e);

// What every call checks of an entity it is handed: a null one fails with
// NullArgument, a deleted one with NotAlive.
void require_alive(const ENTITY* e);

// Type tests; null gives false.
bool is_BODY(const ENTITY* e);
bool is_LUMP(const ENTITY* e);
bool is_SHELL(const ENTITY* e);
bool is_SUBSHELL(const ENTITY* e);
bool is_FACE(const ENTITY* e);
bool is_LOOP(const ENTITY* e);
bool is_COEDGE(const ENTITY* e);
bool is_EDGE(const ENTITY* e);
bool is_VERTEX(const ENTITY* e);
bool is_WIRE(const ENTITY* e);
bool is_TRANSFORM(const ENTITY* e);
bool is_APOINT(const ENTITY* e);
bool is_CURVE(const ENTITY* e);
bool is_STRAIGHT(const ENTITY* e);
bool is_ELLIPSE(const ENTITY* e);
bool is_INTCURVE(const ENTITY* e);
bool is_PCURVE(const ENTITY* e);
bool is_SURFACE(const ENTITY* e);
bool is_PLANE(const ENTITY* e);
bool is_CONE(const ENTITY* e);
bool is_SPHERE(const ENTITY* e);
bool is_TORUS(const ENTITY* e);
bool is_SPLINE(const ENTITY* e);
bool is_ATTRIB(const ENTITY* e);

// Use-counted geometry shared between several owners (curves, surfaces,
// points, transforms): deleted when the last owner lets go.
class SharedEntity : public ENTITY {
public:
    int use_count() const { return m_useCount; }
    void add_use();
    void remove_use(); // loses the entity when the count reaches 0

protected:
    SharedEntity() = default;
    std::function<void()> snapshot() override;

private:
    int m_useCount = 0;
};

} // namespace kernel
