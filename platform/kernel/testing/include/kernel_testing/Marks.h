// A test attribute that marks an entity, to follow it through an operation.
#pragma once
#include "kernel/Attrib.h"

#include <string>
#include <vector>

namespace kernel_test {

// Has no copy, so only the kernel's own transfer carries it onto a result.
class MarkAttrib : public kernel::ATTRIB {
public:
    explicit MarkAttrib(kernel::ENTITY* owner) : ATTRIB(owner) {}
    std::vector<std::string> sat_type_chain() const override;
};

// Copied with its owner, as an application attribute that asks for it.
class CopiedMarkAttrib : public MarkAttrib {
public:
    using MarkAttrib::MarkAttrib;
    kernel::ATTRIB* copy_attrib() const override;
};

// Whether e carries a mark of either kind.
bool marked(const kernel::ENTITY* e);

} // namespace kernel_test
