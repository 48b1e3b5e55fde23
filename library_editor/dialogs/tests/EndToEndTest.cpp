#include "DialogFixture.h"
#include "dialogs/CPartavoApp.h"
#include "dialogs/PartavoResources.h"
#include "ui/Deferred.h"

#include <ostream>

namespace dialogs_test {
namespace {

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    const char* combo;
    const char* edit;
    bool loaded;
    friend std::ostream& operator<<(std::ostream& os, const ArgsCase& c) { return os << c.name; }
};

class ApplicationStart : public DialogFixture, public ::testing::WithParamInterface<ArgsCase> {};

// Runs the application as the program does and looks at its main window
// from inside the modal run; answers what was seen.
TEST_P(ApplicationStart, SplitsTheCommandLineAsThePartSays) {
    writeLibrary({"Bolts", "M8"});
    writeLibrary({"", "M8"});
    ui_testing::AllowModalRuns allow;
    CPartavoApp app;
    app.m_arguments = GetParam().args;
    std::string combo, edit;
    bool loaded = false, ran = false;
    ui::post([&] {
        auto* dlg = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isModalRunning());
        combo = dlg->GetDlgItem(IDC_COMBO_PATH)->GetWindowText();
        edit = dlg->GetDlgItem(IDC_EDIT_NAME)->GetWindowText();
        loaded = dlg->GetLibData() && !dlg->GetLibData()->Fields.IsEmpty();
        ran = true;
        ui_testing::click(*dlg, IDCANCEL);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(combo, GetParam().combo);
    EXPECT_EQ(edit, GetParam().edit);
    EXPECT_EQ(loaded, GetParam().loaded);
}

const ArgsCase kArgs[] = {
    {"no_arguments", {"Partavo"}, "", "", false},
    {"one_argument_is_the_name", {"Partavo", "M8"}, "", "M8", true},
    {"path_and_name", {"Partavo", "Bolts", "M8", "ignored"}, "Bolts", "M8", true},
    {"path_with_empty_name", {"Partavo", "Bolts", ""}, "", "", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationStart, ::testing::ValuesIn(kArgs),
                         [](const auto& info) { return std::string(info.param.name); });

// One run through the real modal loop as a user would go: the definition
// dialog with a Chinese library, Next into the edit dialog, back, and
// Cancel. Leaves a screenshot of the definition dialog for review.
TEST_F(DialogFixture, EndToEndThroughTheModalLoopWithAScreenshot) {
    writeLibrary({"标准件",
                  "六角螺栓",
                  LibType::Part,
                  {{"D", "直径", FieldType::Float, 1, 0}, {"L", "长度", FieldType::Integer}, {"材料", ""}},
                  {{1, "M8"}},
                  "材料,钢;等级,8.8;",
                  "[-LibName-] [直径]"});
    ui_testing::AllowModalRuns allow;
    CPartavoApp app;
    app.m_arguments = {"Partavo", "标准件", "六角螺栓"};
    const std::filesystem::path png = std::filesystem::path(PARTAVO_SCREENSHOT_DIR) / "definition-dialog.png";
    std::filesystem::create_directories(png.parent_path());
    std::filesystem::remove(png);
    bool shot = false, edited = false;
    ui::post([&] {
        auto* dlg = dynamic_cast<CPartavoDlg*>(AfxGetMainWnd());
        ASSERT_NE(dlg, nullptr);
        dlg->m_gridGeneral.SetItemText(0, 1, "六角头螺栓 GB/T 5782");
        dlg->RedrawNow();
        ui_testing::settle();
        shot = ui_testing::saveScreenshot(*dlg, png);
        ui_testing::click(*dlg, IDOK); // Next: the library's own file, nothing asked
        ui::post([&, dlg] {
            CPartavoModify* edit = dlg->GetModifyDialog();
            ASSERT_NE(edit, nullptr);
            edited = edit->IsWindowVisible() && edit->m_gridEntries.GetItemText(1, 0) == "M8" &&
                     edit->m_gridEntries.GetItemText(0, 0) == "直径";
            ui_testing::click(*edit, IDC_PREVIOUS);
            ui::post([dlg] { ui_testing::click(*dlg, IDCANCEL); });
        });
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(script().messages().empty());
    EXPECT_TRUE(edited);
    ASSERT_TRUE(shot);
    const ui_testing::Picture image = ui_testing::readPng(png);
    EXPECT_GT(image.width, 300);
    EXPECT_GT(image.height, 300);
    // Not a blank capture: some pixels are dark (text), most are light.
    int dark = 0;
    for (int y = 0; y < image.height; y += 2)
        for (int x = 0; x < image.width; x += 2)
            if (((image.at(x, y) >> 16) & 0xFF) < 80 && ((image.at(x, y) >> 8) & 0xFF) < 80)
                ++dark;
    EXPECT_GT(dark, 100);
}

} // namespace
} // namespace dialogs_test
