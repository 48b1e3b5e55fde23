#include "ui/Native.h"
#include "ui_testing/UiTest.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/toplevel.h>

namespace ui_testing {

bool saveScreenshot(const CWnd& window, const std::filesystem::path& png) {
    wxWindow* w = ui::native::toWx(&window);
    if (!w || !w->IsShownOnScreen())
        return false;
    // On top of every other window of the display, tests of other programs
    // included, and painted.
    if (wxWindow* top = wxGetTopLevelParent(w))
        top->Raise();
    w->Refresh();
    w->Update();
    const wxRect r = w->GetScreenRect();
    if (r.width <= 0 || r.height <= 0)
        return false;
    wxBitmap bitmap(r.width, r.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG);
}

} // namespace ui_testing
