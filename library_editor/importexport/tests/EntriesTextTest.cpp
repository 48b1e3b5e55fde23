/*
 * Checks the text form of entries at three levels: splitting one line into fields, reading and
 * writing whole files in the Chinese code page, and putting read lines into a table. Tables of
 * cases drive the splitting and reading tests; the others build a small table, write it into a
 * temporary folder and look at the exact bytes or read them back. Expected text is UTF-8 in
 * memory, while file content is spelled out as bytes, so a conversion error cannot cancel itself
 * out.
 */
#include "importexport/EntriesText.h"
#include "MemoryTable.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

namespace importexport {
namespace {

using testing::MemoryTable;

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One line and the fields expected from it. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits or underscores.
struct SplitCase {
    const char* name;
    std::string line;
    EntryLine fields;
    friend std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }
};

// The cases fix the choice of separator: a comma if there is one, else a full-width comma, else
// runs of blanks. A separator at the very start does not split, so "A1,,B2" gives "A1" and then
// the whole rest ",B2". Blanks are trimmed at both ends of the line and after a comma, but not
// before one.
const SplitCase kSplitCases[] = {
    {"Commas", "A1,B2,C3", {"A1", "B2", "C3"}},
    {"FullWidthComma", "A1，B2", {"A1", "B2"}},
    {"RunsOfBlanks", "A1  B2   C3", {"A1", "B2", "C3"}},
    {"LeadingCommaKeepsWholeLine", ",A1,B2", {",A1,B2"}},
    {"EmptyFieldEndsSplit", "A1,,B2", {"A1", ",B2"}},
    {"BlanksBeforeCommaStayInField", "A1  ,B2", {"A1  ", "B2"}},
    {"BlanksAfterCommaTrimmed", "A1,  B2", {"A1", "B2"}},
    {"LineTrimmed", "  A1,B2 \t", {"A1", "B2"}},
    {"CommaWinsOverFullWidth", "A1，B2,C3", {"A1，B2", "C3"}},
    {"FullWidthWinsOverBlank", "A 1，B 2", {"A 1", "B 2"}},
    {"FullWidthOnlyAtStart", "，A1", {"，A1"}},
    {"TrailingCommaGivesNoField", "A1,B2,", {"A1", "B2"}},
    {"TabIsNoSeparator", "A1\tB2", {"A1\tB2"}},
    {"ChineseFields", "螺栓,M12×50,GB/T 5782", {"螺栓", "M12×50", "GB/T 5782"}},
    {"SingleField", "A12", {"A12"}},
    {"BlankLine", "   ", {}},
    {"EmptyLine", "", {}},
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheFields) {
    EXPECT_EQ(splitEntriesLine(GetParam().line), GetParam().fields);
}

// The generator names each test after its case, so a failure shows for instance TabIsNoSeparator
// rather than an index.
INSTANTIATE_TEST_SUITE_P(Lines, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string bytes; // as stored, in the Chinese code page
    EntryLines lines;
    friend std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }
};

// FullWidthCommaInGbk is written as two literals because a hex escape takes in every hex digit
// that follows: "\xACB2" would be read as one escape, not as the byte 0xAC and then B2.
const ReadCase kReadCases[] = {
    // 零件 and 规格 in GBK.
    {"GbkText", "\xC1\xE3\xBC\xFE,\xB9\xE6\xB8\xF1\r\nA1,B2\r\n", {{"零件", "规格"}, {"A1", "B2"}}},
    {"UnixLineEnds", "A1,B2\nC3\n", {{"A1", "B2"}, {"C3"}}},
    {"NoFinalLineEnd", "A1,B2\r\nC3", {{"A1", "B2"}, {"C3"}}},
    {"BlankLinesSkipped", "A1\r\n\r\n   \r\nB2\r\n", {{"A1"}, {"B2"}}},
    // U+20000 needs the four-byte form that GBK lacks.
    {"FourByteCharacter", "\x95\x32\x82\x36,A\r\n", {{"\xF0\xA0\x80\x80", "A"}}},
    {"FullWidthCommaInGbk",
     "A1\xA3\xAC"
     "B2\r\n",
     {{"A1", "B2"}}},
    {"EmptyFile", "", {}},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, GivesTheLines) {
    testing_support::TempHome home;
    const auto path = home.root() / "entries.txt";
    writeBytes(path, GetParam().bytes);
    base::Result<EntryLines> lines = readEntriesText(path);
    // Must be an assertion that stops the test, since the next line takes the value, which is
    // there only on success.
    ASSERT_TRUE(lines) << lines.error().text;
    EXPECT_EQ(lines.value(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntriesText, BytesOutsideTheCodePageAreRefusedNamingTheLine) {
    testing_support::TempHome home;
    const auto path = home.root() / "bad.txt";
    // The broken pair 0x81 0x20 sits in the second line, after a good first one, so the error must
    // count lines from 1 and no partial result may be returned.
    writeBytes(path, "A1,B2\r\nC3\x81\x20,D4\r\n");
    base::Result<EntryLines> lines = readEntriesText(path);
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error().code, EILSEQ);
    EXPECT_NE(lines.error().text.find("line 2"), std::string::npos) << lines.error().text;
}

TEST(EntriesText, MissingFileIsAnError) {
    testing_support::TempHome home;
    base::Result<EntryLines> lines = readEntriesText(home.root() / "none.txt");
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error().code, ENOENT);
}

