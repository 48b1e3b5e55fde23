// SAT save and restore: round trips per geometry type and version, the
// fixture files of other programs, and damaged input.
#include "kernel/Kernel.h"
#include "kernel_testing/TestBodies.h"
#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

using namespace kernel;
using namespace kernel_test;

namespace {

// Written out it has exactly 24 characters, which is the count the header test expects in front of
// it.
const char* const kDate = "Fri Dec 18 12:00:00 2026";

// The settings the bridge makes at start-up, and a fixed date.
class SatEnvironment : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so no test works with half-made
    // settings. File info, save version and date are kernel-wide state, not members, which is why
    // TearDown has to put them back.
    void SetUp() override {
        FileInfo info;
        info.set_product_id("rava");
        info.set_units(1000.0);
        ASSERT_TRUE(api_set_file_info(FileIdent | FileUnits, info).ok());
        ASSERT_TRUE(api_save_version(6, 0).ok());
        set_save_date(kDate);
        // Counted last, so anything the settings themselves create belongs to the baseline and not
        // to the test.
        m_live = kernelLiveObjects();
    }
    // Runs after a failed ASSERT too. A test that returns early with bodies still alive therefore
    // reports a second failure here, which follows from the first one.
    void TearDown() override {
        // Null ends the fixed date, and saves use the current time again.
        set_save_date(nullptr);
        api_save_version(6, 0);
        EXPECT_EQ(kernelLiveObjects(), m_live) << "entities left behind";
    }
    std::size_t m_live = 0;
};

