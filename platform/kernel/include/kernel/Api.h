// API calls on entities: delete, copy, transform, traversal into lists,
// boxes and the entity check. Every call returns an outcome and lets no
// exception out.
//
// Traversal order (one order everywhere): body -> lumps -> shells -> faces of
// the shell, then of its subshells (depth first) -> loops -> coedges from
// start() along next() -> the edge of each coedge (first seen) -> its start
// vertex, then its end vertex; then the body's wires and each shell's wires,
// with their coedges in the same way.
#pragma once
#include "kernel/EntityList.h"
#include "kernel/Math.h"
#include "kernel/Outcome.h"

#include <cstdio>

namespace kernel {

class ENTITY;
class BODY;
class TRANSFORM;

// Deletes the entity and everything it owns; fails for null or dead pointers.
outcome api_del_entity(ENTITY* e);

// Independent copy of the entity and everything below it; links to entities
// outside the copied set become null (a copied edge alone is a free edge).
outcome api_copy_entity(ENTITY* e, ENTITY*& copy);
outcome api_copy_body(BODY* body, BODY*& copy);

// Transforms the entity's geometry in place (a body's own transform is folded
// first). Non-similarity transforms fail with NonSimilarity.
outcome api_apply_transf(ENTITY* e, const SPAtransf& t);
// Replaces the body's transform: null folds the present one into the geometry.
outcome api_change_body_trans(BODY* body, TRANSFORM* t);

// Fill the list (appending, no duplicates) in the traversal order.
outcome api_get_lumps(ENTITY* e, ENTITY_LIST& list);
outcome api_get_shells(ENTITY* e, ENTITY_LIST& list);
outcome api_get_faces(ENTITY* e, ENTITY_LIST& list);
outcome api_get_loops(ENTITY* e, ENTITY_LIST& list);
outcome api_get_coedges(ENTITY* e, ENTITY_LIST& list);
outcome api_get_edges(ENTITY* e, ENTITY_LIST& list);
outcome api_get_vertices(ENTITY* e, ENTITY_LIST& list);
outcome api_get_wires(ENTITY* e, ENTITY_LIST& list);

// The body an entity belongs to (walking owners), or null.
BODY* owning_body(const ENTITY* e);
// True when sub is alive and part of body.
bool belongs_to(const ENTITY* sub, const BODY* body);

// Box around the entity's vertices and curves (curved edges sampled).
outcome api_get_entity_box(ENTITY* e, SPAbox& box);

// Structural check: back links, closed coedge rings, partner rings, vertices
// on their curves. Each problem is added to problems (the entity at fault)
// and written as one line to report when it is not null.
outcome api_check_entity(ENTITY* e, ENTITY_LIST* problems = nullptr, FILE* report = nullptr);

} // namespace kernel
