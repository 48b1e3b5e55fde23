/*
 * Tests the parser that turns dialog script text into a DialogTemplate, without building a window.
 * One script covers the values that are read and the styles a keyword implies; a table of broken
 * scripts covers the error texts. A result holds either a template or an error, so ok() is checked
 * before one of them is used.
 */
#include "ui/DialogScript.h"
#include "ui/CListCtrl.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(DialogScript, ReadsCaptionSizeFontAndControlsWithTheirDefaultStyles) {
    const auto t = ui::parseDialogScript(R"(DIALOG 0, 0, 200, 100
STYLE WS_POPUP | WS_CAPTION | 0x80
CAPTION "Say ""hi"""
FONT 9, "MS Shell Dlg"
BEGIN
    // a comment
    DEFPUSHBUTTON "OK", 1, 10, 80, 50, 14
    LTEXT "Name: // not a comment", -1, 10, 10, 40, 8
    EDITTEXT 1011, 60, 8, 100, 14, ES_MULTILINE | WS_VSCROLL
    COMBOBOX 1023, 60, 30, 100, 60, CBS_DROPDOWN
    CONTROL "", 1000, "SysListView32", LVS_REPORT | WS_BORDER, 10, 50, 100, 20
END
)");
    ASSERT_TRUE(t.ok()) << t.error().text;
    const ui::DialogTemplate& d = t.value();
    // A doubled quote inside a quoted text stands for one quote.
    EXPECT_EQ(d.caption, "Say \"hi\"");
    EXPECT_EQ(d.cx, 200);
    EXPECT_EQ(d.cy, 100);
    EXPECT_EQ(d.pointSize, 9);
    // Named and numeric styles are combined with OR; the script's 0x80 is DS_MODALFRAME.
    EXPECT_EQ(d.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME);
    ASSERT_EQ(d.controls.size(), 5u);
    EXPECT_EQ(d.controls[0].kind, ui::ControlKind::PushButton);
    // The low four bits of a button style hold its type, and window styles sit above them. The
    // default button has the same kind as other push buttons, so this type is what tells it apart.
    EXPECT_EQ(d.controls[0].style & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_EQ(d.controls[1].text, "Name: // not a comment");
    EXPECT_EQ(d.controls[1].id, -1);
    // The script names only the last two styles; the others come from the EDITTEXT keyword and
    // must survive being combined with them.
    EXPECT_EQ(d.controls[2].style,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | WS_VSCROLL);
    EXPECT_EQ(d.controls[3].kind, ui::ControlKind::ComboBox);
    // A class without a kind of its own is kept as Custom together with its class name. CONTROL
    // puts the style before the rectangle, so x and cy, its first and last numbers, show that the
    // fields were not shifted.
    EXPECT_EQ(d.controls[4].kind, ui::ControlKind::Custom);
    EXPECT_EQ(d.controls[4].className, "SysListView32");
    EXPECT_EQ(d.controls[4].x, 10);
    EXPECT_EQ(d.controls[4].cy, 20);
}

struct BadCase {
    const char* name;
    const char* script;
    const char* expected; // part of the error text
    friend std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }
};

class BadDialogScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDialogScript, IsRefusedWithTheLine) {
    const auto t = ui::parseDialogScript(GetParam().script);
    ASSERT_FALSE(t.ok());
    EXPECT_NE(t.error().text.find(GetParam().expected), std::string::npos) << t.error().text;
}

const BadCase kBad[] = {
    {"unknown_style", "DIALOG 0, 0, 10, 10\nSTYLE WS_NOPE\nBEGIN\nEND\n", "line 2: unknown style WS_NOPE"},
    {"unterminated_text", "DIALOG 0, 0, 10, 10\nBEGIN\nLTEXT \"abc, 1, 0, 0, 5, 5\nEND\n",
     "line 3: unterminated"},
    {"missing_numbers", "DIALOG 0, 0, 10, 10\nBEGIN\nPUSHBUTTON \"x\", 1, 0, 0\nEND\n",
     "line 3: PUSHBUTTON needs"},
    {"no_end", "DIALOG 0, 0, 10, 10\nBEGIN\n", "without BEGIN ... END"},
    {"no_dialog", "BEGIN\nEND\n", "BEGIN before DIALOG"},
    {"dangling_bar", "DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP |\nBEGIN\nEND\n", "line 2: style expected"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BadDialogScript, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