// A file that cannot be opened gives an empty string and no error, so a caller that needs the file
// has to check for that. Binary mode keeps the line ends as they are on disk.
std::string readFile(const std::string& relative) {
    std::ifstream in(testing_support::fixture(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A restored list can also hold entities that are no body, such as the free edge of
// meshkit_spline, so this can be less than list.count().
int bodiesIn(const ENTITY_LIST& list) {
    int n = 0;
    for (ENTITY* e : list)
        n += is_BODY(e) ? 1 : 0;
    return n;
}

// Gathers the results for every listed entity in one list and counts that. The lister's outcome is
// not looked at, so a failure shows only as a wrong count.
int countIn(const ENTITY_LIST& list, outcome (*lister)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST all;
    for (ENTITY* e : list)
        lister(e, all);
    return all.count();
}

// Pools the findings of api_check_entity over the whole list; 0 means that no entity had any.
int problemsIn(const ENTITY_LIST& list) {
    ENTITY_LIST problems;
    for (ENTITY* e : list)
        api_check_entity(e, &problems);
    return problems.count();
}

} // namespace

// ---- round trip per geometry type

struct GeometryCase {
    const char* name;
    // The caller owns the new body and deletes it with api_del_entity.
    std::function<BODY*()> make;
    const char* record; // a record the text must hold
    // googletest prints the parameter of a failing test through this operator; without it the
    // struct would appear as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const GeometryCase& c) { return os << c.name; }
};

class GeometryRoundTrip : public SatEnvironment, public ::testing::WithParamInterface<GeometryCase> {};

// Compares saved texts instead of geometry: a number, link or attribute lost on the way makes the
// second text differ from the first. This needs the fixed date of the fixture, since two saves a
// second apart would otherwise differ in their headers.
TEST_P(GeometryRoundTrip, RestoredBodySavesToTheSameText) {
    const GeometryCase& c = GetParam();
    BODY* body = c.make();
    std::string first = saveText(body);
    api_del_entity(body);
    // Makes sure the case really covers its geometry; two equal texts without the wanted record
    // would prove nothing about it.
    ASSERT_NE(first.find(c.record), std::string::npos) << first;

    ENTITY_LIST restored;
    outcome o = restoreText(first, restored);
    ASSERT_TRUE(o.ok()) << o.message();
    // An ASSERT, because the next line reads restored[0].
    ASSERT_EQ(restored.count(), 1);
    ASSERT_TRUE(is_BODY(restored[0]));
    EXPECT_EQ(problemsIn(restored), 0);
    EXPECT_EQ(saveText(restored), first);
    deleteAll(restored);
}

// The colour and the transform are handed to the body and not deleted here. Deleting the body has
// to release them as well. The rotation is 0.5 radians about the z axis, so the matrix holds sines
// and cosines with long fractions.
BODY* blockWithColourAndTransform() {
    BODY* b = makeBlock(-1, -2, -3, 1, 2, 3);
    new ATTRIB_RGB(b->lump()->shell()->face(), 0.25, 0.5, 1.0);
    b->set_transform(new TRANSFORM(rotate_transf(0.5, {0, 0, 1}) * translate_transf({1, 2, 3})));
    return b;
}

// The cylinder is looked up as cone-surface, because SAT has one record for cones and cylinders.
// Sizes such as 0.1 and 1e-3 have no exact binary form, so they also try the number formatting.
const GeometryCase kGeometryCases[] = {
    {"PlanesAndLines", [] { return makeBlock(0, 0, 0, 1.5, 2.25, 1e-3); }, "plane-surface"},
    {"CylinderAndCircles", [] { return makeCylinder(2.5, 10); }, "cone-surface"},
    {"ConeFrustum", [] { return makeCone(4, 1, 3); }, "ellipse-curve"},
    {"Sphere", [] { return makeSphere(0.1); }, "sphere-surface"},
    {"Torus", [] { return makeTorus(5, 1.25); }, "torus-surface"},
    {"SplineSheet", makeSplineSheet, "spline-surface"},
    {"WireWithSplineEdge", makeWireBody, "intcurve-curve"},
    {"ColourAndBodyTransform", blockWithColourAndTransform, "rgb_color-st-attrib"},
};
// No name generator is given, so the tests are numbered from 0 in table order. A case inserted in
// the middle shifts the numbers of those after it; the printed name still tells them apart.
INSTANTIATE_TEST_SUITE_P(Sat, GeometryRoundTrip, ::testing::ValuesIn(kGeometryCases));

// One third has no finite form in binary or in decimal. A writer that rounds to too few digits
// would bring back a neighbouring double, and the exact comparison would notice.
TEST_F(SatEnvironment, ValuesSurviveTheRoundTripExactly) {
    BODY* body = makeSphere(1.0 / 3.0);
    auto* sphere = static_cast<SPHERE*>(body->lump()->shell()->face()->geometry());
    // Copied out now, because the sphere goes away with the body before the comparison.
    double radius = sphere->radius();
    std::string text = saveText(body);
    api_del_entity(body);
    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(text, restored).ok());
    auto* back = static_cast<BODY*>(restored[0]);
    auto* s = static_cast<SPHERE*>(back->lump()->shell()->face()->geometry());
    EXPECT_EQ(s->radius(), radius); // bit for bit
    deleteAll(restored);
}

TEST_F(SatEnvironment, HeaderCarriesVersionProductUnitsAndDate) {
    BODY* body = makeBlock(0, 0, 0, 1, 1, 1);
    std::string text = saveText(body);
    api_del_entity(body);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. 600
    // is version 6.0 as major times 100 plus minor, the next 0 is the record count, and 1 is the
    // number of entities.
    EXPECT_EQ(text.rfind("600 0 1 0", 0), 0u) << text.substr(0, 80);
    // Strings are written with their length in front: 4 for the four letters of the product id
    // from SetUp.
    EXPECT_NE(text.find("4 rava "), std::string::npos);
    EXPECT_NE(text.find(std::string("24 ") + kDate), std::string::npos);
    // 1000 is the units value from SetUp; the line break before it pins it to the start of its
    // header line.
    EXPECT_NE(text.find("\n1000 1e-06 1e-10"), std::string::npos);
    EXPECT_NE(text.find("End-of-ACIS-data"), std::string::npos);
}

TEST_F(SatEnvironment, UnfixedDateIsTheCurrentTime) {
    set_save_date(nullptr);
    BODY* body = makeSphere(1);
    std::string a = saveText(body);
    api_del_entity(body);
    EXPECT_EQ(a.find(kDate), std::string::npos);
    EXPECT_NE(a.find(" 24 "), std::string::npos); // a ctime date has 24 characters
}

// Two separate settings can turn the decimal point into a comma: the C++ global locale, used by
// newly made streams, and the C locale, used by printf and strtod. The test changes both, saves
// and restores, and has no ASSERT until both are back, since an early return would leave the comma
// in place for later tests.
TEST_F(SatEnvironment, NumbersIgnoreTheLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet, so it is not deleted here. A locale built with a
    // custom facet has no name, and making it global leaves the C locale alone; that one is set on
    // its own below.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const char* cPrevious = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string the pointer refers to.
    std::string cSaved = cPrevious ? cPrevious : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed
    BODY* body = makeCylinder(0.5, 1.25);
    std::string text = saveText(body);
    api_del_entity(body);
    ENTITY_LIST restored;
    outcome o = restoreText(text, restored);
    // On failure the error message takes the place of the text, so the comparison at the end fails
    // and shows it.
    std::string again = o.ok() ? saveText(restored) : o.message();
    deleteAll(restored);
    std::setlocale(LC_NUMERIC, cSaved.c_str());
    std::locale::global(previous);
    EXPECT_NE(text.find("0.5 "), std::string::npos);
    EXPECT_EQ(text.find("0,5"), std::string::npos);
    EXPECT_EQ(again, text);
}

TEST_F(SatEnvironment, SavesThroughACStream) {
    BODY* body = makeTorus(3, 1);
    std::string text = saveText(body);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ENTITY_LIST list;
    list.add(body);
    // The flag selects the text form; the last check of this test passes false and expects
    // NotSupported.
    ASSERT_TRUE(api_save_entity_list(f, true, list).ok());
    api_del_entity(body);
    // Goes back to the start, and is also required by C between writing to a stream and reading
    // from it.
    std::rewind(f);
    ENTITY_LIST restored;
    ASSERT_TRUE(api_restore_entity_list(f, true, restored).ok());
    std::fclose(f);
    EXPECT_EQ(saveText(restored), text);
    deleteAll(restored);
    // Bad arguments have to come back as error codes. stdout serves only as a stream that is not
    // null, so that the flag is what gets refused.
    EXPECT_EQ(api_restore_entity_list(nullptr, true, restored).error_number(), err::NullArgument);
    EXPECT_EQ(api_save_entity_list(stdout, false, restored).error_number(), err::NotSupported);
}

// The face counts tell the bodies apart: 1 for the sphere, 6 for the block. Swapped bodies would
// fail both checks.
TEST_F(SatEnvironment, SeveralBodiesKeepTheirOrder) {
    ENTITY_LIST list;
    list.add(makeSphere(1));
    list.add(makeBlock(0, 0, 0, 1, 1, 1));
    std::string text = saveText(list);
    deleteAll(list);
    EXPECT_EQ(text.rfind("600 0 2 0", 0), 0u);
    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(text, restored).ok());
    ASSERT_EQ(restored.count(), 2);
    EXPECT_EQ(countOf(restored[0], api_get_faces), 1);
    EXPECT_EQ(countOf(restored[1], api_get_faces), 6);
    deleteAll(restored);
}

// ---- save versions

struct VersionCase {
    const char* name;
    int major, minor;
    // Start of the saved text. The version comes first, so 7 and 0 give "700", followed by the
    // counts for one body.
    const char* header;
    bool countedStrings; // "@n text"
    // Whether the edge records carry their start and end parameters.
    bool edgeParams;
    friend std::ostream& operator<<(std::ostream& os, const VersionCase& c) { return os << c.name; }
};

