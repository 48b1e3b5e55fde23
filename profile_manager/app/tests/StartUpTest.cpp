/*
 * Checks how the program starts, runs its main dialog and hands over to an instance that is
 * already there. Most tests run inside the test process on an application object, with the answers
 * to message boxes queued before the call that shows them. A modal dialog blocks its caller, so
 * the steps that drive and close it are posted first. The instance test spawns real processes
 * instead and polls them with deadlines, so that a child that hangs fails the test.
 */
#include "AppFixture.h"
#include "process/InstanceLock.h"
#include "registry/Store.h"
#include "roamset/CCopyProfileDlg.h"
#include "roamset/Resource.h"
#include "ui/TopLevel.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

// POSIX leaves the declaration of this variable to the program; posix_spawn gets it below.
extern char** environ;

namespace roamset_test {
namespace {

using Names = std::vector<std::string>;

TEST_F(AppFixture, AMissingResourceLibraryEndsTheStartWithTheFixedBox) {
    CSetwrightApp app;
    app.m_resourceLibrary = (m_home.root() / "nowhere" / "SetwrightRes.dll").string();
    // The answer has to be queued before InitInstance, because the box appears inside that call.
    script().answerMessage(IDOK);
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(script().messages().size(), 1u);
    const auto& box = script().messages()[0];
    // The text gives the bare file name, not the folder that was tried.
    EXPECT_EQ(box.text, "Can't load SetwrightRes.dll");
    EXPECT_EQ(box.caption, "Roamset");
    EXPECT_EQ(box.type, MB_ICONERROR);
    EXPECT_EQ(box.owner, nullptr);
}

// One row of the table below: a command line and what ReadRootArgument must make of it.
struct ArgumentCase {
    const char* name;
    Names arguments;
    // The expected result of ReadRootArgument; root is compared only when this is true.
    bool runs;
    const char* root; // the root the run adopts
    // Null for a row that expects no box, and then no answer is queued.
    const char* message;
    // GoogleTest prints a failing parameter through this operator; without it the report would
    // show raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const ArgumentCase& c) { return os << c.name; }
};

class RootArgument : public AppFixture, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(RootArgument, IsNormalizedOrRefusedBeforeTheRun) {
    const ArgumentCase& c = GetParam();
    // A root is accepted only when its key opens, so the key that "/Mine/" leads to must exist
    // first.
    makeKey("Software\\Mine\\Profiles");
    CSetwrightApp& app = m_app;
    app.m_arguments = c.arguments;
    if (c.message)
        script().answerMessage(IDOK);
    EXPECT_EQ(app.ReadRootArgument(), c.runs);
    if (c.runs) {
        EXPECT_EQ(app.m_root, c.root);
    }
    if (c.message) {
        ASSERT_EQ(script().messages().size(), 1u);
        EXPECT_EQ(script().messages()[0].text, c.message);
        EXPECT_EQ(script().messages()[0].caption, "Roamset");
    }
}

// "/Mine/" turns into "\Mine\", is trimmed to "Mine" and gains both fixed ends, giving
// "Software\Mine\Profiles"; the further argument has no effect. The refused row expects the root
// in the message just as it was typed.
const ArgumentCase kArguments[] = {
    {"none_takes_the_default_unchanged", {"Roamset"}, true, kBrennoxRoot, nullptr},
    {"short_form_is_normalized", {"Roamset", "/Mine/", "ignored"}, true, "Software\\Mine\\Profiles", nullptr},
    {"missing_key_is_refused",
     {"Roamset", "Nothing\\Here"},
     false,
     "",
     "The profiles root \"Nothing\\Here\" does not exist."},
};
// GoogleTest allows only letters, digits and underscores in these names, which is why the rows are
// named that way.
INSTANTIATE_TEST_SUITE_P(Cases, RootArgument, ::testing::ValuesIn(kArguments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, TheRunShowsTheMainDialogAndRaisesItsTopmostDialogOnRequest) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    ui_testing::AllowModalRuns allow;
    CSetwrightApp app;
    app.m_resourceLibrary = m_app.m_resourceLibrary;
    app.m_arguments = {"Roamset"};
    // foreign starts as true, so the check for false passes only if the call was really made.
    bool ran = false, raisedMain = false, raisedChild = false, foreign = true;
    HWND mainWindow = nullptr, popupWhileNaming = nullptr, nameDialog = nullptr;
    // Posted before InitInstance, which returns only after the main dialog has closed.
    ui::post([&] {
        auto* dlg = dynamic_cast<CSetwrightDlg*>(AfxGetMainWnd());
        ASSERT_NE(dlg, nullptr);
        ran = true;
        mainWindow = dlg->m_hWnd;
        raisedMain = CSetwrightApp::RaiseWindowTitled("Roamset");
        foreign = CSetwrightApp::RaiseWindowTitled("Some other program");
        // With the name dialog open, its window is the one brought forward.
        ui::post([&] {
            auto* top =
                dynamic_cast<CCopyProfileDlg*>(CWnd::FromHandlePermanent(ui::GetLastActivePopup(mainWindow)));
            ASSERT_NE(top, nullptr);
            nameDialog = top->m_hWnd;
            raisedChild = CSetwrightApp::RaiseWindowTitled("Roamset");
            popupWhileNaming = ui::GetLastActivePopup(ui::FindWindowA(nullptr, "Roamset"));
            ui_testing::click(*top, IDCANCEL);
        });
        // This click returns only when the name dialog has closed, so the inner steps had to be
        // posted before it.
        ui_testing::click(*dlg, IDC_NEW);
        // Closes the main dialog; without it InitInstance would never return.
        ui_testing::click(*dlg, IDCANCEL);
    });
    // False is also the result of a normal run: the dialog was the whole program, and no message
    // loop is to follow.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(raisedMain);
    EXPECT_FALSE(foreign);
    EXPECT_TRUE(raisedChild);
    EXPECT_EQ(popupWhileNaming, nameDialog);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // The mutex belongs to a global object that outlives the local app, so the test lets go of it
    // by hand.
    theSingleInstance.m_mutex.reset();
}

TEST_F(AppFixture, ADamagedStoreIsNamedAtStartUpAndLeftAsItIs) {
    std::filesystem::create_directories(registry::storeFolder());
    const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:zz\n";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the start reads it.
    std::ofstream(registry::storeFile(), std::ios::binary) << damaged;
    CSetwrightApp app;
    app.m_resourceLibrary = m_app.m_resourceLibrary;
    app.m_arguments = {"Roamset"};
    script().answerMessage(IDOK);
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(script().messages().size(), 1u);
    const auto& box = script().messages()[0];
    EXPECT_NE(box.text.find("\"" + registry::storeFile().string() + "\""), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("line 3"), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, "Roamset");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    std::ifstream in(registry::storeFile(), std::ios::binary);
    // Compared byte for byte: a failed start must neither repair nor rewrite the user's store.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

TEST_F(AppFixture, TheMainWindowsCloseBoxWaitsWhileADialogOfItsOwnRuns) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    ui_testing::AllowModalRuns allow;
    CSetwrightDlg dlg(kBrennoxRoot);
    m_app.m_pMainWnd = &dlg;
    bool mainRanOn = false;
    ui::post([&] {
        ui::post([&] {
            auto* name =
                dynamic_cast<CCopyProfileDlg*>(CWnd::FromHandlePermanent(ui::GetLastActivePopup(dlg.m_hWnd)));
            ASSERT_NE(name, nullptr);
            ui_testing::closeBox(dlg); // refused: the name dialog is still open
            // Lets the close request take effect first; otherwise the next check could pass merely
            // because nothing had happened yet.
            ui_testing::settle();
            EXPECT_TRUE(name->isModalRunning());
            ui_testing::click(*name, IDCANCEL);
        });
        ui_testing::click(dlg, IDC_NEW);
        // Read after the name dialog has gone, so true shows that the earlier close request was
        // dropped and not just put off.
        mainRanOn = dlg.isModalRunning();
        ui_testing::closeBox(dlg);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(mainRanOn);
    // m_app belongs to the fixture and outlives dlg, so it must not keep a pointer to it.
    m_app.m_pMainWnd = nullptr;
}

// Starts the program as a separate process with the test's environment.
pid_t startProgram(const Names& args) {
    // argv points into the strings of copy, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, ROAMSET_PATH, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits for the process to end; its exit status, or -1 after waitMs.
int waitEnd(pid_t pid, int waitMs) {
    // With waitMs 0 the loop still asks once, which is how the instance test finds out that a
    // process is running.
    for (int waited = 0; waited <= waitMs; waited += 20) {
        int status = 0;
        // An end by signal gives 128 plus its number, so SIGKILL (9) gives 137. Success here also
        // reaps the child, after which its pid must not be used again.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Repeats the request a second start would make until an instance takes it. Only the pauses count
// towards waitMs, so the whole wait can be longer.
bool answers(int waitMs) {
    for (int waited = 0; waited <= waitMs; waited += 100) {
        if (process::InstanceLock::requestActivation(CSetwrightApp::MutexName(), "Roamset", 1000))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// SIGKILL can't be caught or ignored, so the blocking wait ends, and it leaves no zombie behind.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST_F(AppFixture, ASecondStartRaisesTheFirstAndEndsAndADeadFirstBlocksNothing) {
    makeProfiles(kBrennoxRoot, {"A"}, "A");
    const pid_t first = startProgram({"Roamset"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(answers(15000)) << "the first instance never showed its window";

    // With the same or another root, the second start hands over and ends.
    makeKey("Software\\Mine\\Profiles");
    for (const Names& args : {Names{"Roamset"}, Names{"Roamset", "Mine"}}) {
        const pid_t second = startProgram(args);
        ASSERT_GT(second, 0);
        const int status = waitEnd(second, 10000);
        if (status == -1)
            stop(second);
        EXPECT_EQ(status, 0) << "the second start did not end by itself";
    }
    // Here -1 is the good result: the first instance is still running after both hand-overs.
    EXPECT_EQ(waitEnd(first, 0), -1) << "the first instance ended";

    // A first instance killed outright leaves nothing that blocks the next.
    stop(first);
    const pid_t next = startProgram({"Roamset"});
    ASSERT_GT(next, 0);
    EXPECT_TRUE(answers(15000)) << "the next start did not run as the first instance";
    EXPECT_EQ(waitEnd(next, 0), -1);
    stop(next);
}

TEST_F(AppFixture, ScreenshotOfTheMainWindowWithProfiles) {
    makeProfiles(kBrennoxRoot, {"Drafting", "Mechanical parts", "Plotting A3", "Site plans"},
                 "Mechanical parts");
    setString(std::string(kBrennoxRoot) + "\\Drafting", nullptr,
              "Everyday 2D drafting\r\nwith the office templates");
    open(kBrennoxRoot);
    const std::filesystem::path png = std::filesystem::path(ROAMSET_SCREENSHOT_DIR) / "roamset-main.png";
    std::filesystem::create_directories(png.parent_path());
    // A picture left by an earlier run must not satisfy the size check below.
    std::filesystem::remove(png);
    ui_testing::settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ui_testing::settle();
    ASSERT_TRUE(ui_testing::saveScreenshot(*m_dlg, png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

} // namespace
} // namespace roamset_test
