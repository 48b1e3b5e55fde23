// Bodies as other programs write them: circles stored from -pi or from
// -2 pi rather than from 0, the same geometry otherwise. Booleans on them
// must give what they give on the bodies as written here.
#include "kernel/Api.h"
#include "kernel/Options.h"
#include "kernel/Topology.h"
#include "kernel_occt/BodyCheck.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include "MeshChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>

using namespace kernel;
using namespace kernel_test;

namespace {

const double pi = M_PI;

bool isNumber(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-');
}

// Rewrites the numbers of every record of one type: edit gets them in order.
std::string editRecords(const std::string& text, const std::string& type,
                        const std::function<void(std::vector<double>&)>& edit) {
    std::istringstream in(text);
    std::ostringstream out;
    out.precision(17);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(type + " ", 0) == 0) {
            std::istringstream tokens(line);
            std::vector<std::string> words;
            for (std::string w; tokens >> w;)
                words.push_back(w);
            // The type, the attribute pointer and the id of a 7.0 record come first.
            const std::size_t first = 3;
            std::vector<double> numbers;
            for (std::size_t i = first; i < words.size(); ++i)
                if (isNumber(words[i]))
                    numbers.push_back(std::stod(words[i]));
            const std::vector<double> before = numbers;
            edit(numbers);
            if (numbers == before) {
                out << line << '\n';
                continue;
            }
            std::size_t n = 0;
            std::ostringstream rebuilt;
            rebuilt.precision(17);
            for (std::size_t i = 0; i < words.size(); ++i) {
                rebuilt << (i ? " " : "");
                if (i >= first && isNumber(words[i]))
                    rebuilt << numbers[n++];
                else
                    rebuilt << words[i];
            }
            line = rebuilt.str();
        }
        out << line << '\n';
    }
    return out.str();
}

struct ForeignCase {
    const char* name;
    std::function<BODY*()> body;
    std::function<std::string(const std::string&)> rewrite;
    std::function<BODY*()> tool;
    BoolOp op;
    double volume;
    friend std::ostream& operator<<(std::ostream& os, const ForeignCase& c) { return os << c.name; }
};

BODY* moved(BODY* b, double x, double y, double z) {
    api_apply_transf(b, translate_transf(SPAvector(x, y, z)));
    return b;
}

// Circles run from -2 pi to 0.
std::string circlesFromMinusTwoPi(const std::string& text) {
    return editRecords(text, "edge", [](std::vector<double>& n) {
        if (n.size() >= 2 && std::abs(n[1] - 2 * pi) < 1e-9 && n[0] == 0) {
            n[0] = -2 * pi;
            n[1] = 0;
        }
    });
}

// The circle around the pocket's pole starts on its far side and runs -pi..pi.
std::string rimFromMinusPi(const std::string& text) {
    std::string t = editRecords(text, "ellipse-curve", [](std::vector<double>& n) {
        for (std::size_t i = 6; i < 9 && i < n.size(); ++i)
            n[i] = -n[i];
    });
    return editRecords(t, "edge", [](std::vector<double>& n) {
        if (n.size() >= 2 && std::abs(n[1] - 2 * pi) < 1e-9 && n[0] == 0) {
            n[0] = -pi;
            n[1] = pi;
        }
    });
}

BODY* boxWithPocket() {
    BODY* box = makeBlock(-50, -50, -50, 50, 50, 50);
    BODY* ball = moved(makeSphere(20), 20, 20, -65);
    EXPECT_TRUE(api_boolean(ball, box, BoolOp::Subtract).ok());
    return box;
}

const ForeignCase kForeignCases[] = {
    {"cylinder_unite", [] { return makeCylinder(1, 1); }, circlesFromMinusTwoPi,
     [] { return makeBlock(0, -2, -1, 2, 2, 2); }, BoolOp::Unite, 24 + pi / 2},
    {"cylinder_intersect", [] { return makeCylinder(1, 1); }, circlesFromMinusTwoPi,
     [] { return makeBlock(0, -2, -1, 2, 2, 2); }, BoolOp::Intersect, pi / 2},
    {"cylinder_subtract", [] { return makeCylinder(1, 1); }, circlesFromMinusTwoPi,
     [] { return makeBlock(0, -2, -1, 2, 2, 2); }, BoolOp::Subtract, pi / 2},
    {"pocket_unite", boxWithPocket, rimFromMinusPi, [] { return makeBlock(23, -60, -60, 60, 60, 60); },
     BoolOp::Unite, 0},
    {"pocket_intersect", boxWithPocket, rimFromMinusPi, [] { return makeBlock(23, -60, -60, 60, 60, 60); },
     BoolOp::Intersect, 0},
};

