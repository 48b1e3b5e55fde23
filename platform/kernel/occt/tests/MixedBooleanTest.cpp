// Booleans of solids, sheets and wires in every pairing: what a solid
// modeller gives (lower-dimensional pieces inside a solid are absorbed, the
// rest stays, cut where it meets the solid), with the blank becoming the
// result, the tool consumed and attributes following the pieces.
#include "OcctConvert.h"
#include "kernel/Api.h"
#include "kernel/Attrib.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"
#include "testing/Fixtures.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

using namespace kernel;
using namespace kernel_test;

namespace {

// Double-sided square sheet on the plane z = h.
BODY* makeSheetZ(double x0, double y0, double x1, double y1, double h) {
    std::vector<SPAposition> p = {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}};
    BODY* b = make_polyhedron(p, {{0, 1, 2, 3}});
    FACE* f = b->lump()->shell()->face();
    f->set_sides(DOUBLE_SIDED);
    f->set_cont(BOTH_OUTSIDE);
    return b;
}

// Double-sided square sheet on the plane x = 0 from y0 to y1 and z0 to z1.
BODY* makeSheetX(double y0, double z0, double y1, double z1) {
    std::vector<SPAposition> p = {{0, y0, z0}, {0, y1, z0}, {0, y1, z1}, {0, y0, z1}};
    BODY* b = make_polyhedron(p, {{0, 1, 2, 3}});
    FACE* f = b->lump()->shell()->face();
    f->set_sides(DOUBLE_SIDED);
    f->set_cont(BOTH_OUTSIDE);
    return b;
}

// Wire body of one straight edge.
BODY* makeSegment(const SPAposition& a, const SPAposition& b) {
    auto* v0 = new VERTEX(new APOINT(a));
    auto* v1 = new VERTEX(new APOINT(b));
    auto* e = new EDGE(v0, v1, new STRAIGHT(a, normalise(b - a)), FORWARD, 0, distance(a, b));
    auto* c = new COEDGE(e, FORWARD);
    c->set_next(c);
    c->set_previous(c);
    auto* wire = new WIRE(c);
    c->set_owner(wire);
    auto* body = new BODY();
    body->set_wire(wire);
    wire->set_owner(body);
    return body;
}

BODY* box() {
    return makeBlock(0, 0, 0, 2, 2, 2);
}
// Crosses the box's middle; a quarter of it lies inside.
BODY* sheet() {
    return makeSheetZ(-1, -1, 1, 1, 1);
}
// Through the box along z: half of it inside.
BODY* stick() {
    return makeSegment({0.5, 0.5, -1}, {0.5, 0.5, 3});
}

BODY* boxWithSheet() {
    BODY* b = box();
    if (!api_boolean(sheet(), b, BoolOp::Unite).ok())
        ADD_FAILURE() << "box and sheet";
    return b;
}

struct Measure {
    double volume = 0, area = 0, length = 0;
    int lumps = 0, wires = 0;
};

int count(LUMP* l) {
    int n = 0;
    for (; l; l = l->next())
        ++n;
    return n;
}

int count(WIRE* w) {
    int n = 0;
    for (; w; w = w->next())
        ++n;
    return n;
}

Measure measure(BODY* b) {
    Measure m;
    m.lumps = count(b->lump());
    m.wires = count(b->wire());
    EXPECT_TRUE(api_body_mass(b, m.volume, m.area).ok());
    if (b->lump() || b->wire()) {
        occt::ShapeMap map;
        TopoDS_Shape s = occt::toShape(b, map);
        for (TopExp_Explorer x(s, TopAbs_EDGE, TopAbs_FACE); x.More(); x.Next()) {
            GProp_GProps g;
            BRepGProp::LinearProperties(x.Current(), g);
            m.length += g.Mass();
        }
    }
    return m;
}

struct MixedCase {
    const char* name;
    std::function<BODY*()> blank;
    std::function<BODY*()> tool;
    BoolOp op;
    Measure expect;
    friend std::ostream& operator<<(std::ostream& os, const MixedCase& c) { return os << c.name; }
};