class SaveVersions : public SatEnvironment, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SaveVersions, WritesTheLayoutAndReadsItBack) {
    const VersionCase& c = GetParam();
    // The version is a global setting that saveText picks up, so it has to be set before the save.
    // It still holds for the second save below, and TearDown returns it to 6.0.
    ASSERT_TRUE(api_save_version(c.major, c.minor).ok());
    BODY* body = makeCylinder(1, 2);
    std::string text = saveText(body);
    api_del_entity(body);
    EXPECT_EQ(text.rfind(c.header, 0), 0u) << text.substr(0, 40);
    // Compares two booleans, so the counted form has to be missing in older versions just as it
    // has to be present in the newer one.
    EXPECT_EQ(text.find("@4 rava") != std::string::npos, c.countedStrings);
    // A closed circle edge runs 0 .. 2 pi.
    EXPECT_EQ(text.find(" 0 $") != std::string::npos && text.find("6.283185307179586") != std::string::npos,
              c.edgeParams);
    ENTITY_LIST restored;
    outcome o = restoreText(text, restored);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_EQ(saveText(restored), text);
    EXPECT_EQ(problemsIn(restored), 0);
    deleteAll(restored);
}

// The versions lie on both sides of each layout change: edge parameters are expected from 5.0 on
// but not in 4.0, counted strings in 7.0 but not in 6.0.
const VersionCase kVersionCases[] = {
    {"V2_0", 2, 0, "200 0 1 0", false, false}, {"V4_0", 4, 0, "400 0 1 0", false, false},
    {"V5_0", 5, 0, "500 0 1 0", false, true},  {"V6_0", 6, 0, "600 0 1 0", false, true},
    {"V7_0", 7, 0, "700 0 1 0", true, true},
};
INSTANTIATE_TEST_SUITE_P(Sat, SaveVersions, ::testing::ValuesIn(kVersionCases));

// One version above and one below the accepted range. The refusal already comes when the version
// is set; nothing is saved here.
TEST_F(SatEnvironment, UnwritableVersionFailsTheSave) {
    EXPECT_EQ(api_save_version(21, 0).error_number(), err::UnsupportedVersion);
    EXPECT_EQ(api_save_version(1, 6).error_number(), err::UnsupportedVersion);
}

// ---- files written by other programs

struct FixtureCase {
    const char* file;
    int bodies;
    int faces;
    int edges;
    friend std::ostream& operator<<(std::ostream& os, const FixtureCase& c) { return os << c.file; }
};

class Fixtures : public SatEnvironment, public ::testing::WithParamInterface<FixtureCase> {};

// Text from another program need not match the kernel's own spelling, so it is not compared
// directly. The first save is the reference instead: restoring and saving it again must change
// nothing.
TEST_P(Fixtures, RestoreToTheirBodiesAndSaveStably) {
    const FixtureCase& c = GetParam();
    std::string text = readFile(std::string("sat/") + c.file);
    // readFile returns an empty string for a file it cannot open, and that is caught here instead
    // of as a restore error.
    ASSERT_FALSE(text.empty());
    ENTITY_LIST list;
    outcome o = restoreText(text, list);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_EQ(bodiesIn(list), c.bodies);
    EXPECT_EQ(countIn(list, api_get_faces), c.faces);
    EXPECT_EQ(countIn(list, api_get_edges), c.edges);
    EXPECT_EQ(problemsIn(list), 0);
    std::string first = saveText(list);
    deleteAll(list);
    ENTITY_LIST again;
    o = restoreText(first, again);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_EQ(saveText(again), first);
    deleteAll(again);
}

// A text of 1000 bytes is cut to 100, 500 and 900. The restore has to fail and leave the list
// empty; entities built before the cut was reached would show in the live count of TearDown.
TEST_P(Fixtures, TruncatedCopiesFailCleanly) {
    std::string text = readFile(std::string("sat/") + GetParam().file);
    for (double part : {0.1, 0.5, 0.9}) {
        std::string cut = text.substr(0, static_cast<std::size_t>(static_cast<double>(text.size()) * part));
        ENTITY_LIST list;
        outcome o = restoreText(cut, list);
        EXPECT_FALSE(o.ok()) << part;
        EXPECT_EQ(list.count(), 0);
    }
}

// The numbers are bodies, faces and edges. A box gives 1, 6, 12; a full torus gives 1, 1, 0,
// because its single face closes on itself without an edge.
const FixtureCase kFixtureCases[] = {
    {"acadsharp_AC1015dxf_0_box_v400_fromdxf.sat", 1, 6, 12},
    {"adapy_3_plates_ellipse_v2000.sat", 1, 3, 10},
    {"adapy_bsplinesurfacewithknots_v3000.sat", 1, 1, 4},
    {"adapy_flat_plate_sesam_sheet_v2000.sat", 1, 1, 4},
    {"adapy_single_beam_sesam_wire_v2000.sat", 1, 0, 1},
    {"ansys_implant_rod_v2800.sat", 1, 3, 2},
    {"dagmc_cones_v1900.sat", 1, 32, 44},
    {"dagmc_cylinder_v1900.sat", 1, 3, 2},
    {"ezdxf_3dsolids0_cone_v700_fromdxf.sat", 1, 2, 2},
    {"ezdxf_3dsolids1_adeskmaterial_v700_fromdxf.sat", 1, 9, 21},
    {"ezdxf_3dsolids3_cyl_adeskmaterial_v700_fromdxf.sat", 1, 8, 18},
    {"ezdxf_cube777_v700.sat", 1, 6, 12},
    {"ezdxf_torus_r2000dxf_v400_fromdxf.sat", 1, 1, 0},
    {"ezdxf_torus_r2007dxf_v700_fromdxf.sat", 1, 1, 0},
    {"libredwg_Surface2004dxf_1_spline_v20800_fromdxf.sat", 1, 4, 12},
    {"libredwg_Surface2004dxf_2_torus_sphere_v20800_fromdxf.sat", 1, 4, 12},
    {"libredwg_TS1dxf_0_box_inch_v400_fromdxf.sat", 1, 6, 12},
    {"libredwg_example2000dxf_0_region_v400_fromdxf.sat", 1, 1, 4},
    {"libredwg_exampler14dxf_1_solid_v106_fromdxf.sat", 1, 8, 18},
    {"meshkit_brick_v1600.sat", 1, 6, 12},
    {"meshkit_pieceOfTorus01_v2400.sat", 1, 1, 4},
    {"meshkit_singleholesurf_v1600.sat", 1, 1, 2},
    {"meshkit_sphere_v1600.sat", 1, 1, 0},
    {"meshkit_spline_v1900.sat", 0, 0, 1}, // a free edge, no body
    {"meshkit_squaresurf_v1600.sat", 1, 1, 4},
};
// Covers every TEST_P of the suite, including the look-ahead test at the end of the file.
INSTANTIATE_TEST_SUITE_P(Sat, Fixtures, ::testing::ValuesIn(kFixtureCases));

