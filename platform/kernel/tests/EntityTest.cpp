// Entity graph, lists, API blocks, copy, delete, transforms and settings.
#include "../src/topology/Traversal.h"
#include "kernel/Kernel.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// Deletes what a test made, so live counts compare between tests.
struct BodyGuard {
    BODY* body;
    explicit BodyGuard(BODY* b) : body(b) {}
    // A test may delete the body itself, so the guard first asks whether it is still alive.
    ~BodyGuard() {
        if (is_alive(body))
            api_del_entity(body);
    }
};

} // namespace

// Six faces with four coedges each make 24, and each edge is shared by two of them, which leaves
// 12.
TEST(Traversal, BlockHasSixFacesTwelveEdgesEightVertices) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 2, 3));
    EXPECT_EQ(countOf(g.body, api_get_lumps), 1);
    EXPECT_EQ(countOf(g.body, api_get_shells), 1);
    EXPECT_EQ(countOf(g.body, api_get_faces), 6);
    EXPECT_EQ(countOf(g.body, api_get_loops), 6);
    EXPECT_EQ(countOf(g.body, api_get_coedges), 24);
    EXPECT_EQ(countOf(g.body, api_get_edges), 12);
    EXPECT_EQ(countOf(g.body, api_get_vertices), 8);
    ENTITY_LIST problems;
    // A successful outcome only says that the check ran; what it found is in the list, so both are
    // tested.
    ASSERT_TRUE(api_check_entity(g.body, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
}

TEST(Traversal, OrderFollowsFacesThenCoedgeRings) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    ENTITY_LIST faces, edges, vertices;
    ASSERT_TRUE(api_get_faces(g.body, faces).ok());
    ASSERT_TRUE(api_get_edges(g.body, edges).ok());
    ASSERT_TRUE(api_get_vertices(g.body, vertices).ok());
    auto* first = static_cast<FACE*>(faces[0]);
    EXPECT_EQ(first, g.body->lump()->shell()->face());
    // The faces follow the shell's chain from its first face along next().
    EXPECT_EQ(faces[1], first->next());
    // Edges come in the order of the first face's coedge ring.
    COEDGE* c = first->loop()->start();
    for (int i = 0; i < 4; ++i, c = c->next())
        EXPECT_EQ(edges[i], c->edge()) << i;
    // Vertices: start then end of each edge, first seen first.
    auto* e0 = static_cast<EDGE*>(edges[0]);
    EXPECT_EQ(vertices[0], e0->start());
    EXPECT_EQ(vertices[1], e0->end());
}

TEST(Traversal, ListsOfADeadEntityFail) {
    BODY* b = makeBlock(0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(api_del_entity(b).ok());
    ENTITY_LIST faces;
    // The pointer still holds the old address. The call recognises that as dead and tells it apart
    // from a null pointer.
    EXPECT_EQ(api_get_faces(b, faces).error_number(), err::NotAlive);
    EXPECT_EQ(api_get_faces(nullptr, faces).error_number(), err::NullArgument);
}

// A walk started from inside another one's visitor must leave both whole:
// each sees every entity exactly once.
TEST(Traversal, AWalkInsideAWalkSeesEverythingOnce) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    // Counts visits per entity, so a missed entity shows up in the size and a repeated one as a
    // count above 1.
    std::map<ENTITY*, int> outer, inner;
    walkTopology(g.body, [&](ENTITY* e) {
        // Half-way, when the outer walk has marks of its own to lose.
        if (outer.size() == 30)
            walkTopology(g.body, [&](ENTITY* x) { ++inner[x]; });
        // Counted after the nested walk, which therefore starts while the 31st entity is being
        // visited and 30 are already recorded.
        ++outer[e];
    });
    ASSERT_EQ(outer.size(), 59u); // body, lump, shell, 6 faces and loops, 24 coedges, 12 edges, 8 vertices
    EXPECT_EQ(inner, outer);
    EXPECT_TRUE(std::all_of(outer.begin(), outer.end(), [](const auto& p) { return p.second == 1; }));
    // And the next walk starts afresh.
    std::map<ENTITY*, int> again;
    walkTopology(g.body, [&](ENTITY* e) { ++again[e]; });
    EXPECT_EQ(again, outer);
}

