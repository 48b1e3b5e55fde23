/*
 * Prepares and tears down the definition dialog for each test and reads back what it shows. SetUp
 * registers the resources and makes the library root; a test then writes its libraries with
 * writeLibrary and calls open, in that order if the dialog is to find them. TearDown takes the
 * dialog down before the next test.
 */
#include "DialogFixture.h"

#include "dialogs/PartavoResources.h"
#include "folders/LibraryFolders.h"
#include "ui/Controls.h"
#include "ui/Deferred.h"

#include <fstream>

namespace dialogs_test {

void DialogFixture::SetUp() {
    m_app.m_pszAppName = "Partavo";
    RegisterPartavoResources();
    // Made once here, so no seeding happens later in the test.
    std::filesystem::create_directories(libraryRoot());
    // The marker file keeps the root from being empty.
    std::ofstream(libraryRoot() / ".keep") << "";
}

void DialogFixture::TearDown() {
    // Cleared before the dialog is destroyed, so that nothing running later reaches a dead window
    // through AfxGetMainWnd.
    m_app.m_pMainWnd = nullptr;
    m_dlg.reset();
    ui_testing::settle();
}

std::filesystem::path DialogFixture::libraryRoot() const {
    return m_home.dataHome() / "Tarnwick" / "Tarnwick CAD" / "8.1" / "Partavo";
}

// Fills a record as if it had been saved before, with the saved path and name equal to the current
// ones, and writes it with the store's own calls. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::filesystem::path DialogFixture::writeLibrary(const LibrarySpec& spec) {
    LibData data;
    data.Path = data.SavedPath = CString::fromUtf8(spec.path);
    data.Name = data.SavedName = CString::fromUtf8(spec.name);
    data.Type = spec.type;
    for (const FieldSpec& f : spec.fields) {
        auto* item = new LibDefineItem;
        item->Name = CString::fromUtf8(f.name);
        item->DispName = CString::fromUtf8(f.dispName);
        item->Type = f.type;
        item->Flag = f.flag;
        item->IsHide = f.hide;
        data.Fields.Add(item);
    }
    for (const auto& [row, value] : spec.entriesInColumn0) {
        auto* e = new LibContItem;
        e->Rows = row;
        e->ListIndex = 0;
        e->Value = CString::fromUtf8(value);
        data.Entries.Add(e);
    }
    data.Custom = CString::fromUtf8(spec.custom);
    data.Format = CString::fromUtf8(spec.format);
    std::filesystem::path folder = spec.path.empty() ? libraryRoot() : libraryRoot() / spec.path;
    std::filesystem::create_directories(folder);
    // Must follow the naming used on saving: {"Bolts", "M8"} of type Part becomes Bolts/M8.mdb
    // below the root, and a Std library gets .std.
    const auto file = folder / (spec.name + (spec.type == LibType::Part ? ".mdb" : ".std"));
    EXPECT_TRUE(data.CreateDatabase(CString::fromUtf8(file.string())));
    EXPECT_TRUE(data.CreateTables());
    // Closed before the file is handed out, so the dialog does not meet a database that is still
    // open.
    data.CloseDatabase();
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    return file;
}

void DialogFixture::open(const std::string& path, const std::string& name, bool fromCommandLine) {
    m_dlg = std::make_unique<CPartavoDlg>();
    // Set before Create, so code that asks for the main window during creation already finds this
    // dialog.
    m_app.m_pMainWnd = m_dlg.get();
    if (fromCommandLine)
        m_dlg->SetCommandLine(CString::fromUtf8(path), CString::fromUtf8(name));
    // A failure here leaves only this function; the calling test goes on.
    ASSERT_TRUE(m_dlg->Create(IDD_PARTAVO_DIALOG));
    ui_testing::settle();
}

std::string DialogFixture::comboText() const {
    return m_dlg->GetDlgItem(IDC_COMBO_PATH)->GetWindowText();
}
std::string DialogFixture::nameText() const {
    return m_dlg->GetDlgItem(IDC_EDIT_NAME)->GetWindowText();
}

int DialogFixture::partChecked() const {
    CButton check;
    check.m_hWnd = m_dlg->GetDlgItem(IDC_CHECK_PART)->m_hWnd;
    const int state = check.GetCheck();
    // The handle is only borrowed from the dialog. It is taken back out before check is destroyed,
    // so the real check box is not affected.
    check.m_hWnd = nullptr;
    return state;
}

std::vector<std::string> DialogFixture::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : ui_testing::prompts().messages())
        out.push_back(m.text);
    return out;
}

} // namespace dialogs_test
