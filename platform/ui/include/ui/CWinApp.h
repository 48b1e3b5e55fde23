// The application object and start-up: one CWinApp per program, whose
// InitInstance runs the program's main dialog; AfxGetMainWnd answers the
// window the application names as its main window.
#pragma once
#include "ui/CWnd.h"

#include <string>
#include <vector>

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    CWnd* m_pMainWnd = nullptr;
    // The program's name: the caption of AfxMessageBox.
    std::string m_pszAppName;
    // The command line as the process received it, program name first.
    std::vector<std::string> m_arguments;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// A message box owned by the main window with the program's name as caption.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// Starts OLE; nothing to start here, so it succeeds.
BOOL AfxOleInit();

namespace ui {

// Starts the toolkit, runs app.InitInstance and, when it answers TRUE, the
// event loop until the last window closes. Answers the process exit code.
int runApplication(CWinApp& app, int argc, char** argv);

// Starts the toolkit without running an application (tests); idempotent.
// FALSE when no display can be opened.
bool startToolkit();
void stopToolkit();
bool toolkitRunning();

} // namespace ui
