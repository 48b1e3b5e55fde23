/*
 * Tests the control wrappers against real windows. Every test gets its own modeless dialog from
 * the main template, and wrappers are attached to its controls by id before they are used. Calls
 * act on the window at once, so results are read back without handling events in between. The
 * combo searches are driven by a table that runs each row on a newly filled box.
 */
#include "TestDialogs.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Create gets only the template's id, so the templates are registered first. The combos
        // are attached after it because their windows do not exist earlier.
        uitest::registerTemplates();
        ASSERT_TRUE(m_dlg.Create(uitest::kMainTemplate));
        m_sorted.SubclassDlgItem(1000, &m_dlg);
        m_plain.SubclassDlgItem(1001, &m_dlg);
    }
    std::vector<std::string> items(const CComboBox& box) {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i)
            out.push_back(box.GetLBText(i));
        return out;
    }
    CDialog m_dlg{uitest::kMainTemplate};
    CComboBox m_sorted, m_plain;
};

TEST_F(ControlsTest, SortedComboKeepsItemsInOrderIgnoringCase) {
    for (const char* s : {"Standard\\Bolts", "b", "Standard", "A"})
        m_sorted.AddString(s);
    // By plain character codes \"Standard\" would come before \"b\"; ignoring case puts it after.
    // A text that begins another one sorts ahead of it.
    EXPECT_EQ(items(m_sorted), (std::vector<std::string>{"A", "b", "Standard", "Standard\\Bolts"}));
    for (const char* s : {"c", "a"})
        m_plain.AddString(s);
    EXPECT_EQ(items(m_plain), (std::vector<std::string>{"c", "a"}));
}

// start is the index after which the search begins, -1 for the top. exact picks FindStringExact,
// otherwise SelectString matches a prefix and also selects. found is the expected index or CB_ERR.
struct FindCase {
    const char* name;
    int start;
    const char* text;
    bool exact;
    int found;
    friend std::ostream& operator<<(std::ostream& os, const FindCase& c) { return os << c.name; }
};

class ComboFind : public ControlsTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(ComboFind, SearchesAfterStartAndWraps) {
    for (const char* s : {"字符串", "整数", "浮点数", "Main", "main view"})
        m_plain.AddString(s);
    const FindCase& c = GetParam();
    const int found =
        c.exact ? m_plain.FindStringExact(c.start, c.text) : m_plain.SelectString(c.start, c.text);
    EXPECT_EQ(found, c.found);
    // Nothing is selected beforehand, so a failed search must leave CB_ERR here too.
    if (!c.exact) {
        EXPECT_EQ(m_plain.GetCurSel(), c.found);
    }
}

// The items are 0 to 4 in the order added. Starting at 3, \"main\" gives 4, although item 3
// matches as well, because the search begins behind the start. Starting at 0, \"字符串\" is looked
// for in 1 to 4 and then found at 0 after wrapping.
const FindCase kFindCases[] = {
    {"exact_ignores_case", -1, "MAIN", true, 3},
    {"exact_whole_text_only", -1, "mai", true, CB_ERR},
    {"exact_from_top", -1, "字符串", true, 0},
    {"prefix_from_top", -1, "浮点", false, 2},
    {"prefix_after_start_wraps_to_first", 0, "字符串", false, 0},
    {"prefix_after_start_finds_later", 3, "main", false, 4},
    {"prefix_none", 0, "日期", false, CB_ERR},
};
INSTANTIATE_TEST_SUITE_P(Cases, ComboFind, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, InsertingAnItemKeepsTheEditText) {
    m_plain.AddString("主视图");
    m_plain.SetWindowText("局部视图");
    // The new item has the same text as the edit field, yet must not become the selection. It
    // pushes \"主视图\" from index 0 to 1, which is why SetCurSel(1) brings that text back below.
    m_plain.InsertString(0, "局部视图");
    EXPECT_EQ(m_plain.GetWindowText(), "局部视图");
    EXPECT_EQ(m_plain.GetLBText(0), "局部视图");
    EXPECT_EQ(m_plain.GetCurSel(), CB_ERR);
    m_plain.SetCurSel(1);
    EXPECT_EQ(m_plain.GetWindowText(), "主视图");
}

TEST_F(ControlsTest, CheckEditAndTabs) {
    CButton check;
    check.SubclassDlgItem(1003, &m_dlg);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);

    CEdit edit;
    edit.SubclassDlgItem(1002, &m_dlg);
    edit.SetWindowText("M8 螺栓");
    EXPECT_EQ(edit.GetWindowText(), "M8 螺栓");
    // Counted in characters: three ASCII and two Chinese ones. In UTF-8 bytes it would be 9.
    EXPECT_EQ(edit.GetWindowTextLength(), 5);

    CTabCtrl tabs;
    tabs.SubclassDlgItem(1004, &m_dlg);
    EXPECT_EQ(tabs.InsertItem(0, "常规"), 0);
    EXPECT_EQ(tabs.InsertItem(1, "自定义"), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    // The first tab inserted becomes the current one without being selected.
    EXPECT_EQ(tabs.GetCurSel(), 0);
}

TEST_F(ControlsTest, DisabledAndHiddenStates) {
    CWnd* button = m_dlg.GetDlgItem(1005);
    button->EnableWindow(FALSE);
    EXPECT_FALSE(button->IsWindowEnabled());
    button->EnableWindow(TRUE);
    EXPECT_TRUE(button->IsWindowEnabled());
    button->ShowWindow(SW_HIDE);
    EXPECT_FALSE(button->IsWindowVisible());
}

} // namespace
