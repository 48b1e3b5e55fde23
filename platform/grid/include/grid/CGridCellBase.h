// Grid cells: text, state and format per cell, created by runtime class so a
// program can put its own cell classes into a grid. The kit's cells are the
// plain text cell, the check cell and the combo cell.
#pragma once
#include "grid/GridDefs.h"

#include <string>
#include <vector>

class CGridCellBase;
class CGridCtrl;

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CGridCellBase* (*m_pfnCreateObject)();
    CGridCellBase* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base)
                return true;
        return false;
    }
};

#define RUNTIME_CLASS(class_name) (&class_name::runtimeClass)
#define DECLARE_DYNCREATE(class_name)                                                                        \
public:                                                                                                      \
    static const CRuntimeClass runtimeClass;                                                                 \
    static CGridCellBase* CreateObject();                                                                    \
    const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNCREATE(class_name, base_name)                                                           \
    CGridCellBase* class_name::CreateObject() {                                                              \
        return new class_name;                                                                               \
    }                                                                                                        \
    const CRuntimeClass class_name::runtimeClass = {#class_name, RUNTIME_CLASS(base_name),                   \
                                                    &class_name::CreateObject};                              \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                               \
        return &class_name::runtimeClass;                                                                    \
    }

// How the kit draws and edits a cell; a cell class picks one.
enum class CellLook { Text, Check, List };

class CGridCellBase {
public:
    static const CRuntimeClass runtimeClass;
    virtual ~CGridCellBase() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &runtimeClass; }
    bool IsKindOf(const CRuntimeClass* c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

    void SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    void SetState(UINT state) { m_state = state; }
    UINT GetState() const { return m_state; }
    void SetFormat(UINT format) { m_format = format; }
    UINT GetFormat() const { return m_format; }
    bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    CGridCtrl* GetGrid() const { return m_grid; }
    void SetGrid(CGridCtrl* grid) { m_grid = grid; }

    virtual CellLook look() const { return CellLook::Text; }

    // Starts in-place editing: opens the kit's editor through the grid
    // (CGridCtrl::OpenInPlaceEdit or OpenInPlaceList). rect is the cell's
    // rectangle in the grid's client coordinates.
    virtual BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstKey);
    virtual void EndEdit() {}
    // Called after the kit drew the cell; rect as in Edit.
    virtual void OnDrawn(int row, int col, CRect rect) {}
    // The part of the cell rectangle its text goes into.
    virtual CRect GetTextRect(CRect cellRect) const { return cellRect; }
    virtual void OnClick(CPoint pointInCell) {}

private:
    std::string m_text;
    UINT m_state = 0;
    UINT m_format = DT_LEFT;
    bool m_editing = false;
    CGridCtrl* m_grid = nullptr;
};

class CGridCell : public CGridCellBase {
    DECLARE_DYNCREATE(CGridCell)
};

class CGridCellCheck : public CGridCell {
    DECLARE_DYNCREATE(CGridCellCheck)
public:
    BOOL SetCheck(BOOL checked = TRUE);
    BOOL GetCheck() const { return m_checked ? TRUE : FALSE; }
    CellLook look() const override { return CellLook::Check; }
    // Toggles when the click hits the box of an editable cell.
    void OnClick(CPoint pointInCell) override;
    // The box: a square as wide as the scroll-bar arrow at the cell margin,
    // centred vertically when the cell is too low.
    static CRect CheckPlacement(CRect cellRect);
    // The rectangle of the last drawing, for the click test.
    void RememberRect(CRect cellRect) { m_lastRect = cellRect; }

private:
    bool m_checked = false;
    CRect m_lastRect;
};

class CGridCellCombo : public CGridCell {
    DECLARE_DYNCREATE(CGridCellCombo)
public:
    void SetOptions(const std::vector<std::string>& options) { m_options = options; }
    const std::vector<std::string>& GetOptions() const { return m_options; }
    void SetStyle(DWORD style) { m_style = style; }
    DWORD GetStyle() const { return m_style; }
    CellLook look() const override { return CellLook::List; }
    // Opens the kit's list with the options and the cell text, then adds the
    // items every combo cell of the program offers (SetDefaultItems) and
    // selects the item that begins with the cell text.
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT firstKey) override;

    // Items the program's combo cells always list after their options.
    static void SetDefaultItems(std::vector<std::string> items);

private:
    std::vector<std::string> m_options;
    DWORD m_style = CBS_DROPDOWN;
};
