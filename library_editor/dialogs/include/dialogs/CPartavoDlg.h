// The library definition dialog: library path, name and type, the fields
// grid, the general and custom property grids behind a tab strip, and Next,
// which collects everything into the one LibData record and shows the edit
// dialog in place of this one. It is the program's main window and owns the
// record for the whole run.
#pragma once
#include "grid/CGridCtrl.h"
#include "store/LibData.h"
#include "ui/CDialog.h"
#include "ui/Controls.h"

#include <memory>

class CInPlaceList;
class CPartavoModify;

class CPartavoDlg : public CDialogEx {
public:
    explicit CPartavoDlg(CWnd* parent = nullptr);
    ~CPartavoDlg() override;

    // The command-line library; the flag is set when a name came with it.
    void SetCommandLine(const CString& path, const CString& name);

    // Adds the template tokens to an opened template list; FALSE without one.
    BOOL FillFormatTokens(CInPlaceList* list);
    // Command 1004: picks the library preview picture.
    void OnPickPreview();
    // Drops the record and the edit dialog; with end set the program ends.
    void ResetLibrary(BOOL end);

    LibData* GetLibData() const { return m_pLibData.get(); }
    const CRect& GetSavedRect() const { return m_rcSaved; }
    CPartavoModify* GetModifyDialog() const { return m_pModify.get(); }
    // The type of the file the record was last read from or saved to, so
    // Next knows which existing file is the record's own.
    void SetSavedType(LibType type) { m_savedType = type; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CGridCtrl m_gridFields;
    CGridCtrl m_gridGeneral;
    CGridCtrl m_gridCustom;
    CTabCtrl m_tabProperties;

private:
    void OnPaint();
    void OnTabSelChange(NMHDR* header, LRESULT* result);
    void FillFolderCombo();
    BOOL InitFieldsGrid();
    BOOL InitGeneralGrid();
    BOOL InitCustomGrid();
    void InitPropertyTabs();
    void LoadCommandLineLibrary();
    void CollectFromDialog();
    bool TakeOver(const CString& file, LibType type);
    // The library file this record was read from or last saved to, or empty.
    CString OwnFile() const;

    CString m_strPath;
    CString m_strName;
    int m_bFromCommandLine = 0;
    std::unique_ptr<LibData> m_pLibData;
    CRect m_rcSaved;
    std::unique_ptr<CPartavoModify> m_pModify;
    LibType m_savedType = LibType::Part;

    CComboBox m_comboPath;
    CEdit m_editName;
    CButton m_checkPart;
};
