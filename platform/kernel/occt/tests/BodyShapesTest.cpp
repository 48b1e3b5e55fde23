// The engine's shape kept with a body: reused while the body is unchanged,
// and after every kind of change the next operation sees the body as it now
// is, the same as a fresh copy of it (which has no kept shape) does.
#include "BodyShapes.h"
#include "BooleanStages.h"
#include "InputState.h"
#include "UnifyNeed.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_occt/Blends.h"
#include "kernel_occt/Boolean.h"
#include "kernel_occt/MassProperties.h"
#include "kernel_testing/TestBodies.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <ostream>

using namespace kernel;
using namespace kernel_test;

namespace {

struct Measure {
    bool ok = false;
    double volume = 0, area = 0;
    int faces = 0;
};

Measure measure(BODY* b) {
    Measure m;
    m.ok = api_body_mass(b, m.volume, m.area).ok();
    m.faces = countOf(b, api_get_faces);
    return m;
}

void expectSame(const Measure& got, const Measure& fresh, const char* what) {
    ASSERT_EQ(got.ok, fresh.ok) << what;
    EXPECT_NEAR(got.volume, fresh.volume, 1e-7 * (1 + std::abs(fresh.volume))) << what;
    EXPECT_NEAR(got.area, fresh.area, 1e-7 * (1 + fresh.area)) << what;
    EXPECT_EQ(got.faces, fresh.faces) << what;
}

struct EditCase {
    const char* name;
    std::function<BODY*()> make;
    std::function<void(BODY*)> edit;
    bool changes; // false: the body is as it was afterwards
    friend std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.name; }
};

BODY* block() {
    return makeBlock(0, 0, 0, 2, 2, 2);
}

BODY* placedBlock() {
    BODY* b = block();
    api_change_body_trans(b, new TRANSFORM(translate_transf(SPAvector(0, 0, 0.5))));
    return b;
}

const EditCase kEdits[] = {
    {"translated", block, [](BODY* b) { api_apply_transf(b, translate_transf(SPAvector(0.5, 0.25, 0))); },
     true},
    {"scaled", block, [](BODY* b) { api_apply_transf(b, scale_transf(1.5)); }, true},
    {"given_a_transform", block,
     [](BODY* b) { api_change_body_trans(b, new TRANSFORM(translate_transf(SPAvector(0.5, 0, 0)))); }, true},
    {"transform_changed_in_place", placedBlock,
     [](BODY* b) { b->transform()->set_transform(translate_transf(SPAvector(0.7, 0.3, 0))); }, true},
    {"hole_cut", block,
     [](BODY* b) {
         BODY* pin = makeCylinder(0.5, 4);
         api_apply_transf(pin, translate_transf(SPAvector(1, 1, -1)));
         api_boolean(pin, b, BoolOp::Subtract);
     },
     true},
    {"lump_added", block, [](BODY* b) { api_combine_body(makeBlock(5, 0, 0, 6, 1, 1), b); }, true},
    {"face_turned", block,
     [](BODY* b) {
         FACE* f = b->lump()->shell()->face();
         f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
     },
     true},
    {"plane_moved", block,
     [](BODY* b) {
         // The top face's plane and the points of its corners, all raised.
         ENTITY_LIST faces;
         api_get_faces(b, faces);
         for (ENTITY* e : faces) {
             auto* f = static_cast<FACE*>(e);
             auto* plane = static_cast<PLANE*>(f->geometry());
             if (plane->root_point().z() > 1.5 && plane->normal().z() > 0.5) {
                 plane->apply_transform(translate_transf(SPAvector(0, 0, 1)));
                 ENTITY_LIST points;
                 api_get_vertices(f, points);
                 for (ENTITY* v : points) {
                     APOINT* p = static_cast<VERTEX*>(v)->geometry();
                     p->set_coords(p->coords() + SPAvector(0, 0, 1));
                 }
             }
         }
     },
     true},
    {"undone_inside_a_failed_block", block,
     [](BODY* b) {
         API_BEGIN
         api_apply_transf(b, translate_transf(SPAvector(3, 0, 0)));
         double v = 0, a = 0;
         api_body_mass(b, v, a); // converts the moved body inside the block
         sys_error(err::BadTopology);
         API_END
     },
     false},
};

class BodyShapeEdits : public testing::TestWithParam<EditCase> {};

