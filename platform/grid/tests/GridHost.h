// A dialog holding one grid, recording what the grid tells its parent.
#pragma once
#include "grid/CGridCtrl.h"
#include "ui/CDialog.h"
#include "ui/DialogTemplate.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace gridtest {

constexpr UINT kHostTemplate = 950;
constexpr int kGridId = 1006;

struct Notice {
    int code;
    int row;
    int col;
};

class GridHost : public CDialog {
public:
    GridHost() : CDialog(kHostTemplate) {
        // Both codes share one handler, which captures this, so the host has to stay at one
        // address while its message map is in use.
        for (int code : {GVN_SELCHANGED, GVN_ENDLABELEDIT})
            messageMap().notify(kGridId, code, [this](NMHDR* h, LRESULT*) {
                auto* nm = reinterpret_cast<NM_GRIDVIEW*>(h);
                notices.push_back({h->code, nm->iRow, nm->iColumn});
            });
    }
    // The grid member gets its window through this exchange, matched by kGridId; SetUp checks
    // m_hWnd for that reason.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kGridId, grid); }
    CGridCtrl grid;
    // Kept in order of arrival and not cleared here, so tests read the newest with back().
    std::vector<Notice> notices;
};

inline void registerHost() {
    // The template below names the grid's window class as text, so the class is registered before
    // a dialog is created from it.
    CGridCtrl::RegisterWindowClass();
    ui::DialogTemplate t;
    t.caption = "grid";
    t.cx = 300;
    t.cy = 200;
    t.style |= WS_VISIBLE;
    t.controls = {{ui::ControlKind::Custom, kGridId, "", 5, 5, 288, 150, WS_CHILD | WS_VISIBLE | WS_BORDER,
                   "MFCGridCtrl"}};
    ui::registerDialogTemplate(kHostTemplate, t);
}

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerHost();
        ASSERT_TRUE(host.Create(kHostTemplate));
        ASSERT_NE(host.grid.m_hWnd, nullptr);
    }
    // The fields grid's shape: a header row and plain cells.
    void fieldsShape(int rows = 6, int cols = 5) {
        host.grid.SetDefCellHeight(25);
        host.grid.SetRowCount(rows);
        host.grid.SetColumnCount(cols);
        host.grid.SetFixedRowCount(1);
        // Column 0 labels each row with its starting index, header included, so column0() shows
        // where rows went after an insertion or deletion.
        for (int r = 0; r < rows; ++r)
            host.grid.SetItemText(r, 0, "r" + std::to_string(r));
    }
    std::vector<std::string> column0() {
        std::vector<std::string> out;
        for (int r = 0; r < host.grid.GetRowCount(); ++r)
            out.push_back(host.grid.GetItemText(r, 0));
        return out;
    }
    GridHost host;
};

} // namespace gridtest
