// Booleans, colours and SAT files through the modeler's interface: volumes
// against hand-computed values, the edge cases of the operations, colours
// that follow faces through split and merge, and exported files read back.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <host/EntityTypes.h>
#include <kernel/Api.h>
#include <kernel_occt/Boolean.h>

#include <files/SaveFault.h>
#include <kernel/Outcome.h>
#include <testing/Fixtures.h>
#include <testing/TempHome.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

using kernel_test::makeBlock;
using kernel_test::makeCylinder;
using kernel_test::makeSphere;
using kernel_test::makeTorus;
using Type = CDbAcisEntityData::EType;
using Entities = std::vector<CDbAcisEntityData>;

namespace {

const double pi = M_PI;

// Moves the body in place and hands the same pointer back, so that it can wrap a maker inside the
// case tables. Ownership stays with the caller.
kernel::BODY* moved(kernel::BODY* b, double x, double y, double z) {
    kernel::api_apply_transf(b, kernel::translate_transf(kernel::SPAvector(x, y, z)));
    return b;
}

class Modeling : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    // The cached bodies are deleted while the kernel is still running; stopping it first would
    // leave them to be deleted without it.
    void TearDown() override {
        modeler.cache().clear();
        acis_bridge::stopModelerKernel();
    }

    // Takes over the body, which lives on in the cache, so callers must not delete it. Colour 0
    // means that no colour is set.
    CDbAcisEntityData record(kernel::BODY* body, Type type = Type::Solid, int colour = 0) {
        if (colour)
            setBodyColor(body, colour);
        THolder<kernel::BODY, CDeleteEntity> held(body);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler.cache(), held, type, &out);
        return out;
    }

    // Starts at -1, so that a failed measurement cannot pass for the 0 of a sheet or a wire.
    struct Mass {
        double volume = -1, area = -1;
    };

    // The volume and area of a record's body, measured on its SAT text afresh.
    Mass massOf(const CDbAcisEntityData& e) {
        // The detour through version 600 text tests writing and reading along with the operation
        // itself. The restored object is not in the cache and is deleted here.
        std::string text;
        EXPECT_EQ(modeler.getSatText(e, &text, 600), 1);
        CAsObj* obj = CAsViewer::restoreFromSat(CDbAcisEntityData(text, e.getType()));
        EXPECT_NE(obj, nullptr);
        // A fatal assertion needs a function returning void, so the null case is recorded above
        // and left by hand.
        if (!obj)
            return {};
        Mass m;
        const kernel::outcome o = kernel::api_body_mass(obj->getBody(), m.volume, m.area);
        EXPECT_TRUE(o.ok()) << o.message();
        delete obj;
        return m;
    }
    double volumeOf(const CDbAcisEntityData& e) { return massOf(e).volume; }

    CAsModeler modeler;
};

// The operations 0 and 1 are the codes combine() takes. For 2 the test calls subtract(), with
// first as the blank and second as the tool.
struct VolumeCase {
    const char* name;
    int op; // 0 unite, 1 intersect, 2 subtract
    std::function<kernel::BODY*()> first, second;
    double volume;
    friend std::ostream& operator<<(std::ostream& os, const VolumeCase& c) { return os << c.name; }
};