TEST(Delete, BodyTakesEverythingWithIt) {
    // Live objects are compared with a count taken at the start, not with zero, because other
    // objects may exist already.
    std::size_t before = kernelLiveObjects();
    BODY* b = makeCylinder(2, 5);
    EXPECT_GT(kernelLiveObjects(), before);
    // The list is filled before the deletion to keep an edge's address for the check below; being
    // in a list does not keep an entity alive.
    ENTITY_LIST edges;
    api_get_edges(b, edges);
    ASSERT_TRUE(api_del_entity(b).ok());
    EXPECT_EQ(kernelLiveObjects(), before);
    EXPECT_FALSE(is_alive(b));
    EXPECT_FALSE(is_alive(edges[0]));
    EXPECT_EQ(api_del_entity(b).error_number(), err::NotAlive);
    EXPECT_EQ(api_del_entity(nullptr).error_number(), err::NullArgument);
}

// Each face takes a use of the plane. Deleting the first brings the count from 2 to 1, and the
// plane goes with the second.
TEST(Delete, SharedGeometryLivesWhileUsed) {
    auto* plane = new PLANE({0, 0, 0}, {0, 0, 1});
    auto* f1 = new FACE(nullptr, nullptr, plane, FORWARD);
    auto* f2 = new FACE(nullptr, nullptr, plane, REVERSED);
    EXPECT_EQ(plane->use_count(), 2);
    ASSERT_TRUE(api_del_entity(f1).ok());
    EXPECT_TRUE(is_alive(plane));
    ASSERT_TRUE(api_del_entity(f2).ok());
    EXPECT_FALSE(is_alive(plane));
}

TEST(ApiBlock, FailureDeletesWhatItMade) {
    // API_BEGIN brings its own `result` into the enclosing scope, where it stays readable after
    // API_END. That is why nested blocks below sit in braces of their own.
    std::size_t before = kernelLiveObjects();
    API_BEGIN
    makeBlock(0, 0, 0, 1, 1, 1);
    // Raises, so control goes straight to API_END, which turns the error into `result` and deletes
    // the block made above.
    sys_error(err::BadTopology);
    API_END
    EXPECT_EQ(result.error_number(), err::BadTopology);
    EXPECT_EQ(kernelLiveObjects(), before);
}

TEST(ApiBlock, FailurePutsChangedFieldsBack) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    // The saved text serves as a snapshot of the whole body, so the comparison at the end covers
    // links and geometry that the single checks leave out.
    std::string before = saveText(g.body);
    FACE* face = g.body->lump()->shell()->face();
    FACE* second = face->next();
    API_BEGIN
    face->set_sense(REVERSED);
    // Changes the plane directly, without api_apply_transf, so the undo has to cover geometry and
    // not just topology.
    static_cast<PLANE*>(face->geometry())->apply_transform(translate_transf({0, 0, 5}));
    second->lose(); // deletion inside the block is undone too
    // Combines a new entity with a changed pointer to it: the undo must remove the one and reset
    // the other.
    g.body->set_transform(new TRANSFORM(scale_transf(2)));
    throw std::runtime_error("boom");
    API_END
    EXPECT_EQ(result.error_number(), err::ApiFailed);
    // The face lost inside the block is back at its old address, so pointers taken before the
    // block hold again.
    EXPECT_TRUE(is_alive(second));
    EXPECT_EQ(face->next(), second);
    EXPECT_EQ(face->sense(), FORWARD);
    EXPECT_EQ(saveText(g.body), before);
}

