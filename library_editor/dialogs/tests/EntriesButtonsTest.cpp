/*
 * Drives the import and export buttons of the edit dialog with scripted file answers. edit() names
 * a library, defines the single field D and goes Next; the test then imports a text file into the
 * entries grid and exports the grid to a second file.
 */
#include "DialogFixture.h"
#include "dialogs/PartavoResources.h"

#include <fstream>
#include <sstream>

namespace dialogs_test {
namespace {

namespace fs = std::filesystem;

// The two buttons above the entries grid reach the import and export.
class EntriesButtons : public DialogFixture {
protected:
    CPartavoModify& edit(const std::string& name) {
        open();
        m_dlg->GetDlgItem(IDC_EDIT_NAME)->SetWindowText(name);
        m_dlg->m_gridFields.SetItemText(1, 0, "D");
        ui_testing::click(*m_dlg, IDOK);
        ui_testing::settle();
        CPartavoModify* dlg = m_dlg->GetModifyDialog();
        if (!dlg) {
            ADD_FAILURE() << "no edit dialog";
            std::abort();
        }
        return *dlg;
    }
};

TEST_F(EntriesButtons, ImportFillsTheGridAndExportProposesTheLibraryName) {
    CPartavoModify& dlg = edit("M8");
    const fs::path in = m_home.root() / "in.txt";
    // With one field the grid has one column, so B2 finds no place in it and is missing from the
    // exported text as well.
    std::ofstream(in, std::ios::binary) << "D\r\nA1\r\nA2 B2\r\n";
    script().answerFile(in.string());
    ui_testing::click(dlg, IDC_IMPORT);
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(0, 0), "D");
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(1, 0), "A1");
    EXPECT_EQ(dlg.m_gridEntries.GetItemText(2, 0), "A2");

    const fs::path out = m_home.root() / "out.txt";
    script().answerFile(out.string());
    ui_testing::click(dlg, IDC_EXPORT);
    // Requests are logged in order: the import is the first, so back() is the export.
    ASSERT_EQ(script().files().size(), 2u);
    EXPECT_EQ(script().files().back().initialName, "M8.xls");
    std::ifstream written(out, std::ios::binary);
    std::ostringstream bytes;
    bytes << written.rdbuf();
    EXPECT_EQ(bytes.str(), "D\r\nA1\r\nA2\r\n");
}

} // namespace
} // namespace dialogs_test