TEST_F(SatEnvironment, FixtureHeaderIsReported) {
    std::string text = readFile("sat/ezdxf_cube777_v700.sat");
    SatTextStream stream(text);
    ENTITY_LIST list;
    SatHeader header;
    ASSERT_TRUE(api_restore_entity_list_file(&stream, list, &header).ok());
    EXPECT_EQ(header.version, 700);
    EXPECT_EQ(header.productId, "Open Design Alliance ACIS Builder");
    EXPECT_EQ(header.date, "Sat Apr 23 14:35:11 2022");
    // The same double as 1e-06, spelled with 17 digits and a three-digit exponent.
    EXPECT_EQ(header.resabs, 9.9999999999999995e-007);
    deleteAll(list);
}

TEST_F(SatEnvironment, ForeignColourAttributeIsKept) {
    std::string text = readFile("sat/ansys_implant_rod_v2800.sat");
    ENTITY_LIST list;
    ASSERT_TRUE(restoreText(text, list).ok());
    std::string saved = saveText(list);
    deleteAll(list);
    EXPECT_NE(saved.find("rgb_color-st-attrib"), std::string::npos);
    EXPECT_EQ(saved.find("string_attrib"), std::string::npos); // foreign named attributes are dropped
}

// ---- attributes of other classes

namespace {

// An attribute class as a client of the kernel would write it. It needs a type chain, a way to
// save its data and a restore function registered under the joined chain.
class TagAttrib : public ATTRIB {
public:
    explicit TagAttrib(long value) : m_value(value) {}
    // Most derived name first. Joined with '-' this gives "tag-tst-attrib", the name the restore
    // function is registered under; the two have to stay in step.
    std::vector<std::string> sat_type_chain() const override { return {"tag", "tst", "attrib"}; }
    // Writes only the class's own value. The owner and the links of the attribute chain are not
    // its concern.
    void save_data(SatWriteContext& out) const override { out.stream().writeLong(m_value); }
    long value() const { return m_value; }

private:
    long m_value;
};

// Mirror of save_data: it has to read the same values in the same order. The new object is handed
// to the caller, which puts it into the chain.
ATTRIB* restoreTag(SatReadContext& in) {
    return new TagAttrib(in.stream().readLong());
}

} // namespace

// Puts the colour between two tags, 7 and 9, and restores the same text twice. With the class
// registered, the chain comes back in full and in order. Without it both tags drop out, and the
// links on either side of the colour have to be closed up.
TEST_F(SatEnvironment, RegisteredAttributeRestoresAndUnknownOnesAreSteppedOver) {
    // The registration is global and TearDown does not undo it, so the test removes it itself.
    register_attrib_restore("tag-tst-attrib", restoreTag);
    BODY* body = makeSphere(1);
    FACE* face = body->lump()->shell()->face();
    (new TagAttrib(7))->set_owner(face);
    new ATTRIB_RGB(face, 1, 0, 0);
    (new TagAttrib(9))->set_owner(face);
    std::string text = saveText(body);
    api_del_entity(body);
    EXPECT_NE(text.find("tag-tst-attrib "), std::string::npos);

    ENTITY_LIST restored;
    ASSERT_TRUE(restoreText(text, restored).ok());
    FACE* back = static_cast<BODY*>(restored[0])->lump()->shell()->face();
    auto* first = static_cast<TagAttrib*>(back->attrib());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value(), 7);
    ASSERT_NE(first->next(), nullptr);
    // The first next() is the colour and the second is the other tag.
    EXPECT_EQ(static_cast<TagAttrib*>(first->next()->next())->value(), 9);
    deleteAll(restored);

    // Without the class, the chain keeps only the kernel's colour.
    unregister_attrib_restore("tag-tst-attrib");
    ASSERT_TRUE(restoreText(text, restored).ok());
    back = static_cast<BODY*>(restored[0])->lump()->shell()->face();
    ASSERT_NE(back->attrib(), nullptr);
    EXPECT_EQ(back->attrib()->next(), nullptr);
    EXPECT_NE(find_attrib(back, "rgb_color"), nullptr);
    EXPECT_EQ(saveText(restored).find("tag-tst"), std::string::npos);
    deleteAll(restored);
}

// ---- damaged input

struct DamageCase {
    const char* name;
    // A function and not a finished string, because the text is made by the kernel and depends on
    // the settings of SetUp. The table itself is built before any test has run.
    std::function<std::string()> text;
    int error;
    const char* detail; // part of the message
    friend std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }
};