TEST(ApiBlock, ConstructorThatThrowsLeavesNothingBehind) {
    std::size_t before = kernelLiveObjects();
    API_BEGIN
    makeSphere(1);
    // The constructor raises after the sphere is complete, so both the half-made ellipse and the
    // finished sphere must vanish from the live count.
    new ELLIPSE({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1); // zero major axis
    API_END
    EXPECT_EQ(result.error_number(), err::DegenerateEllipse);
    EXPECT_EQ(kernelLiveObjects(), before);
}

TEST(ApiBlock, NonStandardExceptionBecomesGenericFailure) {
    // An int does not derive from std::exception, yet it is caught too and gets the same number as
    // the runtime_error above.
    API_BEGIN
    throw 42;
    API_END
    EXPECT_EQ(result.error_number(), err::ApiFailed);
}

// What a successful inner block made still belongs to the outer one. When that fails, the block
// goes as well, although `inner` keeps its success.
TEST(ApiBlock, InnerSuccessIsUndoneByOuterFailure) {
    std::size_t before = kernelLiveObjects();
    outcome inner;
    API_BEGIN {
        API_BEGIN
        makeBlock(0, 0, 0, 1, 1, 1);
        API_END
        inner = result;
    }
    // A failed outcome assigned to `result` undoes the block just as a raised error does; no
    // exception is needed.
    result = outcome(err::InvalidArgument);
    API_END
    EXPECT_TRUE(inner.ok());
    EXPECT_EQ(result.error_number(), err::InvalidArgument);
    EXPECT_EQ(kernelLiveObjects(), before);
}

TEST(ApiBlock, InnerFailureLeavesOuterWork) {
    // Declared ahead of the API block so that the guard, made once that block has ended, can take
    // the body over.
    BODY* kept = nullptr;
    outcome inner;
    API_BEGIN
    kept = makeBlock(0, 0, 0, 1, 1, 1);
    // Taken after the outer block's own work, so the comparison below shows that the inner failure
    // removed the sphere and nothing else.
    std::size_t mid = kernelLiveObjects();
    {
        // Changes an entity that the outer block made. The inner undo must return it to FORWARD
        // without deleting it.
        API_BEGIN
        kept->lump()->shell()->face()->set_sense(REVERSED);
        makeSphere(3);
        sys_error(err::ZeroVector);
        API_END
        inner = result;
    }
    EXPECT_EQ(kernelLiveObjects(), mid);
    API_END
    BodyGuard g(kept);
    EXPECT_EQ(inner.error_number(), err::ZeroVector);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(is_alive(kept));
    EXPECT_EQ(kept->lump()->shell()->face()->sense(), FORWARD);
}

TEST(Copy, BodyCopyIsIndependent) {
    BODY* original = makeCylinder(1, 2);
    // The text is saved first and the original deleted before the comparison, so a copy that still
    // shared parts with it would be found out.
    std::string text = saveText(original);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(original, copy).ok());
    ASSERT_NE(copy, original);
    ASSERT_TRUE(api_del_entity(original).ok());
    BodyGuard g(copy);
    EXPECT_EQ(saveText(copy), text);
    ENTITY_LIST problems;
    api_check_entity(copy, &problems);
    EXPECT_EQ(problems.count(), 0);
}

TEST(Copy, EdgeCopyIsAFreeEdge) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    ENTITY_LIST edges;
    api_get_edges(g.body, edges);
    ENTITY* copy = nullptr;
    ASSERT_TRUE(api_copy_entity(edges[0], copy).ok());
    auto* e = static_cast<EDGE*>(copy);
    ASSERT_TRUE(is_EDGE(e));
    // The copied edge belongs to no loop or wire, so it has no coedge. Its vertices are copied
    // with it and point back to the copy, not to the block's edge.
    EXPECT_EQ(e->coedge(), nullptr);
    ASSERT_NE(e->start(), nullptr);
    EXPECT_EQ(e->start()->edge(), e);
    EXPECT_EQ(e->end()->edge(), e);
    // The curve is duplicated and not shared, so changing one edge's geometry leaves the other
    // alone.
    EXPECT_NE(e->geometry(), static_cast<EDGE*>(edges[0])->geometry());
    // No body owns the free edge, and the guard would not reach it, so it is deleted by itself.
    EXPECT_TRUE(api_del_entity(e).ok());
}

TEST(Copy, AttributesTravelWithTheCopy) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    FACE* face = g.body->lump()->shell()->face();
    // The constructor hangs the attribute on the face; the pointer need not be kept, as the
    // attribute goes with its owner.
    new ATTRIB_RGB(face, 1, 0.5, 0);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(g.body, copy).ok());
    BodyGuard c(copy);
    auto* rgb = static_cast<ATTRIB_RGB*>(find_attrib(copy->lump()->shell()->face(), "rgb_color"));
    ASSERT_NE(rgb, nullptr);
    // 0.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(rgb->green(), 0.5);
}

TEST(Transform, TranslationMovesEveryVertex) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    ASSERT_TRUE(api_apply_transf(g.body, translate_transf({10, 0, 0})).ok());
    SPAbox box;
    // The block spans 0 to 1 in x, so moved by 10 its box reaches from 10 to 11.
    ASSERT_TRUE(api_get_entity_box(g.body, box).ok());
    EXPECT_NEAR(box.low().x(), 10, 1e-12);
    EXPECT_NEAR(box.high().x(), 11, 1e-12);
}

