// The handle maps: the permanent object of a window and the temporary
// wrappers GetDlgItem hands out, both forgotten when the window goes away.
#pragma once
#include "ui/Native.h"

namespace ui::detail {

void attachPermanent(wxWindow* window, CWnd* object);
void detachPermanent(wxWindow* window, CWnd* object);
CWnd* permanentOf(wxWindow* window);
CWnd* wrapperOf(wxWindow* window);
wxWindow* childById(wxWindow* parent, int id);
// Hides the visible children of a top-level window (parked), or shows again
// the ones it hid.
void setChildrenParked(wxWindow* window, bool parked);

} // namespace ui::detail
