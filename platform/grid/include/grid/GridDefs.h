// The grid kit's vocabulary: item masks and states, notification codes and
// headers, cell ids, text formats and the out-of-memory exception.
#pragma once
#include "draw/GdiTypes.h"
#include "ui/Win.h"

#include <string>

constexpr UINT GVIF_TEXT = 0x1;
constexpr UINT GVIF_STATE = 0x8;
constexpr UINT GVIF_FORMAT = 0x20;

constexpr UINT GVIS_FOCUSED = 0x01;
constexpr UINT GVIS_SELECTED = 0x02;
constexpr UINT GVIS_DROPHILITED = 0x04;
constexpr UINT GVIS_READONLY = 0x08;
constexpr UINT GVIS_FIXED = 0x10;
constexpr UINT GVIS_FIXEDROW = 0x20;
constexpr UINT GVIS_FIXEDCOL = 0x40;

constexpr int GVN_SELCHANGED = -101;
constexpr int GVN_ENDLABELEDIT = -176;

struct GV_ITEM {
    UINT mask = 0;
    int row = 0;
    int col = 0;
    UINT nState = 0;
    UINT nFormat = 0;
    std::string strText;
};

struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
};

class CCellID {
public:
    CCellID(int r = -1, int c = -1) : row(r), col(c) {}
    bool IsValid() const { return row >= 0 && col >= 0; }
    int row;
    int col;
};

// Thrown by the sizing calls when the rows or columns cannot be allocated.
class CMemoryException {
public:
    // Shows the class library's standard out-of-memory message.
    void ReportError() const;
    void Delete() {}
};
