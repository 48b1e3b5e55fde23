// Bodies made around loose topology: each kind of entity ends up linked both
// ways under one new body, a body stays itself, and anything else is refused
// with the kernel's generic failure and nothing left behind.
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <ostream>

using kernel_test::makeBlock;
using kernel_test::makeWireBody;

namespace {

// A loose copy of the first entity the lister finds in a unit block.
kernel::ENTITY* looseCopy(kernel::outcome (*lister)(kernel::ENTITY*, kernel::ENTITY_LIST&)) {
    // The copy is made while the block is still alive, because list[0] is part of it. Once the
    // block is deleted, the copy has no owner, which is the state WrapKinds checks before it wraps
    // anything.
    kernel::BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    kernel::ENTITY_LIST list;
    lister(block, list);
    kernel::ENTITY* copy = nullptr;
    kernel::api_copy_entity(list[0], copy);
    kernel::api_del_entity(block);
    return copy;
}

// The wire hangs directly on the body made by makeWireBody, so it is read from wire() and needs no
// lister. As in looseCopy, the owner goes after the copy is made.
kernel::ENTITY* looseWire() {
    kernel::BODY* wireBody = makeWireBody();
    kernel::ENTITY* copy = nullptr;
    kernel::api_copy_entity(wireBody->wire(), copy);
    kernel::api_del_entity(wireBody);
    return copy;
}

struct WrapCase {
    const char* name;
    // Stored as a callable because kWrapCases is built during static initialisation, before SetUp
    // has started the kernel. The entity is made when the test body calls it.
    std::function<kernel::ENTITY*()> make;
    int faces; // the new body's faces: all of the entity's, none lost or added
    friend std::ostream& operator<<(std::ostream& os, const WrapCase& c) { return os << c.name; }
};

// The face counts follow from the block: its lump and its shell each carry all 6 sides, a single
// face counts 1, and a wire has none.
const WrapCase kWrapCases[] = {
    {"lump", [] { return looseCopy(kernel::api_get_lumps); }, 6},
    {"shell", [] { return looseCopy(kernel::api_get_shells); }, 6},
    {"face", [] { return looseCopy(kernel::api_get_faces); }, 1},
    {"wire", looseWire, 0},
};

class WrapInBody : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override { acis_bridge::stopModelerKernel(); }
};

class WrapKinds : public WrapInBody, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapKinds, NewBodyHoldsTheEntityWithLinksBothWays) {
    kernel::ENTITY* entity = GetParam().make();
    ASSERT_NE(entity, nullptr);
    // Checked before wrapping, so that the owner found afterwards can come from wrapInBody alone.
    ASSERT_EQ(kernel::owning_body(entity), nullptr);
    kernel::BODY* body = wrapInBody(entity);
    ASSERT_NE(body, entity);
    EXPECT_EQ(kernel::owning_body(entity), body);
    ASSERT_NE(body->lump(), nullptr);
    EXPECT_EQ(body->lump()->body(), body);
    // No next lump here and no next shell below mean the wrapping made exactly one of each,
    // whichever kind of entity came in.
    EXPECT_EQ(body->lump()->next(), nullptr);
    ASSERT_NE(body->lump()->shell(), nullptr);
    EXPECT_EQ(body->lump()->shell()->lump(), body->lump());
    EXPECT_EQ(body->lump()->shell()->next(), nullptr);
    EXPECT_EQ(kernel_test::countOf(body, kernel::api_get_faces), GetParam().faces);
    kernel::ENTITY_LIST problems;
    EXPECT_TRUE(kernel::api_check_entity(body, &problems).ok());
    EXPECT_TRUE(problems.empty());
    // The entity hangs under the body by now, so the body is what gets deleted, not the entity.
    kernel::api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WrapKinds, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrapInBody, FaceAndWireSitDirectlyInTheNewShell) {
    kernel::ENTITY* face = looseCopy(kernel::api_get_faces);
    kernel::BODY* faceBody = wrapInBody(face);
    EXPECT_EQ(faceBody->lump()->shell()->face(), face);
    EXPECT_EQ(static_cast<kernel::FACE*>(face)->shell(), faceBody->lump()->shell());
    kernel::api_del_entity(faceBody);

    kernel::ENTITY* wire = looseWire();
    kernel::BODY* wireBody = wrapInBody(wire);
    EXPECT_EQ(wireBody->lump()->shell()->wire(), wire);
    EXPECT_EQ(static_cast<kernel::WIRE*>(wire)->shell(), wireBody->lump()->shell());
    // The wire belongs to the shell and not to the body itself, unlike the body from makeWireBody,
    // whose wire looseWire reads straight from wire().
    EXPECT_EQ(wireBody->wire(), nullptr);
    kernel::api_del_entity(wireBody);
}

TEST_F(WrapInBody, BodyIsReturnedUnchanged) {
    kernel::BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    kernel::LUMP* lump = block->lump();
    EXPECT_EQ(wrapInBody(block), block);
    // The same lump pointer with no next lump shows that a body is neither rebuilt nor given an
    // extra lump.
    EXPECT_EQ(block->lump(), lump);
    EXPECT_EQ(lump->next(), nullptr);
    kernel::api_del_entity(block);
}

TEST_F(WrapInBody, EdgeIsRefusedWithTheGenericFailureAndStaysLoose) {
    kernel::ENTITY* edge = looseCopy(kernel::api_get_edges);
    // Cleared first, so that the code read below must come from this call and not from an earlier
    // failure.
    lastErrorCode = 0;
    EXPECT_THROW(wrapInBody(edge), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
    EXPECT_TRUE(kernel::is_alive(edge));
    EXPECT_EQ(kernel::owning_body(edge), nullptr);
    // A deletion that reports 0 shows the refused edge is still a valid entity in the caller's
    // hands, and it also cleans up.
    EXPECT_EQ(kernel::api_del_entity(edge).error_number(), 0);
}

TEST_F(WrapInBody, NullIsRefused) {
    lastErrorCode = 0;
    EXPECT_THROW(wrapInBody(nullptr), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::ApiFailed);
}

} // namespace
