/*
 * Loads the library named on the command line into the one LibData record, shows it in three
 * grids, and at Next turns the edited grids back into the record. Loading comes before the grids
 * are filled, since the fill methods read the record. OnOK collects, checks, asks before taking
 * over another library's file, then shrinks this window and shows the edit dialog. SavedPath,
 * SavedName and m_savedType together name the record's own file, which OwnFile rebuilds to tell it
 * from others.
 */
#include "dialogs/CPartavoDlg.h"

#include "PreviewBridge.h"
#include "dialogs/CGridCellEditBtn.h"
#include "dialogs/CGridCellTypeCombo.h"
#include "dialogs/CPartavoModify.h"
#include "dialogs/GridCommands.h"
#include "dialogs/PartavoResources.h"
#include "folders/LibraryFolders.h"
#include "folders/LibraryPaths.h"
#include "grid/CInPlaceList.h"
#include "jet/CDaoException.h"
#include "ui/CWinApp.h"
#include "ui/Deferred.h"
#include "ui/Prompts.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr char kPictureFilter[] =
    "图形文件 (*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG)"
    "|*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG||";

// Row 0 of the fields grid is its header, so 100 rows leave 99 for fields; the custom grid has no
// header and uses all its rows.
constexpr int kFieldRows = 100;
constexpr int kCustomRows = 100;

std::string u8(const CString& s) {
    return s.toUtf8();
}
CString cs(const std::string& s) {
    return CString::fromUtf8(s);
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool fileExists(const CString& path) {
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_regular_file(std::filesystem::path(u8(path)), ec);
}

const char16_t* extensionOf(LibType type) {
    return type == LibType::Part ? u".mdb" : u".std";
}

// An empty path means that no file was found, and type then says nothing.
struct FoundFile {
    CString path;
    LibType type = LibType::Part;
};

// The library file of that path and name: the part library when present,
// else the standard one, else none.
base::Result<FoundFile> findLibraryFile(const CString& path, const CString& name) {
    const CString root = GetLibraryRoot();
    // With a .mdb and a .std side by side the .mdb is returned. A path or name that libraryFile
    // refuses gives its error, not the empty FoundFile of a missing library.
    for (LibType type : {LibType::Part, LibType::Std}) {
        auto file = folders::libraryFile(root, path, name, extensionOf(type));
        if (!file)
            return file.error();
        if (fileExists(file.value()))
            return FoundFile{file.value(), type};
    }
    return FoundFile{};
}

// An existing library file of that path and name other than own, the one of
// the given type first: what a save of the record could replace or delete.
base::Result<FoundFile> findOtherLibraryFile(const CString& path, const CString& name, LibType first,
                                             const CString& own) {
    const CString root = GetLibraryRoot();
    const LibType other = first == LibType::Part ? LibType::Std : LibType::Part;
    for (LibType type : {first, other}) {
        auto file = folders::libraryFile(root, path, name, extensionOf(type));
        if (!file)
            return file.error();
        // Say the record came from a .mdb and the user clears the part box, so first is Std. An
        // existing .std is returned; if only the .mdb exists, it equals own and is passed over,
        // and Next asks nothing.
        if (fileExists(file.value()) && file.value() != own)
            return FoundFile{file.value(), type};
    }
    return FoundFile{};
}

// Reads the flagged tables into a fresh record, so a failed read leaves
// nothing half-read anywhere. The path and name come first: the pictures go
// to the cache files named after them. A database with tables of its own is
// not read: a save over it would drop them. Either failure is told here.
std::unique_ptr<LibData> readLibrary(const CString& file, LibType type, int declare, int fields,
                                     const CString& path, const CString& name) {
    if (const std::vector<CString> foreign = ForeignTables(file); !foreign.empty()) {
        std::string tables;
        for (const CString& t : foreign)
            tables += (tables.empty() ? "" : "、") + u8(t);
        AfxMessageBox("此文件不是资源库（含有表 " + tables + "），不能作为资源库编辑，也不会被替换：" +
                      u8(file));
        return nullptr;
    }
    auto fresh = std::make_unique<LibData>();
    fresh->Type = type;
    fresh->Path = path;
    fresh->Name = name;
    bool read = false;
    try {
        read = fresh->OpenDatabase(file, declare, fields, 1, 1);
    } catch (const CDaoException&) {
    }
    if (!read) {
        AfxMessageBox("无法读取库文件：" + u8(file));
        return nullptr;
    }
    return fresh;
}

} // namespace

