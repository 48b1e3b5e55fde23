#include "ui/CDialog.h"

#include "Handles.h"
#include "Widgets.h"
#include "ui/CWinApp.h"
#include "ui/Controls.h"

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

using ui::native::toHwnd;
using ui::native::toWx;

namespace ui {
namespace {
ModalRunPolicy& policy() {
    static ModalRunPolicy p;
    return p;
}
} // namespace

ModalRunPolicy setModalRunPolicy(ModalRunPolicy replacement) {
    ModalRunPolicy old = std::move(policy());
    policy() = std::move(replacement);
    return old;
}

} // namespace ui

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // The exchange runs on each UpdateData, so a control that is bound already is left as it is.
    if (control.m_hWnd || !pDX || !pDX->m_pDlgWnd)
        return;
    control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    CWnd* child = pDX && pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!child)
        return;
    if (pDX->m_bSaveAndValidate)
        value = child->GetWindowText();
    else
        child->SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    CWnd* child = pDX && pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(id) : nullptr;
    auto* box = child ? dynamic_cast<wxCheckBox*>(toWx(child->m_hWnd)) : nullptr;
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    else
        box->SetValue(value != BST_UNCHECKED);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

bool CDialog::createWindow(CWnd* parent) {
    const ui::DialogTemplate* tmpl = ui::findDialogTemplate(m_templateId);
    if (!tmpl || m_hWnd)
        return false;
    auto* window = new ui::detail::DialogWindow(this, toWx(parent), *tmpl);
    Attach(toHwnd(window));
    if (!OnInitDialog()) {
        // The dialog set the focus itself; nothing else differs here.
    }
    return true;
}

namespace {

// The top-level window a modal dialog belongs to: its parent's, else the
// program's main window's.
wxWindow* modalOwner(CWnd* parent) {
    if (!parent)
        parent = AfxGetMainWnd();
    wxWindow* w = parent ? toWx(parent->m_hWnd) : nullptr;
    return w ? wxGetTopLevelParent(w) : nullptr;
}

} // namespace

std::intptr_t CDialog::DoModal() {
    if (ui::policy() && !ui::policy()(*this))
        return -1;
    m_modal = true;
    m_running = true;
    m_result = IDCANCEL;
    if (!createWindow(m_pParentWnd)) {
        m_modal = m_running = false;
        return -1;
    }
    // As on Windows, the owner takes no input while its modal dialog runs:
    // a click or its close box there would end the owner's run from inside
    // this one, which then never ends.
    wxWindow* owner = modalOwner(m_pParentWnd);
    if (owner == toWx(m_hWnd) || (owner && !owner->IsEnabled()))
        owner = nullptr;
    if (owner)
        owner->Disable();
    toWx(m_hWnd)->Show();
    wxGUIEventLoop loop;
    m_loop = &loop;
    // EndDialog from OnInitDialog ends the run before it starts.
    if (m_running)
        loop.Run();
    m_loop = nullptr;
    m_modal = false;
    if (owner)
        owner->Enable();
    const int result = m_result;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_pParentWnd = parent;
    if (!createWindow(parent))
        return FALSE;
    const ui::DialogTemplate* tmpl = ui::findDialogTemplate(templateId);
    if (tmpl->style & WS_VISIBLE)
        toWx(m_hWnd)->Show();
    return TRUE;
}

void CDialog::EndDialog(int result) {
    m_result = result;
    if (m_modal) {
        m_running = false;
        if (m_loop)
            static_cast<wxGUIEventLoop*>(m_loop)->Exit(result);
        return;
    }
    // A modeless dialog is only hidden: its window lasts until DestroyWindow.
    if (wxWindow* w = toWx(m_hWnd))
        w->Hide();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (!control)
        return;
    control->SetFocus();
    if (auto* text = dynamic_cast<wxTextEntry*>(toWx(control->m_hWnd)))
        text->SelectAll();
}

BOOL CDialog::DestroyWindow() {
    wxWindow* w = toWx(m_hWnd);
    if (!w)
        return FALSE;
    if (m_loop) {
        m_running = false;
        static_cast<wxGUIEventLoop*>(m_loop)->Exit(IDCANCEL);
    }
    if (auto* dw = dynamic_cast<ui::detail::DialogWindow*>(w))
        dw->forgetOwner();
    Detach();
    // wxWidgets may delete a top-level window later, from the event loop, so hiding makes it
    // vanish at once. This object is detached first, as it may be gone by then.
    w->Hide();
    w->Destroy();
    return TRUE;
}

void CDialog::onWindowDestroyed() {
    CWnd::onWindowDestroyed();
    // A modal run can't outlive its window: stopping the loop lets DoModal return.
    if (m_loop) {
        m_running = false;
        static_cast<wxGUIEventLoop*>(m_loop)->Exit(IDCANCEL);
    }
}

bool CDialog::onUnmappedCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}
