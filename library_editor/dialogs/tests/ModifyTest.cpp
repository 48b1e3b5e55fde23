/*
 * Drives the library edit dialog through button clicks, grid edits and scripted answers to message
 * and file boxes, then checks what ends up in the library tree, the drawing cache and the record.
 * A typical test writes a library, reaches the dialog through edit(), changes cells or binds
 * drawings, calls save() and compares the last message with the file read back from disk. Answers
 * have to be queued before the click that raises a box, because the box opens while the click is
 * being handled. Later tests cover saves that must leave an old file alone, the clearing of
 * temporaries, and two complete runs of the program.
 */
#include "DialogFixture.h"
#include "dialogs/CPartavoApp.h"
#include "dialogs/PartavoResources.h"
#include "store/SaveLock.h"
#include "testing/Fixtures.h"
#include "ui/Deferred.h"
#include "ui/Native.h"

#include <wx/combobox.h>
#include <wx/image.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dialogs_test {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// are on disk when the function returns. Binary mode keeps them unchanged.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file for byte comparisons. A file that cannot be opened gives an empty string,
// not a test failure.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Modify : public DialogFixture {
protected:
    // The cache repeats the folders of the library tree: a library in folder 标准件 has its drawings
    // under cacheRoot() / 标准件. It sits below the test's own data home.
    fs::path cacheRoot() const {
        return m_home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1" / "PartavoCache";
    }
    // Opens the library from the command line (or a new one) and goes Next.
    CPartavoModify& edit(const std::string& path, const std::string& name, bool commandLine = true) {
        open(path, name, commandLine);
        if (!commandLine) {
            m_dlg->GetDlgItem(IDC_EDIT_NAME)->SetWindowText(name);
            m_dlg->GetDlgItem(IDC_COMBO_PATH)->SetWindowText(path);
            // Row 0 of the grid is the header, so the first field goes into row 1; column 0 is the
            // field's name.
            m_dlg->m_gridFields.SetItemText(1, 0, "D");
        }
        ui_testing::click(*m_dlg, IDOK);
        ui_testing::settle();
        CPartavoModify* dlg = m_dlg->GetModifyDialog();
        // The function returns a reference, so the ASSERT macros, which return void, cannot be
        // used here. The failure is recorded first, then the run is aborted because there is no
        // dialog to refer to.
        if (!dlg) {
            ADD_FAILURE() << "no edit dialog";
            std::abort();
        }
        return *dlg;
    }
    // Views are bound to a row, not to a cell, so column 0 does for any row. Settling lets the
    // dialog react to the new focus before the caller looks at its controls.
    void selectRow(CPartavoModify& dlg, int row) {
        dlg.m_gridEntries.SetFocusCell(row, 0);
        ui_testing::settle();
    }
    // Types into the view combo as a user does, so the dialog hears it.
    void typeView(CPartavoModify& dlg, const std::string& text) {
        // Works on the native combo box because wxComboBox::SetValue sends the text event that
        // typing would send.
        auto* box = dynamic_cast<wxComboBox*>(ui::native::toWx(dlg.GetDlgItem(IDC_VIEW_COMBO)));
        // A failed assertion leaves this helper alone; the calling test goes on.
        ASSERT_NE(box, nullptr);
        box->SetValue(wxString::FromUTF8(text));
        ui_testing::settle();
    }
    // The file answer is queued first, since the file box opens inside the click.
    void pickDrawing(CPartavoModify& dlg, const fs::path& file) {
        script().answerFile(file.string());
        ui_testing::click(dlg, IDC_PICK_DRAWING);
    }
    void pickPreview(CPartavoModify& dlg, const fs::path& file) {
        script().answerFile(file.string());
        ui_testing::click(dlg, IDC_PICK_VIEW_PREVIEW);
    }
    // The first IDOK closes the message box that reports the result, the second is the dialog's
    // own save button. Successful and failed saves both report through a message, so callers read
    // the outcome from lastMessage().
    void save(CPartavoModify& dlg) {
        script().answerMessage(IDOK);
        ui_testing::click(dlg, IDOK);
        ui_testing::settle();
    }
    // Calling back() on an empty list would be undefined, so no message at all reads as an empty
    // string.
    std::string lastMessage() const {
        const auto texts = messageTexts();
        return texts.empty() ? std::string() : texts.back();
    }
    bool shown(CPartavoModify& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowVisible(); }
    // Opens the file in a separate LibData, so the checks see what was written and not what the
    // dialog still holds in memory. The caller owns the result.
    std::unique_ptr<LibData> readBack(const fs::path& file) {
        auto data = std::make_unique<LibData>();
        EXPECT_TRUE(data->OpenDatabase(CString::fromUtf8(file.string()), 1, 1, 1, 1)) << file;
        return data;
    }
};

