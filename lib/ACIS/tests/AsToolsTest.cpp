/*
 * Checks who deletes an object, when, and how often, for the owning pointers, the vector guard and
 * the scope guard. The pointer and vector tests use a deleter that appends each deleted id to a
 * shared log and can be armed to throw once. Each test lets its owners go out of scope and then
 * compares the log, so a double, missing or misordered deletion shows up as a different list. The
 * log and the arming flag are globals, which the fixture resets before each test.
 */
#include "ACIS/AsTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Objects that log their deletion, and a deleter that can be told to fail.
struct Tracked {
    int id;
};

std::vector<int> g_deleted;
bool g_failNextDestroy = false;

struct TrackDelete {
    // The id is logged before the delete because it cannot be read afterwards. The throw comes
    // last, so even a failing deletion has freed the object and left its entry. Clearing the flag
    // first means that only one deletion fails.
    static void destroy(Tracked* p) {
        g_deleted.push_back(p->id);
        delete p;
        if (g_failNextDestroy) {
            g_failNextDestroy = false;
            throw std::runtime_error("refused");
        }
    }
    // Logs and deletes exactly as destroy() does but swallows the exception, for places such as
    // destructors where one must not escape.
    static void destroyQuiet(Tracked* p) noexcept {
        try {
            destroy(p);
        } catch (...) {
        }
    }
};

using Ptr = TAutoPtr<Tracked, TrackDelete>;
using Holder = THolder<Tracked, TrackDelete>;

class OwningPointer : public ::testing::Test {
protected:
    void SetUp() override {
        g_deleted.clear();
        g_failNextDestroy = false;
    }
};

struct TransferCase {
    const char* name;
    std::function<void()> run;
    // Includes what is deleted as the locals of run are destroyed on return, not just what its
    // body deletes explicitly.
    std::vector<int> deleted; // ids deleted by the end of run, in order
    friend std::ostream& operator<<(std::ostream& os, const TransferCase& c) { return os << c.name; }
};

const TransferCase transferCases[] = {
    {"self_assignment_keeps_ownership",
     [] {
         Ptr a(new Tracked{1});
         Ptr& alias = a;
         // Both sides are the same object here; releasing the target first would delete 1 while
         // the pointer still refers to it.
         a = alias;
         EXPECT_TRUE(a.owns());
     },
     {1}},
    {"copy_leaves_non_owning_source",
     [] {
         Ptr a(new Tracked{1});
         Tracked* raw = a.get();
         {
             Ptr b(a);
             EXPECT_EQ(a.get(), raw);
             EXPECT_FALSE(a.owns());
             EXPECT_TRUE(b.owns());
         }
         EXPECT_EQ(g_deleted, std::vector<int>{1});
     },
     {1}},
    {"assignment_releases_target_first",
     [] {
         Ptr a(new Tracked{1});
         Ptr b(new Tracked{2});
         // Object 2 goes during the assignment and object 1 when b is destroyed, hence the order
         // {2, 1}; a no longer owns anything and adds no entry.
         b = a;
         EXPECT_EQ(g_deleted, std::vector<int>{2});
         EXPECT_EQ(b->id, 1);
         EXPECT_FALSE(a.owns());
     },
     {2, 1}},
    {"assignment_of_same_pointer_takes_ownership",
     [] {
         Ptr a(new Tracked{1});
         Ptr b;
         // For a moment both pointers own object 1, so b must release it before the assignment; b
         // then holds the same address without owning it, which is the state under test.
         b.reset(a.get());
         b.release();
         b = a;
         EXPECT_TRUE(b.owns());
         EXPECT_FALSE(a.owns());
     },
     {1}},
    {"assignment_from_non_owner_does_not_own",
     [] {
         // The object lives on the stack, so a has to give up ownership before anything could try
         // to delete it. Only object 2, replaced in b, reaches the log.
         Tracked t{7};
         Ptr a(&t);
         a.release();
         Ptr b(new Tracked{2});
         b = a;
         EXPECT_FALSE(b.owns());
         EXPECT_EQ(b.get(), &t);
     },
     {2}},
    {"reset_same_pointer_becomes_owner",
     [] {
         Ptr a(new Tracked{1});
         a.release();
         a.reset(a.get());
         EXPECT_TRUE(a.owns());
     },
     {1}},
    {"reset_null_releases",
     [] {
         Ptr a(new Tracked{1});
         a.reset();
         EXPECT_FALSE(a.owns());
         EXPECT_EQ(a.get(), nullptr);
     },
     {1}},
    {"receive_deletes_held_object_first",
     [] {
         Holder h(new Tracked{1});
         // Hands out the address of the inner pointer for a function to write its result to. The
         // old object is deleted first, since overwriting the pointer would lose it, and whatever
         // is written is then owned.
         Tracked** slot = h.receive();
         EXPECT_EQ(g_deleted, std::vector<int>{1});
         EXPECT_EQ(*slot, nullptr);
         *slot = new Tracked{2};
         EXPECT_TRUE(h.owns());
     },
     {1, 2}},
    {"receive_with_nothing_written_frees_nothing",
     [] {
         Holder h(new Tracked{1});
         h.receive();
     },
     {1}},
    {"released_object_is_not_deleted",
     [] {
         Tracked t{3};
         Ptr a(&t);
         EXPECT_EQ(a.release(), &t);
     },
     {}},
    {"holder_copy_moves_ownership",
     [] {
         Holder a(new Tracked{1});
         Holder b(a);
         EXPECT_FALSE(a.owns());
         EXPECT_TRUE(b.owns());
     },
     {1}},
};