const MixedCase kMixedCases[] = {
    // Unite: the quarter of the sheet inside the box is absorbed.
    {"solid_unite_sheet", box, sheet, BoolOp::Unite, {8, 24 + 3, 0, 2, 0}},
    {"sheet_unite_solid", sheet, box, BoolOp::Unite, {8, 24 + 3, 0, 2, 0}},
    {"solid_unite_wire", box, stick, BoolOp::Unite, {8, 24, 2, 1, 2}},
    {"wire_unite_solid", stick, box, BoolOp::Unite, {8, 24, 2, 1, 2}},
    {"sheet_unite_crossing_sheet",
     sheet,
     [] { return makeSheetX(-1, 0, 1, 2); },
     BoolOp::Unite,
     {0, 8, 0, 1, 0}},
    // Overlapping on one plane: the overlap counts once.
    {"sheet_unite_overlapping_coplanar_sheet",
     sheet,
     [] { return makeSheetZ(0, 0, 2, 2, 1); },
     BoolOp::Unite,
     {0, 7, 0, 1, 0}},
    {"sheet_intersect_overlapping_coplanar_sheet",
     sheet,
     [] { return makeSheetZ(0, 0, 2, 2, 1); },
     BoolOp::Intersect,
     {0, 1, 0, 1, 0}},
    {"sheet_unite_disjoint_sheet",
     sheet,
     [] { return makeSheetZ(5, 5, 6, 6, 0); },
     BoolOp::Unite,
     {0, 5, 0, 2, 0}},
    // The half of the wire on the sheet is absorbed.
    {"sheet_unite_wire_partly_on_it",
     sheet,
     [] {
         return makeSegment({-2, 0, 1}, {0, 0, 1});
     },
     BoolOp::Unite,
     {0, 4, 1, 1, 1}},
    // Pierced, the wire is cut at the sheet and both halves stay one chain.
    {"wire_unite_piercing_sheet", stick, sheet, BoolOp::Unite, {0, 4, 4, 1, 1}},
    // Two crossing wires meet in a branch point: four chains.
    {"wire_unite_crossing_wire",
     [] {
         return makeSegment({-1, 0, 0}, {1, 0, 0});
     },
     [] {
         return makeSegment({0, -1, 0}, {0, 1, 0});
     },
     BoolOp::Unite,
     {0, 0, 4, 0, 4}},
    // Wires meeting end to end become one chain.
    {"wire_unite_wire_end_to_end",
     [] {
         return makeSegment({0, 0, 0}, {1, 0, 0});
     },
     [] {
         return makeSegment({1, 0, 0}, {1, 1, 0});
     },
     BoolOp::Unite,
     {0, 0, 2, 0, 1}},
    // A body already mixed: a box that covers all swallows its sheet.
    {"solid_with_sheet_unite_covering_box",
     boxWithSheet,
     [] { return makeBlock(-2, -2, -2, 3, 3, 3); },
     BoolOp::Unite,
     {125, 150, 0, 1, 0}},
    // Intersect: the lower dimension inside the higher.
    {"solid_intersect_sheet", box, sheet, BoolOp::Intersect, {0, 1, 0, 1, 0}},
    {"sheet_intersect_solid", sheet, box, BoolOp::Intersect, {0, 1, 0, 1, 0}},
    {"solid_intersect_wire", box, stick, BoolOp::Intersect, {0, 0, 2, 0, 1}},
    {"sheet_intersect_wire_partly_on_it",
     sheet,
     [] {
         return makeSegment({-2, 0, 1}, {0, 0, 1});
     },
     BoolOp::Intersect,
     {0, 0, 1, 0, 1}},
    {"solid_with_sheet_intersect_box",
     boxWithSheet,
     [] { return makeBlock(-2, -2, 0, 0.5, 3, 3); },
     BoolOp::Intersect,
     {2, 12 + 2.5, 0, 2, 0}},
    // Subtract: a solid takes away what it covers; lower dimensions take no volume.
    {"sheet_subtract_solid", sheet, box, BoolOp::Subtract, {0, 3, 0, 1, 0}},
    {"solid_subtract_sheet", box, sheet, BoolOp::Subtract, {8, 24, 0, 1, 0}},
    {"wire_subtract_solid", stick, box, BoolOp::Subtract, {0, 0, 2, 0, 2}},
    {"solid_subtract_wire", box, stick, BoolOp::Subtract, {8, 24, 0, 1, 0}},
    {"wire_subtract_sheet_it_lies_on",
     [] {
         return makeSegment({-2, 0, 1}, {0, 0, 1});
     },
     sheet,
     BoolOp::Subtract,
     {0, 0, 1, 0, 1}},
    {"sheet_subtract_covering_solid",
     sheet,
     [] { return makeBlock(-2, -2, -2, 3, 3, 3); },
     BoolOp::Subtract,
     {0, 0, 0, 0, 0}},
};

class MixedBooleanTest : public ::testing::TestWithParam<MixedCase> {};

void expectMeasure(const Measure& got, const Measure& want) {
    EXPECT_NEAR(got.volume, want.volume, 1e-6 * (1 + want.volume));
    EXPECT_NEAR(got.area, want.area, 1e-6 * (1 + want.area));
    EXPECT_NEAR(got.length, want.length, 1e-6 * (1 + want.length));
    EXPECT_EQ(got.lumps, want.lumps);
    EXPECT_EQ(got.wires, want.wires);
}

