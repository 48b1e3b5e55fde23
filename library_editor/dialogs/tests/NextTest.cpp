/*
 * Presses Next in the definition dialog with various names, folders, fields and files on disk, and
 * checks which messages appear, whether the edit dialog opens and what the record holds. Tests
 * open the dialog, fill it through small typing helpers, queue the answers to the expected boxes
 * and then call next(). A refused Next leaves the edit dialog unshown, while an accepted one shows
 * it and shrinks the definition dialog to a single pixel. The question about an existing file
 * depends on whether that file is the one the record was read from, so several tests load M8 first
 * and then type another name. The last tests go on to Exit, Define New and clearing the entries.
 */
#include "DialogFixture.h"
#include "dialogs/GridCommands.h"
#include "dialogs/PartavoResources.h"
#include "testing/Fixtures.h"

#include <fstream>
#include <ostream>

namespace dialogs_test {
namespace {

class Next : public DialogFixture {
protected:
    void typeName(const std::string& name) { m_dlg->GetDlgItem(IDC_EDIT_NAME)->SetWindowText(name); }
    void typePath(const std::string& path) { m_dlg->GetDlgItem(IDC_COMBO_PATH)->SetWindowText(path); }
    // A click toggles the box, so it is sent only when the state differs from the wanted one.
    // Clicking also runs the dialog's handler, which setting the state directly might not.
    void setPart(bool part) {
        if ((partChecked() == BST_CHECKED) != part)
            ui_testing::click(*m_dlg, IDC_CHECK_PART);
    }
    void field(int row, const std::string& name, const std::string& disp = "",
               const std::string& type = "字符串") {
        m_dlg->m_gridFields.SetItemText(row, 0, name);
        m_dlg->m_gridFields.SetItemText(row, 1, disp);
        m_dlg->m_gridFields.SetItemText(row, 2, type);
    }
    void next() {
        ui_testing::click(*m_dlg, IDOK);
        ui_testing::settle();
    }
    // Both conditions are needed: the pointer is null until a Next has succeeded, and after Back
    // the dialog still exists for reuse.
    bool editDialogShown() const {
        return m_dlg->GetModifyDialog() && m_dlg->GetModifyDialog()->IsWindowVisible();
    }
};

TEST_F(Next, AnEmptyNameIsRefusedWithTheProgramsCaption) {
    open();
    // With a field filled in, the empty name is the one thing left to refuse.
    field(1, "D");
    script().answerMessage(IDOK);
    next();
    ASSERT_EQ(messageTexts(), std::vector<std::string>{"库名称不能为空"});
    EXPECT_EQ(script().messages()[0].caption, "Partavo");
    EXPECT_EQ(script().messages()[0].type, MB_OK);
    EXPECT_FALSE(editDialogShown());
    // The record keeps what was collected.
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    // The fields are in the record although Next was refused, so collecting them comes before the
    // check of the name.
    EXPECT_EQ(m_dlg->GetLibData()->Fields.GetSize(), 1);
}

TEST_F(Next, ALibraryWithoutFieldsIsRefused) {
    open();
    typeName("M8");
    script().answerMessage(IDOK);
    next();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"字段不能为空"});
    EXPECT_FALSE(editDialogShown());
}

