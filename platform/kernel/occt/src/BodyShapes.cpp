/*
 * Converts a body to the engine's shape once and keeps the result in the body's memo, stamped with
 * the current change count. A later call gets the kept shape as long as the body's own last change
 * is not newer than the stamp.
 */
#include "BodyShapes.h"

#include "kernel/Outcome.h"
#include "kernel/Topology.h"

namespace kernel::occt {

namespace {

struct ShapeMemo : BodyMemo {
    std::shared_ptr<const BodyShape> shape;
    unsigned long long madeAt = 0; // entity_changes() before the conversion
};

ShapeMemo* currentMemo(BODY* body) {
    auto* memo = dynamic_cast<ShapeMemo*>(body->memo());
    // With a stamp of 40, a change of the body counted as 41 makes the memo stale.
    return memo && body_changed(body) <= memo->madeAt ? memo : nullptr;
}

} // namespace

std::shared_ptr<const BodyShape> shapeOf(BODY* body) {
    if (!body)
        throw KernelError(err::NullArgument);
    if (auto* memo = currentMemo(body))
        return memo->shape;
    auto memo = std::make_unique<ShapeMemo>();
    // Read before the conversion, so that a change made during it counts as newer.
    memo->madeAt = entity_changes();
    auto made = std::make_shared<BodyShape>();
    made->shape = toShape(body, made->map);
    memo->shape = made;
    body->set_memo(std::move(memo));
    return made;
}

std::shared_ptr<const BodyShape> keptShape(BODY* body) {
    auto* memo = body ? currentMemo(body) : nullptr;
    return memo ? memo->shape : nullptr;
}

void keepShape(BODY* body, std::shared_ptr<const BodyShape> shape) {
    if (!body || !shape || body->transform())
        return;
    auto memo = std::make_unique<ShapeMemo>();
    memo->madeAt = entity_changes();
    memo->shape = std::move(shape);
    body->set_memo(std::move(memo));
}

} // namespace kernel::occt
