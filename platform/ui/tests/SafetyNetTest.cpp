#include "ui_testing/UiTest.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/msgdlg.h>

namespace {

// A toolkit window that bypasses the prompts interface must not wait for a
// person: the test fails and the window is answered at once.
TEST(SafetyNet, AStrayModalWindowFailsTheTestInsteadOfWaiting) {
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = wxMessageBox("stray", "caption"), "unexpected modal window");
    EXPECT_EQ(answer, wxCANCEL);
}

TEST(SafetyNet, AToolkitAssertFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("broken"), "toolkit assert");
}

TEST(SafetyNet, APromptWithoutAScriptedAnswerFailsAndIsRefused) {
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = ui::prompts().messageBox({nullptr, "问题", "", MB_YESNO}),
                            "unexpected message box");
    EXPECT_EQ(answer, IDNO);
    std::optional<std::string> file;
    EXPECT_NONFATAL_FAILURE(file = ui::prompts().chooseFile({}), "unexpected file dialog");
    EXPECT_FALSE(file.has_value());
}

} // namespace