CPartavoDlg::CPartavoDlg(CWnd* parent) : CDialogEx(IDD_PARTAVO_DIALOG, parent) {
    MessageMap& map = messageMap();
    map.paint([this] { OnPaint(); });
    map.notify(IDC_GRID_FIELDS, GVN_ENDLABELEDIT, [](NMHDR*, LRESULT*) {});
    map.command(IDC_EDIT_BUTTON, [this] { OnPickPreview(); });
    map.notify(IDC_TAB_PROPERTIES, TCN_SELCHANGE, [this](NMHDR* h, LRESULT* r) { OnTabSelChange(h, r); });
}

// The edit dialog asks this window for the record, so it goes before the record does. The body
// stands here and not in the header because unique_ptr needs the complete CPartavoModify to delete
// it.
CPartavoDlg::~CPartavoDlg() {
    m_pModify.reset();
    m_pLibData.reset();
}

void CPartavoDlg::SetCommandLine(const CString& path, const CString& name) {
    m_strPath = path;
    m_strName = name;
    m_bFromCommandLine = 1;
}

void CPartavoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID_FIELDS, m_gridFields);
    DDX_Control(pDX, IDC_GRID_GENERAL, m_gridGeneral);
    DDX_Control(pDX, IDC_GRID_CUSTOM, m_gridCustom);
    DDX_Control(pDX, IDC_TAB_PROPERTIES, m_tabProperties);
    DDX_Control(pDX, IDC_COMBO_PATH, m_comboPath);
    DDX_Control(pDX, IDC_EDIT_NAME, m_editName);
    DDX_Control(pDX, IDC_CHECK_PART, m_checkPart);
}

BOOL CPartavoDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetIcon(IDR_MAINFRAME, TRUE);
    SetIcon(IDR_MAINFRAME, FALSE);
    for (CGridCtrl* grid : {&m_gridFields, &m_gridGeneral, &m_gridCustom})
        InstallGridCommands(*grid);

    FillFolderCombo();
    // What saves killed on the way left in either tree goes now.
    folders::removeStaleTemporariesBelow(GetLibraryRoot());
    folders::removeStaleTemporariesBelow(GetCacheFolder());
    if (!m_strPath.IsEmpty())
        m_comboPath.SetWindowText(u8(m_strPath));
    if (!m_strName.IsEmpty()) {
        m_editName.SetWindowText(u8(m_strName));
        m_bFromCommandLine = 1;
    }
    // Loading leaves a record in every case, if only a bare one. A library that does not exist yet
    // is given Std there, so its box starts cleared.
    if (m_bFromCommandLine) {
        LoadCommandLineLibrary();
        m_checkPart.SetCheck(m_pLibData && m_pLibData->Type == LibType::Part ? BST_CHECKED : BST_UNCHECKED);
    } else {
        m_checkPart.SetCheck(BST_CHECKED);
    }

    InitFieldsGrid();
    InitGeneralGrid();
    InitPropertyTabs();
    InitCustomGrid();
    return TRUE;
}

void CPartavoDlg::FillFolderCombo() {
    const CString root = GetLibraryRoot();
    if (root.IsEmpty())
        return;
    for (const CString& path : folders::listLibraryPaths(root))
        m_comboPath.AddString(u8(path));
}

