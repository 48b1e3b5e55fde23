#include "ui/Native.h"
#include "ui_testing/UiTest.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <X11/Xlib.h>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace ui_testing {

namespace {

// The test programs share one display: a window another program raises over
// ours between our raise and the copy would be in the picture. The toolkit's
// X11 calls are looked up in the running process (it has them loaded; their
// headers are not installed); without them, nothing is checked.
class DisplayStack {
public:
    DisplayStack() {
        auto display = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
        auto xdisplay =
            reinterpret_cast<Display* (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
        m_window = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
        m_xid = reinterpret_cast<unsigned long (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
        m_trapPush =
            reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_push"));
        m_trapPop =
            reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_pop_ignored"));
        if (!display || !xdisplay || !m_window || !m_xid || !m_trapPush || !m_trapPop)
            return;
        m_gdk = display();
        // Not an X11 display (Wayland): the lookup would misread the object.
        auto x11Type = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_type"));
        auto isA = reinterpret_cast<int (*)(void*, unsigned long)>(
            dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        if (!m_gdk || !x11Type || !isA || !isA(m_gdk, x11Type()))
            m_gdk = nullptr;
        else
            m_x = xdisplay(m_gdk);
    }

    bool usable() const { return m_x != nullptr; }

    // Whether a mapped window of another program lies above `top` and over
    // `r`. Our own (a list dropped down, a tooltip) belong in the picture; the
    // server gives each connection its own range of window numbers.
    bool covered(wxWindow* top, const wxRect& r) {
        const Window ours = m_xid(m_window(top->GetHandle()));
        // The mask of a connection's numbers, read as Xlib's own macros read the display.
        const unsigned long client = ~reinterpret_cast<_XPrivDisplay>(m_x)->private4;
        m_trapPush(m_gdk); // windows may go while we look at them
        XSync(m_x, False);
        const Window root = DefaultRootWindow(m_x);
        Window self = ours;
        for (;;) { // the child of the root that holds our window
            Window r0 = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_x, self, &r0, &parent, &kids, &n))
                break;
            if (kids)
                XFree(kids);
            if (parent == root || parent == 0)
                break;
            self = parent;
        }
        bool over = false;
        Window r0 = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(m_x, root, &r0, &parent, &kids, &n)) {
            bool above = false;
            for (unsigned i = 0; i < n && !over; ++i) {
                if (kids[i] == self) {
                    above = true;
                    continue;
                }
                XWindowAttributes a{};
                if (!above || (kids[i] & client) == (ours & client) ||
                    !XGetWindowAttributes(m_x, kids[i], &a) || a.map_state != IsViewable)
                    continue;
                const wxRect theirs(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
                over = theirs.Intersects(r);
            }
            if (kids)
                XFree(kids);
        }
        m_trapPop(m_gdk);
        return over;
    }

private:
    void* m_gdk = nullptr;
    Display* m_x = nullptr;
    void* (*m_window)(void*) = nullptr;
    unsigned long (*m_xid)(void*) = nullptr;
    void (*m_trapPush)(void*) = nullptr;
    void (*m_trapPop)(void*) = nullptr;
};

} // namespace

bool saveScreenshot(const CWnd& window, const std::filesystem::path& png) {
    wxWindow* w = ui::native::toWx(&window);
    if (!w || !w->IsShownOnScreen())
        return false;
    wxWindow* top = wxGetTopLevelParent(w);
    DisplayStack stack;
    // A copy counts only when nothing lay over the window before and after it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (top)
            top->Raise();
        w->Refresh();
        w->Update();
        const wxRect r = w->GetScreenRect();
        if (r.width <= 0 || r.height <= 0)
            return false;
        const bool check = top && stack.usable();
        if (check && stack.covered(top, r))
            continue;
        wxBitmap bitmap(r.width, r.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
        }
        if (check && stack.covered(top, r))
            continue;
        return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG);
    }
    return false; // covered the whole time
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
