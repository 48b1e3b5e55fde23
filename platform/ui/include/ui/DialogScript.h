// Dialog templates written as resource-script text, the form a resource
// library carries them in:
//
//   DIALOG 0, 0, 300, 180
//   STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
//   CAPTION "Title"
//   FONT 8, "MS Shell Dlg"
//   BEGIN
//     PUSHBUTTON "OK", 1, 10, 10, 50, 14
//     LTEXT "Label", -1, 10, 30, 80, 8
//     EDITTEXT 1011, 10, 40, 100, 14, ES_AUTOHSCROLL
//     COMBOBOX 1023, 10, 60, 100, 80, CBS_DROPDOWN
//     CONTROL "", 1000, "SysListView32", LVS_REPORT | WS_BORDER, 10, 80, 100, 60
//   END
//
// Texts are in double quotes ("" is one quote); styles are names or numbers
// joined by '|', added to each statement's default styles.
#pragma once
#include "base/Result.h"
#include "ui/DialogTemplate.h"

#include <string_view>

namespace ui {

base::Result<DialogTemplate> parseDialogScript(std::string_view script);

} // namespace ui