// Starts from a bare record, so that each early return leaves a usable one. Where a file was
// refused or unreadable the saved name is emptied; OwnFile then answers empty and no existing file
// passes as the record's own.
void CPartavoDlg::LoadCommandLineLibrary() {
    m_pLibData = std::make_unique<LibData>();
    m_pLibData->SavedPath = m_pLibData->Path = m_strPath;
    m_pLibData->SavedName = m_pLibData->Name = m_strName;
    m_pLibData->Type = LibType::Part;
    auto found = findLibraryFile(m_strPath, m_strName);
    if (!found) {
        // A path or name that would leave the library folder is not read.
        AfxMessageBox(found.error().text);
        m_pLibData->SavedPath.Empty();
        m_pLibData->SavedName.Empty();
        return;
    }
    if (found.value().path.IsEmpty()) {
        m_pLibData->Type = LibType::Std;
        return;
    }
    const FoundFile& file = found.value();
    std::unique_ptr<LibData> read = readLibrary(file.path, file.type, 1, 1, m_strPath, m_strName);
    if (!read) {
        // The record keeps only its name and type: the next Next asks before
        // anything could replace the file that was not read.
        m_pLibData->Type = file.type;
        m_pLibData->SavedPath.Empty();
        m_pLibData->SavedName.Empty();
        return;
    }
    read->SavedPath = read->Path = m_strPath;
    read->SavedName = read->Name = m_strName;
    if (file.type == LibType::Std)
        read->Type = LibType::Std;
    // The bare record is replaced only now that the read has succeeded. m_savedType keeps the
    // file's type apart from Type, which CollectFromDialog overwrites from the check box.
    m_pLibData = std::move(read);
    m_savedType = file.type;
}

BOOL CPartavoDlg::InitFieldsGrid() {
    CGridCtrl& g = m_gridFields;
    g.SetDefCellHeight(25);
    g.EnableTitleTips(FALSE);
    const int fields = m_pLibData ? m_pLibData->Fields.GetSize() : 0;
    // One row more than the fields, for the header: no record gives 100 rows, 120 fields give 121.
    const int rows = std::max(kFieldRows, fields + 1);
    try {
        g.SetRowCount(rows);
        g.SetColumnCount(5);
        g.SetFixedRowCount(1);
    } catch (CMemoryException& e) {
        e.ReportError();
        e.Delete();
        return FALSE;
    }
    const char* headers[] = {"字段名", "显示名", "类型", "主键", "隐藏"};
    for (int col = 0; col < 5; ++col) {
        GV_ITEM item;
        item.mask = GVIF_TEXT;
        item.row = 0;
        item.col = col;
        item.strText = headers[col];
        g.SetItem(&item);
    }
    CRect rc;
    g.GetClientRect(&rc);
    // The widths are multiples of an eighth of the client width: 800 pixels give c = 100 and
    // columns of 200, 200, 200, 100 and 108.
    const int c = rc.Width() / 8;
    g.SetColumnWidth(0, 2 * c);
    g.SetColumnWidth(1, 2 * c);
    g.SetColumnWidth(2, 2 * c);
    g.SetColumnWidth(3, c);
    g.SetColumnWidth(4, static_cast<int>(c * 1.08));
    // Each row gets its cell kinds and the default type text, filled or not. That text does not
    // make a row a field, as CollectFromDialog goes by the name in column 0.
    for (int row = 1; row < rows; ++row) {
        g.SetCellType(row, 2, RUNTIME_CLASS(CGridCellCombo));
        g.SetItemText(row, 2, "字符串");
        g.SetCellType(row, 3, RUNTIME_CLASS(CGridCellCheck));
        g.SetItemText(row, 3, "");
        g.SetCellType(row, 4, RUNTIME_CLASS(CGridCellCheck));
        g.SetItemText(row, 4, "");
    }
    if (!m_pLibData)
        return TRUE;
    for (int i = 0; i < fields; ++i) {
        const LibDefineItem* f = m_pLibData->Fields[i];
        const int row = i + 1;
        g.SetItemText(row, 0, u8(f->Name));
        g.SetItemText(row, 1, u8(f->DispName));
        g.SetItemText(row, 2, u8(FieldTypeText(f->Type)));
        if (auto* check = dynamic_cast<CGridCellCheck*>(g.GetCell(row, 3)))
            check->SetCheck(f->Flag != 0);
        if (auto* check = dynamic_cast<CGridCellCheck*>(g.GetCell(row, 4)))
            check->SetCheck(f->IsHide != 0);
    }
    return TRUE;
}

