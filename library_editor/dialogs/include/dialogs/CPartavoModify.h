// The library edit dialog, the modeless second step after Next: template 129,
// the entries grid with its header from the field definitions, the views of
// each entry row with their drawing and preview, Save, and the three ways
// back (上一步, 定义新库, 退出). It never holds the record: every handler asks
// the main window for it again.
#pragma once
#include "grid/CGridCtrl.h"
#include "store/LibData.h"
#include "ui/CDialog.h"
#include "ui/Controls.h"

#include <tuple>
#include <vector>

class CPartavoModify : public CDialogEx {
public:
    explicit CPartavoModify(CWnd* parent = nullptr);
    ~CPartavoModify() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Exit ("退出").
    void OnCancel() override;
    // Save ("保存").
    void OnOK() override;

    // Shows the main window's record; nothing without one.
    void RefreshFromLibrary();

    // Entry rows beyond this come only from a damaged or foreign file; they
    // are refused rather than given grid rows.
    static constexpr int kMaxEntryRow = 100000;

    CGridCtrl m_gridEntries;
    CComboBox m_comboView;

    const CString& GetViewPreview() const { return m_strViewPreview; }
    LibType GetLayoutType() const { return m_layoutType; }
    int IsSaved() const { return m_saved; }
    // Entries, views or the definition (fields, properties, path, name,
    // type) changed since the last save, or since the refresh that showed a
    // library not yet saved here.
    bool IsDirty();

private:
    void OnPickDrawing();
    void OnPickViewPreview();
    void OnPrevious();
    void OnPaint();
    void OnEntrySelChanged(NMHDR* header, LRESULT* result);
    void OnViewSelChange();
    void OnViewEdited();
    void OnDefineNewLibrary();

    void ApplyLayoutForType(LibType type);
    int FillEntriesGrid();
    void FillViewCombo();
    CString MakeViewPreviewSuffix();
    void BindViewFile(const CString& fileName, const CString& path, bool preview);
    void SetViewPreview(const CString& path);
    int FocusRow() const;

    using EntryCells = std::vector<std::tuple<int, int, CString>>;
    // The non-blank cells of the entries grid, trimmed, row by row.
    EntryCells CollectEntries() const;
    void MarkClean();

    CString m_strViewPreview;
    LibType m_layoutType = LibType::Part;
    int m_saved = 0;
    // What the grid and the record's definition held at the last save (or
    // the refresh before any save), and whether a view was bound since then.
    EntryCells m_cleanEntries;
    std::vector<CString> m_cleanDefinition;
    bool m_viewsChanged = false;
    // The view combo's text before a selection replaced it: typed names are
    // kept as list items.
    std::string m_viewText;
    // Refused entry rows are reported once, not at every refresh.
    bool m_refusedRowsReported = false;
};

// The record held by the main window, or none.
LibData* GetCurrentLibrary();
