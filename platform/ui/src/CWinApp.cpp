/*
 * Runs a wxWidgets program around an application object that registers itself in g_app when
 * constructed. runApplication stores the arguments and name, starts the toolkit, enters an event
 * loop if InitInstance succeeds, then calls ExitInstance and stops the toolkit. g_started turns a
 * repeated start or stop into a no-op.
 */
#include "ui/CWinApp.h"

#include "ui/Deferred.h"
#include "ui/Prompts.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

namespace {

CWinApp* g_app = nullptr;
bool g_started = false;

class ToolkitApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

std::string baseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    // A dot in first place is not taken as an extension: "/opt/tool.bin" gives "tool", but
    // "/opt/.tool" stays ".tool".
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

CWinApp::CWinApp() {
    g_app = this;
}

CWinApp::~CWinApp() {
    // Destroying an older object must not unregister a newer one.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxMessageBox(const std::string& text, UINT type) {
    CWnd* owner = AfxGetMainWnd();
    const std::string caption = g_app ? g_app->m_pszAppName : std::string();
    return ui::prompts().messageBox({owner ? owner->m_hWnd : nullptr, text, caption, type});
}

BOOL AfxOleInit() {
    return TRUE;
}

namespace ui {

bool startToolkit() {
    if (g_started)
        return true;
    wxApp::SetInstance(new ToolkitApp);
    // These are static because the toolkit takes argc by reference and may keep the argv pointers
    // after this function returns.
    static int argc = 1;
    static char name[] = "program";
    static char* argv[] = {name, nullptr};
    // Fails, without aborting, when no display can be opened.
    if (!wxEntryStart(argc, argv))
        return false;
    wxTheApp->CallOnInit();
    // Log messages go to standard error, never to a modal log window.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_started = true;
    return true;
}

void stopToolkit() {
    if (!g_started)
        return;
    // Queued work, such as deletions from deleteLater, has to run while the toolkit still exists.
    pumpEvents();
    wxEntryCleanup();
    g_started = false;
}

bool toolkitRunning() {
    return g_started;
}

int runApplication(CWinApp& app, int argc, char** argv) {
    app.m_arguments.assign(argv, argv + argc);
    if (app.m_pszAppName.empty())
        app.m_pszAppName = argc > 0 ? baseName(argv[0]) : std::string("program");
    if (!startToolkit()) {
        fprintf(stderr, "%s: cannot open the display\n", app.m_pszAppName.c_str());
        return 1;
    }
    wxTheApp->SetAppName(wxString::FromUTF8(app.m_pszAppName));
    int code = 0;
    if (app.InitInstance()) {
        wxGUIEventLoop loop;
        code = loop.Run();
    }
    // ExitInstance runs even when InitInstance refused to start. Its zero result keeps the loop's
    // code, so 3 from the loop and 0 here give 3.
    if (const int exitCode = app.ExitInstance())
        code = exitCode;
    stopToolkit();
    return code;
}

} // namespace ui