class DamagedInput : public SatEnvironment, public ::testing::WithParamInterface<DamageCase> {};

// Checks the code and part of the message, so a case cannot pass by failing for some other reason.
// The list has to stay empty, and TearDown counts whatever a half-finished restore left behind.
TEST_P(DamagedInput, FailsWithAClearError) {
    const DamageCase& c = GetParam();
    std::string text = c.text();
    ENTITY_LIST list;
    outcome o = restoreText(text, list);
    EXPECT_EQ(o.error_number(), c.error) << o.message();
    EXPECT_NE(o.message().find(c.detail), std::string::npos) << o.message();
    EXPECT_EQ(list.count(), 0);
}

namespace {

// A valid text to be damaged by the cases. The body is deleted again, so only what the restore
// leaves can upset the live count.
std::string goodBlock() {
    set_save_date(kDate);
    BODY* b = makeBlock(0, 0, 0, 1, 1, 1);
    std::string t = saveText(b);
    api_del_entity(b);
    return t;
}

// The spline counterpart of goodBlock, for damage to knots, multiplicities and subtype braces.
std::string goodSheet() {
    set_save_date(kDate);
    BODY* b = makeSplineSheet();
    std::string t = saveText(b);
    api_del_entity(b);
    return t;
}

// Changes the first occurrence only. If the pattern is not there the text comes back unchanged, so
// a damage case whose pattern no longer fits restores without error and fails its test.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Records are numbered from 0: the body is 0, its lump $1, and $3 is a face. A record count of 0
// means that none is stated, so lost data is noticed by the missing end marker; with 500 stated,
// the shortfall itself is reported. Huge counts are expected to be refused as counts, not by
// running out of data. In the surface case the degree rises to 2, which needs at least 3 points in
// that direction, more than the sheet has.
const DamageCase kDamageCases[] = {
    {"Empty", [] { return std::string(); }, err::UnexpectedEnd, "header"},
    {"NotSat", [] { return std::string("hello world"); }, err::BadToken, "not SAT"},
    {"HeaderOnly", [] { return std::string("600 0 1 0"); }, err::UnexpectedEnd, "after the header"},
    {"TruncatedInARecord",
     [] {
         std::string t = goodBlock();
         // 5 is the length of "loop ", so the text ends right behind the record's name and the
         // message can still give it.
         return t.substr(0, t.find("loop ") + 5);
     },
     err::UnexpectedEnd, "(loop): data ends inside the record"},
    {"TruncatedInAToken", [] { return goodBlock().substr(0, goodBlock().find("$", 200) + 1); }, err::BadToken,
     "expected a pointer, found '$'"},
    {"NoEndMarker", [] { return replaced(goodBlock(), "End-of-ACIS-data", ""); }, err::UnexpectedEnd,
     "without End-of-ACIS-data"},
    {"PointerOutOfRange", [] { return replaced(goodBlock(), "body $-1 $1 ", "body $-1 $99999 "); },
     err::BadPointer, "lump $99999 is out of range"},
    {"PointerToTheWrongKind", [] { return replaced(goodBlock(), "body $-1 $1 ", "body $-1 $3 "); },
     err::BadPointer, "record 0 (body): lump $3 points to a face"},
    {"NegativePointer", [] { return replaced(goodBlock(), "body $-1 $1 ", "body $-1 $-7 "); },
     err::BadPointer, "out of range"},
    {"UnknownGeometryRecord", [] { return replaced(goodBlock(), "plane-surface", "blob-surface"); },
     err::UnknownRecord, "'blob-surface'"},
    {"UnknownRecordInUse", [] { return replaced(goodBlock(), "plane-surface", "mystery"); },
     err::UnknownRecord, "points to record 'mystery'"},
    {"BadNumber", [] { return replaced(goodBlock(), "point $-1 0 0 0", "point $-1 0 0.0.1 0"); },
     err::BadToken, "'0.0.1'"},
    {"HugeKnotCount", [] { return replaced(goodSheet(), "none none 2 2", "none none 999999999 2"); },
     err::TooLarge, "knot counts"},
    {"FewerControlPointsThanDegree", [] { return readFile("hostile/sat-bspline-oob-2.sat"); },
     err::BadSplineData, "below degree 8 + 1"},
    {"HugeMultiplicity", [] { return replaced(goodSheet(), "0 1 1 1", "0 1 1 900000000"); },
     err::BadSplineData, "multiplicity"},
    {"SplineSurfaceWithFewerPointsThanItsDegreeNeeds",
     [] { return replaced(replaced(goodSheet(), "nubs 1 1", "nubs 2 1"), "0 1 1 1", "0 2 1 1"); },
     err::BadSplineData, "below degrees 2 x 1 + 1"},
    {"HugeRecordCount", [] { return replaced(goodBlock(), "600 0 1 0", "600 99999999999 1 0"); },
     err::TooLarge, "record count"},
    {"MoreRecordsPromisedThanGiven",
     [] { return replaced(replaced(goodBlock(), "600 0 1 0", "600 500 1 0"), "End-of-ACIS-data", ""); },
     err::UnexpectedEnd, "of 500 records"},
    {"MoreEntitiesThanRecords", [] { return replaced(goodBlock(), "600 0 1 0", "600 0 5000 0"); },
     err::BadRecord, "5000 entities"},
    {"StringLongerThanText", [] { return replaced(goodBlock(), "4 rava", "999999999 rava"); },
     err::UnexpectedEnd, "runs past the end"},
    {"UnclosedSubtype", [] { return replaced(goodSheet(), "} I I I I", "I I I I"); }, err::BadRecord,
     "not closed"},
    {"BadLogical", [] { return replaced(goodBlock(), "forward single", "sideways single"); }, err::BadToken,
     "'sideways'"},
    {"ZeroNormal",
     [] {
         // The first three numbers are a point on the plane and the next three its normal. Only
         // the -1 changes, which leaves the normal 0 0 0.
         return replaced(goodBlock(), "plane-surface $-1 0 0 0 0 0 -1 ", "plane-surface $-1 0 0 0 0 0 0 ");
     },
     err::BadRecord, "(plane-surface): zero normal"},
};
INSTANTIATE_TEST_SUITE_P(Sat, DamagedInput, ::testing::ValuesIn(kDamageCases));

// Cuts at 0, 3, 6 and so on, always short of the end marker, so every piece is incomplete and has
// to fail. ASSERT stops at the first bad cut, and n tells where it was.
TEST_F(SatEnvironment, EveryTruncationFailsWithoutLeaks) {
    std::string text = goodSheet();
    std::size_t end = text.find("End-of-ACIS-data");
    for (std::size_t n = 0; n < end; n += 3) {
        ENTITY_LIST list;
        outcome o = restoreText(text.substr(0, n), list);
        ASSERT_FALSE(o.ok()) << n;
        ASSERT_EQ(list.count(), 0);
    }
}

// A subtype nested in the data that the reader steps over is counted the
// same inside a subtype as after it, so that a later "{ ref n }" names the
// subtype its writer meant; only the word "ref" itself is a reference.
struct NestedSubtypeCase {
    const char* name;
    const char* from;
    const char* to;
    friend std::ostream& operator<<(std::ostream& os, const NestedSubtypeCase& c) { return os << c.name; }
};

class NestedSubtypes : public SatEnvironment, public ::testing::WithParamInterface<NestedSubtypeCase> {};

// The appended "{ ref 2 }" finds the copied surface only if the nested subtype took number 1. A
// reader that missed it would number the copy 1, and the reference would have no target.
TEST_P(NestedSubtypes, KeepLaterReferencesNumbered) {
    std::string sheet = goodSheet();
    std::size_t begin = sheet.find("spline-surface");
    // Includes the '#' that ends the record and the line break after it, so the copy can be
    // inserted as a complete line.
    std::size_t end = sheet.find("#", begin) + 2;
    ASSERT_NE(begin, std::string::npos);
    std::string surface = sheet.substr(begin, end - begin);
    // Subtypes: 0 the sheet's surface, 1 the nested one, 2 the copy of the
    // surface in an extra record that nothing points at.
    std::string text = replaced(sheet, GetParam().from, GetParam().to);
    // Proves that the pattern was found; otherwise the test would run without a nested subtype.
    ASSERT_NE(text, sheet);
    text = replaced(text, "End-of-ACIS-data",
                    surface + "spline-surface $-1 forward { ref 2 } I I I I #\nEnd-of-ACIS-data");
    ENTITY_LIST list;
    outcome o = restoreText(text, list);
    ASSERT_TRUE(o.ok()) << o.message();
    // Nested data that was stepped over and records that nothing points at are not saved, so the
    // result is the undamaged sheet.
    EXPECT_EQ(saveText(list), sheet);
    deleteAll(list);
}

// "reflect" begins with the letters "ref" but is a subtype of its own. Taking it for a reference
// would leave it uncounted and shift the numbers after it.
const NestedSubtypeCase kNestedSubtypeCases[] = {
    {"InsideTheSubtype", "1e-06 \n}", "1e-06 { reflect 0 } \n}"},
    {"AfterTheSubtype", "} I I I I", "} { reflect 0 } I I I I"},
};
INSTANTIATE_TEST_SUITE_P(Sat, NestedSubtypes, ::testing::ValuesIn(kNestedSubtypeCases));

// ---- the kernel's text stream

TEST(SatTextStream, HeaderAtTheEndLeavesThePosition) {
    // Only blanks follow the four numbers, which counts as no header: the call returns 0 and the
    // position goes back to the start. The single "x" in the second text is enough to make the
    // same header valid.
    SatTextStream s("700 0 1 0  \n");
    long v, r, e, f;
    EXPECT_EQ(s.readHeader(v, r, e, f), 0);
    EXPECT_EQ(s.tell(), 0);
    SatTextStream t("700 0 1 0 x");
    EXPECT_EQ(t.readHeader(v, r, e, f), 1);
    EXPECT_EQ(v, 700);
}

// A missing sequence number gives -1 and uses up nothing, so the pointer behind it can still be
// read. In "-3" the dash is a mark and not a sign, hence 3.
TEST(SatTextStream, SequenceBeforeAPointerIsAbsent) {
    SatTextStream s(" $12 -3 face");
    EXPECT_EQ(s.readSequence(), -1);
    EXPECT_EQ(s.readPointer(), 12);
    EXPECT_EQ(s.readSequence(), 3);
}

TEST(SatTextStream, ItemsByTheirFirstCharacter) {
    SatTextStream s("$4 { abc 1 2 } # next");
    // The declarators are initialised from left to right, so a to d receive the items in text
    // order. The caller owns each item.
    std::unique_ptr<SatItem> a(s.readItem()), b(s.readItem()), c(s.readItem()), d(s.readItem());
    EXPECT_EQ(a->tag(), SatItem::Pointer);
    EXPECT_EQ(a->pointer(), 4);
    EXPECT_EQ(b->tag(), SatItem::OpenBrace);
    EXPECT_EQ(c->tag(), SatItem::Text);
    // Text runs up to the next special character and keeps its inner and trailing blanks.
    EXPECT_STREQ(c->text(), "abc 1 2 ");
    EXPECT_EQ(d->tag(), SatItem::CloseBrace);
    // The '#' ends the record, which is reported as null and not as an item.
    EXPECT_EQ(s.readItem(), nullptr);
}

// The result is 1 for the second word and 0 for the first; the digits 1 and 0 are accepted as
// well. The beginning of a word, "rev", is an error.
TEST(SatTextStream, LogicalsMatchWholeWords) {
    SatTextStream s("reversed 1 0 rev");
    EXPECT_EQ(s.readLogical("forward", "reversed"), 1);
    EXPECT_EQ(s.readLogical("forward", "reversed"), 1);
    EXPECT_EQ(s.readLogical("forward", "reversed"), 0);
    EXPECT_THROW(s.readLogical("forward", "reversed"), KernelError);
}

// The level counts down to 1: names above it are followed by '-', and the last one by a blank.
TEST(SatTextStream, WritesIdentifiersAndStrings) {
    SatTextStream s;
    s.writeIdentifier("color", 3);
    s.writeIdentifier("adesk", 2);
    s.writeIdentifier("attrib", 1);
    s.writeString("rava");
    EXPECT_EQ(s.text(), "color-adesk-attrib 4 rava ");
}

TEST(SatTextStream, ShortestNumbersReadBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, 1e-300, -0.0, 123456789.125, 9.9999999999999995e-07}) {
        double back = 0;
        ASSERT_TRUE(parseDouble(formatDouble(v), back));
        EXPECT_EQ(back, v);
    }
    double x = 0;
    // Some C runtimes write exponents with three digits, and such files have to be readable.
    EXPECT_TRUE(parseDouble("1e-010", x));
    EXPECT_EQ(x, 1e-10);
    // The whole string has to be a number. Stopping at the comma and returning 1 would hide the
    // damage.
    EXPECT_FALSE(parseDouble("1,5", x));
    EXPECT_FALSE(parseDouble("", x));
}

