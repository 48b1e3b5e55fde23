/*
 * Runs importEntries and exportEntries without a window and checks what they ask, say and change.
 * Each test queues the answers that the file dialog and the message boxes will give, calls the
 * command on a MemoryTable, then looks at the recorded requests and messages, the grid and the
 * files on disk. Answers have to be queued before the call, because the command takes them while
 * it runs. Loops clear the script at the start of a round so that one round's messages are not
 * counted in the next.
 */
#include "importexport/EntriesCommands.h"
#include "MemoryTable.h"
#include "importexport/EntriesText.h"
#include "importexport/EntriesWorkbook.h"
#include "testing/Fixtures.h"
#include "testing/TempHome.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

// libfreexl 1.0.6 keeps 96 bytes after closing a damaged compound file, which
// one of the fixture workbooks is.
extern "C" const char* __lsan_default_suppressions() {
    // The pattern covers any leak whose allocation stack passes through libfreexl, not just the
    // one from the damaged workbook.
    return "leak:libfreexl\n";
}

namespace importexport {
namespace {

using testing::MemoryTable;

// Binary mode keeps "\r\n" as two bytes. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Built anew on each call, so comparing a table with a second call shows that a command changed
// nothing.
MemoryTable sampleGrid() {
    return MemoryTable::of(200, 2, {{"名称", "规格"}, {"螺栓", "M12"}, {"螺母", "M10"}});
}

class EntriesCommands : public ::testing::Test {
protected:
    // A reference, because the commands' prompts must see the very object the test queues answers
    // in.
    ui_testing::ScriptedPrompts& script = ui_testing::prompts();
    testing_support::TempHome home;