// A reflection swaps handedness, so moving the points alone would turn the body inside out; the
// checker and the normals must both still agree.
TEST(Transform, MirrorKeepsTheBodyValid) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    ASSERT_TRUE(api_apply_transf(g.body, reflect_transf({1, 0, 0})).ok());
    ENTITY_LIST problems;
    api_check_entity(g.body, &problems);
    EXPECT_EQ(problems.count(), 0);
    // The face that was at x = 1 is now at x = -1 and still faces outwards (-x).
    ENTITY_LIST faces;
    api_get_faces(g.body, faces);
    int outward = 0;
    for (ENTITY* f : faces) {
        auto* p = static_cast<PLANE*>(static_cast<FACE*>(f)->geometry());
        // The root point alone is not enough, since a side face's plane may also have its root at
        // x = -1; the normal rules those out. It is the plane's own normal, without the face's
        // sense.
        if (std::fabs(p->root_point().x() + 1) < 1e-12 && p->normal().x() < -0.5)
            ++outward;
    }
    EXPECT_EQ(outward, 1);
}

TEST(Transform, NonUniformScaleIsRefusedAndChangesNothing) {
    BodyGuard g(makeBlock(0, 0, 0, 1, 1, 1));
    std::string before = saveText(g.body);
    // Doubles x and keeps y and z, so lengths change by different factors in different directions
    // and a circle would not stay a circle.
    SPAtransf squash({2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {});
    EXPECT_EQ(api_apply_transf(g.body, squash).error_number(), err::NonSimilarity);
    EXPECT_EQ(saveText(g.body), before);
}

TEST(Transform, BodyTransformFoldsIntoGeometry) {
    BodyGuard g(makeSphere(2));
    g.body->set_transform(new TRANSFORM(translate_transf({0, 0, 7})));
    // The body's pending translation is worked into the geometry, and with a null replacement the
    // body is left without a transform. The sphere's centre moves from z = 0 to z = 7.
    ASSERT_TRUE(api_change_body_trans(g.body, nullptr).ok());
    EXPECT_EQ(g.body->transform(), nullptr);
    auto* s = static_cast<SPHERE*>(g.body->lump()->shell()->face()->geometry());
    EXPECT_DOUBLE_EQ(s->centre().z(), 7);
}

TEST(Transform, SingularMatrixRaises) {
    // The first two vectors are parallel, so the determinant is zero and no inverse exists; the
    // constructor raises at once.
    EXPECT_THROW(SPAtransf({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {}), KernelError);
    SPAtransf r = rotate_transf(M_PI, {0, 0, 1});
    EXPECT_TRUE(r.rotate()); // a half turn is a rotation, whatever flags a caller passes
    EXPECT_FALSE(r.shear());
    // Applying the transform and then its inverse must lead back to the starting point, within
    // rounding.
    SPAposition p = r.inverse().apply(r.apply(SPAposition(1, 2, 3)));
    EXPECT_NEAR(p.y(), 2, 1e-12);
}

TEST(EntityList, KeepsOrderAndRefusesDuplicates) {
    auto* a = new APOINT(0, 0, 0);
    auto* b = new APOINT(1, 0, 0);
    ENTITY_LIST list;
    // add() returns the entity's position: a new one gets the next index, a known one the index it
    // already has, and null gives -1 without changing the list.
    EXPECT_EQ(list.add(a), 0);
    EXPECT_EQ(list.add(b), 1);
    EXPECT_EQ(list.add(a), 0);
    EXPECT_EQ(list.add(nullptr), -1);
    EXPECT_EQ(list.count(), 2);
    // init() rewinds the cursor that next() moves; past the last entity next() gives null.
    list.init();
    EXPECT_EQ(list.next(), a);
    EXPECT_EQ(list.next(), b);
    EXPECT_EQ(list.next(), nullptr);
    // Removal closes the gap, so b moves from index 1 to 0 and lookup() must follow.
    list.remove(a);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list.lookup(b), 0);
    // An index past the end gives null.
    EXPECT_EQ(list[5], nullptr);
    // The list does not own its entities, so they are deleted one by one.
    api_del_entity(a);
    api_del_entity(b);
}

// Seeded runs of adds, removes and lookups over thousands of entities against
// a plain vector: positions, order and the refusal of duplicates agree.
TEST(EntityList, AgreesWithAPlainVectorOverSeededRuns) {
    std::vector<APOINT*> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(new APOINT(i, 0, 0));
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // std::mt19937 yields the same numbers for the same seed everywhere, so the seed and step
        // printed on failure are enough to repeat it.
        std::mt19937 random(seed);
        ENTITY_LIST list;
        std::vector<ENTITY*> plain;
        // The reference answer by plain linear search: the position, or -1 when the entity is
        // absent.
        auto where = [&](ENTITY* e) {
            auto it = std::find(plain.begin(), plain.end(), e);
            return it == plain.end() ? -1 : int(it - plain.begin());
        };
        for (int step = 0; step < 6000; ++step) {
            // Seed 1 draws from 40 entities, so duplicates and successful removals are frequent;
            // the other seeds spread over all 3000 and let the list grow long.
            ENTITY* e = points[random() % (seed == 1 ? 40 : points.size())];
            // Two of four outcomes add and one removes, so the list tends to grow during a run.
            switch (random() % 4) {
            case 0:
            case 1: {
                // Worked out before the list is touched: the present position for a duplicate,
                // otherwise the end of the vector.
                int expected = where(e);
                if (expected < 0) {
                    expected = int(plain.size());
                    plain.push_back(e);
                }
                ASSERT_EQ(list.add(e), expected) << seed << " " << step;
                break;
            }
            case 2:
                // The entity is often absent; removing it must then change nothing, which the
                // count check after the switch confirms.
                list.remove(e);
                if (int at = where(e); at >= 0)
                    plain.erase(plain.begin() + at);
                break;
            default:
                ASSERT_EQ(list.lookup(e), where(e)) << seed << " " << step;
            }
            ASSERT_EQ(list.count(), int(plain.size()));
        }
        for (int i = 0; i < list.count(); ++i)
            ASSERT_EQ(list[i], plain[std::size_t(i)]);
        // clear() must also forget the remembered positions: a former member is then unknown, and
        // numbering starts at 0 again.
        list.clear();
        EXPECT_EQ(list.lookup(points[0]), -1);
        EXPECT_EQ(list.add(points[0]), 0);
    }
    for (APOINT* p : points)
        api_del_entity(p);
}

