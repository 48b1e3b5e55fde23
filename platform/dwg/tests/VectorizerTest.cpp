// Flattening entities: coordinates from the property dumps of the fixtures,
// and colours, layers and blocks on small hand-made drawings.
#include "dwg/DwgReader.h"
#include "dwg/Scene.h"

#include "testing/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Checks the flat scene that dwg::vectorizeActiveLayout builds: its items, their loops, colours
// and text, and the complete flag. Drawings come in two ways: two tests send fixture files through
// dwg::readDrawing and the helper process, while the others hand JSON straight to parse. Most of
// that JSON is put together by drawing, which wraps entity text in a model space block with a
// fixed set of layers, and line supplies the usual entity. parse records a failure and returns
// null on bad JSON, so each test asserts the pointer before it dereferences it.
std::shared_ptr<const dwg::Drawing> parse(const std::string& json) {
    auto d = dwg::parseDrawing(json);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().text);
    return d.ok() ? d.value() : nullptr;
}

// A drawing with layers "0" (white), "Red" (1), "Off" (off) and "Frozen".
std::string drawing(const std::string& model, const std::string& extraBlocks = "") {
    // The model text goes inside the entities array as it is, and extraBlocks lands right after
    // the model space block, so a non-empty extraBlocks has to begin with its own comma.
    return R"({"tilemode":1,"layers":[{"name":"0","colorIndex":7},{"name":"Red","colorIndex":1},)"
           R"({"name":"Off","colorIndex":3,"off":true},{"name":"Frozen","colorIndex":4,"frozen":true}],)"
           R"("blocks":[{"name":"*Model_Space","basePoint":{"x":0,"y":0},"entities":[)" +
           model + "]}" + extraBlocks + "]}";
}

const char* kLine =
    R"({"type":"LINE","layer":"%s","colorIndex":%d,"startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":0}})";

// Colour 0 means by block, 256 means by layer, and the other values used here are palette indices.
// The buffer leaves about 150 characters for the layer name; a longer one would be cut off and
// give broken JSON.
std::string line(const char* layer, int colour) {
    char buf[256];
    std::snprintf(buf, sizeof buf, kLine, layer, colour);
    return buf;
}

TEST(VectorizerTest, LineFromTheFixture) {
    auto d = dwg::readDrawing(testing_support::fixture("dwg/R2000_Line.dwg"));
    ASSERT_TRUE(d.ok()) << d.error().text;
    auto scene = dwg::vectorizeActiveLayout(*d.value());
    ASSERT_EQ(scene.items.size(), 1u);
    const auto& pts = scene.items[0].loops.at(0);
    ASSERT_EQ(pts.size(), 2u);
    // The dump: StartPoint = (21.6078 2.81192 0.0), EndPoint = (11.0307 16.6375 0.0)
    EXPECT_NEAR(pts[0].x, 21.6078, 1e-4);
    EXPECT_NEAR(pts[0].y, 2.81192, 1e-4);
    EXPECT_NEAR(pts[1].x, 11.0307, 1e-4);
    EXPECT_NEAR(pts[1].y, 16.6375, 1e-4);
    EXPECT_EQ(scene.items[0].rgb, 0xFFFFFFu);
}

TEST(VectorizerTest, ArcFromTheFixtureRunsCounterClockwise) {
    auto d = dwg::readDrawing(testing_support::fixture("dwg/R2000_Arc.dwg"));
    ASSERT_TRUE(d.ok()) << d.error().text;
    auto scene = dwg::vectorizeActiveLayout(*d.value());
    ASSERT_EQ(scene.items.size(), 1u);
    const auto& pts = scene.items[0].loops.at(0);
    // Center (-18.1933 6.68652), radius 8.2931, from 2.00242 to 1.51876: 5.7995 rad.
    for (const auto& p : pts)
        EXPECT_NEAR(std::hypot(p.x + 18.1933, p.y - 6.68652), 8.2931, 1e-3);
    // The two ends check different angles, so a reversed arc fails: its front x would be about
    // -17.76 instead of -21.66.
    EXPECT_NEAR(pts.front().x, -18.1933 + 8.2931 * std::cos(2.00242), 1e-3);
    EXPECT_NEAR(pts.back().y, 6.68652 + 8.2931 * std::sin(1.51876), 1e-3);
    // The lowest point of the circle is on the arc.
    double lowest = 1e9;
    for (const auto& p : pts)
        lowest = std::min(lowest, p.y);
    // Both ends lie near the top of the circle, so only the long way round gets down to y =
    // -1.607. The tolerance is wider because no vertex has to fall exactly on the bottom; one
    // within about 0.05 rad is enough.
    EXPECT_NEAR(lowest, 6.68652 - 8.2931, 1e-2);
}

