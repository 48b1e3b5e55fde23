// Test support: a grid driven by real toolkit events, as a user's mouse and
// list picks produce them.
#pragma once
#include "grid/CGridCtrl.h"

namespace grid_testing {

void leftPress(CGridCtrl& grid, int row, int col);
void rightPress(CGridCtrl& grid, int row, int col);
// The user picks item index of the list open over the cell being edited.
void pickListItem(CGridCtrl& grid, int index);
// The width of the open in-place editor in pixels; -1 when none is open.
int editorWidth(CGridCtrl& grid);

} // namespace grid_testing
