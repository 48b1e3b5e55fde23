// Paint routing: a dialog's paint handler runs for the dialog itself and for
// each of its picture controls; BeginPaint hands out a raster device for
// whichever window is being painted at that moment, blitted afterwards.
#pragma once
#include "draw/GdiTypes.h"

#include <wx/dc.h>
#include <wx/window.h>

namespace ui::detail {

// The device for window while its paint is served, else none.
HDC paintDeviceFor(wxWindow* window);
// A device that draws nowhere, for painting outside a paint event.
HDC nowhereDevice();

void paintWindowItself(wxWindow* window, wxDC& dc);
void paintChildThroughParent(wxWindow* child, wxDC& dc);

} // namespace ui::detail
