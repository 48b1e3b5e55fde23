// Bodies taken apart in the graph: a face unhooked into a sheet of its own,
// faces made double-sided, lumps separated into bodies. Every piece passes
// the entity check and nothing leaks.
#include "kernel/BodySplits.h"
#include "kernel/Api.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_testing/Marks.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

using namespace kernel;
using namespace kernel_test;

namespace {

// The outcome and the list are tested apart, since a check that ran well can still report
// problems.
void expectClean(BODY* b) {
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(b, &problems).ok());
    EXPECT_TRUE(problems.empty());
}

int faceCount(BODY* b) {
    return countOf(b, api_get_faces);
}

TEST(UnhookFace, EveryFaceLeavesTheBlockInTurn) {
    // Counted before the first body is made, so whatever the last line finds in excess was leaked
    // by this test.
    const std::size_t live = kernelLiveObjects();
    BODY* block = makeBlock(0, 0, 0, 1, 2, 3);
    ENTITY_LIST faces;
    api_get_faces(block, faces);
    // Only the first face carries a mark, so only the first sheet may show one. That sheet holds a
    // copy of the face, hence the kind of mark that is copied with its owner.
    new CopiedMarkAttrib(faces[0]);
    std::vector<BODY*> sheets;
    // The list is taken once, so the faces still waiting must stay valid while others leave. The
    // block keeps 5 after i = 0 and none after i = 5, and must pass the check even then.
    for (int i = 0; i < faces.count(); ++i) {
        BODY* sheet = nullptr;
        ASSERT_TRUE(api_unhook_face(static_cast<FACE*>(faces[i]), sheet).ok()) << i;
        EXPECT_EQ(faceCount(sheet), 1);
        EXPECT_EQ(countOf(sheet, api_get_edges), 4);
        EXPECT_EQ(faceCount(block), 5 - i);
        expectClean(sheet);
        expectClean(block);
        sheets.push_back(sheet);
    }
    EXPECT_TRUE(marked(sheets[0]->lump()->shell()->face()));
    EXPECT_FALSE(marked(sheets[1]->lump()->shell()->face()));
    EXPECT_EQ(countOf(block, api_get_edges), 0);
    api_del_entity(block);
    for (BODY* s : sheets)
        api_del_entity(s);
    EXPECT_EQ(kernelLiveObjects(), live);
}

TEST(UnhookFace, RefusalsChangeNothing) {
    BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    BODY* sheet = nullptr;
    EXPECT_EQ(api_unhook_face(nullptr, sheet).error_number(), err::NullArgument);
    ENTITY_LIST faces;
    api_get_faces(block, faces);
    BODY* first = nullptr;
    FACE* gone = block->lump()->shell()->face();
    ASSERT_TRUE(api_unhook_face(gone, first).ok());
    // The unhooked face itself is gone; its copy is the sheet's.
    EXPECT_EQ(api_unhook_face(gone, sheet).error_number(), err::NotAlive);
    // Neither refusal has written to sheet.
    EXPECT_EQ(sheet, nullptr);
    // Taken after the first unhook, so the comparison covers the next call alone. That call passes
    // a body as a face, which the kernel has to tell by the entity itself.
    const std::string before = saveText(block);
    EXPECT_FALSE(api_unhook_face(reinterpret_cast<FACE*>(block), sheet).ok());
    EXPECT_EQ(saveText(block), before);
    api_del_entity(first);
    api_del_entity(block);
}

TEST(BodyTo2d, EveryFaceShowsBothSides) {
    BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(api_body_to_2d(block).ok());
    ENTITY_LIST faces;
    api_get_faces(block, faces);
    for (ENTITY* f : faces) {
        EXPECT_EQ(static_cast<FACE*>(f)->sides(), DOUBLE_SIDED);
        EXPECT_EQ(static_cast<FACE*>(f)->cont(), BOTH_OUTSIDE);
    }
    api_del_entity(block);
}

// A body of the given number of unit blocks side by side, one lump each.
BODY* blocks(int n) {
    BODY* body = makeBlock(0, 0, 0, 1, 1, 1);
    LUMP* last = body->lump();
    for (int i = 1; i < n; ++i) {
        // Block i spans x from 2i to 2i + 1, which leaves a gap of 1 to the one before.
        BODY* other = makeBlock(2.0 * i, 0, 0, 2.0 * i + 1, 1, 1);
        LUMP* l = other->lump();
        // The lump is taken off before its body is deleted, so that it survives the deletion.
        other->set_lump(nullptr);
        api_del_entity(other);
        // Appending at the end keeps the lumps in order of i, which the test below relies on.
        last->set_next(l);
        l->set_body(body);
        last = l;
    }
    return body;
}

TEST(SeparateBody, OneBodyPerLumpTheFirstBeingTheInput) {
    for (int n : {1, 2, 3}) {
        const std::size_t live = kernelLiveObjects();
        BODY* body = blocks(n);
        body->set_transform(new TRANSFORM(translate_transf({0, 0, 5})));
        int count = 0;
        BODY** pieces = nullptr;
        ASSERT_TRUE(api_separate_body(body, count, pieces).ok()) << n;
        ASSERT_EQ(count, n);
        EXPECT_EQ(pieces[0], body);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(countOf(pieces[i], api_get_lumps), 1) << n << " " << i;
            EXPECT_EQ(faceCount(pieces[i]), 6);
            ASSERT_NE(pieces[i]->transform(), nullptr);
            EXPECT_DOUBLE_EQ(pieces[i]->transform()->transform().translation().z(), 5);
            expectClean(pieces[i]);
            // The i-th lump, in the input's order.
            ENTITY_LIST vertices;
            api_get_vertices(pieces[i], vertices);
            // A vertex of block i has x = 2i or 2i + 1, and either may come first, hence the
            // tolerance of 1.
            EXPECT_NEAR(static_cast<VERTEX*>(vertices[0])->geometry()->coords().x(), 2.0 * i, 1.0 + 1e-9);
        }
        // The input body is pieces[0], so this loop deletes it too; the array itself is released
        // apart from the bodies.
        for (int i = 0; i < count; ++i)
            api_del_entity(pieces[i]);
        api_release_bodies(pieces);
        EXPECT_EQ(kernelLiveObjects(), live) << n;
    }
    // The preset values show that a refusal leaves both outputs alone.
    int count = 7;
    BODY** pieces = nullptr;
    EXPECT_EQ(api_separate_body(nullptr, count, pieces).error_number(), err::NullArgument);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(pieces, nullptr);
}

} // namespace
