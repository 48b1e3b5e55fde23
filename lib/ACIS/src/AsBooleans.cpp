// Unions, intersections and differences of cached bodies, and the common
// volumes of two lists.
#include "ACIS/AsColors.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <host/EntityTypes.h>

#include <kernel/Api.h>
#include <kernel/Topology.h>
#include <kernel_occt/Boolean.h>

#include <vector>

namespace {

// These values travel as a plain int through combine, combineTypes and kernelOp, and the last two
// treat whatever is neither unite nor intersect as a subtraction.
enum BooleanOp : int { OpUnite = 0, OpIntersect = 1, OpSubtract = 2 };

CDbAcisEntityData::EType combineTypes(CDbAcisEntityData::EType a, CDbAcisEntityData::EType b, int op) {
    switch (op) {
    case OpUnite:
        return hostUnionType(a, b);
    case OpIntersect:
        return hostIntersectType(a, b);
    default:
        return hostSubtractType(a, b);
    }
}

kernel::BoolOp kernelOp(int op) {
    return op == OpUnite ? kernel::BoolOp::Unite
                         : (op == OpIntersect ? kernel::BoolOp::Intersect : kernel::BoolOp::Subtract);
}

std::string satText(kernel::BODY* body) {
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body, &length));
    return std::string(text.get(), length);
}

kernel::BODY* bodyOf(CacheEntry& entry) {
    if (!entry.object || !entry.object->getBody())
        failBridgeCheck();
    return entry.object->getBody();
}

} // namespace

int CAsModeler::combine(const Entities* in, CDbAcisEntityData* out, int op) {
    lastErrorCode = 0;
    // Needs two bodies at least and accepts only unite and intersect; subtraction has its own
    // method because it works on two lists.
    if (!in || !out || in->size() < 2 || (op != OpUnite && op != OpIntersect))
        return 0;
    return runOperation(cache(), 0, [&] {
        std::vector<CacheEntry> entries;
        entries.reserve(in->size());
        // Every input leaves the cache before the first boolean, and entries owns them all while
        // the kernel changes their bodies.
        for (const CDbAcisEntityData& e : *in)
            entries.push_back(cache().take(e));
        kernel::BODY* blank = bodyOf(entries.front());
        out->setType((*in)[0].getType());
        // The first body is the blank and collects the result, with the others applied to it in
        // turn. The type in out is folded along: for types A, B, C it is combine(combine(A, B),
        // C).
        for (std::size_t j = 1; j < entries.size(); ++j) {
            checkOutcome(kernel::api_boolean(bodyOf(entries[j]), blank, kernelOp(op)));
            entries[j].object->setBody(nullptr); // the kernel consumed the tool
            out->setType(combineTypes(out->getType(), (*in)[j].getType(), op));
        }
        out->setSat(satText(blank));
        // The first entry's object now holds the result. The text and type must be set before
        // this, since the entry is filed under out.
        cache().putBack(*out, entries.front());
        return 1;
    });
}

int CAsModeler::unite(const Entities* in, CDbAcisEntityData* out) {
    return combine(in, out, OpUnite);
}

int CAsModeler::intersect(const Entities* in, CDbAcisEntityData* out) {
    return combine(in, out, OpIntersect);
}

int CAsModeler::subtract(const Entities* blanks, const Entities* tools, Entities* out) {
    lastErrorCode = 0;
    if (!blanks || !tools || !out || blanks->empty() || tools->empty())
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            // The tools are united once into an initially empty body, so each blank needs a single
            // subtraction however many tools there are.
            THolder<kernel::BODY, CDeleteEntity> toolSum(new kernel::BODY());
            CDbAcisEntityData::EType toolType = CDbAcisEntityData::None;
            for (const CDbAcisEntityData& t : *tools) {
                CacheEntry entry = cache().take(t);
                checkOutcome(kernel::api_boolean(bodyOf(entry), toolSum.get(), kernel::BoolOp::Unite));
                // The union consumed this body, so the entry must not keep a pointer to it.
                entry.object->setBody(nullptr);
                toolType = hostUnionType(toolType, t.getType());
            }
            for (const CDbAcisEntityData& b : *blanks) {
                CacheEntry entry = cache().take(b);
                kernel::BODY* tool = toolSum.get();
                THolder<kernel::BODY, CDeleteEntity> copy;
                // A subtraction uses up its tool. With three blanks each gets its own copy and the
                // sum is destroyed by its holder at the end; a single blank takes the sum itself
                // and saves the copy.
                if (blanks->size() > 1) {
                    kernel::BODY* c = nullptr;
                    checkOutcome(kernel::api_copy_body(toolSum.get(), c));
                    copy.reset(c);
                    tool = c;
                }
                checkOutcome(kernel::api_boolean(tool, bodyOf(entry), kernel::BoolOp::Subtract));
                // The kernel has consumed whichever body served as tool, so its holder gives it up
                // without deleting it.
                if (copy.get())
                    copy.release();
                else
                    toolSum.release();
                kernel::BODY* result = bodyOf(entry);
                // A blank that was cut away completely still gets an empty record, so this call
                // adds one record per blank in the order of blanks.
                if (result->lump()) {
                    CDbAcisEntityData record(satText(result), hostSubtractType(b.getType(), toolType));
                    out->push_back(record);
                    cache().putBack(out->back(), entry);
                } else {
                    out->push_back(CDbAcisEntityData());
                }
            }
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::interfere(const Entities* a, const Entities* b, int colour,
                          std::vector<std::pair<int, int>>* pairs, Entities* out) {
    lastErrorCode = 0;
    if (!a || !b || !pairs || !out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            for (std::size_t i = 0; i < a->size(); ++i) {
                for (std::size_t j = 0; j < b->size(); ++j) {
                    kernel::BODY* bodyA = cache().getObject((*a)[i])->getBody();
                    kernel::BODY* bodyB = cache().getObject((*b)[j])->getBody();
                    bool touch = false;
                    // The touch test comes first so that pairs lying apart cost neither copies nor
                    // a boolean.
                    checkOutcome(kernel::api_entity_entity_touch(bodyA, bodyB, touch));
                    if (!touch)
                        continue;
                    kernel::BODY* copyA = nullptr;
                    kernel::BODY* copyB = nullptr;
                    checkOutcome(kernel::api_copy_body(bodyA, copyA));
                    // Held before the second copy is made, so a failure there does not leak the
                    // first.
                    THolder<kernel::BODY, CDeleteEntity> holdA(copyA);
                    checkOutcome(kernel::api_copy_body(bodyB, copyB));
                    THolder<kernel::BODY, CDeleteEntity> result(copyB);
                    // Works on copies because the boolean consumes one operand and turns the other
                    // into the result; the cached bodies stay as they are.
                    checkOutcome(kernel::api_boolean(copyA, copyB, kernel::BoolOp::Intersect));
                    holdA.release();
                    if (kernel::body_has_lump(copyB) || kernel::body_has_wire(copyB)) {
                        if (!setBodyColor(copyB, colour))
                            failBridgeCheck();
                        CDbAcisEntityData record(satText(copyB),
                                                 hostIntersectType((*a)[i].getType(), (*b)[j].getType()));
                        out->push_back(record);
                        cache().add(out->back(), result.release());
                    }
                    // Recorded for every touching pair, even when the intersection has neither
                    // lump nor wire and adds no record. So pairs can be longer than out, and equal
                    // positions in the two need not belong together. The indices count from 0.
                    pairs->emplace_back(static_cast<int>(i), static_cast<int>(j));
                }
            }
            return 1;
        },
        [&] {
            out->clear();
            pairs->clear();
        });
}
