// Kernel entity lists and vectors of entity pointers, and the first face's
// surface of a body: helpers the sweeps, measurements, picking and edits share.
#pragma once
#include <kernel/EntityList.h>

#include <vector>

namespace kernel {
class BODY;
class ENTITY;
class SURFACE;
} // namespace kernel

// Writes the list's entities behind the existing elements, in list order.
void appendListToVector(const kernel::ENTITY_LIST& list, std::vector<kernel::ENTITY*>& out);

// Walks the list with its own iteration and appends each entity.
void entityListToVector(kernel::ENTITY_LIST& list, std::vector<kernel::ENTITY*>& out);

// Adds every pointer in vector order; the list skips duplicates.
void vectorToEntityList(const std::vector<kernel::ENTITY*>& in, kernel::ENTITY_LIST& list);

// The surface of the first face of the first shell of the body's first lump
// (the first face of the shell's first subshell when the shell has none of
// its own), or null when there is no such face.
kernel::SURFACE* firstFaceSurface(const kernel::BODY* body);