TEST(Attrib, ChainLinksAndLoses) {
    auto* p = new APOINT(0, 0, 0);
    // New attributes go to the end of the chain, so the owner keeps pointing at the first one
    // made.
    auto* a1 = new ATTRIB_RGB(p, 1, 0, 0);
    auto* a2 = new ATTRIB_RGB(p, 0, 1, 0);
    EXPECT_EQ(p->attrib(), a1);
    EXPECT_EQ(a1->next(), a2);
    EXPECT_EQ(a2->previous(), a1);
    // Losing the head makes the owner point to a2 and clears a2's link back; deleting the owner
    // then takes the rest of the chain.
    a1->lose();
    EXPECT_EQ(p->attrib(), a2);
    EXPECT_EQ(a2->previous(), nullptr);
    api_del_entity(p);
    EXPECT_FALSE(is_alive(a2));
}

struct OptionCase {
    const char* name;
    int value;
    friend std::ostream& operator<<(std::ostream& os, const OptionCase& c) { return os << c.name; }
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetAndGetBack) {
    const OptionCase& c = GetParam();
    ASSERT_TRUE(api_set_int_option(c.name, c.value).ok());
    // Starts at a value that none of the cases sets, so a call that writes nothing is noticed.
    int v = -99;
    ASSERT_TRUE(api_get_int_option(c.name, v).ok());
    EXPECT_EQ(v, c.value);
    // Options outlive the test, so they are reset for whichever test runs next.
    reset_options();
}

const OptionCase kOptionCases[] = {
    {"compress_bb", 1},         {"annotations", 0},      {"check_level", 10},
    {"lop_repair_self_int", 1}, {"lop_check_invert", 0}, {"lop_ff_int", 0},
};
INSTANTIATE_TEST_SUITE_P(Kernel, Options, ::testing::ValuesIn(kOptionCases));

TEST(Settings, UnknownOptionFails) {
    EXPECT_EQ(api_set_int_option("no_such_option", 1).error_number(), err::UnknownOption);
    int v = 0;
    EXPECT_EQ(api_get_int_option("no_such_option", v).error_number(), err::UnknownOption);
    EXPECT_EQ(api_set_int_option(nullptr, 1).error_number(), err::NullArgument);
}

