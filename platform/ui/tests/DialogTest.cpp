/*
 * Tests dialogs from creation to their end, with two dialog classes that record which of their
 * handlers ran. Modeless tests call Create and send events through the drive helpers. Modal tests
 * hold an AllowModalRuns guard; since DoModal blocks, what should happen during the run is posted
 * beforehand or done in OnInitDialog. Without the guard a modal run is refused.
 */
#include "TestDialogs.h"
#include "ui/CWinApp.h"
#include "ui/Deferred.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A dialog that gives itself up from its own button. The caller sets owner to the pointer that
// holds it before clicking 1010. The destroyed flag may be null; otherwise it must outlive the
// dialog, as the destructor writes to it.
class ChildDialog : public CDialog {
public:
    ChildDialog(bool* destroyed) : CDialog(uitest::kChildTemplate), m_destroyed(destroyed) {
        messageMap().command(1010, [this] { release(); });
    }
    ~ChildDialog() override {
        if (m_destroyed)
            *m_destroyed = true;
    }
    std::unique_ptr<ChildDialog>* owner = nullptr;
    int afterRelease = 0;

private:
    void release() {
        // Releases itself from inside its own handler, then keeps running.
        ui::deleteLater(std::move(*owner));
        // Writes to a member after ownership has gone: *owner is already empty, but deleteLater
        // keeps the object alive past this handler. Deleting it directly would make this line
        // touch freed memory.
        afterRelease = 1;
    }
    bool* m_destroyed;
};

class MainDialog : public CDialog {
public:
    MainDialog() : CDialog(uitest::kMainTemplate) {
        messageMap().command(1005, [this] { ++actions; });
        // Records the tab that is current when the notification arrives, so the tests see that the
        // selection has already changed by then.
        messageMap().notify(1004, TCN_SELCHANGE, [this](NMHDR* h, LRESULT* r) {
            tabChanges.push_back(m_tabs.GetCurSel());
            *r = 0;
        });
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 1000, m_sorted);
        DDX_Control(pDX, 1004, m_tabs);
        DDX_Control(pDX, 1003, m_check);
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it runs the data exchange that attaches m_tabs; before
        // it there is no tab window to insert into.
        CDialog::OnInitDialog();
        m_tabs.InsertItem(0, "常规");
        m_tabs.InsertItem(1, "自定义");
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    int actions = 0, oks = 0, cancels = 0;
    std::vector<int> tabChanges;
    CComboBox m_sorted;
    CTabCtrl m_tabs;
    CButton m_check;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::registerTemplates(); }
};

TEST_F(DialogTest, BuildsTheTemplateWithItsIdsTextsAndVisibility) {
    MainDialog dlg;
    ASSERT_TRUE(dlg.Create(uitest::kMainTemplate));
    ui_testing::settle();
    EXPECT_EQ(dlg.GetWindowText(), "测试");
    ASSERT_NE(dlg.GetDlgItem(IDOK), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDOK)->GetWindowText(), "下一步");
    EXPECT_EQ(dlg.GetDlgItem(1003)->GetDlgCtrlID(), 1003);
    // An id that is not in the template gives null, not an empty wrapper.
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.GetDlgItem(1006)->IsWindowVisible());
    // Bound once by data exchange, the member is the permanent object.
    EXPECT_EQ(dlg.GetDlgItem(1000), &dlg.m_sorted);
    // Dialog units scale with the font: the wider control is wider.
    CRect combo, edit;
    dlg.GetDlgItem(1000)->GetWindowRect(&combo);
    dlg.GetDlgItem(1002)->GetWindowRect(&edit);
    EXPECT_GT(combo.Width(), edit.Width());
}

TEST_F(DialogTest, RoutesClicksAndNotificationsThroughTheMessageMap) {
    MainDialog dlg;
    ASSERT_TRUE(dlg.Create(uitest::kMainTemplate));
    ui_testing::click(dlg, 1005);
    ui_testing::click(dlg, 1005);
    EXPECT_EQ(dlg.actions, 2);
    // Tab 0 is current after OnInitDialog, so the test moves to 1 first; selecting 0 right away
    // would change nothing. The expected list also shows that inserting the tabs sent no
    // notification.
    ui_testing::selectTab(dlg, 1004, 1);
    ui_testing::selectTab(dlg, 1004, 0);
    EXPECT_EQ(dlg.tabChanges, (std::vector<int>{1, 0}));
    ui_testing::click(dlg, 1003);
    EXPECT_EQ(dlg.m_check.GetCheck(), BST_CHECKED);
    // Unmapped OK and Cancel reach the virtual handlers; a modeless dialog hides.
    ui_testing::click(dlg, IDOK);
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
    // OK has hidden the window, so it is shown again before its close box is used. Closing arrives
    // as Cancel.
    dlg.ShowWindow(SW_SHOWNORMAL);
    ui_testing::closeBox(dlg);
    EXPECT_EQ(dlg.cancels, 1);
}