// Of the three field rows the second has no name and is dropped, so Fields[1] is L from row 3. The
// other grids are checked in the same pass.
TEST_F(Next, CollectsFieldsPropertiesAndCustomRows) {
    open();
    typeName("M8");
    typePath("Bolts");
    field(1, "D", "直径", "浮点数");
    field(2, "", "跳过");
    field(3, "L", "", "长度"); // typed by hand: no such type
    // Column 3 ends up in Flag and column 4 in IsHide. The casts rely on the cells of both columns
    // being check cells.
    static_cast<CGridCellCheck*>(m_dlg->m_gridFields.GetCell(1, 3))->SetCheck(TRUE);
    static_cast<CGridCellCheck*>(m_dlg->m_gridFields.GetCell(3, 4))->SetCheck(TRUE);
    // One text for each row, in the order declaration, preview, format, version and remark.
    const char* general[] = {"六角螺栓", "m8.png", "[-LibName-]-[直径]", "1.0", "备注"};
    for (int r = 0; r < 5; ++r)
        m_dlg->m_gridGeneral.SetItemText(r, 1, general[r]);
    CGridCtrl& custom = m_dlg->m_gridCustom;
    // A custom row needs both a name and a value after trimming. Row 1 has a blank value and row 2
    // a blank name, so rows 0 and 3 are the two that count.
    custom.SetItemText(0, 0, " 材料 ");
    custom.SetItemText(0, 1, " 钢 ");
    custom.SetItemText(1, 0, "空值");
    custom.SetItemText(1, 1, "   ");
    custom.SetItemText(2, 0, "  ");
    custom.SetItemText(2, 1, "无名");
    custom.SetItemText(3, 0, "等级");
    custom.SetItemText(3, 1, "8.8");
    setPart(false);
    next();
    EXPECT_TRUE(script().messages().empty());
    const LibData* r = m_dlg->GetLibData();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name, u"M8");
    EXPECT_EQ(r->Path, u"Bolts");
    EXPECT_EQ(r->Type, LibType::Std);
    ASSERT_EQ(r->Fields.GetSize(), 2);
    EXPECT_EQ(r->Fields[0]->DispName, u"直径");
    EXPECT_EQ(r->Fields[0]->Type, FieldType::Float);
    EXPECT_EQ(r->Fields[0]->Flag, 1);
    EXPECT_EQ(r->Fields[0]->IsHide, 0);
    EXPECT_EQ(r->Fields[1]->Name, u"L");
    // 长度 is not a known type name, so the field falls back to a string and is not rejected.
    EXPECT_EQ(r->Fields[1]->Type, FieldType::String);
    EXPECT_EQ(r->Fields[1]->IsHide, 1);
    EXPECT_EQ(r->Declare, u"六角螺栓");
    EXPECT_EQ(r->PreviewName, u"m8.png");
    EXPECT_EQ(r->Format, u"[-LibName-]-[直径]");
    EXPECT_EQ(r->Version, u"1.0");
    EXPECT_EQ(r->Remark, u"备注");
    // Each pair is written as name, comma, value, semicolon: 材料,钢; from row 0, followed by 等级,8.8;
    // from row 3.
    EXPECT_EQ(r->Custom, u"材料,钢;等级,8.8;");
}

TEST_F(Next, ShowsTheEditDialogAndTakesItselfOutOfSight) {
    open();
    CRect before;
    m_dlg->GetWindowRect(&before);
    typeName("M8");
    field(1, "D");
    next();
    ASSERT_TRUE(editDialogShown());
    // The old rectangle is remembered before the dialog shrinks to 1 by 1; Back needs it to
    // restore the size.
    EXPECT_EQ(m_dlg->GetSavedRect(), before);
    CRect now;
    m_dlg->GetWindowRect(&now);
    EXPECT_EQ(now.Width(), 1);
    EXPECT_EQ(now.Height(), 1);
    EXPECT_EQ(m_dlg->GetModifyDialog()->GetDlgItem(IDC_MODIFY_NAME)->GetWindowText(), "M8");
    // A second Next reuses the edit dialog.
    CPartavoModify* first = m_dlg->GetModifyDialog();
    ui_testing::click(*first, IDC_PREVIOUS);
    m_dlg->GetWindowRect(&now);
    EXPECT_EQ(now.Width(), before.Width());
    next();
    EXPECT_EQ(m_dlg->GetModifyDialog(), first);
}

struct TakeOverCase {
    const char* name;
    // An empty name in this field means that no second library is written.
    LibrarySpec existing; // on disk besides the loaded M8.mdb in the root
    const char* path;     // then typed
    const char* typed;
    bool part;
    bool asks;
    friend std::ostream& operator<<(std::ostream& os, const TakeOverCase& c) { return os << c.name; }
};

class TakeOverQuestion : public Next, public ::testing::WithParamInterface<TakeOverCase> {};