BOOL CPartavoDlg::InitGeneralGrid() {
    CGridCtrl& g = m_gridGeneral;
    g.SetDefCellHeight(28);
    g.EnableTitleTips(FALSE);
    try {
        g.SetRowCount(5);
        g.SetColumnCount(2);
        g.SetFixedColumnCount(1);
    } catch (CMemoryException& e) {
        e.ReportError();
        e.Delete();
        return FALSE;
    }
    // The row order must match two lists of five pointers, the one below and the one in
    // CollectFromDialog: a label moved alone would put its text into the wrong member.
    // OnPickPreview and ResetLibrary also count on row 1.
    const char* labels[] = {"说明", "预览图", "输出格式", "版本", "备注"};
    for (int row = 0; row < 5; ++row)
        g.SetItemText(row, 0, labels[row]);
    CRect rc;
    g.GetClientRect(&rc);
    g.SetColumnWidth(0, rc.Width() / 3);
    g.SetColumnWidth(1, (rc.Width() / 3) * 2);
    g.SetCellType(1, 1, RUNTIME_CLASS(CGridCellEditBtn));
    g.SetItemText(1, 1, "");
    g.SetCellType(2, 1, RUNTIME_CLASS(CGridCellTypeCombo));
    g.SetItemText(2, 1, "");
    if (m_pLibData) {
        const CString* values[] = {&m_pLibData->Declare, &m_pLibData->PreviewName, &m_pLibData->Format,
                                   &m_pLibData->Version, &m_pLibData->Remark};
        for (int row = 0; row < 5; ++row)
            g.SetItemText(row, 1, u8(*values[row]));
    }
    return TRUE;
}

BOOL CPartavoDlg::InitCustomGrid() {
    CGridCtrl& g = m_gridCustom;
    g.SetDefCellHeight(28);
    g.EnableTitleTips(FALSE);
    std::vector<std::pair<CString, CString>> pairs;
    if (m_pLibData) {
        // As the store splits it: items up to each ";" at a position above 0.
        CString rest = m_pLibData->Custom;
        int semi;
        // The text a,1;b,2,3;c,4 yields a with 1 and b with 2,3: the first comma splits and later
        // ones belong to the value, while c,4 is not read for want of a closing semicolon. An item
        // without a comma, or with nothing before it, is skipped.
        while ((semi = rest.Find(u';')) > 0) {
            CString item = rest.Left(semi);
            rest = rest.Mid(semi + 1);
            item.Trim();
            const int comma = item.Find(u',');
            if (!item.IsEmpty() && comma > 0)
                pairs.emplace_back(item.Left(comma), item.Mid(comma + 1));
        }
    }
    try {
        g.SetRowCount(std::max<int>(kCustomRows, static_cast<int>(pairs.size())));
        g.SetColumnCount(2);
    } catch (CMemoryException& e) {
        e.ReportError();
        e.Delete();
        return FALSE;
    }
    CRect rc;
    g.GetClientRect(&rc);
    g.SetColumnWidth(0, rc.Width() / 2);
    g.SetColumnWidth(1, rc.Width() / 2);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        g.SetItemText(static_cast<int>(i), 0, u8(pairs[i].first));
        g.SetItemText(static_cast<int>(i), 1, u8(pairs[i].second));
    }
    return TRUE;
}

void CPartavoDlg::InitPropertyTabs() {
    m_gridCustom.ShowWindow(SW_HIDE);
    m_tabProperties.InsertItem(0, "常规");
    m_tabProperties.InsertItem(1, "自定义");
}

// Only visibility changes: the hidden grid keeps its texts, and CollectFromDialog reads both
// whichever tab is open.
void CPartavoDlg::OnTabSelChange(NMHDR*, LRESULT* result) {
    const bool custom = m_tabProperties.GetCurSel() != 0;
    m_gridGeneral.ShowWindow(custom ? SW_HIDE : SW_SHOW);
    m_gridCustom.ShowWindow(custom ? SW_SHOW : SW_HIDE);
    if (result)
        *result = 0;
}

// Reads the fields grid and not the record, so names typed since the last Next are offered too. A
// display name wins over the field name: d shown as 直径 gives [直径], and a row with neither gives
// nothing.
BOOL CPartavoDlg::FillFormatTokens(CInPlaceList* list) {
    if (!list)
        return FALSE;
    list->AddString("[-LibName-]");
    list->AddString("[-Path<X>-]");
    for (int row = 1; row < m_gridFields.GetRowCount(); ++row) {
        const std::string disp = m_gridFields.GetItemText(row, 1);
        const std::string name = m_gridFields.GetItemText(row, 0);
        if (!disp.empty())
            list->AddString("[" + disp + "]");
        else if (!name.empty())
            list->AddString("[" + name + "]");
    }
    return TRUE;
}