// Five cells are filled but four entries are expected: 8, 40, 10 and 12. They are stored row by
// row and by column within a row, so Entries[1] is 40 from row 1, column 1, and Entries[3] is 12
// from row 3.
TEST_F(Modify, ThreeFieldsFourEntriesAndTwoViewsPerRowAreSavedAndReadBack) {
    writeLibrary({"标准件",
                  "螺栓",
                  LibType::Part,
                  {{"D", "直径", FieldType::Float, 1},
                   {"L", "长度", FieldType::Integer},
                   {"备注", "", FieldType::String, 0, 1}}});
    CPartavoModify& dlg = edit("标准件", "螺栓");
    CGridCtrl& g = dlg.m_gridEntries;
    ASSERT_EQ(g.GetColumnCount(), 3);
    // A header cell shows the display name when there is one (直径 for D) and falls back to the
    // field name when it is empty (备注).
    EXPECT_EQ(g.GetItemText(0, 0), "直径");
    EXPECT_EQ(g.GetItemText(0, 2), "备注"); // a hidden field still has its column
    g.SetItemText(1, 0, "8");
    // The blanks around the number must be trimmed; the file is expected to hold 40.
    g.SetItemText(1, 1, " 40 ");
    g.SetItemText(2, 0, "10");
    g.SetItemText(2, 2, "   "); // blanks only: not an entry
    g.SetItemText(3, 0, "12");
    const fs::path dwg1 = testing_support::fixture("dwg/R2000_Line.dwg");
    const fs::path dwg2 = testing_support::fixture("dwg/R2000_circle.dwg");
    const fs::path pic = testing_support::fixture("emf/pillow_drawing.emf");
    // Both rows get the same two view names, so a cache name without the row number would let row
    // 2 overwrite the drawings of row 1.
    for (int row : {1, 2}) {
        selectRow(dlg, row);
        ui_testing::selectComboItem(dlg, IDC_VIEW_COMBO, 0); // 主视图
        pickDrawing(dlg, dwg1);
        pickPreview(dlg, pic);
        EXPECT_FALSE(dlg.GetViewPreview().IsEmpty());
        // Switching views has to empty the drawing name and the preview, or the files of the first
        // view would seem to belong to the second.
        ui_testing::selectComboItem(dlg, IDC_VIEW_COMBO, 1); // 左视图: nothing bound yet
        EXPECT_EQ(dlg.GetDlgItem(IDC_DRAWING_NAME)->GetWindowText(), "");
        EXPECT_TRUE(dlg.GetViewPreview().IsEmpty());
        pickDrawing(dlg, dwg2);
    }
    save(dlg);
    ASSERT_EQ(lastMessage(), "入库成功！");
    EXPECT_EQ(dlg.IsSaved(), 1);

    const fs::path file = libraryRoot() / "标准件" / "螺栓.mdb";
    auto back = readBack(file);
    ASSERT_EQ(back->Fields.GetSize(), 3);
    EXPECT_EQ(back->Fields[2]->IsHide != 0, true);
    ASSERT_EQ(back->Entries.GetSize(), 4);
    EXPECT_EQ(back->Entries[1]->Value, u"40");
    EXPECT_EQ(back->Entries[1]->Rows, 1);
    EXPECT_EQ(back->Entries[1]->ListIndex, 1);
    EXPECT_EQ(back->Entries[3]->Value, u"12");
    EXPECT_EQ(back->Entries[3]->Rows, 3);
    // Two rows with two views each make four.
    ASSERT_EQ(back->Views.GetSize(), 4);
    const fs::path cache = cacheRoot() / "标准件";
    for (int row : {1, 2}) {
        // A cached drawing is named library_row_view.dwg, here 螺栓_1_主视图.dwg for row 1 and the
        // first view. Comparing bytes shows that each view received its own drawing unaltered.
        EXPECT_EQ(fileBytes(cache / ("螺栓_" + std::to_string(row) + "_主视图.dwg")), fileBytes(dwg1));
        EXPECT_EQ(fileBytes(cache / ("螺栓_" + std::to_string(row) + "_左视图.dwg")), fileBytes(dwg2));
        EXPECT_TRUE(fs::is_regular_file(cache / ("螺栓_" + std::to_string(row) + "_主视图.emf")));
    }
    const LibData* r = m_dlg->GetLibData();
    // After a save the record points at the cached copy, no longer at the file that was picked.
    // The second save below therefore has the same file as source and target and must not empty
    // it.
    EXPECT_EQ(r->Views[0]->PictureFile.toUtf8(), (cache / "螺栓_1_主视图.dwg").string());

    // Row 2 shows its first view with a drawing again, and its preview.
    selectRow(dlg, 3);
    // The loop above left the focus on row 2, so the detour over row 3 makes this a real change of
    // row that loads the view again.
    selectRow(dlg, 2);
    EXPECT_EQ(dlg.m_comboView.GetWindowText(), "主视图");
    // The name shown is still that of the picked file, although the stored path names the copy in
    // the cache.
    EXPECT_EQ(dlg.GetDlgItem(IDC_DRAWING_NAME)->GetWindowText(), "R2000_Line.dwg");
    EXPECT_EQ(dlg.GetViewPreview().toUtf8(), (cache / "螺栓_2_主视图.emf").string());

    // A second save keeps the drawings, in the library and in the cache.
    save(dlg);
    EXPECT_EQ(lastMessage(), "入库成功！");
    auto again = readBack(file);
    // Still four: a repeated save replaces the views and does not append them.
    EXPECT_EQ(again->Views.GetSize(), 4);
    EXPECT_EQ(fileBytes(cache / "螺栓_1_主视图.dwg"), fileBytes(dwg1));
}

