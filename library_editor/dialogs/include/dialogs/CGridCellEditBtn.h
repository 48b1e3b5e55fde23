// A text cell with a "…" push button at its right end (the preview picture
// cell of the general grid). The button is made at the cell's first drawing,
// where the cell is then, and sends command 1004 to the grid.
#pragma once
#include "grid/CGridCellBase.h"
#include "ui/Controls.h"

class CGridCellEditBtn : public CGridCell {
    DECLARE_DYNCREATE(CGridCellEditBtn)
public:
    CGridCellEditBtn();
    ~CGridCellEditBtn() override;

    void OnDrawn(int row, int col, CRect rect) override;
    CRect GetTextRect(CRect cellRect) const override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstKey) override;
    void OnClick(CPoint point) override {}

    // The button strip's width, with one pixel of gap.
    static constexpr int kStrip = 31;
    CButton& button() { return m_button; }

private:
    RECT m_rect{}; // kept at zero: the click handler has no effect
    CButton m_button;
};