class ForeignBodies : public ::testing::TestWithParam<ForeignCase> {};

double volumeOf(BODY* b) {
    double volume = 0, area = 0;
    EXPECT_TRUE(api_body_mass(b, volume, area).ok());
    return volume;
}

TEST_P(ForeignBodies, CombineAsTheBodiesWrittenHere) {
    const ForeignCase& c = GetParam();
    EXPECT_TRUE(api_save_version(7, 0).ok());
    BODY* original = c.body();
    const std::string text = saveText(original);
    EXPECT_TRUE(api_save_version(6, 0).ok());
    const std::string foreign = c.rewrite(text);
    ASSERT_NE(foreign, text);

    // What the body written here gives is the reference.
    BODY* tool = c.tool();
    ASSERT_TRUE(api_boolean(tool, original, c.op).ok());
    const double expected = volumeOf(original);
    if (c.volume != 0) {
        EXPECT_NEAR(expected, c.volume, 1e-6 * (1 + c.volume));
    }
    api_del_entity(original);

    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(foreign, restored).ok());
    ASSERT_EQ(restored.count(), 1);
    auto* body = static_cast<BODY*>(restored[0]);
    std::vector<BodyProblem> problems;
    ASSERT_TRUE(api_check_body_geometry(body, problems).ok());
    EXPECT_TRUE(problems.empty()) << problems.front().text;
    tool = c.tool();
    outcome o = api_boolean(tool, body, c.op);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_NEAR(volumeOf(body), expected, 1e-5 * (1 + expected));
    api_del_entity(body);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignBodies, ::testing::ValuesIn(kForeignCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The one body of a SAT file among this folder's test data, or null.
BODY* loadBody(const char* name) {
    std::ifstream in(std::string(KERNEL_OCCT_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    ENTITY_LIST list;
    EXPECT_TRUE(restoreText(s.str(), list).ok()) << name;
    return list.count() == 1 ? static_cast<BODY*>(list[0]) : nullptr;
}

BODY* copyOf(BODY* b) {
    ENTITY* c = nullptr;
    EXPECT_TRUE(api_copy_entity(b, c).ok());
    return static_cast<BODY*>(c);
}

struct DeleteBody {
    void operator()(BODY* b) const { api_del_entity(b); }
};
using BodyPtr = std::unique_ptr<BODY, DeleteBody>;

// Pairs whose pieces the engine's boolean keeps or drops wrongly along the
// section. Their common is known by sampling each body's own points (20,000
// and 400,000 points: within 0.01); every operation gives the volume that
// follows from it or a refusal with an error number, never another volume.
struct LostOverlap {
    const char* blank;
    const char* tool;
    double common;
};

class ForeignBodiesLostOverlap : public testing::TestWithParam<LostOverlap> {};

TEST_P(ForeignBodiesLostOverlap, EachOperationIsRightOrRefused) {
    const LostOverlap& c = GetParam();
    BodyPtr a(loadBody(c.blank)), b(loadBody(c.tool));
    ASSERT_TRUE(a && b);
    const double va = volumeOf(a.get()), vb = volumeOf(b.get());
    const struct {
        BoolOp op;
        double want;
    } rows[] = {{BoolOp::Unite, va + vb - c.common},
                {BoolOp::Intersect, c.common},
                {BoolOp::Subtract, va - c.common}};
    for (const auto& row : rows) {
        BodyPtr blank(copyOf(a.get())), tool(copyOf(b.get()));
        const outcome o = api_boolean(tool.get(), blank.get(), row.op);
        if (!o.ok()) {
            EXPECT_NE(o.error_number(), 0) << int(row.op);
            continue;
        }
        tool.release(); // consumed
        EXPECT_NEAR(volumeOf(blank.get()), row.want, 0.05) << int(row.op);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ForeignBodiesLostOverlap,
    testing::Values(
        // cones of another writer, scaled and turned, and a cone of ours across them
        LostOverlap{"cones-from-another-writer.sat", "cone-across-them.sat", 0.802},
        // a small torus whose tube passes through a large one's
        LostOverlap{"torus-through-a-torus-blank.sat", "torus-through-a-torus-tool.sat", 1.063},
        // a cylinder through a torus's tube in two places: the engine's common kept
        // only the smaller clip, its cut removed only that one (0.641 is the
        // engine's with the torus's seam turned; sampling agrees)
        LostOverlap{"torus-by-an-oblique-cylinder.sat", "oblique-cylinder-through-a-torus.sat", 0.641},
        // two tori whose tubes overlap a little: the engine's union was both
        // whole, two solids in one another, its common empty
        LostOverlap{"torus-across-a-torus-blank.sat", "torus-across-a-torus-tool.sat", 0.128}));

} // namespace

namespace {

// The material check of this subtraction (either way round) met a face the
// engine's shape intersector could not set up; that intersector's destructor
// then threw while the error unwound, which ends the process. Each way must
// come back, with a body or an error number.
TEST(ForeignBodiesUnreadableFace, SubtractionComesBackEitherWay) {
    for (bool boxFirst : {true, false}) {
        BODY* box = loadBody("blended-box-by-an-apex.sat");
        BODY* cone = loadBody("pointed-cone-by-a-blend.sat");
        ASSERT_TRUE(box && cone);
        BODY* tool = boxFirst ? cone : box;
        BODY* blank = boxFirst ? box : cone;
        const outcome o = api_boolean(tool, blank, BoolOp::Subtract);
        if (o.ok()) {
            std::vector<BodyProblem> problems;
            ASSERT_TRUE(api_check_body_geometry(blank, problems).ok());
            EXPECT_TRUE(problems.empty()) << problems.front().text;
        } else {
            EXPECT_NE(o.error_number(), 0);
            api_del_entity(tool);
        }
        api_del_entity(blank);
    }
}

} // namespace

namespace {

// The union (the first body the blank) comes back, sound, with the volume
// that their intersection accounts for; or, where refused is allowed,
// refused with the blank as it was.
void expectUnionRight(BODY* blank, BODY* tool, bool refused = false) {
    const double vBlank = volumeOf(blank), vTool = volumeOf(tool);
    BODY* common = copyOf(blank);
    const outcome c = api_boolean(copyOf(tool), common, BoolOp::Intersect);
    const double vCommon = c.ok() ? volumeOf(common) : 0;
    api_del_entity(common);

    const outcome o = api_boolean(tool, blank, BoolOp::Unite);
    if (refused && !o.ok()) {
        EXPECT_NE(o.error_number(), 0);
        EXPECT_NEAR(volumeOf(blank), vBlank, 1e-9 * vBlank);
        api_del_entity(tool);
        api_del_entity(blank);
        return;
    }
    ASSERT_TRUE(c.ok()) << c.message();
    EXPECT_GT(vCommon, 0.01 * vTool);
    ASSERT_TRUE(o.ok()) << o.message();
    std::vector<BodyProblem> problems;
    ASSERT_TRUE(api_check_body_geometry(blank, problems).ok());
    EXPECT_TRUE(problems.empty()) << problems.front().text;
    EXPECT_NEAR(volumeOf(blank) + vCommon, vBlank + vTool, 1e-6 * (vBlank + vTool));
    api_del_entity(blank);
}

// Pairs whose union the engine's face merging never came back from.
struct HangPair {
    const char* name;
    const char* blank;
    const char* tool;
    bool refused; // the engine's boolean itself fails; refused is right
    friend std::ostream& operator<<(std::ostream& os, const HangPair& p) { return os << p.name; }
};

class UnifierHang : public ::testing::TestWithParam<HangPair> {};

TEST_P(UnifierHang, UniteComesBack) {
    const HangPair& p = GetParam();
    BODY* blank = loadBody(p.blank);
    BODY* tool = loadBody(p.tool);
    ASSERT_TRUE(blank && tool);
    expectUnionRight(blank, tool, p.refused);
}

INSTANTIATE_TEST_SUITE_P(Pairs, UnifierHang,
                         ::testing::Values(
                             // The pieces of the cylinder's side that this torus leaves, joined
                             // across the cylinder's seam, wind past their own start: the
                             // unifier went round that seam without end.
                             HangPair{"torus_and_cylinder", "torus-unifier-hang.sat",
                                      "cylinder-unifier-hang.sat", false},
                             // The engine's boolean swallows the section edges into one vertex
                             // as wide as the bodies; the unifier, joining the cylinder's two
                             // pieces round it, walked their wire without end.
                             HangPair{"foreign_cylinder_in_a_sphere", "foreign-cylinder-in-a-sphere.sat",
                                      "sphere-round-a-foreign-cylinder.sat", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cylinder across the tube of a torus about the z axis: its axis along
// direction, its middle near the tube's core at (major, 0, 0), turned about
// its own axis by spin first, which moves its seam.
struct TubeCrossing {
    const char* name;
    double radius, height, major, minor;
    double direction[3];
    double spin;
    double offset[3];
    friend std::ostream& operator<<(std::ostream& os, const TubeCrossing& c) { return os << c.name; }
};

// Placements of ours that the same fault held, found by seeded search.
const TubeCrossing kTubeCrossings[] = {
    {"narrow_cylinder",
     0.5129359396941332,
     0.95873053976116307,
     1.4716195050319316,
     0.38618161471672174,
     {-0.45540487053091905, -0.34427506776745553, 0.82102440987490188},
     0.78394859830467123,
     {-0.22127598419533911, -0.039491559977375301, -0.13777025974017526}},
    {"wide_cylinder",
     0.61135084522176242,
     0.98418793878104993,
     1.6180806237013197,
     0.44257241069849196,
     {0.67390294034668008, 0.24243822372647342, -0.69791011933375147},
     4.5815613768655705,
     {-0.24889201414385367, 0.0020524628626990005, -0.084639886534238984}},
};

class UnifierHangPlacements : public ::testing::TestWithParam<TubeCrossing> {};

TEST_P(UnifierHangPlacements, TorusAndCylinderUniteComesBack) {
    const TubeCrossing& c = GetParam();
    const double* d = c.direction;
    BODY* cylinder = makeCylinder(c.radius, c.height);
    const SPAtransf t =
        rotate_transf(c.spin, SPAvector(0, 0, 1)) *
        rotate_transf(std::acos(d[2]), SPAvector(-d[1], d[0], 1e-9)) *
        translate_transf(SPAvector(c.major - d[0] * c.height / 2 + c.offset[0],
                                   -d[1] * c.height / 2 + c.offset[1], -d[2] * c.height / 2 + c.offset[2]));
    api_apply_transf(cylinder, t);
    api_change_body_trans(cylinder, nullptr);
    expectUnionRight(makeTorus(c.major, c.minor), cylinder);
}

INSTANTIATE_TEST_SUITE_P(Placements, UnifierHangPlacements, ::testing::ValuesIn(kTubeCrossings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The union is sound, but where the foreign cones meet the blend a sliver
// of a cone face lies between two edges whose polygons cross in its
// parameter plane; the engine's mesher covered only part of it, leaving a
// gap of five triangle edges.
TEST(ForeignConesMesh, UnionWithABlendedBoxMeshesClosed) {
    BODY* box = loadBody("blended-box-by-foreign-cones.sat");
    BODY* cones = loadBody("foreign-cones-by-a-blended-box.sat");
    ASSERT_TRUE(box && cones);
    ASSERT_TRUE(api_boolean(cones, box, BoolOp::Unite).ok());
    const double volume = volumeOf(box);
    const kernel_test::MeshSummary m = kernel_test::summarizeMesh(box);
    ASSERT_TRUE(m.faceted);
    EXPECT_EQ(m.openEdges, 0);
    EXPECT_EQ(m.sameWayEdges, 0);
    EXPECT_NEAR(m.signedVolume, volume, 0.01 * volume);
    api_del_entity(box);
}

} // namespace
