// What Partavo adds to every grid window: the "…" button command 1004, the
// context menu 130 "修改" and its row commands 删除当前行, 添加行, 清除所有行,
// which act on the row last pressed with the left button.
#pragma once
#include "grid/CGridCtrl.h"

void InstallGridCommands(CGridCtrl& grid);

// The row commands, as the menu runs them.
void OnGridDeleteRow(CGridCtrl& grid);
void OnGridAddRow(CGridCtrl& grid);
void OnGridClearRows(CGridCtrl& grid);
