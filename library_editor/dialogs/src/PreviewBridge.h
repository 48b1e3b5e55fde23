// The preview calls the definition dialog makes: turn a picked picture into
// a temporary EMF, paint an EMF into a picture control, repaint a control.
#pragma once
#include "base/CString.h"

class CWnd;

namespace partavo {

// The temporary EMF made from the picked file, or empty when none was made.
CString makePreviewEmf(const CString& path, const CString& suffix);
// Paints the EMF into the control (black when it cannot be shown).
void paintEmfPreview(const CString& emfPath, CWnd* control);
// Invalidates, with erasing, the child's rectangle in the parent.
void invalidateChild(CWnd* parent, CWnd* child);

} // namespace partavo