// The 2-cubes overlap in a unit cube: 8 + 8 - 1 = 15, 1, and 8 - 1 = 7. The cylinder of radius 1
// sticks out of the block by 1 at both ends, so 4 pi lies inside and 2 pi outside. For the torus
// slab, the part of the unit circle above 0.5 has the area pi/3 - 0.5 * sqrt(0.75) and travels the
// path 2 pi * 3.
const VolumeCase kVolumeCases[] = {
    {"unite_boxes", 0, [] { return makeBlock(0, 0, 0, 2, 2, 2); }, [] { return makeBlock(1, 1, 1, 3, 3, 3); },
     15},
    {"intersect_boxes", 1, [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, 1},
    {"subtract_boxes", 2, [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, 7},
    {"box_minus_cylinder", 2, [] { return makeBlock(-2, -2, 0, 2, 2, 4); },
     [] { return moved(makeCylinder(1, 6), 0, 0, -1); }, 64 - 4 * pi},
    {"box_unite_cylinder", 0, [] { return makeBlock(-2, -2, 0, 2, 2, 4); },
     [] { return moved(makeCylinder(1, 6), 0, 0, -1); }, 64 + 2 * pi},
    {"sphere_minus_upper_half", 2, [] { return makeSphere(2); }, [] { return makeBlock(-3, -3, 0, 3, 3, 3); },
     4.0 / 3 * pi * 8 / 2},
    {"torus_unite_far_box", 0, [] { return makeTorus(3, 1); }, [] { return makeBlock(9, 9, 9, 10, 10, 10); },
     2 * pi* pi * 3 + 1},
    // Cuts along the seams and through the poles of periodic surfaces.
    {"torus_minus_upper_half", 2, [] { return makeTorus(3, 1); },
     [] { return makeBlock(-5, -5, 0, 5, 5, 5); }, pi* pi * 3},
    {"torus_intersect_quarter", 1, [] { return makeTorus(3, 1); },
     [] { return makeBlock(0, 0, -5, 5, 5, 5); }, pi* pi * 3 / 2},
    {"torus_minus_top_slab", 2, [] { return makeTorus(3, 1); },
     [] { return makeBlock(-5, -5, 0.5, 5, 5, 5); },
     2 * pi* pi * 3 - 2 * pi * 3 * (pi / 3 - 0.5 * std::sqrt(0.75))},
    {"sphere_minus_half_through_seam", 2, [] { return makeSphere(2); },
     [] { return makeBlock(-3, 0, -3, 3, 3, 3); }, 4.0 / 3 * pi * 8 / 2},
    {"sphere_intersect_octant", 1, [] { return makeSphere(2); }, [] { return makeBlock(0, 0, 0, 3, 3, 3); },
     4.0 / 3 * pi * 8 / 8},
};

class Volumes : public Modeling, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(Volumes, ResultMeasuresAsComputedByHand) {
    const VolumeCase& c = GetParam();
    Entities in = {record(c.first()), record(c.second())};
    // Subtraction takes lists and gives one record per blank, so it is called and measured apart
    // from the other two operations.
    if (c.op == 2) {
        Entities blanks = {in[0]}, tools = {in[1]}, out;
        ASSERT_EQ(modeler.subtract(&blanks, &tools, &out), 1);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(volumeOf(out[0]), c.volume, 1e-6 * c.volume);
        return;
    }
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.combine(&in, &out, c.op), 1);
    EXPECT_NEAR(volumeOf(out), c.volume, 1e-6 * c.volume);
    EXPECT_TRUE(modeler.cache().contains(out));
    // Both inputs are used up: their bodies went into the result, which alone is cached.
    EXPECT_FALSE(modeler.cache().contains(in[0]));
    EXPECT_FALSE(modeler.cache().contains(in[1]));
}

INSTANTIATE_TEST_SUITE_P(Booleans, Volumes, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two refusals: fewer than two inputs, and operation 2, which belongs to subtract(). The second
// call can reuse one[0] because the first must not have consumed it.
TEST_F(Modeling, CombineRefusesOneInputAndSubtractionWithoutTouchingTheCache) {
    Entities one = {record(makeBlock(0, 0, 0, 1, 1, 1))};
    CDbAcisEntityData out;
    EXPECT_EQ(modeler.combine(&one, &out, 0), 0);
    Entities two = {one[0], record(makeBlock(2, 0, 0, 3, 1, 1))};
    EXPECT_EQ(modeler.combine(&two, &out, 2), 0);
    EXPECT_TRUE(modeler.cache().contains(two[0]));
    EXPECT_TRUE(modeler.cache().contains(two[1]));
    EXPECT_TRUE(out.getSat().empty());
}

// The bodies are three separate unit boxes; the types are mere labels on the records here. The
// expected type is folded in input order, first with second, then that with the third.
TEST_F(Modeling, ThreeInputsCombineTheirTypesLeftToRight) {
    Entities in = {record(makeBlock(0, 0, 0, 1, 1, 1), Type::Region),
                   record(makeBlock(2, 0, 0, 3, 1, 1), Type::Region),
                   record(makeBlock(4, 0, 0, 5, 1, 1), Type::Sheet)};
    CDbAcisEntityData out;
    ASSERT_EQ(modeler.unite(&in, &out), 1);
    EXPECT_EQ(out.getType(), hostUnionType(hostUnionType(Type::Region, Type::Region), Type::Sheet));
    EXPECT_NEAR(volumeOf(out), 3, 1e-9);
}

// The tool spans x from 0.5 to 2.5. It takes 2 of the first blank's 4 and covers the second, x
// from 1 to 2, entirely. The empty record holds the second blank's place, so out[i] still belongs
// to blanks[i].
TEST_F(Modeling, SubtractGivesOneRecordPerBlankAndAnEmptyOneForASwallowedBlank) {
    Entities blanks = {record(makeBlock(0, 0, 0, 4, 1, 1)), record(makeBlock(1, 0, 0, 2, 1, 1))};
    Entities tools = {record(makeBlock(0.5, -1, -1, 2.5, 2, 2))};
    Entities out = {CDbAcisEntityData("kept by the host?", Type::Solid)};
    out.clear();
    ASSERT_EQ(modeler.subtract(&blanks, &tools, &out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(volumeOf(out[0]), 2, 1e-9);
    EXPECT_TRUE(out[1].getSat().empty());
}

// Both list entries name the same cached body, which cannot be united with itself and used up
// twice. The result must equal a single cut: the tool covers x from 1 to 2 of a bar of length 4,
// leaving 3.
TEST_F(Modeling, SubtractWithTheSameToolTwiceUnitesTwoCopies) {
    Entities blanks = {record(makeBlock(0, 0, 0, 4, 1, 1))};
    CDbAcisEntityData tool = record(makeBlock(1, -1, -1, 2, 2, 2));
    Entities tools = {tool, tool};
    Entities out;
    ASSERT_EQ(modeler.subtract(&blanks, &tools, &out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(volumeOf(out[0]), 3, 1e-9);
}

// Finding no overlap is a success with empty lists, not a failure.
TEST_F(Modeling, InterfereOfListsThatNeverTouchGivesNothing) {
    Entities a = {record(makeBlock(0, 0, 0, 1, 1, 1))}, b = {record(makeBlock(5, 5, 5, 6, 6, 6))};
    Entities out;
    std::vector<std::pair<int, int>> pairs;
    ASSERT_EQ(modeler.interfere(&a, &b, 3, &pairs, &out), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(pairs.empty());
}

// The first boxes of the two lists share a unit cube, and the box at x = 10 touches nothing, so
// one pair remains. A pair holds the index into a and the index into b. The 4 is the colour given
// to the new solid.
TEST_F(Modeling, InterferenceIsColouredAndLeavesTheInputsCached) {
    Entities a = {record(makeBlock(0, 0, 0, 2, 2, 2)), record(makeBlock(10, 0, 0, 11, 1, 1))};
    Entities b = {record(makeBlock(1, 1, 1, 3, 3, 3))};
    const std::string before = a[0].getSat();
    Entities out;
    std::vector<std::pair<int, int>> pairs;
    ASSERT_EQ(modeler.interfere(&a, &b, 4, &pairs, &out), 1);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], std::make_pair(0, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(volumeOf(out[0]), 1, 1e-9);
    kernel::BODY* result = modeler.cache().getObject(out[0])->getBody();
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(result, faces);
    for (kernel::ENTITY* f : faces)
        EXPECT_EQ(getEntityColor(f), 4);
    EXPECT_TRUE(modeler.cache().contains(a[0]));
    EXPECT_EQ(a[0].getSat(), before);
}

// The second record cannot be restored, so the unite fails. The good input must leave the cache as
// well, since its body may have been changed by then; its text is enough to restore it, as the
// last check shows.
TEST_F(Modeling, FailedBooleanLeavesNoChangedBodyUnderTheInputText) {
    CDbAcisEntityData good = record(makeBlock(0, 0, 0, 1, 1, 1));
    Entities in = {good, CDbAcisEntityData("not sat", Type::Solid)};
    CDbAcisEntityData out;
    EXPECT_EQ(modeler.unite(&in, &out), 0);
    EXPECT_FALSE(modeler.cache().contains(good));
    // Restored afresh, the input is what the host has.
    EXPECT_NEAR(volumeOf(good), 1, 1e-9);
}

// Colours of faces through a boolean: what the result's faces carry.
struct ColourCase {
    const char* name;
    int op;
    std::function<kernel::BODY*()> blank, tool;
    int blankFaces; // result faces coloured as the blank (5)
    int toolFaces;  // result faces coloured as the tool (7)
    friend std::ostream& operator<<(std::ostream& os, const ColourCase& c) { return os << c.name; }
};

// The slab cuts four side faces in two, which with the two ends makes 10, and adds two walls in
// the tool's colour. The joined boxes have six faces: four merged ones and one end keep 5, the far
// end keeps 7. The corner cut leaves the cube's six faces and adds three from the tool.
const ColourCase kColourCases[] = {
    // The slab splits the side faces: each piece keeps the blank's colour.
    {"split_by_a_slab", 2, [] { return makeBlock(0, 0, 0, 4, 4, 4); },
     [] { return makeBlock(1, -1, -1, 2, 5, 5); }, 10, 2},
    // Coplanar faces merge; the survivor keeps one colour.
    {"merge_of_adjacent_boxes", 0, [] { return makeBlock(0, 0, 0, 1, 1, 1); },
     [] { return makeBlock(1, 0, 0, 2, 1, 1); }, 5, 1},
    // Trimmed faces keep their colour, cut faces come from the tool.
    {"trim_by_a_corner_box", 2, [] { return makeBlock(0, 0, 0, 2, 2, 2); },
     [] { return makeBlock(1, 1, 1, 3, 3, 3); }, 6, 3},
};

class Colours : public Modeling, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Colours, FacesKeepTheColourOfWhereTheyCameFrom) {
    const ColourCase& c = GetParam();
    Entities blanks = {record(c.blank(), Type::Solid, 5)}, tools = {record(c.tool(), Type::Solid, 7)};
    CDbAcisEntityData result;
    if (c.op == 2) {
        Entities out;
        ASSERT_EQ(modeler.subtract(&blanks, &tools, &out), 1);
        result = out.at(0);
    } else {
        Entities in = {blanks[0], tools[0]};
        ASSERT_EQ(modeler.unite(&in, &result), 1);
    }
    // Read back from the text alone, so the colours went through SAT too.
    CAsObj* obj = CAsViewer::restoreFromSat(result);
    ASSERT_NE(obj, nullptr);
    kernel::ENTITY_LIST faces, edges;
    kernel::api_get_faces(obj->getBody(), faces);
    kernel::api_get_edges(obj->getBody(), edges);
    int five = 0, seven = 0;
    for (kernel::ENTITY* f : faces) {
        // Looks at the attribute on the face itself, so a colour that is merely inherited from an
        // owner does not pass.
        CAsAcadColorAttrib* a = findColorAttrib(f);
        ASSERT_NE(a, nullptr);
        five += a->colour() == 5;
        seven += a->colour() == 7;
    }
    EXPECT_EQ(five, c.blankFaces);
    EXPECT_EQ(seven, c.toolFaces);
    // Edges the boolean made take their face's colour through their owners.
    for (kernel::ENTITY* e : edges)
        EXPECT_NE(getEntityColor(e), ColorByLayer);
    delete obj;
}

INSTANTIATE_TEST_SUITE_P(Booleans, Colours, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entry i is the grey (i, i, i), except for red in entry 0 and blue in entry 6. Colour numbers
// count from 1, so these are colours 1 and 7, and neither can be mistaken for a grey on the way
// back.
HostPalette greyPalette() {
    HostPalette p;
    for (int i = 0; i < 256; ++i)
        p.entries[i] = static_cast<std::uint32_t>((i << 16) | (i << 8) | i);
    p.entries[0] = 0xFF0000;
    p.entries[6] = 0x0000FF;
    return p;
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as empty text.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Five faces have colour 1, which is written as red and read back as 1. The sixth is by layer and
// goes out as the 7 passed to exportSat(), that is blue, and comes back as 7. Hence the five and
// one at the end.
TEST_F(Modeling, ExportedColoursComeBackOnImportAndTheCachedBodyIsUnchanged) {
    testing_support::TempHome home;
    kernel::BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    setBodyColor(block, 1);
    kernel::FACE* byLayer = static_cast<kernel::FACE*>(nullptr);
    {
        kernel::ENTITY_LIST faces;
        kernel::api_get_faces(block, faces);
        byLayer = static_cast<kernel::FACE*>(faces[0]);
        // Set after the whole body was coloured, since colouring the body later would overwrite
        // it. The pointer stays usable because record() caches this same body.
        setEntityColor(byLayer, ColorByLayer);
    }
    CDbAcisEntityData in = record(block);
    kernel::BODY* cached = modeler.cache().getObject(in)->getBody();
    const HostPalette palette = greyPalette();
    const std::filesystem::path file = home.root() / "out.sat";
    Entities list = {in};
    ASSERT_EQ(modeler.exportSat(file.c_str(), &list, 7, &palette, 70), 1);
    const std::string text = fileText(file);
    EXPECT_EQ(text.rfind("700 ", 0), 0u);
    EXPECT_NE(text.find("rgb_color-st-attrib"), std::string::npos);
    // The by-layer face is still by layer in the cache, the rest still 1.
    EXPECT_EQ(findColorAttrib(byLayer)->colour(), ColorByLayer);
    // The file needs rgb_color attributes, but they must not remain on the faces of the cached
    // body.
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(cached, faces);
    for (kernel::ENTITY* f : faces)
        EXPECT_EQ(kernel::find_attrib(f, "rgb_color"), nullptr);
    // Every later text is 6.0 again.
    std::string again;
    // The version asked for in the export must not carry over into texts written later.
    ASSERT_EQ(modeler.getSatText(in, &again, 600), 1);
    EXPECT_EQ(again.rfind("600 ", 0), 0u);

    Entities back;
    ASSERT_EQ(modeler.importSat(file.c_str(), 3, &palette, &back), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].getType(), Type::Solid);
    kernel::BODY* imported = modeler.cache().getObject(back[0])->getBody();
    kernel::ENTITY_LIST importedFaces;
    kernel::api_get_faces(imported, importedFaces);
    int red = 0, blue = 0;
    for (kernel::ENTITY* f : importedFaces) {
        red += getEntityColor(f) == 1;
        blue += getEntityColor(f) == 7;
    }
    EXPECT_EQ(red, 5);
    EXPECT_EQ(blue, 1);
}

// The palette has 256 entries, so colour 300 has none. The refusal must come before the file is
// created and must leave the faces with their colour.
TEST_F(Modeling, IndexOutsideThePaletteIsRefusedAndChangesNothing) {
    testing_support::TempHome home;
    kernel::BODY* block = makeBlock(0, 0, 0, 1, 1, 1);
    setBodyColor(block, 300);
    CDbAcisEntityData in = record(block);
    const HostPalette palette = greyPalette();
    const std::filesystem::path file = home.root() / "refused.sat";
    Entities list = {in};
    EXPECT_EQ(modeler.exportSat(file.c_str(), &list, 7, &palette, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(modeler.cache().getObject(in)->getBody(), faces);
    for (kernel::ENTITY* f : faces)
        EXPECT_EQ(getEntityColor(f), 300);
}

// The export is run repeatedly with a fault at one step after another. After each fault the target
// must hold either the whole old text or a complete new one, and no temporary may be left beside
// it.
TEST_F(Modeling, AnExportFailingAtAnyStepKeepsTheOldFileAndSaysSo) {
    testing_support::TempHome home;
    CDbAcisEntityData in = record(makeBlock(0, 0, 0, 1, 1, 1));
    const HostPalette palette = greyPalette();
    const std::filesystem::path file = home.root() / "model.sat";
    const std::string old = "the previous export\n";
    std::ofstream(file, std::ios::binary) << old;
    Entities list = {in};
    const int steps = files::failEachStep(
        [&] { return modeler.exportSat(file.c_str(), &list, 7, &palette, 0); },
        [&](int step, int result) {
            EXPECT_EQ(result, 0) << "step " << step;
            EXPECT_EQ(modeler.lastError(), kernel::err::WriteFailed);
            // Only the folder sync comes after the rename.
            const std::string now = fileText(file);
            // The end marker is the last thing in a SAT text, so finding it tells a finished file
            // from one broken off.
            EXPECT_TRUE(now == old || now.find("End-of-ACIS-data") != std::string::npos) << step;
            int entries = 0;
            // Counts names that begin with a dot, as the temporary's does.
            for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(home.root()))
                entries += e.path().filename().string()[0] == '.';
            EXPECT_EQ(entries, 0) << "a temporary was left at step " << step;
        });
    // A lower bound, so that the test cannot pass because hardly any step was made to fail.
    EXPECT_GE(steps, 8);
    EXPECT_NE(fileText(file), old);
    Entities back;
    ASSERT_EQ(modeler.importSat(file.c_str(), 2, &palette, &back), 1);
    EXPECT_EQ(back.size(), 1u);
}

TEST_F(Modeling, SatTextInARequestedVersion) {
    CDbAcisEntityData in = record(makeBlock(0, 0, 0, 1, 1, 1));
    std::string seven, six;
    ASSERT_EQ(modeler.getSatText(in, &seven, 700), 1);
    EXPECT_EQ(seven.rfind("700 ", 0), 0u);
    ASSERT_EQ(modeler.getSatText(in, &six, 600), 1);
    EXPECT_EQ(six.rfind("600 ", 0), 0u);
    // Text already in the string must be cleared when the version is refused. The 600 text is then
    // asked for once more, to show that the failed call left no version setting behind.
    std::string bad = "left alone?";
    EXPECT_EQ(modeler.getSatText(in, &bad, 9999), 0);
    EXPECT_TRUE(bad.empty());
    ASSERT_EQ(modeler.getSatText(in, &six, 600), 1);
    EXPECT_EQ(six.rfind("600 ", 0), 0u);
}

TEST_F(Modeling, CheckOfACleanBodyGivesNoLines) {
    testing_support::TempHome home;
    CDbAcisEntityData in = record(makeBlock(0, 0, 0, 1, 1, 1));
    // Findings are appended to what the caller already has, so a line of the host must survive and
    // stay the only one.
    std::vector<std::string> lines = {"host line"};
    ASSERT_EQ(modeler.checkEntity(in, &lines), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "host line");
}

// A loose copy of the first entity the lister finds in the body.
kernel::ENTITY* looseCopy(kernel::BODY* body,
                          kernel::outcome (*lister)(kernel::ENTITY*, kernel::ENTITY_LIST&)) {
    // Copying detaches the entity from its body, so it can be saved without its owner. The caller
    // has to delete the copy, and the body must contain at least one entity of the kind listed.
    kernel::ENTITY_LIST list;
    lister(body, list);
    kernel::ENTITY* copy = nullptr;
    kernel::api_copy_entity(list[0], copy);
    return copy;
}

// Faces, wires, shells and lumps each get a body built around them; an edge does not. One entity
// that fails must not stop those after it, so the import returns 1 while the error code still
// tells of the edge.
TEST_F(Modeling, ImportMakesABodyAroundEachLooseEntityAndTypesIt) {
    testing_support::TempHome home;
    kernel::BODY* block = makeBlock(0, 0, 0, 2, 2, 2);
    kernel::BODY* wires = kernel_test::makeWireBody();
    kernel::ENTITY_LIST saved;
    saved.add(makeBlock(0, 0, 0, 1, 1, 1));
    saved.add(looseCopy(block, kernel::api_get_faces));
    saved.add(looseCopy(block, kernel::api_get_edges));
    saved.add(kernel_test::makeSplineSheet());
    saved.add(looseCopy(wires, kernel::api_get_wires));
    saved.add(looseCopy(block, kernel::api_get_shells));
    saved.add(looseCopy(block, kernel::api_get_lumps));
    const std::filesystem::path file = home.root() / "mixed.sat";
    {
        // Written with the kernel directly, because the records exportSat() takes stand for whole
        // bodies and could not put loose entities into a file.
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(kernel::api_save_entity_list(f, true, saved).ok());
        std::fclose(f);
    }
    // Everything saved is deleted before the import, so what comes back can be built from the file
    // alone.
    kernel_test::deleteAll(saved);
    kernel::api_del_entity(block);
    kernel::api_del_entity(wires);

    const HostPalette palette = greyPalette();
    const CDbAcisEntityData host("host's own", Type::Sheet);
    Entities out = {host};
    ASSERT_EQ(modeler.importSat(file.c_str(), 2, &palette, &out), 1);
    // The edge has no body to go in and is left out; the rest keep their order.
    EXPECT_EQ(modeler.lastError(), kernel::err::ApiFailed);
    // The host's own record comes first, then the block, face, spline sheet, wire, shell and lump.
    // The edge would have stood between face and sheet. The face of the 2-cube therefore sits at
    // index 2 with area 4, and the shell and lump at 5 and 6 with volume 8 each.
    const Type expected[] = {Type::Sheet,  Type::Solid, Type::Region, Type::Sheet,
                             Type::Region, Type::Solid, Type::Solid};
    ASSERT_EQ(out.size(), std::size(expected));
    EXPECT_EQ(out[0].getSat(), host.getSat());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].getType(), expected[i]) << "record " << i;
    EXPECT_NEAR(massOf(out[1]).volume, 1, 1e-9);
    EXPECT_NEAR(massOf(out[2]).area, 4, 1e-9);
    EXPECT_NEAR(massOf(out[5]).volume, 8, 1e-9);
    EXPECT_NEAR(massOf(out[6]).volume, 8, 1e-9);
    for (std::size_t i = 1; i < out.size(); ++i)
        EXPECT_TRUE(modeler.cache().contains(out[i])) << "record " << i;
}

struct BadFileCase {
    const char* name;
    const char* text; // null: no such file
    bool emptiesOut;  // a failed restore empties out; a file that does not open leaves it alone
    friend std::ostream& operator<<(std::ostream& os, const BadFileCase& c) { return os << c.name; }
};

// The last text starts like a proper file, but its lump record breaks off before the closing #, so
// the reader fails midway instead of at the header.
const BadFileCase kBadFileCases[] = {
    {"missing", nullptr, false},
    {"not_sat", "this is no SAT file\n", true},
    {"cut_short",
     "700 0 1 0\n@4 test @12 ACIS 7.0 NT @24 Thu Jan 01 00:00:00 2026\n1 1e-06 1e-10\n"
     "body $1 -1 $-1 $2 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $3",
     true},
};

class BadFiles : public Modeling, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, FailedImportReturnsZero) {
    const BadFileCase& c = GetParam();
    testing_support::TempHome home;
    const std::filesystem::path file = home.root() / "bad.sat";
    if (c.text)
        std::ofstream(file, std::ios::binary) << c.text;
    const HostPalette palette = greyPalette();
    // Starts with one record to tell the outcomes apart: a file that does not open leaves it in
    // place, a failed restore empties the list.
    Entities out = {record(makeBlock(0, 0, 0, 1, 1, 1))};
    EXPECT_EQ(modeler.importSat(file.c_str(), 2, &palette, &out), 0);
    EXPECT_EQ(out.empty(), c.emptiesOut);
    // A file that does not open is no kernel failure.
    EXPECT_EQ(modeler.lastError() != 0, c.text != nullptr);
    EXPECT_EQ(modeler.importSat(nullptr, 2, &palette, &out), 0);
}

INSTANTIATE_TEST_SUITE_P(Sat, BadFiles, ::testing::ValuesIn(kBadFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Volumes and areas are not negative, so -1 can stand for a missing value and be compared exactly.
const double unknown = -1;

struct FileCase {
    const char* name;
    int records; // 0: the file holds nothing a body can be made around
    Type type;
    double volume, area; // unknown: not measured
    friend std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }
};

// The inch box: its corners as the file gives them.
const double inchSide = 28.74768700015259526 - 26.81085327547805264;
// Used with inchSide for a box on a square base: two squares and four side faces give the area 2 *
// (s * s + 2 * s * h).
const double inchHeight = 1.440900889775849736;

// Values follow from the shapes: side 5 gives 125 and 150, and the cylinder has radius 10 and
// height 20. The cone's volume is pi * 0.25 * 0.25 / 3 = pi/48. Both tori have the radii 32 and
// 10. For the torus piece, 3 + cos v integrated over a quarter turn is 3 pi/2 + 1, times pi/2 for
// the other angle. Sheets, regions and wires have volume 0.
const FileCase kFileCases[] = {
    {"acadsharp_AC1015dxf_0_box_v400_fromdxf.sat", 1, Type::Solid, 125, 150},
    {"adapy_3_plates_ellipse_v2000.sat", 1, Type::Sheet, 0, unknown},
    {"adapy_bsplinesurfacewithknots_v3000.sat", 1, Type::Sheet, 0, unknown},
    {"adapy_flat_plate_sesam_sheet_v2000.sat", 1, Type::Region, 0, 100},
    {"adapy_single_beam_sesam_wire_v2000.sat", 1, Type::Region, 0, 0},
    {"ansys_implant_rod_v2800.sat", 1, Type::Solid, unknown, unknown},
    {"dagmc_cones_v1900.sat", 1, Type::Solid, unknown, unknown},
    {"dagmc_cylinder_v1900.sat", 1, Type::Solid, pi * 100 * 20, 2 * pi * 10 * 20 + 2 * pi * 100},
    // A cone of radius 0.25 and height 1 closed at its apex by an edge without a curve.
    {"ezdxf_3dsolids0_cone_v700_fromdxf.sat", 1, Type::Solid, pi / 48,
     pi * 0.25 * 0.25 + pi * 0.25 * std::sqrt(1 + 0.25 * 0.25)},
    {"ezdxf_3dsolids1_adeskmaterial_v700_fromdxf.sat", 1, Type::Solid, unknown, unknown},
    {"ezdxf_3dsolids3_cyl_adeskmaterial_v700_fromdxf.sat", 1, Type::Solid, unknown, unknown},
    {"ezdxf_cube777_v700.sat", 1, Type::Solid, 777.0 * 777 * 777, 6.0 * 777 * 777},
    {"ezdxf_torus_r2000dxf_v400_fromdxf.sat", 1, Type::Solid, 2 * pi* pi * 32 * 100, 4 * pi* pi * 32 * 10},
    {"ezdxf_torus_r2007dxf_v700_fromdxf.sat", 1, Type::Solid, 2 * pi* pi * 32 * 100, 4 * pi* pi * 32 * 10},
    {"libredwg_Surface2004dxf_1_spline_v20800_fromdxf.sat", 1, Type::Sheet, 0, unknown},
    {"libredwg_Surface2004dxf_2_torus_sphere_v20800_fromdxf.sat", 1, Type::Sheet, 0, unknown},
    {"libredwg_TS1dxf_0_box_inch_v400_fromdxf.sat", 1, Type::Solid, inchSide* inchSide* inchHeight,
     2 * (inchSide * inchSide + 2 * inchSide * inchHeight)},
    {"libredwg_example2000dxf_0_region_v400_fromdxf.sat", 1, Type::Region, 0, unknown},
    {"libredwg_exampler14dxf_1_solid_v106_fromdxf.sat", 1, Type::Solid, unknown, unknown},
    {"meshkit_brick_v1600.sat", 1, Type::Solid, 1, 6},
    // A quarter of the torus (R 3, r 1) in both angles, on the outer side.
    {"meshkit_pieceOfTorus01_v2400.sat", 1, Type::Sheet, 0, pi / 2 * (3 * pi / 2 + 1)},
    {"meshkit_singleholesurf_v1600.sat", 1, Type::Region, 0, unknown},
    {"meshkit_sphere_v1600.sat", 1, Type::Solid, 4 * pi * 1000 / 3, 4 * pi * 100},
    {"meshkit_spline_v1900.sat", 0, Type::Solid, unknown, unknown}, // a single free edge
    {"meshkit_squaresurf_v1600.sat", 1, Type::Region, 0, 1},
};

class Files : public Modeling, public ::testing::WithParamInterface<FileCase> {
protected:
    // The 1 added in the tolerance keeps it above zero for sheets, whose expected volume is 0.
    // Bodies without known values are not restored at all.
    void expectMeasures(const CDbAcisEntityData& e) {
        const FileCase& c = GetParam();
        if (c.volume == unknown && c.area == unknown)
            return;
        const Mass m = massOf(e);
        if (c.volume != unknown) {
            EXPECT_NEAR(m.volume, c.volume, 1e-6 * (1 + c.volume));
        }
        if (c.area != unknown) {
            EXPECT_NEAR(m.area, c.area, 1e-6 * (1 + c.area));
        }
    }
};

// Takes each file through the whole chain: import, check, export and import of the body alone,
// then a unite whose result is exported and read again. Later steps use the records of earlier
// ones, hence the fatal assertions along the way.
TEST_P(Files, ImportCheckUniteExportAndReadAgain) {
    const FileCase& c = GetParam();
    testing_support::TempHome home;
    const HostPalette palette = greyPalette();
    const std::string path = testing_support::fixture(std::string("sat/") + c.name).string();
    const CDbAcisEntityData host("host's own", Type::Solid);
    Entities in = {host};
    ASSERT_EQ(modeler.importSat(path.c_str(), 2, &palette, &in), 1);
    // Import appends to the list: the host's record stays at index 0 and the new one follows it. A
    // file with nothing usable still returns 1 and adds no record.
    ASSERT_EQ(in.size(), 1u + c.records);
    EXPECT_EQ(in[0].getSat(), host.getSat());
    if (c.records == 0) {
        // The refused entity is not silently lost: its error stays readable.
        EXPECT_EQ(modeler.lastError(), kernel::err::ApiFailed);
        return;
    }
    const CDbAcisEntityData imported = in[1];
    EXPECT_EQ(imported.getType(), c.type);
    std::vector<std::string> lines;
    EXPECT_EQ(modeler.checkEntity(imported, &lines), 1);
    EXPECT_TRUE(lines.empty()) << lines.front();
    expectMeasures(imported);

    // The imported body goes out and comes back as it was.
    const std::filesystem::path copy = home.root() / "copy.sat";
    Entities one = {imported};
    ASSERT_EQ(modeler.exportSat(copy.c_str(), &one, 2, &palette, 0), 1);
    Entities back;
    ASSERT_EQ(modeler.importSat(copy.string().c_str(), 2, &palette, &back), 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].getType(), c.type);
    expectMeasures(back[0]);

    // The unit cube lies far away from the model, so the unite must add a volume of exactly 1
    // without cutting any faces, yet the imported body still has to pass through a boolean.
    Entities pair = {imported, record(makeBlock(-1e5, -1e5, -1e5, -1e5 + 1, -1e5 + 1, -1e5 + 1))};
    CDbAcisEntityData united;
    ASSERT_EQ(modeler.unite(&pair, &united), 1) << "error " << modeler.lastError();
    if (c.volume != unknown) {
        EXPECT_NEAR(volumeOf(united), c.volume + 1, 1e-6 * (2 + c.volume));
    }
    const std::filesystem::path file = home.root() / "again.sat";
    Entities out = {united};
    ASSERT_EQ(modeler.exportSat(file.c_str(), &out, 2, &palette, 0), 1);
    Entities again;
    ASSERT_EQ(modeler.importSat(file.string().c_str(), 2, &palette, &again), 1);
    ASSERT_EQ(again.size(), 1u);
    // Compared with the united body and not with the table, so that files of unknown volume are
    // checked as well.
    EXPECT_NEAR(volumeOf(again[0]), volumeOf(united), 1e-6 * (1 + std::abs(volumeOf(united))));
}

INSTANTIATE_TEST_SUITE_P(Sat, Files, ::testing::ValuesIn(kFileCases), [](const auto& info) {
    // Test names may hold letters, digits and underscores, so the dots of the file names are
    // replaced. The cast keeps isalnum() defined for characters that are negative as plain char.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

} // namespace
