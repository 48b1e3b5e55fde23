#include "ACIS/AsWrapInBody.h"
#include "ACIS/AsError.h"

#include <kernel/ApiBlock.h>
#include <kernel/Topology.h>

namespace {
// Bounds the walk along a wire chain that a damaged file could make circular.
constexpr int kChainLimit = 1 << 20;
} // namespace

kernel::BODY* wrapInBody(kernel::ENTITY* entity) {
    kernel::BODY* body = nullptr;
    API_BEGIN
    if (kernel::is_BODY(entity)) {
        body = static_cast<kernel::BODY*>(entity);
    } else if (kernel::is_LUMP(entity)) {
        body = new kernel::BODY(static_cast<kernel::LUMP*>(entity));
    } else if (kernel::is_SHELL(entity)) {
        body = new kernel::BODY(new kernel::LUMP(static_cast<kernel::SHELL*>(entity)));
    } else if (kernel::is_WIRE(entity)) {
        auto* wire = static_cast<kernel::WIRE*>(entity);
        auto* shell = new kernel::SHELL();
        shell->set_wire(wire);
        // Every wire of the chain belongs to the shell, as faces do below.
        int guard = 0;
        for (kernel::WIRE* w = wire; w && guard++ < kChainLimit; w = w->next())
            w->set_owner(shell);
        body = new kernel::BODY(new kernel::LUMP(shell));
    } else if (kernel::is_FACE(entity)) {
        // The constructor links every face of the chain back to the shell.
        body = new kernel::BODY(new kernel::LUMP(new kernel::SHELL(static_cast<kernel::FACE*>(entity))));
    } else {
        kernel::sys_error(kernel::err::ApiFailed, "no body can be made around this entity");
    }
    API_END
    checkOutcome(result);
    return body;
}
