// The library edit dialog, the modeless second step after Next. This is its
// frame: template 129, the refresh from the main window's record, the entries
// grid's header and cells, and the three ways back (上一步, 定义新库, 退出).
#pragma once
#include "grid/CGridCtrl.h"
#include "store/LibData.h"
#include "ui/CDialog.h"
#include "ui/Controls.h"

class CPartavoModify : public CDialogEx {
public:
    explicit CPartavoModify(CWnd* parent = nullptr);
    ~CPartavoModify() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnOK() override {}

    // Shows the main window's record; nothing without one.
    void RefreshFromLibrary();

    CGridCtrl m_gridEntries;
    CComboBox m_comboView;

private:
    void OnPrevious();
    void OnDefineNewLibrary();
    int FillEntriesGrid();
    int m_saved = 0;
};

// The record held by the main window, or none.
LibData* GetCurrentLibrary();
