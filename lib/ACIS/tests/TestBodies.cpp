/*
 * Builds kernel test bodies by linking faces into one shell and lump, and reads a body's faces
 * back as a typed vector.
 */
#include "TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Geometry.h>

kernel::BODY* makeTestBody(int faces, double offset) {
    using namespace kernel;
    FACE* first = nullptr;
    // Counts down because each face links to the one made before it, so face 0 ends up first.
    for (int i = faces - 1; i >= 0; --i)
        first = new FACE(nullptr, first, new PLANE(SPAposition(0, 0, i + offset), SPAunit_vector(0, 0, 1)));
    return new BODY(new LUMP(new SHELL(first)));
}

std::vector<kernel::FACE*> facesOf(kernel::BODY* body) {
    kernel::ENTITY_LIST list;
    kernel::api_get_faces(body, list);
    std::vector<kernel::FACE*> faces;
    for (kernel::ENTITY* e : list)
        faces.push_back(static_cast<kernel::FACE*>(e));
    return faces;
}
