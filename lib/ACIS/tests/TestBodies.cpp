/*
 * Chains the faces from last to first, so that the shell's list starts at z = offset.
 */
#include "TestBodies.h"

#include <kernel/Geometry.h>

kernel::BODY* makeTestBody(int faces, double offset) {
    using namespace kernel;
    FACE* first = nullptr;
    for (int i = faces - 1; i >= 0; --i)
        first = new FACE(nullptr, first, new PLANE(SPAposition(0, 0, i + offset), SPAunit_vector(0, 0, 1)));
    return new BODY(new LUMP(new SHELL(first)));
}