struct ColourCase {
    const char* name;
    std::string model;
    // Exact number of items expected; with 0 the rgb below is not looked at.
    size_t items;
    uint32_t rgb; // of the first item
    // Lets GoogleTest print the case's name in its messages instead of the struct's raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const ColourCase& c) { return os << c.name; }
};

class LayerAndColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(LayerAndColourTest, Resolves) {
    // Block B is added for every case but drawn only by those that insert it. Its two lines are
    // both on layer "0", the first coloured by block and the second by layer.
    auto d = parse(drawing(GetParam().model, R"(,{"name":"B","basePoint":{"x":0,"y":0},"entities":[)" +
                                                 line("0", 0) + "," + line("0", 256) + "]}"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), GetParam().items);
    if (!scene.items.empty()) {
        EXPECT_EQ(scene.items[0].rgb, GetParam().rgb);
    }
}

// The layer (red) and the insert's own colour (3, green) differ on purpose: green on the first
// item proves that the by-block line took the insert's colour and not its layer's.
const std::string kInsertRed =
    R"({"type":"INSERT","name":"B","layer":"Red","colorIndex":3,"insertionPoint":{"x":0,"y":0},"xScale":1,"yScale":1,"rotation":0})";
// B's lines are on layer "0", which is on, so an empty scene can only come from the insert's layer
// being off.
const std::string kInsertOnOff =
    R"({"type":"INSERT","name":"B","layer":"Off","colorIndex":3,"insertionPoint":{"x":0,"y":0},"xScale":1,"yScale":1,"rotation":0})";

