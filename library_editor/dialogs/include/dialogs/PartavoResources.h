// Partavo's resources: dialog templates 102 and 129, menu 130, the control
// and command numbers, and the grid classes the templates name.
#pragma once
#include "ui/Win.h"

constexpr UINT IDD_PARTAVO_DIALOG = 102;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_PARTAVO_MODIFY = 129;
constexpr UINT IDR_MENU_GRID = 130;

constexpr int IDC_COMBO_PATH = 1000;
constexpr int IDC_EDIT_NAME = 1001;
constexpr int IDC_CHECK_PART = 1002;
constexpr int IDC_EDIT_BUTTON = 1004;
constexpr int IDC_PREVIEW = 1005;
constexpr int IDC_GRID_FIELDS = 1006;
constexpr int IDC_GRID_GENERAL = 1024;
constexpr int IDC_TAB_PROPERTIES = 1026;
constexpr int IDC_GRID_CUSTOM = 1027;

constexpr int IDC_MODIFY_PATH = 1007;
constexpr int IDC_MODIFY_NAME = 1008;
constexpr int IDC_IMPORT = 1009;
constexpr int IDC_EXPORT = 1010;
constexpr int IDC_GRID_ENTRIES = 1011;
constexpr int IDC_PREVIOUS = 1022;
constexpr int IDC_DEFINE_NEW = 1023;

constexpr UINT ID_CLEAR_ROWS = 32771;
constexpr UINT ID_DELETE_ROW = 32772;
constexpr UINT ID_ADD_ROW = 32773;

// Registers the templates, the menu and the grid window class; also gives
// every combo cell the five field-type texts. Safe to call more than once.
void RegisterPartavoResources();
