// The interface objects and the result conventions, driven directly.
#include "ACIS/AsError.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"
#include "TestBodies.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Kernel.h>

#include <gtest/gtest.h>

namespace {

HostMatrix shift(double dz) {
    HostMatrix m;
    m.O = {0, 0, dz};
    m.identity = false;
    return m;
}

class Objects : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override { acis_bridge::stopModelerKernel(); }

    // A body handed to the viewer's cache as an operation would, and its record.
    CDbAcisEntityData created(CAsViewer& object, int faces, CDbAcisEntityData::EType type) {
        // The holder deletes whatever it still has when it ends, so deliverCreatedBody must take
        // the body out of it for the cached body to outlive this function.
        THolder<kernel::BODY, CDeleteEntity> body(makeTestBody(faces));
        CDbAcisEntityData out;
        deliverCreatedBody(object.cache(), body, type, &out);
        return out;
    }
};

TEST_F(Objects, CreatedBodyIsCachedUnderItsText) {
    CAsViewer viewer;
    CDbAcisEntityData out = created(viewer, 2, CDbAcisEntityData::Sheet);
    EXPECT_EQ(out.getType(), CDbAcisEntityData::Sheet);
    ASSERT_TRUE(viewer.cache().contains(out));
    // The entry came from a finished body and not from text, so no restore time was spent on it.
    EXPECT_EQ(viewer.cache().peek(out)->restoreMs, 0);
    // The text restores to the same kind of body.
    CAsObj* restored = CAsViewer::restoreFromSat(out);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(kernel_test::facesOf(restored->getBody()).size(), 2u);
    // restoreFromSat is called directly here, past the cache, so the object belongs to the test
    // and has to be deleted by it.
    delete restored;
}

TEST_F(Objects, EditedBodyKeepsItsStatisticsUnderTheNewKey) {
    CAsViewer viewer;
    CDbAcisEntityData in = created(viewer, 1, CDbAcisEntityData::Solid);
    // The entry made by created never went through a restore. Dropping it forces the next line to
    // rebuild the body from its text.
    viewer.cache().clear();
    viewer.cache().findOrRestore(in); // restored: the entry now has statistics
    unsigned length = viewer.cache().peek(in)->satLength;
    // take removes the entry from the cache and hands over its ownership. The raw pointers below
    // stay valid because entry keeps the object until deliverEditedBody receives it.
    CacheEntry entry = viewer.cache().take(in);
    CAsObj* old = entry.object.get();
    kernel::BODY* body = old->getBody();
    // A null matrix is accepted at this level and counts as no movement. The shift below is what
    // changes the text.
    transformUnlessIdentity(body, nullptr);
    HostMatrix m = shift(3);
    transformUnlessIdentity(body, &m);
    CDbAcisEntityData out;
    deliverEditedBody(viewer.cache(), entry, in.getType(), &out);
    EXPECT_NE(out.getSat(), in.getSat());
    EXPECT_FALSE(viewer.cache().contains(in));
    const CacheEntry* moved = viewer.cache().peek(out);
    ASSERT_NE(moved, nullptr);
    // The length is the one noted under the old key. It travels with the entry and is not measured
    // again for the new text.
    EXPECT_EQ(moved->satLength, length);
    EXPECT_EQ(moved->object->getBody(), body);
}

TEST_F(Objects, TransformEntityMovesTheKey) {
    CAsViewer viewer;
    CDbAcisEntityData in = created(viewer, 1, CDbAcisEntityData::Region);
    // Remembered as an address, to tell an entry that moved to a new key from one that was rebuilt
    // from the new text.
    CAsObj* object = viewer.cache().peek(in)->object.get();
    CDbAcisEntityData out;
    HostMatrix m = shift(2);
    ASSERT_EQ(viewer.transformEntity(in, &out, &m), 1);
    EXPECT_FALSE(viewer.cache().contains(in));
    ASSERT_TRUE(viewer.cache().contains(out));
    EXPECT_EQ(viewer.cache().peek(out)->object.get(), object) << "the same object, display and all";
    EXPECT_EQ(out.getType(), CDbAcisEntityData::Region);
}

TEST_F(Objects, FailedTransformLeavesTheEntryUnderTheInput) {
    CAsViewer viewer;
    CDbAcisEntityData in = created(viewer, 1, CDbAcisEntityData::Solid);
    HostMatrix flat;
    flat.Z = {0, 0, 0};
    CDbAcisEntityData out;
    EXPECT_EQ(viewer.transformEntity(in, &out, &flat), 0);
    // The body stays available under its old text, so the host can go on using the input record
    // after a failure.
    EXPECT_TRUE(viewer.cache().contains(in));
    EXPECT_TRUE(out.getSat().empty());
}

