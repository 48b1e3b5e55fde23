/*
 * Turns a text push button into a picture button. AutoLoad binds the button if needed, takes its
 * caption as the stem of the resource names and asks loadBitmap for one picture per button state.
 * Only the normal picture is required; a missing one for another state is skipped.
 */
#include "ui/CBitmapButton.h"

#include "resources/ResourceModule.h"
#include "ui/Native.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/xpmhand.h>

#include <optional>

namespace {

std::optional<wxBitmap> loadBitmap(const std::string& name) {
    resources::HINSTANCE module = resources::AfxGetResourceHandle();
    const auto bytes = module ? module->find(resources::RT_BITMAP, name) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    // The lookup keeps repeated loads from adding a second handler; wxImage owns the one added.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);
    wxMemoryInputStream stream(bytes->data(), bytes->size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return std::nullopt;
    return wxBitmap(image);
}

} // namespace

BOOL CBitmapButton::AutoLoad(UINT id, CWnd* parent) {
    if (!m_hWnd && !SubclassDlgItem(static_cast<int>(id), parent))
        return FALSE;
    auto* button = dynamic_cast<wxButton*>(ui::native::toWx(this));
    if (!button)
        return FALSE;
    // Read before the label is cleared below. A caption of PLAY looks for PLAYU (normal), PLAYD
    // (pressed), PLAYF (focused) and PLAYX (disabled).
    const std::string caption = GetWindowText();
    const auto up = loadBitmap(caption + "U");
    if (!up)
        return FALSE;
    // The image first: a button without a label gets no image widget.
    button->SetBitmap(*up);
    if (const auto down = loadBitmap(caption + "D"))
        button->SetBitmapPressed(*down);
    if (const auto focus = loadBitmap(caption + "F"))
        button->SetBitmapFocus(*focus);
    if (const auto disabled = loadBitmap(caption + "X"))
        button->SetBitmapDisabled(*disabled);
    button->SetName(wxString::FromUTF8(caption));
    button->SetLabel(wxString());
    return TRUE;
}
