#include "BodyShapes.h"

#include "kernel/Outcome.h"
#include "kernel/Topology.h"

namespace kernel::occt {

namespace {

struct ShapeMemo : BodyMemo {
    std::shared_ptr<const BodyShape> shape;
    unsigned long long madeAt = 0; // entity_changes() before the conversion
};

} // namespace

std::shared_ptr<const BodyShape> shapeOf(BODY* body) {
    if (!body)
        throw KernelError(err::NullArgument);
    if (auto* memo = dynamic_cast<ShapeMemo*>(body->memo()); memo && body_changed(body) <= memo->madeAt)
        return memo->shape;
    auto memo = std::make_unique<ShapeMemo>();
    memo->madeAt = entity_changes();
    auto made = std::make_shared<BodyShape>();
    made->shape = toShape(body, made->map);
    memo->shape = made;
    body->set_memo(std::move(memo));
    return made;
}

} // namespace kernel::occt