TEST_F(DialogTest, ModalRunStaysMainWindowAtOnePixelWhileAModelessChildWorks) {
    ui_testing::AllowModalRuns allow;
    CWinApp app;
    MainDialog dlg;
    app.m_pMainWnd = &dlg;
    bool childDestroyed = false;
    std::unique_ptr<ChildDialog> child;
    CRect before, shrunk, after;
    int steps = 0;
    // Posted before DoModal and run by its event loop. Each step posts the next one, so the loop
    // can handle the move or the new window before the result is measured. The steps use locals of
    // the test by reference, which works because DoModal returns only after the last step has
    // called EndDialog.
    ui::post([&] {
        dlg.GetWindowRect(&before);
        dlg.MoveWindow(0, 0, 1, 1, TRUE);
        ui::post([&] {
            ui_testing::settle();
            dlg.GetWindowRect(&shrunk);
            child = std::make_unique<ChildDialog>(&childDestroyed);
            child->owner = &child;
            ASSERT_TRUE(child->Create(uitest::kChildTemplate, &dlg));
            child->ShowWindow(SW_SHOWNORMAL);
            ui::post([&] {
                ++steps;
                EXPECT_TRUE(dlg.isModalRunning());
                EXPECT_EQ(AfxGetMainWnd(), &dlg);
                // The click empties child while the handler is running, so the dialog is reached
                // through a plain pointer taken beforehand.
                ChildDialog* raw = child.get();
                ui_testing::click(*raw, 1010); // releases the child from its own handler
                EXPECT_EQ(child, nullptr);
                ui::post([&] {
                    dlg.MoveWindow(before, TRUE);
                    ui::post([&] {
                        dlg.GetWindowRect(&after);
                        dlg.EndDialog(IDOK);
                    });
                });
            });
        });
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Lets the postponed deletion of the child happen before its flag is checked.
    ui_testing::settle();
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(childDestroyed);
    EXPECT_EQ(shrunk.Width(), 1);
    EXPECT_EQ(shrunk.Height(), 1);
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_EQ(dlg.m_hWnd, nullptr); // the window goes when the run ends
}

TEST_F(DialogTest, EndDialogFromOnInitDialogEndsTheRunAtOnce) {
    ui_testing::AllowModalRuns allow;
    struct Quick : MainDialog {
        BOOL OnInitDialog() override {
            MainDialog::OnInitDialog();
            // Called before the modal loop has begun. The result must be kept and the loop
            // skipped, or DoModal would wait for an end that has already been asked for.
            EndDialog(IDCANCEL);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, AnUnexpectedModalRunFailsInsteadOfWaiting) {
    MainDialog dlg;
    std::intptr_t result = 0;
    // No guard is alive here, so the run is refused. The macro takes in the expected failure, and
    // the test passes only if it occurs. result starts at 0, so -1 must have come from DoModal.
    EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "unexpected modal run");
    EXPECT_EQ(result, -1);
}

TEST_F(DialogTest, MessageBoxesCarryTextCaptionAndButtons) {
    CWinApp app;
    app.m_pszAppName = "Partavo";
    // Answers are queued before the boxes open and used in this order: Yes for the dialog's box,
    // OK for the application's.
    ui_testing::prompts().answerMessage(IDYES);
    ui_testing::prompts().answerMessage(IDOK);
    MainDialog dlg;
    ASSERT_TRUE(dlg.Create(uitest::kMainTemplate));
    EXPECT_EQ(dlg.MessageBox("相应的库已经存在，确定要进行编辑吗？", "", MB_YESNO), IDYES);
    EXPECT_EQ(AfxMessageBox("库名称不能为空"), IDOK);
    const auto& shown = ui_testing::prompts().messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, dlg.m_hWnd);
    EXPECT_EQ(shown[0].type, MB_YESNO);
    // AfxMessageBox is given no caption, so the application's name takes its place.
    EXPECT_EQ(shown[1].caption, "Partavo");
    EXPECT_EQ(shown[1].text, "库名称不能为空");
}

} // namespace