// The body united with a block across its corner: where it lies counts.
Measure unitedWithTool(BODY* b) {
    BODY* tool = makeBlock(1, 1, 1, 3, 3, 3);
    if (!api_boolean(tool, b, BoolOp::Unite).ok())
        api_del_entity(tool);
    return measure(b);
}

TEST_P(BodyShapeEdits, TheNextOperationSeesTheBodyAsItIs) {
    const EditCase& c = GetParam();
    BODY* unedited = c.make();
    const Measure before = unitedWithTool(unedited);
    api_del_entity(unedited);

    BODY* body = c.make();
    const auto kept = occt::shapeOf(body);
    ASSERT_EQ(occt::shapeOf(body), kept); // unchanged: the same shape again
    c.edit(body);
    if (c.changes) {
        EXPECT_NE(occt::shapeOf(body), kept);
    }
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    expectSame(measure(body), measure(copy), "measured");
    const Measure united = unitedWithTool(body);
    expectSame(united, unitedWithTool(copy), "united");
    if (c.changes) {
        EXPECT_TRUE(united.volume != before.volume || united.area != before.area ||
                    united.faces != before.faces);
    } else {
        expectSame(united, before, "as before");
    }
    api_del_entity(body);
    api_del_entity(copy);
}

INSTANTIATE_TEST_SUITE_P(Kernel, BodyShapeEdits, testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

struct MadeCase {
    const char* name;
    std::function<void(BODY*)> operate;
    friend std::ostream& operator<<(std::ostream& os, const MadeCase& c) { return os << c.name; }
};

void holeAt(BODY* b, double x, double y) {
    BODY* pin = makeCylinder(0.3, 4);
    api_apply_transf(pin, translate_transf(SPAvector(x, y, -1)));
    ASSERT_TRUE(api_boolean(pin, b, BoolOp::Subtract).ok());
}

const MadeCase kMade[] = {
    {"boolean", [](BODY* b) { holeAt(b, 1, 1); }},
    {"boolean_on_a_boolean", [](BODY* b) { holeAt(b, 0.5, 0.5), holeAt(b, 1.5, 1.5); }},
    {"blend",
     [](BODY* b) {
         ENTITY_LIST edges;
         api_get_edges(b, edges);
         ASSERT_TRUE(api_fillet_edges(b, edges, 0.2).ok());
     }},
};

class BodyShapesMade : public testing::TestWithParam<MadeCase> {};

// The check of an operation's result converts it: that shape is the one the
// body keeps, so the next operation or check does not convert it again.
TEST_P(BodyShapesMade, TheResultKeepsTheShapeItsCheckMade) {
    BODY* body = block();
    GetParam().operate(body);
    const BodyMemo* kept = body->memo();
    ASSERT_NE(kept, nullptr);
    occt::shapeOf(body);
    EXPECT_EQ(body->memo(), kept);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    expectSame(measure(body), measure(copy), "measured");
    api_del_entity(body);
    api_del_entity(copy);
}

INSTANTIATE_TEST_SUITE_P(Kernel, BodyShapesMade, testing::ValuesIn(kMade),
                         [](const auto& info) { return std::string(info.param.name); });

// A colour is no part of the shape: the kept shape stays.
TEST(BodyShapes, AnAttributeLeavesTheShapeKept) {
    BODY* body = block();
    const auto kept = occt::shapeOf(body);
    new ATTRIB_RGB(body->lump()->shell()->face(), 1, 0, 0);
    new ATTRIB_RGB(body, 0, 1, 0);
    EXPECT_EQ(occt::shapeOf(body), kept);
    api_del_entity(body);
}

} // namespace

// A sphere lying in a torus's tube touches it along a circle. The unifier
// run on such a boolean's result once swapped the two sides of the torus's
// seam in place, in the shape kept with the torus: refused, the boolean
// left the torus measuring inside out.
struct TangentCase {
    const char* name;
    BoolOp op;
    bool torusIsBlank;
    friend std::ostream& operator<<(std::ostream& os, const TangentCase& c) { return os << c.name; }
};

const TangentCase kTangent[] = {
    {"unite_sphere_into_torus", BoolOp::Unite, true},
    {"unite_torus_into_sphere", BoolOp::Unite, false},
    {"torus_less_sphere", BoolOp::Subtract, true},
    {"sphere_less_torus", BoolOp::Subtract, false},
    {"common_of_torus_and_sphere", BoolOp::Intersect, true},
};

