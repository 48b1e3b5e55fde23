// The bridge's attribute classes and the palette conversions.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsViewer.h"
#include "kernel_testing/TestBodies.h"

#include <kernel/Api.h>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Level 0 asks for the most derived type and so agrees with level 3, where the marker stands;
// level 2 is its family. Level 4 lies beyond the marker and gives -1, while level -1 is passed to
// the base class, which answers as it does for itself at level 0.
TEST(Attributes, MarkerIdentityByLevel) {
    CAsAttribMarker marker;
    const int own = attribTypeNumber("marker"), family = attribTypeNumber("itc");
    EXPECT_EQ(marker.identityAt(0), own);
    EXPECT_EQ(marker.identityAt(3), own);
    EXPECT_EQ(marker.identityAt(4), -1);
    EXPECT_EQ(marker.identityAt(2), family);
    EXPECT_EQ(marker.identityAt(-1), CAsAttrib().identityAt(0));
}

// Both attributes belong to their faces once attached, so deleting the block deletes them. The
// large negative colour shows that sign and size come through the text unchanged.
TEST(Attributes, ColourAndMarkerSurviveSatText) {
    acis_bridge::startModelerKernel();
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(block, faces);
    new CAsAcadColorAttrib(faces[0], -123456);
    new CAsAttribMarker(faces[1]);
    std::size_t length = 0;
    std::unique_ptr<char[]> text(saveBodyToSat(block, &length));
    // The text is taken with its returned length, not up to a terminator.
    const std::string sat(text.get(), length);
    EXPECT_NE(sat.find("color-adesk-attrib "), std::string::npos);
    EXPECT_NE(sat.find("marker-itc-attrib "), std::string::npos);
    CAsObj* back = CAsViewer::restoreFromSat(CDbAcisEntityData(sat, CDbAcisEntityData::Solid));
    ASSERT_NE(back, nullptr);
    kernel::ENTITY_LIST again;
    kernel::api_get_faces(back->getBody(), again);
    // Relies on the restored body listing its faces in the order of the original, so that index 0
    // is again the coloured face and index 1 the marked one.
    ASSERT_NE(findColorAttrib(again[0]), nullptr);
    EXPECT_EQ(findColorAttrib(again[0])->colour(), -123456);
    EXPECT_NE(findMarker(again[1]), nullptr);
    EXPECT_EQ(findMarker(again[0]), nullptr);
    // The restored object is the test's own and has to go before the kernel stops.
    delete back;
    kernel::api_del_entity(block);
    acis_bridge::stopModelerKernel();
}

// The three merges build on each other. Without the flag nothing moves; a survivor with colour 9
// keeps it; the uncoloured faces[1] finally takes the 5. That last step needs faces[1] still bare,
// which the first check proves.
TEST(Attributes, ColourMergeMovesOnlyToAnUncolouredSurvivor) {
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    kernel::ENTITY_LIST faces;
    kernel::api_get_faces(block, faces);
    auto* colour = new CAsAcadColorAttrib(faces[0], 5);
    colour->merge_owner(faces[1], false);
    EXPECT_EQ(findColorAttrib(faces[1]), nullptr);
    new CAsAcadColorAttrib(faces[2], 9);
    colour->merge_owner(faces[2], true);
    EXPECT_EQ(findColorAttrib(faces[2])->colour(), 9);
    colour->merge_owner(faces[1], true);
    EXPECT_EQ(findColorAttrib(faces[1])->colour(), 5);
    kernel::api_del_entity(block);
}

// The expected index counts from 1: palette entry 0 is colour 1 and entry 255 is colour 256. As
// fill is a plain function pointer, the lambdas in the table cannot capture anything.
struct NearestCase {
    const char* name;
    void (*fill)(HostPalette&);
    double r, g, b;
    int index;
    friend std::ostream& operator<<(std::ostream& os, const NearestCase& c) { return os << c.name; }
};

const NearestCase kNearestCases[] = {
    {"all_entries_equal",
     [](HostPalette& p) { std::fill(std::begin(p.entries), std::end(p.entries), 0x808080u); }, 0.1, 0.9, 0.3,
     1},
    {"red_is_the_first_entry", [](HostPalette& p) { p.entries[0] = 0xFF0000; }, 1, 0, 0, 1},
    {"tie_keeps_the_earlier_entry",
     [](HostPalette& p) {
         // White everywhere else leaves two candidates for black. Both are off by 16 in one
         // channel, blue in entry 3 and red in entry 7, so the earlier one must win with index 4
         // instead of 8.
         std::fill(std::begin(p.entries), std::end(p.entries), 0xFFFFFFu);
         p.entries[3] = 0x000010;
         p.entries[7] = 0x100000;
     },
     0, 0, 0, 4},
    {"last_entry_is_by_layer",
     [](HostPalette& p) {
         std::fill(std::begin(p.entries), std::end(p.entries), 0xFFFFFFu);
         p.entries[255] = 0x000000;
     },
     0, 0, 0, 256},
};

class Nearest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(Nearest, IndexOfTheNearestEntry) {
    HostPalette p;
    GetParam().fill(p);
    EXPECT_EQ(nearestColorIndex(&p, GetParam().r, GetParam().g, GetParam().b), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Palette, Nearest, ::testing::ValuesIn(kNearestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first triple matches exactly and would give 3, but the third differs by 0.00005 in one
// channel, still counts as a match and gives 9. A search that stopped early or preferred the exact
// triple would fail here. The memo is shared, hence the clearing at both ends.
TEST(Palette, MemoLookupLastMatchWins) {
    colorMemo().clear();
    colorMemo().triples = {{0.5, 0.5, 0.5}, {0.1, 0.2, 0.3}, {0.5, 0.5, 0.50005}};
    colorMemo().indices = {3, 4, 9};
    int index = 0;
    EXPECT_TRUE(findMemoColor({0.5, 0.5, 0.5}, &index));
    EXPECT_EQ(index, 9);
    EXPECT_FALSE(findMemoColor({0.9, 0.9, 0.9}, &index));
    colorMemo().clear();
}

// The second check comes after the colour was asked for: reading a colour must not attach an
// attribute to the edge.
TEST(Palette, EdgeWithoutAnyColourSourceIsByLayerAndGetsNothing) {
    kernel::BODY* block = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    kernel::ENTITY_LIST edges;
    kernel::api_get_edges(block, edges);
    EXPECT_EQ(getEntityColor(edges[0]), ColorByLayer);
    EXPECT_EQ(findColorAttrib(edges[0]), nullptr);
    kernel::api_del_entity(block);
}

} // namespace
