// A link control: a static text that opens its address when clicked and
// shows in another colour once visited. Templates name it by the window
// class "HyperLink"; a dialog binds it with DDX_Control.
#pragma once
#include "ui/CWnd.h"

#include <cstdint>
#include <functional>
#include <string>

class CHyperLink : public CWnd {
public:
    CHyperLink();

    // The address and the visited state live in the object, so they may be
    // set before the control is bound and read after its window is gone.
    void SetURL(const std::string& url);
    std::string GetURL() const { return m_url; }
    void SetVisited(BOOL visited = TRUE);
    BOOL GetVisited() const { return m_visited; }
    // Call once the object is bound to its window: shows the address and state.
    void PreSubclassWindow();

    // The shell's answer when no program opens an address.
    static constexpr std::intptr_t kNoAssociation = 31;

    // Opens the address with the desktop's handler; greater than 32 when it
    // was handed on, else the error number (kNoAssociation when the handler
    // ran and failed).
    static std::intptr_t GotoURL(const std::string& url, int showCmd);
    // Tells the user that an address could not be opened.
    static void ReportError(std::intptr_t error);

private:
    std::string m_url;
    BOOL m_visited = FALSE;
};

namespace ui {
// Replaces the way addresses are opened (tests); an empty one restores
// the desktop's handler. Answers the previous opener.
using UrlOpener = std::function<std::intptr_t(const std::string& url, int showCmd)>;
UrlOpener setUrlOpener(UrlOpener opener);
void registerHyperLinkClass();
} // namespace ui