// Strict reading refuses a NUL where a read starts on one, and where one
// ends a name or a text item (the lenient reading keeps it in a name and
// stops a text item at it); a number cut short by one is a bad number.
struct NulReadCase {
    // Also becomes part of the test name, so it may hold only letters, digits and underscores and
    // has to be unique in the table.
    const char* name;
    // A std::string, because a plain C string would end at the NUL.
    std::string text;
    std::function<void(SatTextStream&)> read;
    friend std::ostream& operator<<(std::ostream& os, const NulReadCase& c) { return os << c.name; }
};

namespace {
// Adds the NUL as a single character, since inside a literal it would end the conversion to
// std::string. withNul("12", " 3") has 5 bytes.
std::string withNul(const char* before, const char* after) {
    return std::string(before) + '\0' + after;
}
} // namespace

class StrictNul : public ::testing::TestWithParam<NulReadCase> {};

TEST_P(StrictNul, IsABadToken) {
    const NulReadCase& c = GetParam();
    SatTextOptions strict;
    strict.strict = true;
    SatTextStream s(c.text, strict);
    // A catch block instead of EXPECT_THROW, so that the code of the error can be checked and its
    // detail shown.
    try {
        c.read(s);
        ADD_FAILURE() << "read the NUL";
    } catch (const KernelError& e) {
        EXPECT_EQ(e.code(), err::BadToken) << e.detail();
    }
}