TEST_F(Modify, AStandardLibraryHidesTheDrawingControlsAndShortensTheDialog) {
    writeLibrary({"", "S1", LibType::Std});
    CPartavoModify& dlg = edit("", "S1");
    EXPECT_EQ(dlg.GetLayoutType(), LibType::Std);
    // The drawing controls are taken as one unbroken range of ids. Every id between the two ends
    // must exist in the dialog, because shown() uses the control without a null check.
    for (int id = IDC_DRAWING_GROUP; id <= IDC_VIEW_PREVIEW; ++id)
        EXPECT_FALSE(shown(dlg, id)) << id;
    CRect group, exitButton, window;
    dlg.GetDlgItem(IDC_DRAWING_GROUP)->GetWindowRect(&group);
    dlg.GetDlgItem(IDCANCEL)->GetWindowRect(&exitButton);
    dlg.GetWindowRect(&window);
    // With the group's top at 300 and a button 25 high, the button spans 305 to 330 and the window
    // ends at 340. The controls below the hidden group move up into its place.
    EXPECT_EQ(window.bottom, group.top + 15 + exitButton.Height());
    EXPECT_EQ(exitButton.top, group.top + 5);

    // Back, part library, Next: the drawing group and the longer dialog return.
    ui_testing::click(dlg, IDC_PREVIOUS);
    ui_testing::click(*m_dlg, IDC_CHECK_PART);
    ui_testing::click(*m_dlg, IDOK); // S1.mdb would be new: nothing asked
    ui_testing::settle();
    // S1.std is on disk, but it is the file this record was read from, so changing the type raises
    // no question.
    EXPECT_TRUE(script().messages().empty());
    EXPECT_EQ(dlg.GetLayoutType(), LibType::Part);
    EXPECT_TRUE(shown(dlg, IDC_VIEW_PREVIEW));
    dlg.GetDlgItem(IDCANCEL)->GetWindowRect(&exitButton);
    dlg.GetWindowRect(&window);
    // The layout now hangs from the bottom of the group: with that at 500 and a button 25 high,
    // the button starts at 505 and the window ends at 540. The group's rectangle is the one
    // measured before, so the dialog must also return to the same place on the screen.
    EXPECT_EQ(exitButton.top, group.bottom + 5);
    EXPECT_EQ(window.bottom, group.bottom + 15 + exitButton.Height());
    // Visible is not the same as usable: no entry row has been selected in this test, so there is
    // nothing to bind a drawing to.
    EXPECT_FALSE(dlg.GetDlgItem(IDC_PICK_DRAWING)->IsWindowEnabled());
}

TEST_F(Modify, ATypedViewNameStaysBoundAndBecomesTheFirstItem) {
    CPartavoModify& dlg = edit("", "M8", false);
    dlg.m_gridEntries.SetItemText(1, 0, "8");
    selectRow(dlg, 1);
    EXPECT_TRUE(dlg.GetDlgItem(IDC_PICK_DRAWING)->IsWindowEnabled());
    typeView(dlg, "局部视图");
    pickDrawing(dlg, testing_support::fixture("dwg/R2000_Arc.dwg"));
    // Choosing another item replaces the typed text in the box. The typed name must have become an
    // item by then, or the user could not get back to its drawing.
    ui_testing::selectComboItem(dlg, IDC_VIEW_COMBO, 2);
    EXPECT_EQ(dlg.m_comboView.GetLBText(0), "局部视图");
    const LibData* r = m_dlg->GetLibData();
    // Going to another view without picking a drawing adds no view; the single one belongs to the
    // typed name and row 1.
    ASSERT_EQ(r->Views.GetSize(), 1);
    EXPECT_EQ(r->Views[0]->PictureType, u"局部视图");
    EXPECT_EQ(r->Views[0]->Rows, 1);
    // The header row disables the drawing buttons again.
    selectRow(dlg, 0);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_PICK_DRAWING)->IsWindowEnabled());
}

// What happens after the save (or the refresh) before the dialog is left.
enum class After {
    Nothing,
    EntryEdit,      // an entry cell changed
    BackAndNext,    // 上一步 and 下一步 with nothing changed
    EntryThenBack,  // an entry cell changed, then 上一步 and 下一步
    DefinitionEdit, // 上一步, the version changed, 下一步
};

