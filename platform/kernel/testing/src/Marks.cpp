/*
 * Walks an entity's attribute chain for a mark; one cast to MarkAttrib finds both kinds, since
 * CopiedMarkAttrib derives from it.
 */
#include "kernel_testing/Marks.h"

namespace kernel_test {

std::vector<std::string> MarkAttrib::sat_type_chain() const {
    return {"mark", "test", "attrib"};
}

kernel::ATTRIB* CopiedMarkAttrib::copy_attrib() const {
    return new CopiedMarkAttrib(nullptr);
}

bool marked(const kernel::ENTITY* e) {
    for (kernel::ATTRIB* a = e->attrib(); a; a = a->next())
        if (dynamic_cast<MarkAttrib*>(a))
            return true;
    return false;
}

} // namespace kernel_test