TEST_P(MixedBooleanTest, ResultOfTheOperation) {
    const MixedCase& c = GetParam();
    BODY* blank = c.blank();
    BODY* tool = c.tool();
    outcome o = api_boolean(tool, blank, c.op);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_FALSE(is_alive(tool));
    ASSERT_TRUE(is_alive(blank));
    expectMeasure(measure(blank), c.expect);
    ENTITY_LIST problems;
    EXPECT_TRUE(api_check_entity(blank, &problems).ok());
    EXPECT_EQ(problems.count(), 0);
    ENTITY_LIST back;
    ASSERT_TRUE(restoreText(saveText(blank), back).ok());
    ASSERT_EQ(back.count(), 1);
    expectMeasure(measure(static_cast<BODY*>(back[0])), c.expect);
    deleteAll(back);
    api_del_entity(blank);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixedBooleanTest, ::testing::ValuesIn(kMixedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sheet and wire bodies of other programs united with a box far away: the
// box joins and the rest stays as it was.
class FixtureUniteTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureUniteTest, DisjointBoxJoins) {
    std::ifstream in(testing_support::fixture(GetParam()), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ENTITY_LIST list;
    ASSERT_TRUE(restoreText(text.str(), list).ok());
    BODY* body = nullptr;
    for (ENTITY* e : list)
        if (!body && is_BODY(e))
            body = static_cast<BODY*>(e);
    ASSERT_TRUE(body);
    const Measure before = measure(body);
    const bool wire = body_has_wire(body);
    outcome o = api_boolean(makeBlock(1e4, 1e4, 1e4, 1e4 + 1, 1e4 + 1, 1e4 + 1), body, BoolOp::Unite);
    ASSERT_TRUE(o.ok()) << o.message();
    const Measure after = measure(body);
    EXPECT_NEAR(after.volume, before.volume + 1, 1e-9);
    EXPECT_NEAR(after.area, before.area + 6, 1e-9 * (1 + before.area));
    EXPECT_NEAR(after.length, before.length, 1e-9 * (1 + before.length));
    EXPECT_EQ(body_has_wire(body), wire);
    deleteAll(list);
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureUniteTest,
                         ::testing::Values("sat/adapy_flat_plate_sesam_sheet_v2000.sat",
                                           "sat/adapy_single_beam_sesam_wire_v2000.sat",
                                           "sat/adapy_3_plates_ellipse_v2000.sat",
                                           "sat/adapy_bsplinesurfacewithknots_v3000.sat",
                                           "sat/libredwg_Surface2004dxf_1_spline_v20800_fromdxf.sat",
                                           "sat/libredwg_Surface2004dxf_2_torus_sphere_v20800_fromdxf.sat",
                                           "sat/libredwg_example2000dxf_0_region_v400_fromdxf.sat",
                                           "sat/meshkit_pieceOfTorus01_v2400.sat",
                                           "sat/meshkit_singleholesurf_v1600.sat",
                                           "sat/meshkit_squaresurf_v1600.sat"));

// A plain tag on faces and edges, copied onto split pieces.
class MarkAttrib : public ATTRIB {
public:
    MarkAttrib(ENTITY* owner, int mark) : ATTRIB(owner), m_mark(mark) {}
    std::vector<std::string> sat_type_chain() const override { return {"mark", "test", "attrib"}; }
    int mark() const { return m_mark; }

private:
    int m_mark;
};

int markOf(const ENTITY* e) {
    for (ATTRIB* a = e->attrib(); a; a = a->next())
        if (auto* m = dynamic_cast<MarkAttrib*>(a))
            return m->mark();
    return 0;
}

TEST(MixedBooleanAttributeTest, SheetAndWirePiecesKeepTheirMarks) {
    BODY* blank = box();
    BODY* tool = sheet();
    BODY* wire = stick();
    ENTITY_LIST faces;
    api_get_faces(blank, faces);
    for (ENTITY* f : faces)
        new MarkAttrib(f, 1);
    new MarkAttrib(tool->lump()->shell()->face(), 2);
    new MarkAttrib(wire->wire()->coedge()->edge(), 3);
    ASSERT_TRUE(api_boolean(tool, blank, BoolOp::Unite).ok());
    ASSERT_TRUE(api_boolean(wire, blank, BoolOp::Unite).ok());
    ENTITY_LIST result;
    api_get_faces(blank, result);
    int boxFaces = 0, sheetFaces = 0;
    for (ENTITY* f : result) {
        boxFaces += markOf(f) == 1;
        sheetFaces += markOf(f) == 2;
    }
    EXPECT_EQ(boxFaces, 6);
    EXPECT_EQ(sheetFaces, 1);
    // The wire's outer pieces: the first keeps the mark itself.
    int marked = 0;
    for (WIRE* w = blank->wire(); w; w = w->next())
        marked += markOf(w->coedge()->edge()) == 3;
    EXPECT_EQ(marked, 1);
    api_del_entity(blank);
}

} // namespace
