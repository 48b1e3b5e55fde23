// Entity lists and vectors: order kept, existing elements kept, duplicates
// dropped on the way into a list; the first face's surface of bodies.
#include "ACIS/AsEntityLists.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

namespace {

// Checks the helpers that carry entities between kernel lists and vectors, and the lookup of a
// body's first surface. Both list-to-vector helpers must append behind the block already held, so
// six faces give seven elements. On the way back {2, 0, 2} becomes {2, 0}, because the first
// occurrence fixes the place. Each test deletes the bodies it made.
TEST(EntityLists, VectorsKeepTheListOrderBehindWhatTheyHeld) {
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    kernel::ENTITY_LIST faces;
    ASSERT_TRUE(kernel::api_get_faces(block, faces).ok());
    std::vector<kernel::ENTITY*> appended = {block}, walked = {block};
    appendListToVector(faces, appended);
    entityListToVector(faces, walked);
    ASSERT_EQ(appended.size(), 7u);
    EXPECT_EQ(appended, walked);
    EXPECT_EQ(appended[0], block);
    for (int i = 0; i < faces.count(); ++i)
        EXPECT_EQ(appended[static_cast<std::size_t>(i) + 1], faces[i]);

    kernel::ENTITY_LIST back;
    vectorToEntityList({faces[2], faces[0], faces[2]}, back);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back[0], faces[2]);
    EXPECT_EQ(back[1], faces[0]);
    kernel::api_del_entity(block);
}

TEST(EntityLists, FirstFaceSurface) {
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(firstFaceSurface(block), block->lump()->shell()->first_face()->geometry());
    kernel::BODY* wire = kernel_test::makeWireBody();
    // A wire body has no face to ask and a null body has nothing to walk; both give null.
    EXPECT_EQ(firstFaceSurface(wire), nullptr);
    EXPECT_EQ(firstFaceSurface(nullptr), nullptr);
    kernel::api_del_entity(block);
    kernel::api_del_entity(wire);
}

} // namespace