void CPartavoDlg::OnPickPreview() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    kPictureFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_gridGeneral.SetItemText(1, 1, dlg.GetFileName());
    m_gridGeneral.Invalidate();
    // There may be no record yet, as after a start without a library, and the picture needs one to
    // be kept in.
    if (!m_pLibData)
        m_pLibData = std::make_unique<LibData>();
    m_pLibData->PreviewFile = partavo::makePreviewEmf(cs(dlg.GetPathName()), CString());
    if (!m_pLibData->PreviewFile.IsEmpty())
        partavo::invalidateChild(this, GetDlgItem(IDC_PREVIEW));
}

void CPartavoDlg::OnPaint() {
    // Minimised, the window manager shows the icon; nothing to draw here.
    if (m_pLibData && !m_pLibData->PreviewFile.IsEmpty())
        partavo::paintEmfPreview(m_pLibData->PreviewFile, GetDlgItem(IDC_PREVIEW));
}

// Needs a record to write into. What the dialog shows replaces the definition, while entries,
// views and the saved path and name stay, so OwnFile still finds the old file after the user has
// typed a new name.
void CPartavoDlg::CollectFromDialog() {
    LibData& r = *m_pLibData;
    r.Path = cs(m_comboPath.GetWindowText());
    r.Name = cs(m_editName.GetWindowText());
    r.Type = m_checkPart.GetCheck() == BST_CHECKED ? LibType::Part : LibType::Std;

    for (LibDefineItem* f : r.Fields)
        DeleteLibDefineItem(f);
    r.Fields.RemoveAll();
    for (int row = 1; row < m_gridFields.GetRowCount(); ++row) {
        // A row with an empty name is skipped whatever else it holds, and the gap closes: names in
        // rows 1 and 3 become fields 0 and 1.
        const std::string name = m_gridFields.GetItemText(row, 0);
        if (name.empty())
            continue;
        auto item = std::make_unique<LibDefineItem>();
        item->Name = cs(name);
        item->DispName = cs(m_gridFields.GetItemText(row, 1));
        item->Type = FieldTypeFromText(cs(m_gridFields.GetItemText(row, 2)));
        if (auto* check = dynamic_cast<CGridCellCheck*>(m_gridFields.GetCell(row, 3)))
            item->Flag = check->GetCheck() ? 1 : 0;
        if (auto* check = dynamic_cast<CGridCellCheck*>(m_gridFields.GetCell(row, 4)))
            item->IsHide = check->GetCheck() ? 1 : 0;
        r.Fields.Add(item.release());
    }

    CString* values[] = {&r.Declare, &r.PreviewName, &r.Format, &r.Version, &r.Remark};
    for (int row = 0; row < 5; ++row)
        *values[row] = cs(m_gridGeneral.GetItemText(row, 1));

    // Written in the form InitCustomGrid splits: a with 1 and b with 2 become a,1;b,2; and the
    // last semicolon stays, because an item without one would not be read back. A row lacking name
    // or value after trimming is left out.
    r.Custom.Empty();
    for (int row = 0; row < m_gridCustom.GetRowCount(); ++row) {
        CString name = cs(m_gridCustom.GetItemText(row, 0));
        name.Trim();
        if (name.IsEmpty())
            continue;
        CString value = cs(m_gridCustom.GetItemText(row, 1));
        value.Trim();
        if (value.IsEmpty())
            continue;
        r.Custom += name + u"," + value + u";";
    }
}

// Uses the saved path, name and type, not those in the dialog. An empty answer equals no existing
// file, so findOtherLibraryFile then reports any library of that name.
CString CPartavoDlg::OwnFile() const {
    if (!m_pLibData || m_pLibData->SavedName.IsEmpty())
        return CString();
    auto file = folders::libraryFile(GetLibraryRoot(), m_pLibData->SavedPath, m_pLibData->SavedName,
                                     extensionOf(m_savedType));
    return file ? file.value() : CString();
}