// Unload with both objects alive: the object that ends first must leave the
// kernel running for the other one's cache.
TEST_F(Objects, FirstObjectToEndLeavesTheViewerLevelRunning) {
    kernel::BODY* kept = nullptr;
    {
        CAsViewer viewer;
        {
            // The inner scope makes the modeler end first, while both caches hold a body. If its
            // end stopped everything, the viewer's body would die with it.
            CAsModeler modeler;
            created(modeler, 1, CDbAcisEntityData::Solid);
            CDbAcisEntityData in = created(viewer, 1, CDbAcisEntityData::Solid);
            kept = viewer.cache().peek(in)->object->getBody();
        }
        EXPECT_EQ(kernelComponentFlags, 0x3fu) << "the modeler's own components stopped, the viewer's run";
        EXPECT_TRUE(kernel::is_alive(kept));
    }
    // SetUp started the kernel too, yet the flags are 0 once the viewer has ended. The starts are
    // thus not counted against the stops, and TearDown runs with the flags already at 0.
    EXPECT_EQ(kernelComponentFlags, 0u);
    EXPECT_FALSE(kernel::is_alive(kept));
}

TEST_F(Objects, ModelerAnswersItsOwnQueries) {
    CAsModeler modeler;
    EXPECT_TRUE(modeler.canModel());
    EXPECT_EQ(modeler.setCacheFlag(), 1);
    EXPECT_TRUE(modeler.cache().flag());
    EXPECT_EQ(modeler.clearCacheFlag(), 1);
    EXPECT_FALSE(modeler.cache().flag());
    // Any non-zero number serves here. It shows that unsupportedOperation returns 0 without
    // touching the error word.
    lastErrorCode = 7;
    EXPECT_EQ(modeler.unsupportedOperation(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(modeler.lastError(), 7);
    std::string text;
    EXPECT_EQ(modeler.getErrorText(kernel::err::NotAlive, &text), 1);
    EXPECT_EQ(text, kernel::errorText(kernel::err::NotAlive));
    EXPECT_EQ(modeler.getErrorText(0, nullptr), 0);
}

// Owning pointers over kernel entities, with the kernel's answers.
TEST_F(Objects, RefusedDeletionFailsTheCallerButNotADestructor) {
    kernel::BODY* body = makeTestBody(1);
    TAutoPtr<kernel::BODY, CDeleteEntity> owner(body);
    kernel::api_del_entity(body); // the kernel now refuses a second deletion
    lastErrorCode = 0;
    // An explicit reset reports the refused deletion to its caller as an exception and also leaves
    // the kernel's code in the error word.
    EXPECT_THROW(owner.reset(), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::NotAlive);

    lastErrorCode = 0;
    {
        // The same refusal now happens inside a destructor, where an escaping exception would end
        // the program. The error word is the one trace it leaves.
        THolder<kernel::BODY, CDeleteEntity> holder(makeTestBody(1));
        kernel::api_del_entity(holder.get());
    }
    EXPECT_EQ(lastErrorCode, kernel::err::NotAlive) << "recorded, not thrown";
}

TEST_F(Objects, EntityVectorGuardDeletesThroughTheKernel) {
    // The null in the middle checks that the guard passes over empty places and still reaches the
    // entity behind them.
    std::vector<kernel::BODY*> bodies{makeTestBody(1), nullptr, makeTestBody(2)};
    // The addresses are copied first, so they can be looked up afterwards whatever the guard does
    // to the vector.
    std::vector<kernel::BODY*> kept = bodies;
    { TAsDeleteEntityVector<kernel::BODY> guard(&bodies); }
    EXPECT_FALSE(kernel::is_alive(kept[0]));
    EXPECT_FALSE(kernel::is_alive(kept[2]));

    std::vector<kernel::BODY*> handed{makeTestBody(1)};
    {
        TAsDeleteEntityVector<kernel::BODY> guard(&handed);
        // After disarm the guard leaves the entities alone, so the caller owns them again and
        // deletes the survivor below.
        guard.disarm();
    }
    EXPECT_TRUE(kernel::is_alive(handed[0]));
    kernel::api_del_entity(handed[0]);
}

// Under the sanitizers a mismatch between these allocations and
// freeMemory's release would be reported.
TEST_F(Objects, HostBlocksAreReleasedByFreeMemory) {
    CAsViewer viewer;
    HostDisplayRecord* record = newForHost<HostDisplayRecord>();
    // The -1 shows that the block comes back as an initialised record and not as raw memory.
    EXPECT_EQ(record->reserved, -1);
    record->count = 4;
    // Four points with three coordinates each need 12 doubles, in step with the count set above.
    record->points = newForHost<double>(3 * 4);
    viewer.freeMemory(record->points);
    viewer.freeMemory(record);
    viewer.freeMemory(nullptr);
}

TEST(Operations, NothingThrownInsideReachesTheCaller) {
    // An int is thrown on purpose: a handler for std::exception alone would let it through.
    CAsCache cache([](const CDbAcisEntityData&) -> CAsObj* { throw 42; });
    int result = runOperation(cache, 0, [&] {
        cache.findOrRestore(CDbAcisEntityData("text", CDbAcisEntityData::Solid));
        return 1;
    });
    EXPECT_EQ(result, 0);
    bool cleared = false;
    // The second argument is the result given back on failure, here -1 and above 0. The last
    // callable is run when the operation has thrown, so a caller can tidy up there.
    EXPECT_EQ(runOperation(
                  cache, -1, []() -> int { throw std::runtime_error("x"); }, [&] { cleared = true; }),
              -1);
    EXPECT_TRUE(cleared);
}

} // namespace
