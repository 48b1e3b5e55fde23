// A push button that shows bitmaps instead of its caption. AutoLoad takes
// them from the resource library by the caption: caption + "U" (up),
// "D" (down), "F" (focused), "X" (disabled); only the first must exist.
#pragma once
#include "ui/CWnd.h"

class CBitmapButton : public CWnd {
public:
    // Binds the dialog's button id and loads its bitmaps; FALSE when the
    // button or its "U" bitmap is missing.
    BOOL AutoLoad(UINT id, CWnd* parent);
};