TEST(Settings, SaveVersionSetAndRefused) {
    int major = 0, minor = 0;
    ASSERT_TRUE(api_save_version(7, 0).ok());
    api_get_save_version(major, minor);
    // Packs both numbers into one check: 7 * 10 + 0 = 70.
    EXPECT_EQ(major * 10 + minor, 70);
    outcome refused = api_save_version(21, 0);
    EXPECT_EQ(refused.error_number(), err::UnsupportedVersion);
    EXPECT_EQ(errorText(refused.error_number()), "unsupported save version");
    api_get_save_version(major, minor);
    EXPECT_EQ(major * 10 + minor, 70); // unchanged
    // The minor number is checked too: 6.0 is accepted below, 6.12 is not.
    EXPECT_EQ(api_save_version(6, 12).error_number(), err::UnsupportedVersion);
    ASSERT_TRUE(api_save_version(2, 0).ok());
    // The save version outlives the test, so the last call leaves 6.0 for those that follow.
    ASSERT_TRUE(api_save_version(6, 0).ok());
}

TEST(Settings, FileInfoByMask) {
    FileInfo info;
    info.set_product_id("rava");
    info.set_units(1000.0);
    // Only the fields named by the mask are taken over, so the units given here are left out and
    // read back as -1, the unset value.
    ASSERT_TRUE(api_set_file_info(FileIdent, info).ok());
    FileInfo got;
    api_get_file_info(got);
    EXPECT_EQ(got.product_id(), "rava");
    EXPECT_EQ(got.units(), -1.0); // units not in the mask
    ASSERT_TRUE(api_set_file_info(FileIdent | FileUnits, info).ok());
    api_get_file_info(got);
    EXPECT_EQ(got.units(), 1000.0);
    // The mask 8 is refused although the info itself is the one accepted just before.
    EXPECT_FALSE(api_set_file_info(8, info).ok());
    // The file info is shared by later tests, so both fields are cleared by storing a reset one
    // under the full mask.
    info.reset();
    api_set_file_info(FileIdent | FileUnits, info);
}

// Repeated starts succeed but are not counted: one terminate stops Booleans after two
// initialisations.
TEST(Components, StartsSucceedAgainAndRefusalIsReported) {
    EXPECT_TRUE(api_start_modeller().ok());
    EXPECT_TRUE(api_start_modeller().ok());
    EXPECT_TRUE(initialize_base());
    EXPECT_TRUE(initialize_base());
    EXPECT_TRUE(api_initialize_component(Component::Booleans).ok());
    EXPECT_TRUE(api_initialize_component(Component::Booleans).ok());
    EXPECT_TRUE(component_started(Component::Booleans));
    EXPECT_TRUE(api_terminate_component(Component::Booleans).ok());
    EXPECT_FALSE(component_started(Component::Booleans));
    // The refusal wins even though the base was started before. These switches stay set until
    // turned off, so each is put back right after its check.
    set_base_refusal(true);
    EXPECT_FALSE(initialize_base());
    set_base_refusal(false);
    set_component_refusal(Component::Faceter, true);
    EXPECT_EQ(api_initialize_component(Component::Faceter).error_number(), err::ComponentRefused);
    set_component_refusal(Component::Faceter, false);
    terminate_base();
    EXPECT_TRUE(api_stop_modeller().ok());
}

TEST(Errors, EveryNumberHasAText) {
    EXPECT_EQ(errorText(0), "no error");
    EXPECT_EQ(errorText(err::ApiFailed), "API failed");
    EXPECT_EQ(errorText(123456), "unknown error 123456");
    // The detail given with the number is appended to the standard text after a colon.
    outcome o(err::BadPointer, "record 3");
    EXPECT_EQ(o.message(), "bad pointer index in SAT data: record 3");
}

TEST(Allocator, BlocksAndPositionArrays) {
    // A request for zero bytes still gives a pointer that can be freed, and freeing null is
    // allowed.
    void* block = kernelAlloc(0);
    EXPECT_NE(block, nullptr);
    kernelFree(block);
    kernelFree(nullptr);
    SPAposition* p = kernelNewPositions(3);
    // New positions start at the origin; the array goes back through its own free function, not
    // kernelFree.
    EXPECT_EQ(p[2].z(), 0);
    kernelFreePositions(p);
}

TEST(Math, ZeroVectorRaises) {
    EXPECT_THROW(normalise(SPAvector(0, 0, 0)), KernelError);
    // Every ordered comparison with NaN is false, so a plain test for a length below some limit
    // would let this through; it must raise all the same.
    EXPECT_THROW(SPAunit_vector(NAN, 0, 0), KernelError);
    SPAunit_vector u(3, 0, 4);
    // The length of (3, 0, 4) is 5, so z becomes 4 / 5.
    EXPECT_DOUBLE_EQ(u.z(), 0.8);
}
