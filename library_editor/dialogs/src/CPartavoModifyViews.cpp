// The edit dialog's drawing side: the layout of each library type, the view
// combo, the drawing and preview bound to each entry row and view, and the
// painting of the view preview.
#include "ModifyShared.h"
#include "PreviewBridge.h"
#include "dialogs/CPartavoDlg.h"
#include "dialogs/CPartavoModify.h"
#include "dialogs/PartavoResources.h"
#include "ui/Prompts.h"

namespace {

// Filter strings are pairs of label and pattern split by "|" and closed by "||". The label is only
// shown, so a new extension has to go into both halves.
constexpr char kDrawingFilter[] = "图纸文件 (*.DWG)|*.DWG||";
constexpr char kPictureFilter[] =
    "图形文件 (*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG)"
    "|*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG||";

// The buttons that move up or down with the drawing area. Any button placed below that area
// belongs in this list, or it stays behind when the layout changes.
constexpr int kButtons[] = {IDC_PREVIOUS, IDC_DEFINE_NEW, IDOK, IDCANCEL};

// Row and view name together identify a view. The name must match exactly, the first match wins,
// and the result still belongs to r.
ViewType* findView(LibData& r, int row, const CString& viewName) {
    for (ViewType* v : r.Views)
        if (v->Rows == row && v->PictureType == viewName)
            return v;
    return nullptr;
}

} // namespace

// Shows the drawing area for every type but Std, then places the buttons and the dialog's bottom
// edge to suit. All positions derive from the group box, which never moves here, so switching back
// and forth does not make the layout drift.
void CPartavoModify::ApplyLayoutForType(LibType type) {
    if (type == m_layoutType)
        return;
    m_layoutType = type;
    CWnd* group = GetDlgItem(IDC_DRAWING_GROUP);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!group || !cancel)
        return;
    // Worked out in client coordinates, which hold also while the dialog is
    // not yet shown (the refresh before it is shown), then turned into the
    // window's own rectangle.
    CRect g, c, dialog, client;
    group->GetWindowRect(&g);
    ScreenToClient(&g);
    cancel->GetWindowRect(&c);
    GetWindowRect(&dialog);
    GetClientRect(&client);
    const bool part = type != LibType::Std;
    // Walks the ids one by one, so the drawing controls need an unbroken run of ids with the group
    // first and the preview last.
    for (int id = IDC_DRAWING_GROUP; id <= IDC_VIEW_PREVIEW; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(part ? SW_SHOW : SW_HIDE);
    // With the area hidden the buttons take its place, so they are measured from the group's top
    // instead of its bottom.
    const int edge = part ? g.bottom : g.top;
    for (int id : kButtons) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            continue;
        CRect b;
        button->GetWindowRect(&b);
        ScreenToClient(&b);
        const int height = b.Height();
        b.top = edge + 5;
        b.bottom = b.top + height;
        button->MoveWindow(b, TRUE);
    }
    // The side borders are assumed equal and the bottom one as thick as a side; what remains of
    // the height is the caption. A 400 by 500 window with a 394 by 470 client area gives border 3
    // and caption 27.
    const int border = (dialog.Width() - client.Width()) / 2;
    const int caption = dialog.Height() - client.Height() - border;
    // The 15 is the 5 above the buttons plus 10 below, the bottom border included. With caption
    // 27, edge 300 and buttons 20 high the window becomes 362 high.
    dialog.bottom = dialog.top + caption + edge + 15 + c.Height();
    MoveWindow(dialog, TRUE);
    // These stay disabled until OnEntrySelChanged reports an entry row, because a file can only be
    // bound to a row.
    if (part)
        for (int id : {IDC_VIEW_COMBO, IDC_PICK_DRAWING, IDC_PICK_VIEW_PREVIEW})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
}

// Adds each view name once, although several rows may use the same one. Names already in the combo
// stay; the default names come in only when it would otherwise be empty.
void CPartavoModify::FillViewCombo() {
    LibData* r = GetCurrentLibrary();
    if (!r)
        return;
    for (const ViewType* v : r->Views) {
        const std::string name = v->PictureType.toUtf8();
        if (m_comboView.FindStringExact(-1, name) < 0)
            m_comboView.AddString(name);
    }
    if (m_comboView.GetCount() == 0)
        for (const char16_t* name : DefaultViewNames)
            m_comboView.AddString(CString(name).toUtf8());
    m_comboView.SetCurSel(0);
    m_viewText = m_comboView.GetWindowText();
}

// Row 0 is the heading, so callers treat a result of 0 or less as no entry selected.
int CPartavoModify::FocusRow() const {
    return m_gridEntries.GetFocusCell().row;
}

void CPartavoModify::SetViewPreview(const CString& path) {
    if (path == m_strViewPreview)
        return;
    m_strViewPreview = path;
    partavo::invalidateChild(this, GetDlgItem(IDC_VIEW_PREVIEW));
}