struct QuestionCase {
    // Also serves as the test's name suffix, so it must be unique and consist of letters, digits
    // and underscores.
    const char* name;
    bool saveFirst;
    After after;
    int button; // IDCANCEL (Exit) or IDC_DEFINE_NEW
    // Whether the button is expected to raise the question about losing changes.
    bool asks;
    // Lets GoogleTest print the case by name; without it a failure would show the raw bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& os, const QuestionCase& c) { return os << c.name; }
};

class LeavingQuestion : public Modify, public ::testing::WithParamInterface<QuestionCase> {};

// Brings the dialog into the state the case describes, presses Exit or Define New, and then checks
// either that the record was released without a question or that Cancel kept everything.
TEST_P(LeavingQuestion, IsAskedOnlyWhenEditsWouldBeLost) {
    const QuestionCase& c = GetParam();
    CPartavoModify& dlg = edit("", "M8", false);
    if (c.saveFirst) {
        dlg.m_gridEntries.SetItemText(1, 0, "8");
        save(dlg);
        ASSERT_EQ(lastMessage(), "入库成功！");
    }
    // Cell (2, 0) is not touched by the save step above, so the edit is a real difference whether
    // or not the library was saved first.
    if (c.after == After::EntryEdit || c.after == After::EntryThenBack)
        dlg.m_gridEntries.SetItemText(2, 0, "10");
    if (c.after == After::BackAndNext || c.after == After::EntryThenBack ||
        c.after == After::DefinitionEdit) {
        ui_testing::click(dlg, IDC_PREVIOUS);
        ui_testing::settle();
        // Row 3 of the general grid is the version and column 1 holds its value.
        if (c.after == After::DefinitionEdit)
            m_dlg->m_gridGeneral.SetItemText(3, 1, "2.0");
        ui_testing::click(*m_dlg, IDOK);
        ui_testing::settle();
        // Next has to reuse the edit dialog. With a new one, the reference dlg would no longer
        // name the dialog on screen.
        ASSERT_EQ(m_dlg->GetModifyDialog(), &dlg);
    }
    // Drops the report of the first save, so the message count below concerns the pressed button
    // alone.
    script().clear();
    if (c.asks)
        script().answerMessage(IDCANCEL);
    // c.button may be IDCANCEL, the Exit button; the IDCANCEL queued above is the answer to the
    // question.
    ui_testing::click(dlg, c.button);
    ui_testing::settle();
    if (!c.asks) {
        EXPECT_TRUE(script().messages().empty());
        // Leaving without a question releases the record, for Exit and for Define New alike.
        EXPECT_EQ(m_dlg->GetLibData(), nullptr);
        return;
    }
    ASSERT_EQ(script().messages().size(), 1u);
    EXPECT_EQ(script().messages()[0].type, MB_OKCANCEL);
    // Cancel leaves everything open.
    EXPECT_NE(m_dlg->GetLibData(), nullptr);
    ASSERT_EQ(m_dlg->GetModifyDialog(), &dlg);
    EXPECT_TRUE(dlg.IsWindowVisible());
}

