// Paint routing: a dialog's paint handler runs for the dialog itself and for
// each of its picture controls; BeginPaint hands out a device for whichever
// window is being painted at that moment.
#pragma once
#include <wx/dc.h>
#include <wx/window.h>

namespace ui::detail {

// The window whose paint event is being served, or none.
wxWindow* currentPaintTarget();

void paintWindowItself(wxWindow* window, wxDC& dc);
void paintChildThroughParent(wxWindow* child, wxDC& dc);

} // namespace ui::detail