TEST(EntriesText, ExportSkipsEmptyCellsAndRowsAndWritesGbkWithCrLf) {
    testing_support::TempHome home;
    const auto path = home.root() / "out.txt";
    // Row 1 has an empty middle cell, so its line is "A1,C1" and C1 moves up to second place. Rows
    // 2 and 4 are empty and give no line at all.
    const MemoryTable table =
        MemoryTable::of(5, 3, {{"名称", "规格", "长度"}, {"A1", "", "C1"}, {}, {"", "B3", ""}});
    ASSERT_TRUE(writeEntriesText(path, table));
    EXPECT_EQ(readBytes(path), "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1,\xB3\xA4\xB6\xC8\r\nA1,C1\r\nB3\r\n");
}

TEST(EntriesText, ExportOfEmptyEntriesIsTheHeaderLine) {
    testing_support::TempHome home;
    const auto path = home.root() / "out.txt";
    ASSERT_TRUE(writeEntriesText(path, MemoryTable::of(200, 2, {{"名称", "规格"}})));
    EXPECT_EQ(readBytes(path), "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1\r\n");
}

TEST(EntriesText, CharactersBeyondGbkSurviveTheRoundTrip) {
    testing_support::TempHome home;
    const auto path = home.root() / "out.txt";
    // The first character is U+20000, given as its UTF-8 bytes. Only the round trip is checked
    // here, not the bytes chosen for either character.
    const MemoryTable table = MemoryTable::of(3, 2, {{"名称", "符号"}, {"\xF0\xA0\x80\x80", "€"}});
    ASSERT_TRUE(writeEntriesText(path, table));
    base::Result<EntryLines> lines = readEntriesText(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.value(), (EntryLines{{"名称", "符号"}, {"\xF0\xA0\x80\x80", "€"}}));
}

TEST(EntriesText, AFailedExportLeavesTheExistingFile) {
    testing_support::TempHome home;
    const auto folder = home.root() / "export";
    std::filesystem::create_directory(folder);
    const auto path = folder / "out.txt";
    writeBytes(path, "old\r\n");
    // Bytes that are not UTF-8 cannot be converted, so the export fails.
    const MemoryTable table = MemoryTable::of(2, 1, {{"名称"}, {"\xFF\xFE"}});
    EXPECT_FALSE(writeEntriesText(path, table));
    EXPECT_EQ(readBytes(path), "old\r\n");
    // The only entry left is out.txt itself, so a failed export may not leave a temporary file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(EntriesText, ExportIntoAMissingFolderFails) {
    testing_support::TempHome home;
    EXPECT_FALSE(writeEntriesText(home.root() / "no" / "out.txt", MemoryTable::of(1, 1, {{"A"}})));
    EXPECT_FALSE(std::filesystem::exists(home.root() / "no"));
}

TEST(EntriesText, ExportThenImportGivesTheSameEntries) {
    testing_support::TempHome home;
    const auto path = home.root() / "out.txt";
    // "垫圈 A" holds a blank yet stays one field, because the commas in its line take precedence.
    // The missing cell of 螺母 is the last in its row; a gap in the middle would shift the later
    // fields on import.
    const MemoryTable table = MemoryTable::of(
        200, 3, {{"名称", "规格", "长度"}, {"螺栓", "M12", "50"}, {"螺母", "M12"}, {"垫圈 A", "12", "2.5"}});
    ASSERT_TRUE(writeEntriesText(path, table));
    base::Result<EntryLines> lines = readEntriesText(path);
    ASSERT_TRUE(lines);
    MemoryTable back = MemoryTable::of(200, 3, {{"名称", "规格", "长度"}, {"old", "old", "old"}});
    // The first line read equals the header of the target grid and is skipped, so the entries land
    // in rows 1 to 3 and replace the old one.
    putLines(back, lines.value());
    EXPECT_EQ(back, table);
}

TEST(PutLines, GrowsTheGridByHundredsAndDropsExtraFields) {
    MemoryTable table = MemoryTable::of(200, 2, {{"名称", "规格"}, {"old", "old"}});
    EntryLines lines;
    for (int i = 1; i <= 250; ++i)
        lines.push_back({"N" + std::to_string(i), "S", "extra"});
    putLines(table, lines);
    // 250 entries and the header need 251 rows. The grid grows from 200 in steps of a hundred, so
    // it ends at 300, with row 251 and those after it blank. The third field has no column and is
    // dropped.
    EXPECT_EQ(table.rowCount(), 300);
    EXPECT_EQ(table.text(1, 0), "N1");
    EXPECT_EQ(table.text(250, 0), "N250");
    EXPECT_EQ(table.text(250, 1), "S");
    EXPECT_EQ(table.text(251, 0), "");
    EXPECT_EQ(table.text(0, 0), "名称");
}

TEST(PutLines, SkipsAFirstLineThatRepeatsTheHeaderAndEmptiesOldCells) {
    MemoryTable table = MemoryTable::of(5, 2, {{"名称", "规格"}, {"a", "b"}, {"c", "d"}, {"e", "f"}});
    // Only the first field decides: "x" differs from the second heading, and the line is still
    // taken for the header. The remaining line has one field, so column 1 of its row is emptied,
    // as are rows 2 and 3.
    putLines(table, {{"名称", "x"}, {"螺栓"}});
    EXPECT_EQ(table, MemoryTable::of(5, 2, {{"名称", "规格"}, {"螺栓", ""}}));
}

TEST(PutLines, KeepsAFirstLineThatIsNotTheHeader) {
    MemoryTable table = MemoryTable::of(3, 2, {{"名称", "规格"}});
    // "名" is merely the beginning of "名称". The match must be exact, so this line is kept as an
    // entry.
    putLines(table, {{"名", "x"}});
    EXPECT_EQ(table, MemoryTable::of(3, 2, {{"名称", "规格"}, {"名", "x"}}));
}

} // namespace
} // namespace importexport
