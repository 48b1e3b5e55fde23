// Invalidating a picture control through its parent dialog.
#include "preview/PreviewPictures.h"

#include "ui/CWnd.h"

void InvalidateChild(CWnd* parent, CWnd* child) {
    if (!child || !parent)
        return;
    RECT r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    parent->InvalidateRect(&r, TRUE);
}