// The two buttons differ when nothing was edited or saved: Exit asks (exit_before_any_save),
// Define New does not (define_new_without_edits). After a save, both ask once an entry or the
// definition has changed. Going back and forth without a change does not count as an edit, nor
// does it hide an earlier one.
const QuestionCase kQuestions[] = {
    {"exit_before_any_save", false, After::Nothing, IDCANCEL, true},
    {"exit_right_after_a_save", true, After::Nothing, IDCANCEL, false},
    {"exit_after_editing_a_saved_library", true, After::EntryEdit, IDCANCEL, true},
    {"exit_after_back_and_next_without_changes", true, After::BackAndNext, IDCANCEL, false},
    {"exit_after_an_entry_edit_then_back_and_next", true, After::EntryThenBack, IDCANCEL, true},
    {"exit_after_changing_the_version_of_a_saved_library", true, After::DefinitionEdit, IDCANCEL, true},
    {"define_new_without_edits", false, After::Nothing, IDC_DEFINE_NEW, false},
    {"define_new_right_after_a_save", true, After::Nothing, IDC_DEFINE_NEW, false},
    {"define_new_after_editing", true, After::EntryEdit, IDC_DEFINE_NEW, true},
    {"define_new_after_editing_unsaved", false, After::EntryEdit, IDC_DEFINE_NEW, true},
    {"define_new_after_changing_the_definition", true, After::DefinitionEdit, IDC_DEFINE_NEW, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, LeavingQuestion, ::testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

// L1 exists as a part library (L1.mdb) and as a standard one (L1.std). Renaming the part library
// to L2 must write L2.mdb and remove L1.mdb, while L1.std, which this record was not read from,
// stays.
TEST_F(Modify, ARenamedLibraryReplacesOnlyItsOwnFile) {
    writeLibrary({"", "L1", LibType::Part, {{"D"}}, {{1, "a"}}});
    writeLibrary({"", "L1", LibType::Std, {{"D"}}, {{1, "std"}}});
    open("", "L1", true); // the part library is the one read
    // The new name has to be in place before Next collects the definition, so the test uses open()
    // and not edit().
    m_dlg->GetDlgItem(IDC_EDIT_NAME)->SetWindowText("L2");
    ui_testing::click(*m_dlg, IDOK);
    ui_testing::settle();
    CPartavoModify& dlg = *m_dlg->GetModifyDialog();
    save(dlg);
    ASSERT_EQ(lastMessage(), "入库成功！");
    EXPECT_FALSE(fs::exists(libraryRoot() / "L1.mdb"));
    EXPECT_TRUE(fs::exists(libraryRoot() / "L1.std"));
    auto back = readBack(libraryRoot() / "L2.mdb");
    ASSERT_EQ(back->Entries.GetSize(), 1);
    // The two source files hold different values, so "a" proves that the entries came from the
    // part library.
    EXPECT_EQ(back->Entries[0]->Value, u"a");
}

TEST_F(Modify, ATypeChangeDeletesThePartFileAndWritesTheStandardOne) {
    writeLibrary({"Bolts", "M8", LibType::Part, {{"D"}}, {{1, "a"}}});
    open("Bolts", "M8", true);
    // The box starts checked for a part library, so one click turns it into a standard one. The
    // type decides the extension: M8.mdb becomes M8.std in the same folder.
    ui_testing::click(*m_dlg, IDC_CHECK_PART);
    ui_testing::click(*m_dlg, IDOK);
    ui_testing::settle();
    save(*m_dlg->GetModifyDialog());
    ASSERT_EQ(lastMessage(), "入库成功！");
    EXPECT_FALSE(fs::exists(libraryRoot() / "Bolts" / "M8.mdb"));
    EXPECT_TRUE(fs::exists(libraryRoot() / "Bolts" / "M8.std"));
}

// A save that fails on one value must fail as a whole, leaving the previous file byte for byte as
// it was.
TEST_F(Modify, ATooLongTextKeepsTheOldFileAndIsReported) {
    const fs::path file = writeLibrary({"", "M8", LibType::Part, {{"D"}}, {{1, "old"}}});
    // Taken before the dialog opens, so merely reading the library must not alter the file either.
    const std::string before = fileBytes(file);
    CPartavoModify& dlg = edit("", "M8");
    dlg.m_gridEntries.SetItemText(2, 0, std::string(300, 'x'));
    save(dlg);
    // rfind with position 0 can match at the very start only, which makes it a prefix test. The
    // details after the prefix are left open and printed on failure.
    EXPECT_EQ(lastMessage().rfind("入库失败", 0), 0u) << lastMessage();
    EXPECT_EQ(dlg.IsSaved(), 0);
    EXPECT_EQ(fileBytes(file), before);
    // Unsaved: Exit still asks.
    script().answerMessage(IDCANCEL);
    ui_testing::click(dlg, IDCANCEL);
    EXPECT_EQ(lastMessage(), "所做的更改将不被保存，确认退出吗？");
}

TEST_F(Modify, AFolderThatCannotBeMadeIsReportedAndNothingIsMarkedSaved) {
    // A plain file with the folder's name makes creating the folder fail for any user, even one
    // whom permissions do not stop.
    std::ofstream(libraryRoot() / "Blocked") << "a file where the folder would be";
    CPartavoModify& dlg = edit("Blocked", "M8", false);
    save(dlg);
    EXPECT_EQ(lastMessage().rfind("入库失败", 0), 0u) << lastMessage();
    EXPECT_EQ(dlg.IsSaved(), 0);
    // SavedName tells which file the record owns, so it must stay empty as long as nothing was
    // written.
    EXPECT_EQ(m_dlg->GetLibData()->SavedName, u"");
}

TEST_F(Modify, AReadOnlyFolderKeepsTheOldFileAndIsReported) {
    const fs::path file = writeLibrary({"RO", "M8", LibType::Part, {{"D"}}, {{1, "old"}}});
    const std::string before = fileBytes(file);
    // Without write permission on the folder no new file can be created in it, while the library
    // inside can still be read.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind a privileged user such as root. Creating a probe file shows
    // whether they hold here; if it succeeds, the test would prove nothing and is skipped.
    const bool writable = static_cast<bool>(std::ofstream(file.parent_path() / "probe"));
    if (writable) {
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    CPartavoModify& dlg = edit("RO", "M8");
    dlg.m_gridEntries.SetItemText(1, 0, "new");
    save(dlg);
    // Restored before the checks, so the test's home can be removed afterwards whatever they find.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(lastMessage().rfind("入库失败", 0), 0u) << lastMessage();
    EXPECT_EQ(dlg.IsSaved(), 0);
    EXPECT_EQ(fileBytes(file), before);
}

// The drawing exists when it is picked and is gone when the save copies it. The library itself
// must still be written, so the report starts with 库已写入 and not with 入库失败.
TEST_F(Modify, AMissingDrawingKeepsItsPathAndIsReportedAfterTheLibraryIsWritten) {
    CPartavoModify& dlg = edit("", "M8", false);
    dlg.m_gridEntries.SetItemText(1, 0, "8");
    selectRow(dlg, 1);
    const fs::path gone = m_home.dataHome() / "gone.dwg";
    std::ofstream(gone) << "x";
    pickDrawing(dlg, gone);
    fs::remove(gone);
    save(dlg);
    EXPECT_EQ(lastMessage().rfind("库已写入", 0), 0u) << lastMessage();
    const LibData* r = m_dlg->GetLibData();
    // The view keeps the path that was picked and does not point at a cache copy that was never
    // made.
    EXPECT_EQ(r->Views[0]->PictureFile.toUtf8(), gone.string());
    EXPECT_FALSE(fs::exists(cacheRoot() / "M8_1_主视图.dwg"));
    EXPECT_TRUE(fs::exists(libraryRoot() / "M8.mdb"));
}

TEST_F(Modify, EntriesOutsideTheGridAreSkippedAndHugeRowsRefused) {
    LibData data;
    data.Name = u"Odd";
    auto* f = new LibDefineItem;
    f->Name = u"D";
    data.Fields.Add(f);
    // Four positions as row, column and text: row 0 is the header, column -1 lies left of the
    // grid, (3, 0) is valid, and row 5000000 is far above the 100000 that the message names.
    const std::tuple<int, int, const char16_t*> entries[] = {
        {0, 0, u"header?"}, {1, -1, u"left"}, {3, 0, u"ok"}, {5000000, 0, u"far"}};
    for (const auto& [row, col, text] : entries) {
        auto* e = new LibContItem;
        e->Rows = row;
        e->ListIndex = col;
        e->Value = text;
        data.Entries.Add(e);
    }
    // The file is built directly through LibData because the grid could not produce such
    // positions. It is closed before the dialog opens it.
    ASSERT_TRUE(data.CreateDatabase(CString::fromUtf8((libraryRoot() / "Odd.mdb").string())));
    ASSERT_TRUE(data.CreateTables());
    data.CloseDatabase();
    // Queued before edit(), because the message about the refused row appears while the library is
    // being loaded.
    script().answerMessage(IDOK);
    CPartavoModify& dlg = edit("", "Odd");
    // One message for the huge row; the entries in the header row and in column -1 are passed over
    // silently.
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_NE(messageTexts()[0].find("100000"), std::string::npos);
    // The grid keeps its usual 200 rows, so the refused row did not make it grow.
    EXPECT_EQ(dlg.m_gridEntries.GetRowCount(), 200);
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(0, 0), "D");
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(3, 0), "ok");
}

// While another program saves the same library, a save says so, writes
// nothing and keeps every edit; the next save after that one goes through.
TEST_F(Modify, ASaveWhileAnotherProgramSavesTheLibraryKeepsEverything) {
    const fs::path file = writeLibrary({"", "M8", LibType::Part, {{"D"}}, {{1, "old"}}});
    CPartavoModify& dlg = edit("", "M8");
    dlg.m_gridEntries.SetItemText(1, 0, "new");
    const std::string before = fileBytes(file);
    {
        // Taking the lock here plays the part of the other program. The object lives until the end
        // of the block, so the second save below finds the lock free.
        const LibrarySaveLock other(CString::fromUtf8(file.string()));
        // Without the lock in hand the save would simply succeed and the checks below would mean
        // nothing.
        ASSERT_TRUE(other.held());
        save(dlg);
        EXPECT_EQ(lastMessage().rfind("另一个程序正在保存库“M8”", 0), 0u) << lastMessage();
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(dlg.m_gridEntries.GetItemText(1, 0), "new");
        // Still dirty and not saved, so leaving the dialog now would raise the question about lost
        // changes.
        EXPECT_TRUE(dlg.IsDirty());
        EXPECT_EQ(dlg.IsSaved(), 0);
    }
    // No edit is repeated here: the value "new" has to come from what the refused save left in the
    // grid.
    save(dlg);
    EXPECT_EQ(lastMessage(), "入库成功！");
    ASSERT_EQ(readBack(file)->Entries.GetSize(), 1);
    EXPECT_EQ(readBack(file)->Entries[0]->Value, u"new");
}

// A process that has ended: its number names temporaries nobody writes.
pid_t endedProcess() {
    // The child leaves through _exit, which skips the exit handlers and stream buffers it
    // inherited from the test process. Waiting for it matters as well: until it is reaped, an
    // ended child remains as a zombie and its number still counts as an existing process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Temporaries that killed saves left go at the next start, in both trees at
// any depth, and at the next save beside the library and in its cache; those
// of a running save and other files stay.
TEST_F(Modify, TemporariesOfKilledSavesGoAtStartAndAtTheNextSave) {
    const std::string dead = std::to_string(endedProcess());
    // The number of the test process itself, which is certainly running while the test looks.
    const std::string alive = std::to_string(::getpid());
    const fs::path bolts = libraryRoot() / "Standard" / "Bolts";
    const fs::path cacheBolts = cacheRoot() / "Standard" / "Bolts";
    writeLibrary({"Standard/Bolts", "M8", LibType::Part, {{"D"}}, {{1, "8"}}});
    // No save has run yet, so the cache folder has to be made by hand.
    fs::create_directories(cacheBolts);
    // Plants three stale temporaries and two files that must survive. A temporary is named
    // .target.tmp-process-counter; the second one is a temporary of a temporary, so its name
    // carries that ending twice.
    auto plant = [&](const fs::path& folder) {
        writeFile(folder / (".M8.mdb.tmp-" + dead + "-0"), "stale library");
        writeFile(folder / ("..M8.mdb.tmp-" + dead + "-0.tmp-" + dead + "-1"), "stale pages");
        writeFile(folder / (".M8_1_主视图.dwg.tmp-" + dead + "-2"), "stale drawing");
        writeFile(folder / (".M8.mdb.tmp-" + alive + "-9"), "a save under way");
        writeFile(folder / ".keep", "not a temporary");
    };
    // Looks at names with a leading dot, which leaves M8.mdb itself out. Sorting is needed because
    // directory_iterator promises no order.
    auto left = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string()[0] == '.')
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Written in sorted order: capital M comes before small k.
    const std::vector<std::string> kept{".M8.mdb.tmp-" + alive + "-9", ".keep"};
    for (const fs::path& folder : {libraryRoot(), bolts, cacheRoot(), cacheBolts})
        plant(folder);
    open("Standard/Bolts", "M8", true);
    for (const fs::path& folder : {libraryRoot(), bolts, cacheRoot(), cacheBolts})
        EXPECT_EQ(left(folder), kept) << folder;

    // The two root folders are not planted again, since a save clears the library's own folder and
    // its cache folder, not the whole trees.
    for (const fs::path& folder : {bolts, cacheBolts})
        plant(folder);
    ui_testing::click(*m_dlg, IDOK);
    ui_testing::settle();
    ASSERT_NE(m_dlg->GetModifyDialog(), nullptr);
    save(*m_dlg->GetModifyDialog());
    EXPECT_EQ(lastMessage(), "入库成功！");
    for (const fs::path& folder : {bolts, cacheBolts})
        EXPECT_EQ(left(folder), kept) << folder;
}

// The grid starts with 200 rows, 0 to 199, so entries from row 200 on need it to grow while
// loading. Otherwise the next save would drop them from the file.
TEST_F(Modify, EntriesBeyondRow199GetRowsAndSurviveASave) {
    std::vector<std::pair<int, std::string>> rows;
    for (int row = 1; row <= 300; ++row)
        rows.emplace_back(row, "v" + std::to_string(row));
    const fs::path file = writeLibrary({"", "Long", LibType::Part, {{"D"}}, rows});
    CPartavoModify& dlg = edit("", "Long");
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(300, 0), "v300");
    save(dlg);
    EXPECT_EQ(lastMessage(), "入库成功！");
    EXPECT_EQ(readBack(file)->Entries.GetSize(), 300);
}

