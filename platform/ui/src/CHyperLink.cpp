#include "ui/CHyperLink.h"

#include "process/Process.h"
#include "process/SystemError.h"
#include "ui/Native.h"
#include "ui/Prompts.h"

#include <wx/hyperlink.h>

#include <chrono>
#include <thread>

using ui::native::toWx;

namespace {

constexpr int kOpenerWaitMs = 1500;

ui::UrlOpener& opener() {
    static ui::UrlOpener o;
    return o;
}

wxHyperlinkCtrl* link(const CWnd* w) {
    return dynamic_cast<wxHyperlinkCtrl*>(toWx(w));
}

class LinkWindow : public wxHyperlinkCtrl {
public:
    // wxHyperlinkCtrl doesn't accept an empty label together with an empty address, so both get
    // placeholders. CHyperLink::SetURL treats the blank label as none and shows the address
    // instead.
    LinkWindow(wxWindow* parent, int id, const wxRect& rect)
        : wxHyperlinkCtrl(parent, id, wxT(" "), wxT("about:blank"), rect.GetPosition(), rect.GetSize(),
                          wxHL_ALIGN_LEFT | wxNO_BORDER) {
        Bind(wxEVT_HYPERLINK, &LinkWindow::onClick, this);
    }

private:
    // Opened here, not by the toolkit, so that the opening goes through the
    // process layer and its error is reported the same way everywhere.
    void onClick(wxHyperlinkEvent&) {
        const std::intptr_t result = CHyperLink::GotoURL(GetURL().utf8_string(), SW_SHOW);
        // As with ShellExecute, values up to 32 are errors: 2 is reported, 33 counts as opened.
        if (result <= 32) {
            CHyperLink::ReportError(result);
            return;
        }
        // Going through the bound object keeps its m_visited in step with the control.
        if (auto* owner = dynamic_cast<CHyperLink*>(CWnd::FromHandlePermanent(ui::native::toHwnd(this))))
            owner->SetVisited(TRUE);
        else
            SetVisited(true);
    }
};

} // namespace

namespace ui {

UrlOpener setUrlOpener(UrlOpener replacement) {
    UrlOpener old = std::move(opener());
    opener() = std::move(replacement);
    return old;
}

void registerHyperLinkClass() {
    // The static runs the registration once, however many links are constructed.
    static const bool done = [] {
        native::registerWindowClass("HyperLink", [](wxWindow* parent, int id, const wxRect& rect, DWORD) {
            return new LinkWindow(parent, id, rect);
        });
        return true;
    }();
    (void)done;
}

} // namespace ui

CHyperLink::CHyperLink() {
    ui::registerHyperLinkClass();
}

void CHyperLink::SetURL(const std::string& url) {
    m_url = url;
    if (auto* l = link(this)) {
        l->SetURL(wxString::FromUTF8(url));
        if (l->GetLabel().Strip(wxString::both).empty())
            l->SetLabel(wxString::FromUTF8(url));
    }
}

void CHyperLink::SetVisited(BOOL visited) {
    m_visited = visited ? TRUE : FALSE;
    if (auto* l = link(this)) {
        l->SetVisited(m_visited != FALSE);
        l->Refresh();
    }
}

void CHyperLink::PreSubclassWindow() {
    // Hands over an address or visited state set before the control was bound.
    SetURL(m_url);
    SetVisited(m_visited);
}

std::intptr_t CHyperLink::GotoURL(const std::string& url, int showCmd) {
    if (opener())
        return opener()(url, showCmd);
    // The address is one argument of its own: nothing in it is parsed.
    process::StartRequest request;
    request.file = "xdg-open";
    request.arguments = {url};
    request.keepProcess = true;
    const process::StartResult started = process::shellExecute(request);
    if (started.hInstApp <= 32 || !started.hProcess)
        return started.hInstApp <= 32 ? started.hInstApp : kNoAssociation;
    // The opener hands the address on and ends at once, with an error code
    // when nothing can open it. One that keeps running (a browser started
    // in its place) is left to run.
    std::intptr_t result = started.hInstApp;
    for (int waited = 0; waited < kOpenerWaitMs; waited += 10) {
        if (process::WaitForSingleObject(started.hProcess, 0) == process::WAIT_OBJECT_0) {
            process::DWORD code = 0;
            if (process::GetExitCodeProcess(started.hProcess, &code) && code != 0)
                result = kNoAssociation;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process::CloseHandle(started.hProcess);
    return result;
}

void CHyperLink::ReportError(std::intptr_t error) {
    std::string text = "The address could not be opened.";
    if (error == kNoAssociation)
        text += "\nNo program is set up to open it (xdg-open failed).";
    else if (const auto why = process::systemErrorText(static_cast<std::uint32_t>(error)))
        text += "\n" + *why;
    ui::prompts().messageBox({nullptr, text, "Link", MB_OK | MB_ICONEXCLAMATION});
}
