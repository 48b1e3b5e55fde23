// Numbers of the resource library's strings, templates and controls.
#pragma once

// Dialog templates.
inline constexpr unsigned IDD_ABOUTBOX = 100;
// LoadResourceLibrary looks up the templates 100, 102, 129 and 132 at start and gives up when one
// is missing, so a new number here needs its template in SetwrightRes.cpp too.
inline constexpr unsigned IDD_SETWRIGHT_DIALOG = 102;
inline constexpr unsigned IDD_COPY_PROFILE = 129;
inline constexpr unsigned IDD_SETTINGS = 132;
inline constexpr unsigned IDR_MAINFRAME = 131;

// Strings.
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDS_ROOT_LABEL = 102;
// One text serves three refusals: deleting, renaming to another name, and replacing the current
// profile through New.
inline constexpr unsigned IDS_CURRENT_PROFILE = 103;
inline constexpr unsigned IDS_TITLE = 104;
// Holds two "%s", both filled with the file extension by the import and export handlers.
inline constexpr unsigned IDS_FILE_FILTER = 105;
inline constexpr unsigned IDS_EMPTY_NAME = 106;
inline constexpr unsigned IDS_NAME_LABEL = 107;
inline constexpr unsigned IDS_DESCRIPTION_LABEL = 108;
inline constexpr unsigned IDS_OVERWRITE = 109;
inline constexpr unsigned IDS_RENAME_TITLE = 110;
inline constexpr unsigned IDS_COPY_TITLE = 111;
inline constexpr unsigned IDS_IMPORT_TITLE = 112;
inline constexpr unsigned IDS_IMPORT_FAILED = 113;
inline constexpr unsigned IDS_CONFIRM_DELETE = 114;
inline constexpr unsigned IDS_BAD_NAME = 115;
inline constexpr unsigned IDS_BAD_ROOT_ARGUMENT = 116;
inline constexpr unsigned IDS_BAD_ROOT = 117;
inline constexpr unsigned IDS_SETTINGS_LABEL = 118;
inline constexpr unsigned IDS_SETTINGS = 119;
inline constexpr unsigned IDS_SECOND_ROOT = 120;
// The settings dialog shows the short root between this text and IDS_SUFFIX: with "Software\"
// before and "\Profiles" after, the default root leaves "Tarnwick\IntelliCAD 8.1".
inline constexpr unsigned IDS_PREFIX = 121;
inline constexpr unsigned IDS_SUFFIX = 122;
inline constexpr unsigned IDS_NAME_TOO_LONG = 123;
inline constexpr unsigned IDS_HISTORY = 124;
inline constexpr unsigned IDS_NEW_TITLE = 125;
inline constexpr unsigned IDS_DEFAULT_ROOT = 126;
// Takes two arguments in this order: the path of the store file, then the text of the read error.
inline constexpr unsigned IDS_DAMAGED_STORE = 127;
inline constexpr unsigned IDS_DESCRIPTION_TOO_LONG = 128;
// Shares 1011 with the control IDC_NAME without a clash, because strings and controls are looked
// up separately.
inline constexpr unsigned IDS_LINK_ADDRESS = 1011;

// System-menu items.
inline constexpr unsigned IDM_ABOUTBOX = 0x10;
// The low four bits must stay clear, since OnSysCommand masks them off before it compares: 0x100 &
// 0xFFF0 is still 0x100.
inline constexpr unsigned IDM_SETTINGS = 0x100;

// Controls of the main dialog.
inline constexpr int IDC_PROFILES = 1000;
inline constexpr int IDC_ROOT = 1001;
inline constexpr int IDC_DESCRIPTION = 1002;
// The numbers from here to IDC_EXPORT must stay consecutive: EnableButtons loops over 1003 to 1007
// and treats them alike, as buttons that need a selected profile.
inline constexpr int IDC_SET_CURRENT = 1003;
inline constexpr int IDC_COPY = 1004;
inline constexpr int IDC_RENAME = 1005;
inline constexpr int IDC_DELETE = 1006;
inline constexpr int IDC_EXPORT = 1007;
inline constexpr int IDC_IMPORT = 1008;
inline constexpr int IDC_LINK_BUTTON = 1016;
inline constexpr int IDC_SETTINGS = 1017;
inline constexpr int IDC_START_HOST = 1022;
inline constexpr int IDC_NEW = 1028;

// Controls of the name dialog.
inline constexpr int IDC_NAME_LABEL = 1009;
inline constexpr int IDC_NAME = 1011;
inline constexpr int IDC_DESCRIPTION_LABEL = 1012;
inline constexpr int IDC_DESCRIPTION_EDIT = 1013;

// Controls of the About and settings dialogs.
inline constexpr int IDC_LINK = 1015;
inline constexpr int IDC_SETTINGS_LABEL = 1019;
inline constexpr int IDC_ROOT_COMBO = 1023;
inline constexpr int IDC_PREFIX = 1026;
inline constexpr int IDC_SUFFIX = 1027;
