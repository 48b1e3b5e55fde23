// Small templates the layer's tests build dialogs from.
#pragma once
#include "ui/CDialog.h"
#include "ui/Controls.h"
#include "ui/DialogTemplate.h"

namespace uitest {

constexpr UINT kMainTemplate = 900;
constexpr UINT kChildTemplate = 901;

// Both templates are built as plain values and registered under the numbers above, so a test runs
// this before it creates a dialog on 900 or 901.
inline void registerTemplates() {
    using ui::ControlKind;
    ui::DialogTemplate main;
    main.caption = "测试";
    main.cx = 200;
    main.cy = 120;
    main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    // A row reads kind, number, text, x, y, width, height, style: the IDOK button starts at 90 and
    // is 50 wide, so it ends at 140, five units before Cancel. Combo 1000 sorts its items while
    // 1001 keeps them in insertion order, and 1006 lacks WS_VISIBLE, so it starts hidden.
    main.controls = {
        {ControlKind::PushButton, IDOK, "下一步", 90, 100, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
        {ControlKind::PushButton, IDCANCEL, "取消", 145, 100, 50, 14, WS_CHILD | WS_VISIBLE},
        {ControlKind::ComboBox, 1000, "", 5, 5, 100, 60, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT},
        {ControlKind::ComboBox, 1001, "", 5, 25, 100, 60, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN},
        {ControlKind::Edit, 1002, "", 110, 5, 80, 14, WS_CHILD | WS_VISIBLE | WS_BORDER},
        {ControlKind::CheckBox, 1003, "零件库", 110, 25, 60, 13, WS_CHILD | WS_VISIBLE},
        {ControlKind::TabControl, 1004, "", 5, 45, 100, 13, WS_CHILD | WS_VISIBLE},
        {ControlKind::PushButton, 1005, "动作", 5, 100, 50, 14, WS_CHILD | WS_VISIBLE},
        {ControlKind::Static, -1, "库&路径:", 110, 45, 40, 11, WS_CHILD | WS_VISIBLE},
        {ControlKind::PushButton, 1006, "隐藏", 5, 80, 50, 14, WS_CHILD},
        {ControlKind::Picture, 1007, "", 110, 60, 80, 30, WS_CHILD | WS_VISIBLE | WS_BORDER},
    };
    ui::registerDialogTemplate(kMainTemplate, main);

    // No style is set here, so the child keeps the default of DialogTemplate, unlike the main
    // template with its caption and system menu.
    ui::DialogTemplate child;
    child.caption = "子窗口";
    child.cx = 100;
    child.cy = 50;
    child.controls = {
        {ControlKind::PushButton, 1010, "释放", 5, 5, 50, 14, WS_CHILD | WS_VISIBLE},
        {ControlKind::PushButton, IDCANCEL, "退出", 5, 25, 50, 14, WS_CHILD | WS_VISIBLE},
    };
    ui::registerDialogTemplate(kChildTemplate, child);
}

} // namespace uitest