    // Comparing the whole list of texts checks number, order and wording in one expectation.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& m : script.messages())
            texts.push_back(m.text);
        return texts;
    }
};

TEST_F(EntriesCommands, ImportAsksForAnExistingTxtOrXlsFile) {
    // No path is chosen, so the command has to return false, stay silent and leave the grid as it
    // was.
    script.answerFile(std::nullopt);
    MemoryTable table = sampleGrid();
    EXPECT_FALSE(importEntries(nullptr, table));
    ASSERT_EQ(script.files().size(), 1u);
    const ui::FileRequest& request = script.files().front();
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.filter, kImportFilter);
    // An exact comparison: an added flag fails it as much as a missing one.
    EXPECT_EQ(request.flags, DWORD(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(table, sampleGrid());
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(EntriesCommands, ImportOfATextFileInAnyLetterCaseFillsTheGrid) {
    const auto path = home.root() / "entries.TxT";
    // The heading bytes are written as escapes in the double-byte encoding of text entries, so the
    // encoding of this source does not matter. One line separates its fields with a comma, the
    // other with a space, and both give two cells. The old third row must be gone afterwards.
    std::ofstream(path, std::ios::binary) << "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1\r\nA1 B2\r\n";
    script.answerFile(path.string());
    MemoryTable table = sampleGrid();
    EXPECT_TRUE(importEntries(nullptr, table));
    EXPECT_EQ(table, MemoryTable::of(200, 2, {{"名称", "规格"}, {"A1", "B2"}}));
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(EntriesCommands, NothingReadLeavesTheGridAndSaysSo) {
    const auto empty = home.root() / "empty.txt";
    std::ofstream(empty) << "  \r\n";
    const auto garbled = home.root() / "garbled.txt";
    std::ofstream(garbled, std::ios::binary) << "\x81\x20\r\n";
    // Readable comma-separated text, yet its name does not end in .txt, and the import must get
    // nothing from it.
    const auto notABook = home.root() / "notes.csv";
    std::ofstream(notABook) << "A1,B2\n";
    // Crafted workbooks that take libfreexl outside its buffers.
    const auto freexlSegv = testing_support::fixture("hostile/xls-freexl-segv.xls");
    const auto freexlUnderflow = testing_support::fixture("hostile/xls-freexl-stack-underflow.xls");
    for (const auto& path : {empty, garbled, notABook, freexlSegv, freexlUnderflow}) {
        // Without this the message of the previous path would still be in the list compared below.
        script.clear();
        script.answerFile(path.string());
        script.answerMessage(IDOK);
        MemoryTable table = sampleGrid();
        EXPECT_FALSE(importEntries(nullptr, table)) << path;
        EXPECT_EQ(table, sampleGrid()) << path;
        EXPECT_EQ(messages(), std::vector<std::string>{kNoDataMessage}) << path;
    }
}

// A1 and XFD1048576: the used range is the whole sheet, the grid gets A1.
TEST_F(EntriesCommands, ImportOfAWorkbookWithACellAtItsFarCornerReadsWhatTheGridHolds) {
    script.answerFile(testing_support::fixture("hostile/xlsx-far-cell-memory-blowup.xlsx").string());
    // Two columns, so the cell in column XFD has no place here. The value of A1 lands in row 1,
    // under the headings, and the old entries disappear.
    MemoryTable table = sampleGrid();
    EXPECT_TRUE(importEntries(nullptr, table));
    EXPECT_EQ(table, MemoryTable::of(200, 2, {{"名称", "规格"}, {"1"}}));
    EXPECT_TRUE(script.messages().empty());
}

// Every workbook either fills the grid or is refused with the message.
TEST_F(EntriesCommands, EveryFixtureWorkbookImportsOrIsRefused) {
    int imported = 0;
    for (const char* folder : {"xlsx", "xls"})
        for (const auto& entry : std::filesystem::directory_iterator(testing_support::fixture(folder))) {
            script.clear();
            script.answerFile(entry.path().string());
            script.answerMessage(IDOK);
            // The "old" entry shows a refused import that touched the grid; the heading must
            // survive a successful one too.
            MemoryTable table = MemoryTable::of(200, 4, {{"名称"}, {"old"}});
            const bool changed = importEntries(nullptr, table);
            if (changed) {
                ++imported;
                EXPECT_TRUE(script.messages().empty()) << entry.path();
                // A successful import asked nothing, so the IDOK queued for this round is still
                // waiting and is dropped here, also after the last workbook.
                script.clear();
                EXPECT_EQ(table.text(0, 0), "名称");
            } else {
                EXPECT_EQ(messages(), std::vector<std::string>{kNoDataMessage}) << entry.path();
                EXPECT_EQ(table, MemoryTable::of(200, 4, {{"名称"}, {"old"}})) << entry.path();
            }
        }
    // Without a lower bound the loop would also pass if the reader refused every workbook.
    EXPECT_GT(imported, 20);
}

TEST_F(EntriesCommands, AServerThatCannotStartIsReportedAndChangesNothing) {
    // The replacement outlives this test unless it is undone. No ASSERT stands between here and
    // the restoring call, since its early return would leave the failing start in place for later
    // tests.
    WorkbookServerStart previous = setWorkbookServerStart([] {
        return base::Status(base::Error{1, "down"});
    });
    const auto book = home.root() / "entries.xls";
    // Answers are taken in order: the import gets the first path, the export the second, and each
    // shows one message.
    script.answerFile(testing_support::fixture("xlsx/xlsxwriter_simple01.xlsx").string());
    script.answerFile(book.string());
    script.answerMessage(IDOK);
    script.answerMessage(IDOK);
    MemoryTable table = sampleGrid();
    EXPECT_FALSE(importEntries(nullptr, table));
    exportEntries(nullptr, table, "库");
    setWorkbookServerStart(previous);
    EXPECT_EQ(messages(), (std::vector<std::string>{kServerMessage, kServerMessage}));
    EXPECT_EQ(table, sampleGrid());
    // The export has to fail before it creates the target, even as an empty file.
    EXPECT_FALSE(std::filesystem::exists(book));
}

TEST_F(EntriesCommands, ExportProposesTheLibraryNameAndLetsANewFileBeNamed) {
    const auto book = home.root() / "新库.xls";
    script.answerFile(book.string());
    exportEntries(nullptr, sampleGrid(), "新库");
    ASSERT_EQ(script.files().size(), 1u);
    const ui::FileRequest& request = script.files().front();
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.filter, kExportFilter);
    EXPECT_EQ(request.defaultExt, "xls");
    EXPECT_EQ(request.initialName, "新库.xls");
    // With this flag the dialog would accept existing files only, and a new library could not be
    // exported.
    EXPECT_FALSE(request.flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(script.messages().empty());
    // Reading back gives three lines although the grid has 200 rows: the empty rows at the end are
    // not part of the result.
    base::Result<EntryLines> lines = readEntriesWorkbook(book);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.value(), (EntryLines{{"名称", "规格"}, {"螺栓", "M12"}, {"螺母", "M10"}}));
}

TEST_F(EntriesCommands, ExportOverAnExistingTextFileAsksFirst) {
    const auto path = home.root() / "entries.txt";
    std::ofstream(path, std::ios::binary) << "old\r\n";
    script.answerFile(path.string());
    script.answerMessage(IDNO);
    exportEntries(nullptr, sampleGrid(), "库");
    ASSERT_EQ(script.messages().size(), 1u);
    // The mask ignores other bits of the type, such as an icon.
    EXPECT_EQ(script.messages().front().type & MB_YESNO, UINT(MB_YESNO));
    EXPECT_EQ(readBytes(path), "old\r\n");

    // Second round on the same file: after Yes the old content is replaced as a whole, not
    // appended to.
    script.clear();
    script.answerFile(path.string());
    script.answerMessage(IDYES);
    exportEntries(nullptr, sampleGrid(), "库");
    EXPECT_EQ(readBytes(path),
              "\xC3\xFB\xB3\xC6,\xB9\xE6\xB8\xF1\r\n\xC2\xDD\xCB\xA8,M12\r\n\xC2\xDD\xC4\xB8,M10\r\n");
}

TEST_F(EntriesCommands, ExportToAnOldFormatWorkbookIsRefusedWithAMessage) {
    const auto path = home.root() / "old.xls";
    // The export is aimed at a copy, so the shared fixture stays intact whatever the command does.
    std::filesystem::copy_file(testing_support::fixture("xls/libxls_types.xls"), path);
    const std::string before = readBytes(path);
    script.answerFile(path.string());
    script.answerMessage(IDOK);
    exportEntries(nullptr, sampleGrid(), "库");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages().front().text.find("Excel 97-2003"), std::string::npos);
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
} // namespace importexport
