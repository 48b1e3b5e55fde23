// Dialogs built from registered templates: modal runs with their own event
// loop (the dialog stays usable while moved out of sight, and modeless
// children keep working), modeless creation, data exchange and the default
// OK and Cancel behaviour.
#pragma once
#include "ui/CWnd.h"

#include <functional>
#include <string>

class CDialog;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Binds a member control to the dialog's child with this id (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog; answers the value given to EndDialog,
    // or -1 when the template is missing or modal runs are refused (tests).
    virtual std::intptr_t DoModal();
    // Creates the dialog modeless; visible only when its template says so.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal run with this result; hides a modeless dialog.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX) {}
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void GotoDlgCtrl(CWnd* control);
    // Icons are the window manager's business here; kept for the call shape.
    void SetIcon(int icon, BOOL big) {}

    BOOL DestroyWindow() override;
    void onWindowDestroyed() override;

    UINT templateId() const { return m_templateId; }
    bool isModalRunning() const { return m_running; }

protected:
    bool onUnmappedCommand(int id, int code) override;

private:
    bool createWindow(CWnd* parent);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    bool m_running = false;
    bool m_modal = false;
    int m_result = 0;
    void* m_loop = nullptr; // the running event loop
};

class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
};

namespace ui {

// Decides whether a modal run may start; a refused run answers -1 at once.
// Test programs install one that fails the test for an unexpected dialog.
using ModalRunPolicy = std::function<bool(CDialog& dialog)>;
ModalRunPolicy setModalRunPolicy(ModalRunPolicy policy);

} // namespace ui