// Clears the previous row's names and picture first, so a row without views shows nothing stale.
// The first view of the row that has a drawing name is then shown.
void CPartavoModify::OnEntrySelChanged(NMHDR* header, LRESULT*) {
    const int row = header ? reinterpret_cast<NM_GRIDVIEW*>(header)->iRow : -1;
    SetDlgItemText(IDC_DRAWING_NAME, "");
    SetDlgItemText(IDC_VIEW_PREVIEW_NAME, "");
    SetViewPreview(CString());
    const BOOL enable = row > 0;
    for (int id : {IDC_VIEW_COMBO, IDC_PICK_DRAWING, IDC_PICK_VIEW_PREVIEW})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
    if (!enable)
        return;
    LibData* r = GetCurrentLibrary();
    if (!r)
        return;
    for (const ViewType* v : r->Views) {
        if (v->Rows != row || v->PictureName.IsEmpty())
            continue;
        m_comboView.SetWindowText(v->PictureType.toUtf8());
        m_viewText = v->PictureType.toUtf8();
        SetDlgItemText(IDC_DRAWING_NAME, v->PictureName.toUtf8());
        SetDlgItemText(IDC_VIEW_PREVIEW_NAME, v->PreviewName.toUtf8());
        SetViewPreview(v->PreviewFile);
        break;
    }
}

void CPartavoModify::OnViewSelChange() {
    const int row = FocusRow();
    LibData* r = GetCurrentLibrary();
    if (row <= 0 || !r)
        return;
    // The text shown before this selection: a view name the user typed.
    CString typed = CString::fromUtf8(m_viewText);
    typed.Trim();
    const int selected = m_comboView.GetCurSel();
    // The choice is read before the insertion below, which shifts every index by one. With items A
    // and B and B selected, index 1 would mean A after a typed name is put in front.
    std::string chosen = selected >= 0 ? m_comboView.GetLBText(selected) : m_comboView.GetWindowText();
    if (m_comboView.FindStringExact(-1, typed.toUtf8()) < 0)
        m_comboView.InsertString(0, typed.toUtf8());
    // Replaced only now, because until here it still held the typed name that had to be kept in
    // the list.
    m_viewText = chosen;
    const ViewType* v = findView(*r, row, CString::fromUtf8(chosen));
    SetDlgItemText(IDC_DRAWING_NAME, v ? v->PictureName.toUtf8() : "");
    SetDlgItemText(IDC_VIEW_PREVIEW_NAME, v ? v->PreviewName.toUtf8() : "");
    SetViewPreview(v ? v->PreviewFile : CString());
}

// Keeps m_viewText at what the user typed, so that OnViewSelChange can still add that name to the
// list after another item is chosen.
void CPartavoModify::OnViewEdited() {
    // The toolkit may echo a chosen item as an edit before the selection is
    // heard; only what differs from the chosen item was typed.
    const std::string text = m_comboView.GetWindowText();
    const int selected = m_comboView.GetCurSel();
    if (selected >= 0 && m_comboView.GetLBText(selected) == text)
        return;
    m_viewText = text;
}

// Makes the preview's file name differ by view and row: view "Front" on row 3 gives "_Front_3".
CString CPartavoModify::MakeViewPreviewSuffix() {
    CString suffix;
    suffix.Format(u"_%s_%d", CString::fromUtf8(m_comboView.GetWindowText()), FocusRow());
    return suffix;
}

// Stores a picked file in the view of the focused row and the combo's current name, creating that
// view on first use. Only the drawing pair or the preview pair is set, so a new view may have one
// without the other.
void CPartavoModify::BindViewFile(const CString& fileName, const CString& path, bool preview) {
    LibData* r = GetCurrentLibrary();
    const int row = FocusRow();
    if (!r || row <= 0)
        return;
    const CString viewName = CString::fromUtf8(m_comboView.GetWindowText());
    m_viewText = viewName.toUtf8();
    ViewType* v = findView(*r, row, viewName);
    if (!v) {
        v = new ViewType;
        v->Rows = row;
        v->PictureType = viewName;
        // From here the new view is reachable only through the record's list.
        r->Views.Add(v);
    }
    if (preview) {
        v->PreviewName = fileName;
        v->PreviewFile = path;
    } else {
        v->PictureName = fileName;
        v->PictureFile = path;
    }
    m_viewsChanged = true;
}

void CPartavoModify::OnPickDrawing() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kDrawingFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    SetDlgItemText(IDC_DRAWING_NAME, dlg.GetFileName());
    // The path is the user's own file. OnOK therefore copies it into the cache, while the
    // generated preview is moved there.
    BindViewFile(CString::fromUtf8(dlg.GetFileName()), CString::fromUtf8(dlg.GetPathName()), false);
}

void CPartavoModify::OnPickViewPreview() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kPictureFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    SetDlgItemText(IDC_VIEW_PREVIEW_NAME, dlg.GetFileName());
    // Set directly instead of through SetViewPreview, which skips the repaint when the path is
    // unchanged; a new picture under the same path must be drawn too.
    m_strViewPreview = partavo::makePreviewEmf(CString::fromUtf8(dlg.GetPathName()), MakeViewPreviewSuffix());
    // The name shown is that of the picked file, but the path stored is the EMF made from it, or
    // empty when none was made.
    BindViewFile(CString::fromUtf8(dlg.GetFileName()), m_strViewPreview, true);
    partavo::invalidateChild(this, GetDlgItem(IDC_VIEW_PREVIEW));
}

void CPartavoModify::OnPaint() {
    partavo::paintEmfPreview(m_strViewPreview, GetDlgItem(IDC_VIEW_PREVIEW));
}