class Transfers : public OwningPointer, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(Transfers, DeleteExactlyOnce) {
    GetParam().run();
    // Compared only after run has returned, when its locals are gone; the order of the ids counts
    // as well as their number.
    EXPECT_EQ(g_deleted, GetParam().deleted);
}

INSTANTIATE_TEST_SUITE_P(Cases, Transfers, ::testing::ValuesIn(transferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Destructors are noexcept by default, so an exception leaving this one would end the whole
// program instead of failing the test.
TEST_F(OwningPointer, FailedReleaseInDestructorStaysInside) {
    {
        Ptr a(new Tracked{1});
        g_failNextDestroy = true;
    }
    EXPECT_EQ(g_deleted, std::vector<int>{1});
}

TEST_F(OwningPointer, FailedReleaseInResetReachesTheCaller) {
    Ptr a(new Tracked{1});
    g_failNextDestroy = true;
    // The old object's failure is reported, yet the new pointer is already stored and owned, so
    // object 2 is not leaked by the throw.
    EXPECT_THROW(a.reset(new Tracked{2}), std::runtime_error);
    EXPECT_EQ(a->id, 2);
    EXPECT_TRUE(a.owns());
}

// A second exception escaping a destructor during unwinding calls std::terminate, so reaching the
// final check proves that the deletion failure was contained.
TEST_F(OwningPointer, DestructorRunsWhileAnotherExceptionUnwinds) {
    try {
        Ptr a(new Tracked{1});
        g_failNextDestroy = true;
        throw std::logic_error("operation failed");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(g_deleted, std::vector<int>{1});
}

TEST_F(OwningPointer, ArmedVectorGuardDeletesEveryNonNullElement) {
    std::vector<Tracked*> items{new Tracked{1}, nullptr, new Tracked{3}};
    {
        TAsDeletePtrVector<Tracked, TrackDelete> guard(&items);
        g_failNextDestroy = true; // the first deletion fails; the rest still go
    }
    EXPECT_EQ(g_deleted, (std::vector<int>{1, 3}));
}

TEST_F(OwningPointer, DisarmedVectorGuardDeletesNothing) {
    Tracked a{1}, b{2};
    std::vector<Tracked*> items{&a, &b};
    {
        TAsDeletePtrVector<Tracked, TrackDelete> guard(&items);
        guard.disarm();
    }
    EXPECT_TRUE(g_deleted.empty());
}

TEST(ScopeGuard, CallsItsFunctionWithTheArgument) {
    // Static so that the lambda can use it without a capture; a lambda with captures does not
    // convert to a plain function pointer.
    static void* seen = nullptr;
    int value = 0;
    {
        destraction_t<vfun10_t<void*>> guard({[](void* p) { seen = p; }, &value});
        EXPECT_EQ(seen, nullptr);
    }
    EXPECT_EQ(seen, &value);
}

TEST(ArrayDeleter, PairsWithArrayNew) {
    // Run under the sanitizers, a scalar delete here would be reported.
    TAutoPtr<char, TDeleteArray<char>> buffer(new char[16]);
    EXPECT_TRUE(buffer.owns());
}

} // namespace