// M8.mdb is loaded in every case and is therefore the record's own file. The case then types a
// target, sets the type and presses Next, answering No where a question is expected.
TEST_P(TakeOverQuestion, IsAskedWheneverAnotherLibraryFileWouldBeReplaced) {
    const TakeOverCase& c = GetParam();
    writeLibrary({"", "M8", LibType::Part, {{"D", "直径"}}, {{1, "m8-a"}}});
    if (!c.existing.name.empty())
        writeLibrary(c.existing);
    open("", "M8", true);
    typePath(c.path);
    typeName(c.typed);
    setPart(c.part);
    if (c.asks)
        script().answerMessage(IDNO);
    next();
    if (!c.asks) {
        EXPECT_TRUE(script().messages().empty());
        EXPECT_TRUE(editDialogShown());
        return;
    }
    ASSERT_EQ(messageTexts(), std::vector<std::string>{"相应的库已经存在，确定要进行编辑吗？"});
    EXPECT_EQ(script().messages()[0].caption, "");
    EXPECT_EQ(script().messages()[0].type, MB_YESNO);
    // No: the record is gone and the name is ready to be retyped.
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    EXPECT_FALSE(editDialogShown());
}

// The question depends on the file found, not on whether the name was changed. M8 as a part
// library is the record's own file and M9 does not exist, so neither asks. M12 asks although only
// M12.std exists and a part library would be written as M12.mdb: a file of either type counts.
// Unchecking the part box for M8 makes M8.std the target, which belongs to another library.
const TakeOverCase kTakeOvers[] = {
    {"same_library", {}, "", "M8", true, false},
    {"new_name_without_file", {}, "", "M9", true, false},
    {"other_existing_name", {"", "M10"}, "", "M10", true, true},
    {"standard_file_while_part_checked", {"", "M12", LibType::Std}, "", "M12", true, true},
    {"same_name_in_another_folder", {"Other", "M8"}, "Other", "M8", true, true},
    {"same_name_other_type_file", {"", "M8", LibType::Std}, "", "M8", false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, TakeOverQuestion, ::testing::ValuesIn(kTakeOvers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Next, YesTakesOverEntriesAndMakesThatFileTheRecordsOwn) {
    writeLibrary({"", "M8", LibType::Part, {{"D", "直径"}}, {{1, "m8-a"}}});
    writeLibrary({"", "M10", LibType::Part, {{"D", "直径"}}, {{1, "m10-a"}, {2, "m10-b"}}});
    open("", "M8", true);
    typeName("M10");
    script().answerMessage(IDYES);
    next();
    ASSERT_TRUE(editDialogShown());
    const LibData* r = m_dlg->GetLibData();
    ASSERT_NE(r, nullptr);
    // Two entries, not three: those of M10 replace the one read from M8 and are not added to it.
    ASSERT_EQ(r->Entries.GetSize(), 2);
    EXPECT_EQ(r->Entries[1]->Value, u"m10-b");
    // A later save writes M10 and leaves M8 alone.
    EXPECT_EQ(r->SavedName, u"M10");
    EXPECT_EQ(r->SavedPath, u"");
    // The definitions are the ones being edited.
    EXPECT_EQ(r->Fields.GetSize(), 1);
    // Back and Next again: the record's own file, nothing asked.
    ui_testing::click(*m_dlg->GetModifyDialog(), IDC_PREVIOUS);
    next();
    // Still the one message from the first Next.
    EXPECT_EQ(script().messages().size(), 1u);
}

TEST_F(Next, AnUnreadableLibraryToTakeOverIsReportedAndNothingIsRead) {
    writeLibrary({"", "M8", LibType::Part, {{"D", "直径"}}, {{1, "m8-a"}}});
    // Plain text under the library extension: the file exists, so the question is asked, but it
    // cannot be opened as a database.
    std::ofstream(libraryRoot() / "Bad.mdb") << "not a database";
    open("", "M8", true);
    typeName("Bad");
    // Answers are used in the order they are queued: Yes to the question, then OK to the error
    // report.
    script().answerMessage(IDYES);
    script().answerMessage(IDOK);
    next();
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_EQ(messageTexts()[1].rfind("无法读取库文件：", 0), 0u);
    const LibData* r = m_dlg->GetLibData();
    ASSERT_NE(r, nullptr);
    // The failed read must not have cleared the record; the entry of M8 is still there.
    ASSERT_EQ(r->Entries.GetSize(), 1);
    EXPECT_EQ(r->Entries[0]->Value, u"m8-a");
    // Bad.mdb has not become the record's own file, so a later save cannot take it for such.
    EXPECT_EQ(r->SavedName, u"M8");
    EXPECT_FALSE(editDialogShown());
}

struct ForeignCase {
    const char* name;
    bool fromCommandLine; // else typed after starting with library M8
    friend std::ostream& operator<<(std::ostream& os, const ForeignCase& c) { return os << c.name; }
};

class ForeignDatabase : public Next, public ::testing::WithParamInterface<ForeignCase> {};

// A Jet database of the library's name that holds tables of its own is told
// apart from a library, never taken over and never replaced.
TEST_P(ForeignDatabase, IsReportedAndNeverTakenOver) {
    const ForeignCase& c = GetParam();
    writeLibrary({"", "M8", LibType::Part, {{"D", "直径"}}, {{1, "m8-a"}}});
    const std::filesystem::path foreign = libraryRoot() / "Orders.mdb";
    // Works on a copy, so the shared fixture stays as it is whatever the dialog does.
    std::filesystem::copy_file(testing_support::fixture("mdb/mdbreader_V1997_test.mdb"), foreign);
    const auto before = std::filesystem::file_size(foreign);
    // The time is compared as well as the size, because a rewrite could produce a file of the same
    // length.
    const auto stamp = std::filesystem::last_write_time(foreign);
    if (c.fromCommandLine) {
        // Queued before open(), since the report appears while the program starts.
        script().answerMessage(IDOK);
        open("", "Orders", true);
        ASSERT_EQ(messageTexts().size(), 1u);
        EXPECT_EQ(messageTexts()[0].rfind("此文件不是资源库", 0), 0u) << messageTexts()[0];
        // The report names a table found in the file, which tells the user what kind of database
        // it is.
        EXPECT_NE(messageTexts()[0].find("Table1"), std::string::npos);
        ASSERT_NE(m_dlg->GetLibData(), nullptr);
        // With SavedName empty the file is not the record's own, which is why Next asks about it
        // further down.
        EXPECT_TRUE(m_dlg->GetLibData()->SavedName.IsEmpty());
        // Nothing was read from the file, so a field has to be typed or Next would stop at the
        // empty field list.
        m_dlg->m_gridFields.SetItemText(1, 0, "D");
    } else {
        open("", "M8", true);
        typeName("Orders");
    }
    // Drops the report from the start, so the two messages counted below both come from Next.
    script().clear();
    // Next asks as for any file the record does not own; Yes is refused.
    script().answerMessage(IDYES);
    script().answerMessage(IDOK);
    next();
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_EQ(messageTexts()[0], "相应的库已经存在，确定要进行编辑吗？");
    EXPECT_EQ(messageTexts()[1].rfind("此文件不是资源库", 0), 0u) << messageTexts()[1];
    EXPECT_FALSE(editDialogShown());
    EXPECT_EQ(std::filesystem::file_size(foreign), before);
    EXPECT_EQ(std::filesystem::last_write_time(foreign), stamp);
}

const ForeignCase kForeign[] = {
    {"named_on_the_command_line", true},
    {"typed_before_next", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ForeignDatabase, ::testing::ValuesIn(kForeign),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Next, AfterARefusedTakeOverAPickedPreviewStartsANewRecord) {
    writeLibrary({"", "M10"});
    open();
    typeName("M10");
    field(1, "D");
    script().answerMessage(IDNO);
    next();
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    script().answerFile(std::string("/nowhere/pic.png"));
    // Refusing the take-over has left no record, so the handler must create one to hold the
    // preview. The new record has no fields although the grid still shows D, because the grid is
    // read when Next is pressed.
    m_dlg->OnPickPreview();
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    EXPECT_TRUE(m_dlg->GetLibData()->Fields.IsEmpty());
}

struct UnsafeCase {
    const char* name;
    const char* path;
    const char* typed;
    friend std::ostream& operator<<(std::ostream& os, const UnsafeCase& c) { return os << c.name; }
};

class UnsafeNames : public Next, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeNames, AreRefusedBeforeAnyFileIsLookedFor) {
    // A link inside the library folder that leads out of it.
    const auto outside = m_home.root() / "outside";
    // The target of the link lies inside the test's home but beside the library folder. The
    // library folder is created too, since nothing has been written there yet and the link needs a
    // parent.
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(libraryRoot());
    std::filesystem::create_directory_symlink(outside, libraryRoot() / "Out");
    open();
    typePath(GetParam().path);
    typeName(GetParam().typed);
    field(1, "D");
    script().answerMessage(IDOK);
    next();
    EXPECT_EQ(messageTexts().size(), 1u);
    EXPECT_FALSE(editDialogShown());
    // Nothing may have been created through the link, not even the folder Bolts.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// The last case differs from the others: Out/Bolts is relative and has no dots to climb with, so
// its text looks harmless. That it leaves the library folder shows only when the link is resolved.
const UnsafeCase kUnsafe[] = {
    {"name_climbing_up", "", ".."},
    {"name_with_separator", "", "a/b"},
    {"path_climbing_up", "../..", "M8"},
    {"absolute_path", "/etc", "M8"},
    {"path_through_a_link_out_of_the_root", "Out/Bolts", "M8"},
};
INSTANTIATE_TEST_SUITE_P(Cases, UnsafeNames, ::testing::ValuesIn(kUnsafe),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Next, ResetFromTheEditDialogsOwnHandlerReleasesItSafely) {
    open();
    typeName("M8");
    field(1, "D");
    next();
    ASSERT_TRUE(editDialogShown());
    // The clicked button belongs to the dialog that has to go, so the dialog must not be destroyed
    // while its own handler is still running. Settling lets pending work finish before the
    // pointers are checked.
    ui_testing::click(*m_dlg->GetModifyDialog(), IDC_DEFINE_NEW);
    ui_testing::settle();
    EXPECT_EQ(m_dlg->GetModifyDialog(), nullptr);
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    EXPECT_EQ(nameText(), "");
    CRect now;
    m_dlg->GetWindowRect(&now);
    // The definition dialog had shrunk to one pixel and must be back at its remembered rectangle.
    EXPECT_EQ(now, m_dlg->GetSavedRect());
    // The fields stay for the next library.
    EXPECT_EQ(m_dlg->m_gridFields.GetItemText(1, 0), "D");
}

} // namespace
} // namespace dialogs_test

namespace dialogs_test {
namespace {

TEST_F(Next, ExitAsksWhileNothingWasSavedAndEndsTheProgramOnOk) {
    open();
    typeName("M8");
    field(1, "D");
    next();
    ASSERT_TRUE(editDialogShown());
    CPartavoModify* edit = m_dlg->GetModifyDialog();
    // The first attempt answers Cancel and must change nothing. The second, further down, answers
    // OK and ends the program.
    script().answerMessage(IDCANCEL);
    ui_testing::click(*edit, IDCANCEL);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"所做的更改将不被保存，确认退出吗？"});
    EXPECT_EQ(script().messages()[0].type, MB_OKCANCEL);
    EXPECT_TRUE(editDialogShown());
    ASSERT_NE(m_dlg->GetLibData(), nullptr);

    script().answerMessage(IDOK);
    ui_testing::click(*edit, IDCANCEL);
    ui_testing::settle();
    // The edit dialog is gone from here on, so the pointer edit must no longer be used.
    EXPECT_EQ(m_dlg->GetModifyDialog(), nullptr);
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    // The definition dialog ended (a modeless one hides).
    EXPECT_FALSE(m_dlg->IsWindowVisible());
}

TEST_F(Next, ClearingTheEntriesGridLeavesTheHeaderAnd99Rows) {
    open();
    typeName("M8");
    field(1, "D");
    next();
    CGridCtrl& entries = m_dlg->GetModifyDialog()->m_gridEntries;
    ASSERT_EQ(entries.GetRowCount(), 200);
    // Calls the command directly. Of the 200 rows, 0 to 99 remain: row 0 with the field names,
    // which clearing must not empty, and 99 rows for entries.
    OnGridClearRows(entries);
    EXPECT_EQ(entries.GetRowCount(), 100);
    EXPECT_EQ(entries.GetItemText(0, 0), "D");
}

} // namespace
} // namespace dialogs_test
