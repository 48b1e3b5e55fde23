/*
 * Starts the program: registers the resources, takes an optional library from the arguments and
 * runs the definition dialog until it closes.
 */
#include "dialogs/CPartavoApp.h"

#include "dialogs/CPartavoDlg.h"
#include "dialogs/PartavoResources.h"

CPartavoApp::CPartavoApp() {
    m_pszAppName = "Partavo";
}

BOOL CPartavoApp::InitInstance() {
    CWinApp::InitInstance();
    AfxOleInit();
    RegisterPartavoResources();

    // The process already has its arguments split; further ones are ignored.
    CString path, name;
    if (m_arguments.size() >= 3) {
        path = CString::fromUtf8(m_arguments[1]);
        name = CString::fromUtf8(m_arguments[2]);
    } else if (m_arguments.size() == 2) {
        name = CString::fromUtf8(m_arguments[1]);
    }

    CPartavoDlg dlg;
    // Set before DoModal, because the format cell and the edit dialog find this dialog through
    // AfxGetMainWnd; cleared before dlg is destroyed.
    m_pMainWnd = &dlg;
    if (!name.IsEmpty())
        dlg.SetCommandLine(path, name);
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
