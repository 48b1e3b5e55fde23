// Roamset's resource library: the string table, the dialog templates and the
// link button's bitmaps, all looked up by number (bitmaps by name).
#include "resources/ResourceTable.h"

#include <string_view>

namespace {

#include "LinkBitmaps.inc"

// The script is parsed when the program starts, not when the dialog opens, so a syntax error in
// one template keeps the whole program from starting. Control 1015 has no text here; its address
// is given to the link from string 1011 before the dialog runs.
constexpr char kAboutDialog[] = R"rc(DIALOG 0, 0, 220, 86
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "About Roamset"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Roamset, the profile manager of Tarnwick CAD", -1, 10, 10, 200, 9
    LTEXT "Version 8.1", -1, 10, 22, 200, 9
    LTEXT "Copies, renames, imports and exports the drafting host's user profiles.", -1, 10, 34, 200, 18
    CONTROL "", 1015, "HyperLink", WS_TABSTOP, 10, 54, 150, 10
    DEFPUSHBUTTON "OK", 1, 163, 66, 50, 14
END
)rc";

// Label 1001 is 18 units high because ShowRoot writes two lines into it, the root and the current
// profile. The list needs LVS_REPORT for its single column, and LVS_SINGLESEL because the handlers
// work on one selected profile. LVS_SHOWSELALWAYS keeps that choice visible while a button has the
// focus. The caption LINK of button 1016 is the stem of the bitmap names LINKU, LINKD, LINKF and
// LINKX in the table below.
constexpr char kMainDialog[] = R"rc(DIALOG 0, 0, 292, 196
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME
CAPTION "Roamset"
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", 1000, "SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP, 7, 7, 192, 104
    LTEXT "", 1001, 7, 115, 192, 18
    LTEXT "", 1002, 7, 137, 192, 34, WS_BORDER
    PUSHBUTTON "Set &current", 1003, 207, 7, 78, 14
    PUSHBUTTON "&New...", 1028, 207, 25, 78, 14
    PUSHBUTTON "C&opy...", 1004, 207, 43, 78, 14
    PUSHBUTTON "&Rename...", 1005, 207, 61, 78, 14
    PUSHBUTTON "&Delete", 1006, 207, 79, 78, 14
    PUSHBUTTON "&Export...", 1007, 207, 97, 78, 14
    PUSHBUTTON "&Import...", 1008, 207, 115, 78, 14
    PUSHBUTTON "Se&ttings...", 1017, 207, 133, 78, 14
    PUSHBUTTON "&Start host", 1022, 207, 151, 78, 14
    PUSHBUTTON "LINK", 1016, 7, 175, 18, 16, BS_OWNERDRAW
    PUSHBUTTON "Close", 2, 207, 175, 78, 14
END
)rc";

// The labels 1009 and 1012 are empty because OnInitDialog fills them from the string table.
// ES_WANTRETURN lets Enter start a new line in the description instead of pressing the default
// button OK.
constexpr char kNameDialog[] = R"rc(DIALOG 0, 0, 236, 124
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Profile"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "", 1009, 7, 9, 64, 9
    EDITTEXT 1011, 74, 7, 155, 14, ES_AUTOHSCROLL
    LTEXT "", 1012, 7, 28, 222, 9
    EDITTEXT 1013, 7, 39, 222, 58, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL
    DEFPUSHBUTTON "OK", 1, 125, 103, 50, 14
    PUSHBUTTON "Cancel", 2, 179, 103, 50, 14
END
)rc";

// Prefix, combo box and suffix form one row that reads as a whole key: the prefix ends at 7 + 120
// = 127, the combo box runs from 128 to 268 and the suffix starts at 272. A longer prefix or
// suffix text needs these positions changed with it.
constexpr char kSettingsDialog[] = R"rc(DIALOG 0, 0, 330, 70
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Roamset settings"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "", 1019, 7, 7, 316, 9
    LTEXT "", 1026, 7, 25, 120, 9
    COMBOBOX 1023, 128, 23, 140, 80, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL
    LTEXT "", 1027, 272, 25, 51, 9
    DEFPUSHBUTTON "OK", 1, 219, 49, 50, 14
    PUSHBUTTON "Cancel", 2, 273, 49, 50, 14
END
)rc";

// Some texts are tied to code elsewhere. The count and order of "%s" must match the arguments
// passed to FormatString, text 115 repeats the characters of kForbidden, and texts 123 and 128
// quote the limits 255 and 1023 of CCopyProfileDlg.
struct Text {
    // Unique among the strings only: dialog templates have numbers of their own, so string 102 and
    // dialog 102 stand side by side in kTable.
    unsigned id;
    std::string_view text;
};