class TangentOperands : public testing::TestWithParam<TangentCase> {};

// The body measured whole, then cut down to the quarter that holds the
// sphere; the kept shape is the one under test, so the block cuts the body
// itself. The body goes.
void expectSameAfterwards(BODY* kept, BODY* fresh, const char* what) {
    expectSame(measure(kept), measure(fresh), what);
    for (BODY* b : {kept, fresh}) {
        BODY* quarter = makeBlock(0, 0, -1, 3, 3, 1);
        if (!api_boolean(quarter, b, BoolOp::Intersect).ok())
            api_del_entity(quarter);
    }
    expectSame(measure(kept), measure(fresh), what);
    api_del_entity(kept);
    api_del_entity(fresh);
}

TEST_P(TangentOperands, WhatStaysMeasuresAsAFreshCopy) {
    const TangentCase& c = GetParam();
    BODY* torus = makeTorus(2, 0.5);
    BODY* sphere = makeSphere(0.5);
    api_apply_transf(sphere, translate_transf(SPAvector(2 * std::cos(0.7), 2 * std::sin(0.7), 0)));
    api_change_body_trans(sphere, nullptr);
    BODY* blank = c.torusIsBlank ? torus : sphere;
    BODY* tool = c.torusIsBlank ? sphere : torus;
    occt::shapeOf(blank); // kept, as a pick keeps it
    occt::shapeOf(tool);
    BODY *blankCopy = nullptr, *toolCopy = nullptr;
    ASSERT_TRUE(api_copy_body(blank, blankCopy).ok());
    ASSERT_TRUE(api_copy_body(tool, toolCopy).ok());

    if (api_boolean(tool, blank, c.op).ok()) {
        // The result keeps the shape its check made: it measures as its copy.
        api_del_entity(toolCopy);
        api_del_entity(blankCopy);
        BODY* copy = nullptr;
        ASSERT_TRUE(api_copy_body(blank, copy).ok());
        expectSame(measure(blank), measure(copy), "result");
        api_del_entity(blank);
        api_del_entity(copy);
        return;
    }
    expectSameAfterwards(blank, blankCopy, "refused blank");
    expectSameAfterwards(tool, toolCopy, "refused tool");
}

INSTANTIATE_TEST_SUITE_P(Kernel, TangentOperands, testing::ValuesIn(kTangent),
                         [](const auto& info) { return std::string(info.param.name); });

// A stage whose unified result is dropped runs again on its operands: they
// come back from the unifier's changes as they were. The stages keep the
// unifier off whole tori; the engine's full unifier, run here on the fused
// pair, still swaps the sides of the torus's seam.
TEST(BodyShapes, OperandsComeBackFromTheUnifiersChanges) {
    BODY* torus = makeTorus(2, 0.5);
    BODY* sphere = makeSphere(0.5);
    api_apply_transf(sphere, translate_transf(SPAvector(2 * std::cos(0.7), 2 * std::sin(0.7), 0)));
    api_change_body_trans(sphere, nullptr);
    const auto t = occt::shapeOf(torus), s = occt::shapeOf(sphere);
    const occt::InputState state{t->shape, s->shape};
    {
        const occt::StagedBoolean staged(t->shape, s->shape, BoolOp::Unite);
        EXPECT_EQ(staged.inputsChanged(), state.changed());
        EXPECT_FALSE(state.changed());
    }
    {
        occt::UnifyingBoolean fuse(BOPAlgo_FUSE);
        TopTools_ListOfShape objects, tools;
        objects.Append(t->shape);
        tools.Append(s->shape);
        fuse.SetArguments(objects);
        fuse.SetTools(tools);
        fuse.SetNonDestructive(Standard_True);
        fuse.Build();
        ASSERT_TRUE(fuse.IsDone());
        fuse.simplifyKeeping({});
    }
    ASSERT_TRUE(state.changed()) << "the pair no longer shows the unifier's change";
    state.restore();
    EXPECT_FALSE(state.changed());
    GProp_GProps props;
    BRepGProp::VolumeProperties(t->shape, props, 1e-6);
    EXPECT_NEAR(props.Mass(), 2 * M_PI * M_PI * 2 * 0.25, 1e-4);
    api_del_entity(torus);
    api_del_entity(sphere);
}