// Has to stay below the two insert strings: they are filled at start-up in order of definition,
// and this table copies them.
const ColourCase kColourCases[] = {
    {"by_layer_white", line("0", 256), 1, 0xFFFFFF},
    {"by_layer_red", line("Red", 256), 1, 0xFF0000},
    {"own_index", line("0", 5), 1, 0x0000FF},
    {"layer_off_skipped", line("Off", 256), 0, 0},
    {"layer_frozen_skipped", line("Frozen", 256), 0, 0},
    {"by_block_takes_the_insert_colour", kInsertRed, 2, 0x00FF00},
    {"layer_0_in_a_block_takes_the_insert_layer", kInsertOnOff, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Colours, LayerAndColourTest, testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorizerTest, InsertTransformsNestedBlocks) {
    // Outer inserts Inner at (10, 0) rotated 90 degrees and scaled 2;
    // Inner holds the unit line; base point of Inner is (1, 0).
    std::string blocks =
        R"(,{"name":"Inner","basePoint":{"x":1,"y":0},"entities":[)" + line("0", 256) +
        R"(]},{"name":"Outer","basePoint":{"x":0,"y":0},"entities":[{"type":"INSERT","name":"Inner","layer":"0",)"
        R"("insertionPoint":{"x":10,"y":0},"xScale":2,"yScale":2,"rotation":1.5707963267948966}]})";
    auto d = parse(drawing(
        R"({"type":"INSERT","name":"Outer","layer":"0","insertionPoint":{"x":0,"y":5},"xScale":1,"yScale":1,"rotation":0})",
        blocks));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    const auto& p = scene.items[0].loops[0];
    // (0,0) - base (1,0) = (-1,0), x2 = (-2,0), rotated = (0,-2), + (10,0) + (0,5) = (10,3)
    EXPECT_NEAR(p[0].x, 10, 1e-9);
    // The scale is the same on both axes, so this case does not tell whether scaling or rotation
    // comes first; it does fix that the base point is subtracted before both.
    EXPECT_NEAR(p[0].y, 3, 1e-9);
    // The line's other end is Inner's base point: (1,0) - (1,0) = (0,0), which scaling and
    // rotation leave alone, + (10,0) + (0,5) = (10,5).
    EXPECT_NEAR(p[1].x, 10, 1e-9);
    EXPECT_NEAR(p[1].y, 5, 1e-9);
}

TEST(VectorizerTest, SelfInsertingBlockEnds) {
    std::string blocks =
        R"(,{"name":"Loop","basePoint":{"x":0,"y":0},"entities":[)" + line("0", 256) +
        R"(,{"type":"INSERT","name":"Loop","layer":"0","insertionPoint":{"x":0,"y":0},"xScale":1,"yScale":1}]})";
    // This insert leaves out scale and rotation, and the drawing must still parse and draw.
    auto d = parse(
        drawing(R"({"type":"INSERT","name":"Loop","layer":"0","insertionPoint":{"x":0,"y":0}})", blocks));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    EXPECT_EQ(scene.items.size(), 16u); // one line per level, up to the nesting limit
}

TEST(VectorizerTest, BulgeOfOneIsAHalfCircle) {
    auto d = parse(drawing(
        R"({"type":"LWPOLYLINE","layer":"0","flag":0,"vertices":[{"x":0,"y":0,"bulge":1},{"x":2,"y":0,"bulge":0}]})"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    double lowest = 0;
    for (const auto& p : scene.items[0].loops[0]) {
        // A bulge is the tangent of a quarter of the arc's angle, so 1 gives 4 * atan(1) = pi. On
        // a chord of length 2 that is a circle of radius 1 about (1,0).
        EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
        lowest = std::min(lowest, p.y);
    }
    // Counter-clockwise from (0,0) to (2,0): the arc passes below.
    EXPECT_NEAR(lowest, -1, 1e-3);
}

TEST(VectorizerTest, SolidHatchBecomesAFilledAreaWithItsHole) {
    // The two boundary paths use different forms: the outer square is a list of vertices, the hole
    // a single arc edge running a full turn.
    auto d = parse(drawing(
        R"({"type":"HATCH","layer":"0","solidFill":1,"boundaryPaths":[)"
        R"({"isClosed":true,"vertices":[{"x":0,"y":0},{"x":4,"y":0},{"x":4,"y":4},{"x":0,"y":4}]},)"
        R"({"edges":[{"type":2,"center":{"x":2,"y":2},"radius":1,"startAngle":0,"endAngle":6.283185307179586,"isCCW":true}]}]})"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    EXPECT_EQ(scene.items[0].kind, dwg::Primitive::Kind::Polygon);
    // The hole stays a second loop of the same item; as an item of its own it would be painted
    // over the square.
    EXPECT_EQ(scene.items[0].loops.size(), 2u);
}

TEST(VectorizerTest, MtextLosesItsFormattingCodes) {
    // The raw string keeps both backslashes and JSON turns each pair into one, so the text that
    // arrives is {\fArial|b1;Bold}\Psecond %%c10.
    auto d = parse(drawing(
        R"({"type":"MTEXT","layer":"0","insertionPoint":{"x":0,"y":0},"textHeight":1,"attachmentPoint":1,)"
        R"("text":"{\\fArial|b1;Bold}\\Psecond %%c10"})"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    // The \P code ends a line, and each line of text becomes its own item.
    ASSERT_EQ(scene.items.size(), 2u);
    EXPECT_EQ(scene.items[0].text, u"Bold");
    EXPECT_EQ(scene.items[1].text, u"second \u00D810");
    EXPECT_LT(scene.items[1].at.y, scene.items[0].at.y);
}

TEST(VectorizerTest, PaperLayoutWhenActiveAndNotOnlyViewports) {
    // Written out here because drawing always sets tilemode to 1. The model line is red (1) and
    // the paper line yellow (2), so the colour of the single item shows which layout was drawn.
    std::string json = R"({"tilemode":0,"layers":[{"name":"0","colorIndex":7}],"blocks":[)"
                       R"({"name":"*Model_Space","entities":[)" +
                       line("0", 1) +
                       R"(]},)"
                       R"({"name":"*Paper_Space","entities":[)" +
                       line("0", 2) + R"(]}]})";
    auto d = parse(json);
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    EXPECT_EQ(scene.items[0].rgb, 0xFFFF00u);
}

TEST(VectorizerTest, EllipseArcRunsFromStartToEndParameter) {
    // Major axis 2 along x, ratio 0.5, a quarter from parameter 0 to pi/2.
    auto d = parse(drawing(
        R"({"type":"ELLIPSE","layer":"0","center":{"x":1,"y":1},"majorAxisEndPoint":{"x":2,"y":0},)"
        R"("extrusionDirection":{"x":0,"y":0,"z":1},"axisRatio":0.5,"startAngle":0,"endAngle":1.5707963267948966})"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    const auto& p = scene.items[0].loops[0];
    // The half axes are 2 and 2 * 0.5 = 1 about (1,1). Parameter 0 gives (1+2, 1) = (3,1) and pi/2
    // gives (1, 1+1) = (1,2); the minor axis points up because the extrusion is +z.
    EXPECT_NEAR(p.front().x, 3, 1e-9);
    EXPECT_NEAR(p.front().y, 1, 1e-9);
    EXPECT_NEAR(p.back().x, 1, 1e-9);
    EXPECT_NEAR(p.back().y, 2, 1e-9);
    for (const auto& q : p) // on the ellipse ((x-1)/2)^2 + (y-1)^2 = 1
        EXPECT_NEAR(std::pow((q.x - 1) / 2, 2) + std::pow(q.y - 1, 2), 1, 1e-9);
}

TEST(VectorizerTest, ClampedSplinePassesThroughItsEndsInsideItsHull) {
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. With four equal knots at each end
    // the curve is a single cubic Bezier that starts and ends on its outer control points.
    auto d = parse(drawing(R"({"type":"SPLINE","layer":"0","degree":3,"knots":[0,0,0,0,1,1,1,1],)"
                           R"("controlPoints":[{"x":0,"y":0},{"x":1,"y":2},{"x":3,"y":2},{"x":4,"y":0}]})"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    ASSERT_EQ(scene.items.size(), 1u);
    const auto& p = scene.items[0].loops[0];
    EXPECT_NEAR(p.front().x, 0, 1e-9);
    EXPECT_NEAR(p.back().x, 4, 1e-9);
    EXPECT_NEAR(p.back().y, 0, 1e-9);
    double top = 0;
    for (const auto& q : p)
        top = std::max(top, q.y);
    EXPECT_NEAR(top, 1.5, 1e-3); // the Bezier's peak: 3/4 of the control height
}

TEST(VectorizerTest, PaletteColours) {
    EXPECT_EQ(dwg::paletteColour(1), 0xFF0000u);
    EXPECT_EQ(dwg::paletteColour(7), 0xFFFFFFu);
    EXPECT_EQ(dwg::paletteColour(10), 0xFF0000u);
    EXPECT_EQ(dwg::paletteColour(11), 0xFFAAAAu);
    // From 10 to 249 the tens choose the hue in steps of 15 degrees and the last digit the shade.
    // For 20 the green part is 255 * 15/60 = 63.75, cut to 63 (0x3F) and not rounded up; 50 is
    // four steps, 60 degrees, pure yellow.
    EXPECT_EQ(dwg::paletteColour(20), 0xFF3F00u);
    EXPECT_EQ(dwg::paletteColour(50), 0xFFFF00u);
    EXPECT_EQ(dwg::paletteColour(250), 0x333333u);
}

// Array inserts that nest or name their own block multiply within the depth
// limit; the work stops at its bound and says the scene is partial.
struct BoundCase {
    const char* name;
    const char* file;
};
class WorkBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(WorkBound, stopsAndSaysSo) {
    std::ifstream in(testing_support::fixture(GetParam().file));
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto d = parse(json);
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    EXPECT_FALSE(scene.complete);
    // Stopping at the bound keeps what was drawn so far instead of dropping the scene.
    EXPECT_FALSE(scene.items.empty());
}

const BoundCase kBoundCases[] = {
    {"self_referencing_array", "hostile/dwg-helper-output-minsert-self-3.json"},
    {"nested_arrays", "hostile/dwg-helper-output-nest-10x10-depth6.json"},
};
INSTANTIATE_TEST_SUITE_P(Hostile, WorkBound, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorizerTest, NestedArraysWithinTheBoundAreComplete) {
    // 3 x 3 cells of a block that holds 4 x 4 cells of a line: 144 lines.
    auto d = parse(drawing(
        R"({"type":"INSERT","layer":"0","name":"Outer","insertionPoint":{"x":0,"y":0},"columnCount":3,)"
        R"("rowCount":3,"columnSpacing":10,"rowSpacing":10})",
        R"(,{"name":"Outer","entities":[{"type":"INSERT","layer":"0","name":"Inner","insertionPoint":)"
        R"({"x":0,"y":0},"columnCount":4,"rowCount":4,"columnSpacing":2,"rowSpacing":2}]})"
        R"(,{"name":"Inner","entities":[)" +
            line("0", 1) + "]}"));
    ASSERT_TRUE(d);
    auto scene = dwg::vectorizeActiveLayout(*d);
    EXPECT_TRUE(scene.complete);
    // (3 * 3) * (4 * 4) = 144. The inner cells reach x = 6 plus the line's length of 1, less than
    // the outer spacing of 10, so no two lines coincide.
    EXPECT_EQ(scene.items.size(), 144u);
}

} // namespace
