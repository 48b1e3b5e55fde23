/*
 * Builds in code the two dialog templates, the grid menu and the default list of the combo cells,
 * and registers them under their resource ids. RegisterPartavoResources has to run before a dialog
 * is created or a grid menu is loaded, since both are looked up by id. The dialogs' grids also
 * depend on the window class it registers.
 */
#include "dialogs/PartavoResources.h"

#include "base/Text.h"
#include "grid/CGridCtrl.h"
#include "store/LibData.h"
#include "ui/DialogTemplate.h"

using ui::ControlKind;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Each control gives x, y, width and height after its text. The general and custom grids share one
// rectangle below the tab control, so only one of them can be seen at a time; move or resize them
// together.
ui::DialogTemplate definitionDialog() {
    ui::DialogTemplate t;
    t.caption = "资源库定义";
    t.cx = 316;
    t.cy = 300;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
    t.controls = {
        {ControlKind::PushButton, IDOK, "下一步", 201, 280, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {ControlKind::Static, -1, "库路径:", 5, 8, 28, 11, kChild},
        {ControlKind::ComboBox, IDC_COMBO_PATH, "", 35, 6, 275, 58,
         kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
        {ControlKind::Static, -1, "库名称:", 5, 27, 28, 11, kChild},
        {ControlKind::Edit, IDC_EDIT_NAME, "", 35, 24, 133, 15,
         kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {ControlKind::CheckBox, IDC_CHECK_PART, "零件库", 177, 25, 39, 13,
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
        {ControlKind::GroupBox, -1, "字段", 6, 44, 304, 103, kChild | BS_GROUPBOX},
        {ControlKind::Custom, IDC_GRID_FIELDS, "", 13, 55, 288, 88, kChild | WS_TABSTOP, "MFCGridCtrl"},
        {ControlKind::Custom, IDC_GRID_GENERAL, "", 13, 176, 175, 90, kChild | WS_TABSTOP, "MFCGridCtrl"},
        {ControlKind::Custom, IDC_GRID_CUSTOM, "", 13, 176, 175, 90, kChild | WS_TABSTOP, "MFCGridCtrl"},
        {ControlKind::Picture, IDC_PREVIEW, "", 194, 176, 107, 90, kChild | WS_BORDER | SS_BLACKFRAME},
        {ControlKind::TabControl, IDC_TAB_PROPERTIES, "", 14, 164, 175, 13, kChild | WS_TABSTOP},
        {ControlKind::GroupBox, -1, "属性", 6, 152, 304, 120, kChild | BS_GROUPBOX},
        {ControlKind::PushButton, IDCANCEL, "取消", 262, 280, 50, 14, kChild | WS_TABSTOP},
    };
    return t;
}

// Laid out for a library with drawings: the group box ends at 142 + 102 = 244 and the buttons
// start at 248. ApplyLayoutForType moves the buttons up at run time when the drawing area is
// hidden.
ui::DialogTemplate editDialog() {
    ui::DialogTemplate t;
    t.caption = "资源库编辑";
    t.cx = 261;
    t.cy = 265;
    t.pointSize = 9;
    // Without WS_VISIBLE the dialog is created hidden, so it can be filled and laid out before it
    // is shown.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // For controls that start out disabled. OnEntrySelChanged enables the two "..." buttons once
    // an entry row is selected.
    const DWORD disabled = kChild | WS_DISABLED;
    // The drawing area uses the ids 1012 to 1021 without a gap, as the loop in ApplyLayoutForType
    // needs; a control added to the area must extend that run. The view combo has no CBS_SORT, so
    // its names keep the order in which they are added and a typed name can be put first.
    t.controls = {
        {ControlKind::Static, -1, "库路径：", 6, 9, 28, 9, kChild},
        {ControlKind::ComboBox, IDC_MODIFY_PATH, "", 38, 7, 81, 84, disabled | CBS_DROPDOWN | CBS_SORT},
        {ControlKind::Static, -1, "库名称：", 134, 9, 29, 9, kChild},
        {ControlKind::Edit, IDC_MODIFY_NAME, "", 165, 7, 71, 13, kChild | WS_BORDER | ES_READONLY},
        {ControlKind::Static, -1, "条目：", 6, 26, 21, 9, kChild},
        {ControlKind::PushButton, IDC_IMPORT, "从文件导入...", 29, 23, 56, 14, kChild},
        {ControlKind::PushButton, IDC_EXPORT, "导出到文件...", 97, 23, 56, 14, kChild},
        {ControlKind::Custom, IDC_GRID_ENTRIES, "", 5, 39, 248, 103, kChild | WS_TABSTOP, "MFCGridCtrl"},
        {ControlKind::GroupBox, 1012, "图形", 4, 142, 249, 102, kChild},
        {ControlKind::Static, 1013, "视    图：", 10, 160, 34, 9, kChild},
        {ControlKind::ComboBox, 1014, "", 46, 158, 71, 84, kChild | CBS_DROPDOWN},
        {ControlKind::Static, 1015, "图纸文件：", 9, 188, 35, 9, kChild},
        {ControlKind::Edit, 1016, "", 46, 186, 71, 13, kChild | WS_BORDER | ES_READONLY},
        {ControlKind::PushButton, 1017, "...", 118, 186, 14, 14, disabled},
        {ControlKind::Static, 1018, "预览文件：", 9, 218, 35, 9, kChild},
        {ControlKind::Edit, 1019, "", 46, 216, 71, 13, kChild | WS_BORDER | ES_READONLY},
        {ControlKind::PushButton, 1020, "...", 118, 216, 14, 14, disabled},
        {ControlKind::Picture, 1021, "", 139, 152, 109, 83, kChild | WS_BORDER | SS_BITMAP},
        {ControlKind::PushButton, IDC_PREVIOUS, "上一步", 45, 248, 50, 14, kChild},
        {ControlKind::PushButton, IDC_DEFINE_NEW, "定义新库", 97, 248, 50, 14, kChild},
        {ControlKind::PushButton, IDOK, "保存", 150, 248, 50, 14, kChild | BS_DEFPUSHBUTTON},
        {ControlKind::PushButton, IDCANCEL, "退出", 204, 248, 50, 14, kChild},
    };
    return t;
}

} // namespace

void RegisterPartavoResources() {
    ui::registerDialogTemplate(IDD_PARTAVO_DIALOG, definitionDialog());
    ui::registerDialogTemplate(IDD_PARTAVO_MODIFY, editDialog());
    ui::MenuTemplate menu;
    // The commands sit in the first and only popup, because the grid's context menu handler takes
    // submenu 0.
    menu.popups.push_back(
        {"修改", {{ID_DELETE_ROW, "删除当前行"}, {ID_ADD_ROW, "添加行"}, {ID_CLEAR_ROWS, "清除所有行"}}});
    ui::registerMenuTemplate(IDR_MENU_GRID, menu);
    // The templates name their grids by window class, so the class must exist before either dialog
    // is created.
    CGridCtrl::RegisterWindowClass();
    // Every combo cell lists the five type texts after its own options.
    std::vector<std::string> types;
    // The type texts are stored as UTF-16, while the cells take UTF-8 strings.
    for (const char16_t* text : FieldTypeTexts)
        types.push_back(base::utf16ToUtf8(text));
    CGridCellCombo::SetDefaultItems(std::move(types));
}