// The small "..." buttons beside the drawing and preview names show their
// label: the button's middle holds dots darker than its face.
TEST_F(Modify, ThePickButtonsShowTheirLabel) {
    CPartavoModify& dlg = edit("", "M8", false);
    // Selecting an entry row enables the two pick buttons, so they are captured in their enabled
    // state.
    selectRow(dlg, 1);
    // The first shot raises the dialog; the display paints it while the
    // events settle.
    const fs::path png = fs::path(PARTAVO_SCREENSHOT_DIR) / "pick-buttons.png";
    fs::create_directories(png.parent_path());
    ui_testing::saveScreenshot(dlg, png);
    // Ten rounds with 30 ms each give the display at least 300 ms to paint.
    for (int i = 0; i < 10; ++i) {
        dlg.RedrawNow();
        ui_testing::settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (int id : {IDC_PICK_DRAWING, IDC_PICK_VIEW_PREVIEW}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(ui_testing::saveScreenshot(*dlg.GetDlgItem(id), png));
        const ui_testing::Picture shot = ui_testing::readPng(png);
        ASSERT_GT(shot.width, 4);
        // Adds the three colour channels, so the result runs from 0 for black to 765 for white.
        auto brightness = [](std::uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
        // The face is sampled in the middle column near the top edge, above the dots.
        const std::uint32_t face = brightness(shot.at(shot.width / 2, 3));
        int ink = 0;
        // Scans the middle half in both directions, which keeps the border out: a 24 by 20 button
        // gives x from 6 to 17 and y from 5 to 14. A pixel counts as ink when it is more than 150
        // darker than the face, so below 570 for a face of 720. Adding 150 to the pixel avoids the
        // wrap-around that an unsigned subtraction could cause.
        for (int y = shot.height / 4; y < shot.height * 3 / 4; ++y)
            for (int x = shot.width / 4; x < shot.width * 3 / 4; ++x)
                if (brightness(shot.at(x, y)) + 150 < face)
                    ++ink;
        // Three dark pixels are the least that three dots can leave.
        EXPECT_GE(ink, 3) << png;
    }
}

// The whole road through the program's modal loop: define a library, fill
// entries, bind a drawing and a preview, save, quit; start again with the
// library's name and find everything back. Leaves a screenshot of the edit
// dialog for review.
TEST_F(Modify, EndToEndSaveQuitAndReopenWithAScreenshot) {
    ui_testing::AllowModalRuns allow;
    const fs::path png = fs::path(PARTAVO_SCREENSHOT_DIR) / "edit-dialog.png";
    fs::create_directories(png.parent_path());
    // Removes the picture of an earlier run, so the image checks at the end cannot pass on an old
    // file.
    fs::remove(png);
    // Looked up before the event loop, which a skipped lookup must not unwind.
    const fs::path drawingFile = testing_support::fixture("dwg/R2000_triple_circles.dwg");
    const fs::path pictureFile = testing_support::fixture("emf/pillow_drawing.emf");
    // Results are kept outside the posted functions, because the dialogs are gone by the time they
    // are checked.
    bool shot = false;
    std::string made;
    {
        CPartavoApp app;
        app.m_arguments = {"Partavo"};
        // Posted before InitInstance, which does not return until the program's dialog has ended;
        // the function runs from inside that loop. Capturing by reference works because the loop
        // ends before this block does.
        ui::post([&] {
            auto* main = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
            ASSERT_NE(main, nullptr);
            main->GetDlgItem(IDC_EDIT_NAME)->SetWindowText("六角螺栓");
            main->m_gridFields.SetItemText(1, 0, "D");
            main->m_gridFields.SetItemText(1, 1, "直径");
            main->m_gridFields.SetItemText(2, 0, "L");
            ui_testing::click(*main, IDOK);
            ui_testing::settle();
            CPartavoModify* dlg = main->GetModifyDialog();
            ASSERT_NE(dlg, nullptr);
            const char* values[][2] = {{"M8", "40"}, {"M10", "50"}, {"M12", "60"}};
            // Row 0 of the grid is the header, hence row + 1.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 2; ++col)
                    dlg->m_gridEntries.SetItemText(row + 1, col, values[row][col]);
            selectRow(*dlg, 1);
            pickDrawing(*dlg, drawingFile);
            pickPreview(*dlg, pictureFile);
            made = dlg->GetViewPreview().toUtf8();
            // The first shot raises the dialog; the display paints it while
            // the events settle, and the second shot shows it.
            ui_testing::saveScreenshot(*dlg, png);
            for (int i = 0; i < 10; ++i) {
                dlg->RedrawNow();
                ui_testing::settle();
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            shot = ui_testing::saveScreenshot(*dlg, png);
            save(*dlg);
            ui_testing::click(*dlg, IDCANCEL); // saved: no question
        });
        // FALSE is the normal result of a dialog-based program: its dialog has already ended and
        // no main message loop should follow.
        EXPECT_FALSE(app.InitInstance());
    }
    // Exactly one message in the whole run: the save reported success and Exit asked nothing.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_NE(made, "");
    EXPECT_TRUE(fs::is_regular_file(cacheRoot() / "六角螺栓_1_主视图.emf"));
    std::string header, lastValue, drawing;
    bool preview = false;
    {
        CPartavoApp app;
        app.m_arguments = {"Partavo", "六角螺栓"};
        ui::post([&] {
            auto* main = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
            ASSERT_NE(main, nullptr);
            ui_testing::click(*main, IDOK);
            ui_testing::settle();
            CPartavoModify* dlg = main->GetModifyDialog();
            ASSERT_NE(dlg, nullptr);
            // Visiting row 2 first makes the return to row 1 a change of row, which loads the
            // drawing and the preview from the record.
            selectRow(*dlg, 2);
            selectRow(*dlg, 1);
            header = dlg->m_gridEntries.GetItemText(0, 0);
            lastValue = dlg->m_gridEntries.GetItemText(3, 1);
            drawing = dlg->GetDlgItem(IDC_DRAWING_NAME)->GetWindowText();
            preview = !dlg->GetViewPreview().IsEmpty();
            ui_testing::click(*dlg, IDCANCEL);
        });
        // Queued before the loop starts, as the posted click on Exit raises the question inside
        // it.
        script().answerMessage(IDOK); // nothing saved in this run: Exit asks
        EXPECT_FALSE(app.InitInstance());
    }
    EXPECT_EQ(header, "直径");
    EXPECT_EQ(lastValue, "60");
    EXPECT_EQ(drawing, "R2000_triple_circles.dwg");
    EXPECT_TRUE(preview);
    ASSERT_TRUE(shot);
    wxImage image(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    // A lower bound on the size rules out a picture of a collapsed window.
    EXPECT_GT(image.GetWidth(), 300);
    EXPECT_GT(image.GetHeight(), 300);
}

} // namespace
} // namespace dialogs_test
