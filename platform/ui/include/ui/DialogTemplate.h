// Dialog templates as the resource script describes them: caption, size in
// dialog units, font and styles, and the controls with their ids, texts,
// positions and styles. A program registers its templates by number once at
// start-up; dialogs are then built from them by id.
#pragma once
#include "ui/Win.h"

#include <string>
#include <utility>
#include <vector>

namespace ui {

enum class ControlKind {
    PushButton, // BS_PUSHBUTTON or BS_DEFPUSHBUTTON in style
    CheckBox,   // auto check box
    GroupBox,
    Static,  // text label
    Picture, // static picture frame, painted by its dialog
    Edit,
    ComboBox, // CBS_* in style
    TabControl,
    Custom, // a registered window class, named by className
};

struct ControlTemplate {
    ControlTemplate() = default;
    ControlTemplate(ControlKind k, int i, std::string t, int ax, int ay, int acx, int acy, DWORD s,
                    std::string cls = {})
        : kind(k), id(i), text(std::move(t)), x(ax), y(ay), cx(acx), cy(acy), style(s),
          className(std::move(cls)) {}

    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = WS_CHILD | WS_VISIBLE;
    std::string className; // Custom only
};

struct DialogTemplate {
    std::string caption;
    int cx = 0, cy = 0; // dialog units
    std::string fontName = "MS Shell Dlg";
    int pointSize = 8;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    std::vector<ControlTemplate> controls;
};

// Templates by resource number. A template registered twice under one number
// replaces the first.
void registerDialogTemplate(UINT id, DialogTemplate tmpl);
const DialogTemplate* findDialogTemplate(UINT id);

// Menus by resource number: popups holding command items, in order.
struct MenuItem {
    UINT id = 0; // 0 with an empty text is a separator
    std::string text;
};
struct MenuPopup {
    std::string text;
    std::vector<MenuItem> items;
};
struct MenuTemplate {
    std::vector<MenuPopup> popups;
};
void registerMenuTemplate(UINT id, MenuTemplate tmpl);
const MenuTemplate* findMenuTemplate(UINT id);

} // namespace ui
