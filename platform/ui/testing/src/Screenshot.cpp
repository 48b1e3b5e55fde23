/*
 * Copies a window's rectangle from the screen into a PNG, and reads a PNG back into a flat pixel
 * array for tests to examine. The copy takes whatever the display shows there, so the window is
 * raised and repainted first. Both directions need the toolkit's PNG handler, which the test
 * environment registers at start.
 */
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
        // The device contexts end with this block, because the bitmap must be released from the
        // memory context before it is converted.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG);
}

} // namespace ui_testing

namespace ui_testing {

Picture readPng(const std::filesystem::path& png) {
    Picture picture;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG))
        return picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
    // Stored row by row: in a picture 4 wide, pixel (1, 2) lands at index 9.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] =
                (std::uint32_t(image.GetRed(x, y)) << 16) | (std::uint32_t(image.GetGreen(x, y)) << 8) |
                image.GetBlue(x, y);
    return picture;
}

} // namespace ui_testing