// The string table.
constexpr Text kStrings[] = {
    {101, "&About Roamset..."},
    {102, "Profiles root: "},
    {103, "The current profile can't be removed or replaced, and a profile can only be deleted or renamed "
          "while another profile is current."},
    {104, "Roamset"},
    {105, "Profile files (*.%s)|*.%s|All files (*)|*||"},
    {106, "Please enter a name for the profile."},
    {107, "Profile name:"},
    {108, "Description:"},
    {109, "A profile named \"%s\" already exists.\nDo you want to overwrite it?"},
    {110, "Rename profile"},
    {111, "Copy profile"},
    {112, "Import profile"},
    {113, "The profile could not be imported."},
    {114, "Do you really want to delete the selected profile?"},
    {115, "The name \"%s\" holds a character that a profile name may not hold:\n"
          "& @ * ? ^ : ; . , \" \\ | / ! ~ ` ' $ % ( ) { } [ ] + ="},
    {116, "The profiles root \"%s\" does not exist."},
    {117, "The profiles root you chose does not exist."},
    {118, "Choose or type the key that holds the profiles:"},
    {119, "&Settings..."},
    {120, "Software\\AutoCAD\\Profiles"},
    {121, "Software\\"},
    {122, "\\Profiles"},
    {123, "The name \"%s\" is too long: a profile name may hold at most 255 bytes (a character beyond "
          "ASCII takes two to four)."},
    {124, "Software\\Tarnwick\\Roamset\\RootHistory"},
    {125, "New profile"},
    {126, "Software\\Tarnwick\\IntelliCAD 8.1\\Profiles"},
    {127, "The registry store \"%s\" cannot be read, so Roamset can't show or change any profile.\n\n%s\n\n"
          "The file has been left as it is."},
    {128, "The description is too long: it may hold at most 1023 bytes (a character beyond ASCII takes two "
          "to four, a line break two)."},
    {1011, "https://www.example.com/tarnwick"},
};

// Leaves out the terminating NUL: for "abc" N is 4 and the result 3. Taking the array by reference
// keeps its size; a plain pointer would not compile here.
template <std::size_t N> constexpr std::size_t length(const char (&)[N]) {
    return N - 1;
}

// The entry points into the text and copies nothing, so the Text must refer to storage that lasts,
// as the literals in kStrings do.
constexpr resources::ResourceEntry entry(const Text& t) {
    return {resources::RT_STRING, t.id, nullptr, t.text.data(), t.text.size()};
}

// Strings are listed by their position in kStrings, not by their number: entry(kStrings[28]) is
// string 1011. A string added there can't be found until it has a line here as well.
constexpr resources::ResourceEntry kTable[] = {
    entry(kStrings[0]),
    entry(kStrings[1]),
    entry(kStrings[2]),
    entry(kStrings[3]),
    entry(kStrings[4]),
    entry(kStrings[5]),
    entry(kStrings[6]),
    entry(kStrings[7]),
    entry(kStrings[8]),
    entry(kStrings[9]),
    entry(kStrings[10]),
    entry(kStrings[11]),
    entry(kStrings[12]),
    entry(kStrings[13]),
    entry(kStrings[14]),
    entry(kStrings[15]),
    entry(kStrings[16]),
    entry(kStrings[17]),
    entry(kStrings[18]),
    entry(kStrings[19]),
    entry(kStrings[20]),
    entry(kStrings[21]),
    entry(kStrings[22]),
    entry(kStrings[23]),
    entry(kStrings[24]),
    entry(kStrings[25]),
    entry(kStrings[26]),
    entry(kStrings[27]),
    entry(kStrings[28]),
    {resources::RT_DIALOG, 100, nullptr, kAboutDialog, length(kAboutDialog)},
    {resources::RT_DIALOG, 102, nullptr, kMainDialog, length(kMainDialog)},
    {resources::RT_DIALOG, 129, nullptr, kNameDialog, length(kNameDialog)},
    {resources::RT_DIALOG, 132, nullptr, kSettingsDialog, length(kSettingsDialog)},
    {resources::RT_BITMAP, 0, "LINKU", kLINKU, length(kLINKU)},
    {resources::RT_BITMAP, 0, "LINKD", kLINKD, length(kLINKD)},
    {resources::RT_BITMAP, 0, "LINKF", kLINKF, length(kLINKF)},
    {resources::RT_BITMAP, 0, "LINKX", kLINKX, length(kLINKX)},
};
// Stops the build when a string is added to kStrings without a thought for kTable. The assertion
// counts kStrings alone, so raise the number together with a new entry line above.
static_assert(sizeof(kStrings) / sizeof(kStrings[0]) == 29);

} // namespace

PROJECT_RESOURCE_TABLE(kTable)