// Takes just entries and views: the two zeros leave the declaration and fields unread, so what the
// user set in the dialog stands. The record is untouched until the read has succeeded, so false
// leaves it as it was.
bool CPartavoDlg::TakeOver(const CString& file, LibType type) {
    std::unique_ptr<LibData> read = readLibrary(file, type, 0, 0, m_pLibData->Path, m_pLibData->Name);
    if (!read)
        return false;
    LibData& r = *m_pLibData;
    for (LibContItem* e : r.Entries)
        DeleteLibContItem(e);
    r.Entries.RemoveAll();
    for (ViewType* v : r.Views)
        DeleteViewType(v);
    r.Views.RemoveAll();
    for (LibContItem* e : read->Entries)
        r.Entries.Add(e);
    // The pointers now belong to r. Clearing the list they came from keeps read from holding them
    // too when it goes out of scope.
    read->Entries.RemoveAll();
    for (ViewType* v : read->Views)
        r.Views.Add(v);
    read->Views.RemoveAll();
    // The record is now that library's: a later save replaces it, not the
    // library the user started from.
    r.SavedPath = r.Path;
    r.SavedName = r.Name;
    m_savedType = type;
    return true;
}

void CPartavoDlg::OnOK() {
    if (!m_pLibData)
        m_pLibData = std::make_unique<LibData>();
    CollectFromDialog();
    LibData& r = *m_pLibData;

    if (r.Name.IsEmpty()) {
        AfxMessageBox("库名称不能为空");
        m_editName.SetFocus();
        return;
    }
    if (r.Fields.IsEmpty()) {
        AfxMessageBox("字段不能为空");
        return;
    }
    // Any existing file of this name that is not the record's own counts,
    // whatever its type, path or name was when the record was made.
    auto found = findOtherLibraryFile(r.Path, r.Name, r.Type, OwnFile());
    if (!found) {
        // A name or path that would reach outside the library folder.
        AfxMessageBox(found.error().text);
        if (found.error().code == folders::kBadLibraryName) {
            m_editName.SetSel(0, -1);
            m_editName.SetFocus();
        } else {
            m_comboPath.SetFocus();
        }
        return;
    }
    const FoundFile& existing = found.value();
    if (!existing.path.IsEmpty()) {
        if (MessageBox("相应的库已经存在，确定要进行编辑吗？", "", MB_YESNO) != IDYES) {
            m_editName.SetSel(0, -1);
            m_editName.SetFocus();
            // The entries and views go with the record; the dialog keeps its texts, and the next
            // Next builds a new record from them.
            m_pLibData.reset();
            return;
        }
        if (!TakeOver(existing.path, existing.type))
            return;
    }

    // The edit dialog is made once and reused until ResetLibrary hands it off. When Create fails
    // the pointer is emptied, so the next Next tries again.
    if (!m_pModify) {
        m_pModify = std::make_unique<CPartavoModify>(this);
        if (!m_pModify->Create(IDD_PARTAVO_MODIFY, this)) {
            m_pModify.reset();
            return;
        }
    }
    // The rectangle must be taken before the window shrinks to 1 by 1 pixel, or GetSavedRect would
    // hand out the shrunken size. The edit dialog is filled before it is shown.
    GetWindowRect(&m_rcSaved);
    MoveWindow(0, 0, 1, 1, TRUE);
    m_pModify->RefreshFromLibrary();
    m_pModify->ShowWindow(SW_SHOWNORMAL);
}

// With end unset, path, fields and the other properties stay in the controls. m_savedType may keep
// its old value, since OwnFile answers empty for a record with no saved name.
void CPartavoDlg::ResetLibrary(BOOL end) {
    m_pLibData.reset();
    // Usually called from the edit dialog's own handler: it goes once that
    // handler has returned.
    if (m_pModify)
        ui::deleteLater(std::move(m_pModify));
    m_editName.SetWindowText("");
    m_editName.SetFocus();
    if (end) {
        EndDialog(IDCANCEL);
        return;
    }
    m_gridGeneral.SetItemText(1, 1, "");
}
