/*
 * Plays a user's input on a grid by building toolkit events and processing them on the real
 * windows, so the handlers have run by the time a call returns. Presses go to the wxGrid itself,
 * while list picks and width queries first look up the control of the editor open at the grid
 * cursor.
 */
#include "grid_testing/GridDrive.h"

#include "ui/Native.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/grid.h>

namespace grid_testing {
namespace {

wxGrid* gridOf(CGridCtrl& grid) {
    return dynamic_cast<wxGrid*>(ui::native::toWx(&grid));
}

void press(CGridCtrl& grid, wxEventType type, int row, int col) {
    wxGrid* w = gridOf(grid);
    if (!w) {
        ADD_FAILURE() << "the grid has no window";
        return;
    }
    const wxRect r = w->CellToRect(row, col);
    wxGridEvent event(w->GetId(), type, w, row, col, r.x + 3, r.y + 3);
    w->ProcessWindowEvent(event);
}

wxWindow* openEditor(CGridCtrl& grid) {
    wxGrid* w = gridOf(grid);
    if (!w || !w->IsCellEditControlEnabled())
        return nullptr;
    wxGridCellEditor* editor = w->GetCellEditor(w->GetGridCursorRow(), w->GetGridCursorCol());
    wxWindow* control = editor->GetControl();
    // GetCellEditor hands out a counted reference. Releasing it here doesn't destroy the control,
    // since the grid still holds the editor.
    editor->DecRef();
    return control;
}

} // namespace

void leftPress(CGridCtrl& grid, int row, int col) {
    press(grid, wxEVT_GRID_CELL_LEFT_CLICK, row, col);
}
void rightPress(CGridCtrl& grid, int row, int col) {
    press(grid, wxEVT_GRID_CELL_RIGHT_CLICK, row, col);
}

void pickListItem(CGridCtrl& grid, int index) {
    auto* combo = dynamic_cast<wxComboBox*>(openEditor(grid));
    if (!combo) {
        ADD_FAILURE() << "no list is open";
        return;
    }
    // SetSelection sends no event by itself, so the pick is announced by hand.
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    combo->ProcessWindowEvent(event);
}

int editorWidth(CGridCtrl& grid) {
    wxWindow* control = openEditor(grid);
    return control ? control->GetSize().x : -1;
}

} // namespace grid_testing
