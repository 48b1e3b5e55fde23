// The output-format cell: a combo cell whose list offers the template tokens
// of the main dialog (FillFormatTokens) instead of fixed options.
#pragma once
#include "grid/CGridCellBase.h"

#include <string>
#include <vector>

class CGridCellTypeCombo : public CGridCell {
    DECLARE_DYNCREATE(CGridCellTypeCombo)
public:
    CellLook look() const override { return CellLook::List; }
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstKey) override;

private:
    std::vector<std::string> m_options; // never filled by this program
    DWORD m_style = CBS_DROPDOWN;
};