const NulReadCase kNulReadCases[] = {
    {"logical", withNul(" ", "forward "), [](SatTextStream& s) { s.readLogical("forward", "reversed"); }},
    {"enum", withNul("", "in "), [](SatTextStream& s) { s.readEnum(containment_table); }},
    {"long_after_digits", withNul("12", " 3"),
     [](SatTextStream& s) {
         // The digits before the NUL make a complete number on their own, so the NUL has to be
         // refused by the second read at the latest.
         s.readLong();
         s.readLong();
     }},
    {"double", withNul(" ", "1e-06 "), [](SatTextStream& s) { s.readDouble(); }},
    {"position", withNul("1 2 ", ""), [](SatTextStream& s) { s.readPosition(); }},
    {"pointer_number", withNul("$", "1 "), [](SatTextStream& s) { s.readPointer(); }},
    {"sequence_number", withNul("-", " "), [](SatTextStream& s) { s.readSequence(); }},
    {"string_count", withNul("", "4 rava"),
     [](SatTextStream& s) {
         char buffer[8];
         s.readStringInto(buffer, sizeof buffer);
     }},
    {"identifier_inside", withNul("plane", "surface "),
     [](SatTextStream& s) {
         char buffer[32];
         s.readIdentifier(buffer, sizeof buffer);
     }},
    {"item_text_inside", withNul("blob x", "y #"), [](SatTextStream& s) { delete s.readItem(); }},
    {"header", withNul("600 0 ", " 0 x"),
     [](SatTextStream& s) {
         long v, r, e, f;
         s.readHeader(v, r, e, f);
     }},
};
INSTANTIATE_TEST_SUITE_P(Stream, StrictNul, ::testing::ValuesIn(kNulReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SatTextStream, LenientReadingKeepsANulInsideAName) {
    const std::string text = withNul("ab", "cd x"); // read in place
    SatTextStream s(text);
    char buffer[16];
    // The five bytes are a, b, NUL, c and d. Only the returned length shows this; as a C string
    // the buffer would seem to end after "ab".
    EXPECT_EQ(s.readIdentifier(buffer, sizeof buffer), 5);
}

// The second pointer of a face record leads to the next face, and $-1 ends the chain. Setting it
// to $3, the first face, closes the chain into a ring.
TEST_F(SatEnvironment, FaceChainRunningIntoItselfIsRefused) {
    // The last face points back at the first: the walk must end, with an error.
    std::string text = replaced(goodBlock(), "face $-1 $-1 ", "face $-1 $3 ");
    ENTITY_LIST list;
    outcome o = restoreText(text, list);
    EXPECT_EQ(o.error_number(), err::BadPointer);
    EXPECT_NE(o.message().find("(face): the face is held twice"), std::string::npos) << o.message();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(SatEnvironment, ListsThatDoNotPointBackAreRefused) {
    ENTITY_LIST two;
    two.add(makeBlock(0, 0, 0, 1, 1, 1));
    two.add(makeBlock(2, 0, 0, 3, 1, 1));
    std::string text = saveText(two);
    deleteAll(two);
    // The first body's first face list continues into the second body's faces.
    std::size_t firstLastFace = text.find("face $-1 $-1 ");
    ASSERT_NE(firstLastFace, std::string::npos);
    // Starts behind the record of the first body's last face and goes on to the second body's
    // lump, its shell, and then the first face after that.
    std::size_t secondFace =
        text.find("face $-1 $", text.find("shell", text.find("lump $-1 $-1", text.find("#", firstLastFace))));
    ASSERT_NE(secondFace, std::string::npos);
    // Each record ends with '#' and numbering starts at 0, so the number of '#' before a record is
    // its index.
    long index = std::count(text.begin(), text.begin() + static_cast<long>(secondFace), '#');
    std::string damaged = text;
    // 13 is the length of "face $-1 $-1 ", so exactly the name and the two pointers are replaced.
    damaged.replace(firstLastFace, 13, "face $-1 $" + std::to_string(index) + " ");
    ENTITY_LIST list;
    outcome o = restoreText(damaged, list);
    EXPECT_EQ(o.error_number(), err::BadPointer) << o.message();
    // The faces of the second body still name their own shell as owner, which is how the joined
    // list is found out.
    EXPECT_NE(o.message().find("does not point back"), std::string::npos) << o.message();
    EXPECT_EQ(list.count(), 0);
}

// Inputs the fuzzer found: each used to crash or hang. Whatever restores must
// save, restore and save again to the same text, and delete cleanly.
struct RegressionCase {
    const char* file;
    friend std::ostream& operator<<(std::ostream& os, const RegressionCase& c) { return os << c.file; }
};

class FuzzRegressions : public SatEnvironment, public ::testing::WithParamInterface<RegressionCase> {};

// Refusing the input is a valid result, and the test then ends early; TearDown still checks that
// nothing was left behind. Only input that restores goes on to the save and the second round.
TEST_P(FuzzRegressions, RestoreSaveAndDeleteSafely) {
    std::ifstream in(std::string(KERNEL_TEST_DATA) + "/sat_regressions/" + GetParam().file, std::ios::binary);
    // Without this a missing file would read as empty text, be refused, and let the test pass.
    ASSERT_TRUE(in) << GetParam().file;
    std::ostringstream s;
    s << in.rdbuf();
    ENTITY_LIST list;
    if (!restoreText(s.str(), list).ok())
        return;
    std::string first = saveText(list);
    // The result is ignored on purpose: such bodies may have problems, but the checker has to get
    // through them.
    problemsIn(list);
    deleteAll(list);
    ENTITY_LIST again;
    ASSERT_TRUE(restoreText(first, again).ok());
    EXPECT_EQ(saveText(again), first);
    deleteAll(again);
}

const RegressionCase kRegressionCases[] = {
    {"orphan_cascade_1.sat"},  {"orphan_cascade_2.sat"},  {"orphan_cascade_3.sat"},
    {"open_partner_ring.sat"}, {"sheared_transform.sat"},
};
INSTANTIATE_TEST_SUITE_P(Sat, FuzzRegressions, ::testing::ValuesIn(kRegressionCases));

TEST_F(SatEnvironment, ScaledLineDirectionIsKeptAsWritten) {
    // A line direction of length 3 carries a parameter scale; the numbers
    // must come back as written, not renormalised.
    BODY* body = makeWireBody();
    std::string text = saveText(body);
    api_del_entity(body);
    std::string scaled =
        replaced(text, "straight-curve $-1 0 0 0 1 0 0 ", "straight-curve $-1 0 0 0 0.3 2.7 1.3 ");
    ASSERT_NE(scaled, text);
    ENTITY_LIST list;
    ASSERT_TRUE(restoreText(scaled, list).ok());
    std::string first = saveText(list);
    // The squares add up to 9.07, a length of about 3.01. Normalised, the first number would be
    // near 0.0996 and this search would find nothing.
    EXPECT_NE(first.find("0.3 2.7 1.3 "), std::string::npos);
    deleteAll(list);
    ASSERT_TRUE(restoreText(first, list).ok());
    EXPECT_EQ(saveText(list), first);
    deleteAll(list);
}

// Streams of other classes look ahead through readChar, tell and seek (the
// default peekToken); reading through them must give the same bodies.
namespace {
// Sends peekToken back to the version in FileInterface, the one a stream class gets when it does
// not override it. The qualified call is not virtual, so it does not come back here.
class PeekThroughReads : public SatTextStream {
public:
    using SatTextStream::SatTextStream;
    std::size_t peekToken(char* buffer, std::size_t capacity) override {
        return FileInterface::peekToken(buffer, capacity);
    }
};
} // namespace

// Reads each file once with the stream's own look-ahead and once with the default. Both lists are
// saved under the same date and version, so any difference in the texts comes from the reading.
TEST_P(Fixtures, ReadThroughTheDefaultLookAheadAlike) {
    std::string text = readFile(std::string("sat/") + GetParam().file);
    ENTITY_LIST fast, slow;
    ASSERT_TRUE(restoreText(text, fast).ok());
    PeekThroughReads stream(text);
    outcome o = api_restore_entity_list_file(&stream, slow);
    ASSERT_TRUE(o.ok()) << o.message();
    EXPECT_EQ(saveText(slow), saveText(fast));
    deleteAll(fast);
    deleteAll(slow);
}
