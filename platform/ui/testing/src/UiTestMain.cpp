// main() of the windowed test programs.
#include "ui/CDialog.h"
#include "ui/CWinApp.h"
#include "ui/Deferred.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>

namespace ui_testing {
namespace {

// Only observes: the object belongs to the prompts interface once SetUp hands it over. Null before
// that, so prompts() must not be called earlier.
ScriptedPrompts* g_prompts = nullptr;
// A count, not a flag, so that guards can nest: with two alive, ending the inner one leaves 1 and
// modal runs stay allowed.
int g_allowModal = 0;

// Any modal toolkit window that gets past the prompts interface (a stray
// message box, a file dialog) fails the test and is answered Cancel at once.
class RefuseModalWindows : public wxModalDialogHook {
protected:
    // An answer other than wxID_NONE keeps the dialog from being shown and becomes the result of
    // its ShowModal.
    int Enter(wxDialog* dialog) override {
        ADD_FAILURE() << "unexpected modal window \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line) << "toolkit assert in " << func.utf8_string() << ": "
                                                     << cond.utf8_string() << " " << msg.utf8_string();
}

class FreshScript : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (g_prompts)
            g_prompts->clear();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Runs the tasks the test left behind while its script is still in place. End events reach
        // listeners in reverse order, so this one comes before the result printer and a failure
        // raised here still counts for the test that caused it.
        settle();
        if (g_prompts)
            g_prompts->clear();
    }
};

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(ui::startToolkit()) << "no display: run the windowed tests under xvfb-run -a";
        wxSetAssertHandler(failOnAssert);
        wxInitAllImageHandlers();
        m_hook.Register();
        auto owned = std::make_unique<ScriptedPrompts>();
        // Taken before the move, which leaves owned empty.
        g_prompts = owned.get();
        ui::setPrompts(std::move(owned));
        // Asked for each modal run, so the count is read at that moment and a guard created in the
        // middle of a test takes effect.
        ui::setModalRunPolicy([](CDialog& dialog) {
            if (g_allowModal > 0)
                return true;
            ADD_FAILURE() << "unexpected modal run of dialog " << dialog.templateId();
            return false;
        });
    }
    void TearDown() override {
        ui::setModalRunPolicy({});
        m_hook.Unregister();
        ui::stopToolkit();
        // The prompts stay installed: the toolkit is gone, nothing asks any more.
    }

private:
    RefuseModalWindows m_hook;
};

} // namespace

ScriptedPrompts& prompts() {
    return *g_prompts;
}

AllowModalRuns::AllowModalRuns() {
    ++g_allowModal;
}
AllowModalRuns::~AllowModalRuns() {
    --g_allowModal;
}

void settle() {
    ui::pumpEvents();
}

} // namespace ui_testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ui_testing::UiEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ui_testing::FreshScript);
    // Runs the environment's SetUp before the first test. The environment and the listener belong
    // to the test framework, which deletes them.
    return RUN_ALL_TESTS();
}
