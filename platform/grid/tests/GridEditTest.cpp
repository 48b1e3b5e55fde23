/*
 * Tests in-place editing from opening an editor to the text it leaves in the cell. Each test
 * shapes the host's grid, calls EditCell, looks at the open list or toolkit control, and where an
 * editor opened closes it with EndEditing, after which the cell text and the parent's notices can
 * be checked. Cells that must refuse an editor are covered too.
 */
#include "GridHost.h"
#include "ui/Native.h"

#include <wx/combobox.h>
#include <wx/grid.h>

#include <ostream>

namespace gridtest {
namespace {

const std::vector<std::string> kTypes = {"字符串", "整数", "浮点数", "布尔值", "日期"};

struct ComboCase {
    const char* name;
    const char* text;
    int selected;
    friend std::ostream& operator<<(std::ostream& os, const ComboCase& c) { return os << c.name; }
};

class ComboEdit : public GridFixture, public ::testing::WithParamInterface<ComboCase> {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        CGridCellCombo::SetDefaultItems(kTypes);
    }
    // The default items are set through a static call and so outlive this test's grid. Emptying
    // them keeps the type names out of later tests.
    void TearDown() override { CGridCellCombo::SetDefaultItems({}); }
};

TEST_P(ComboEdit, OpensWithTheTypeTextsAndSelectsTheCellsText) {
    fieldsShape();
    host.grid.SetCellType(1, 2, RUNTIME_CLASS(CGridCellCombo));
    host.grid.SetItemText(1, 2, GetParam().text);
    ASSERT_TRUE(host.grid.EditCell(1, 2));
    CInPlaceList* list = host.grid.GetOpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->GetLBText(i), kTypes[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list->GetCurSel(), GetParam().selected);
    EXPECT_EQ(list->GetEditText(), GetParam().text);
    host.grid.EndEditing();
    // Closing without a pick must not complete the text: "日" stays "日" although "日期" was selected
    // in the list.
    EXPECT_EQ(host.grid.GetItemText(1, 2), GetParam().text);
}

// The last field is the expected index in kTypes. "浮点数" is item 2, "日" merely begins "日期" and
// still selects item 4, and "文本" matches nothing, giving CB_ERR while the edit keeps the text.
const ComboCase kComboCases[] = {
    {"float", "浮点数", 2},
    {"first_item_found_by_wrapping", "字符串", 0},
    {"prefix", "日", 4},
    {"typed_by_hand", "文本", CB_ERR},
};
INSTANTIATE_TEST_SUITE_P(Cases, ComboEdit, ::testing::ValuesIn(kComboCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridFixture, FinishedEditsReachTheCellAndTheParent) {
    fieldsShape();
    ASSERT_TRUE(host.grid.EditCell(2, 1));
    auto* w = static_cast<wxGrid*>(ui::native::toWx(&host.grid));
    wxGridCellEditor* cellEditor = w->GetCellEditor(2, 1);
    auto* editor = dynamic_cast<wxTextCtrl*>(cellEditor->GetControl());
    cellEditor->DecRef();
    ASSERT_NE(editor, nullptr);
    // ChangeValue raises no text event, so the new text can only reach the cell when EndEditing
    // reads the control.
    editor->ChangeValue(wxString::FromUTF8("螺栓直径"));
    host.grid.EndEditing();
    EXPECT_EQ(host.grid.GetItemText(2, 1), "螺栓直径");
    ASSERT_FALSE(host.notices.empty());
    // The last notice is the one that counts, because the host also records selection changes.
    EXPECT_EQ(host.notices.back().code, GVN_ENDLABELEDIT);
    EXPECT_EQ(host.notices.back().row, 2);
    EXPECT_FALSE(host.grid.GetCell(2, 1)->IsEditing());
}

TEST_F(GridFixture, FixedAndReadOnlyCellsOpenNoEditor) {
    fieldsShape();
    EXPECT_FALSE(host.grid.EditCell(0, 1));
    host.grid.SetItemState(2, 1, GVIS_READONLY);
    EXPECT_FALSE(host.grid.EditCell(2, 1));
    // Row 3 is neither fixed nor read-only, so here the refusal comes from the cell type alone.
    host.grid.SetCellType(3, 3, RUNTIME_CLASS(CGridCellCheck));
    EXPECT_FALSE(host.grid.EditCell(3, 3));
}

// A cell whose editor leaves a strip at the right, and whose list merges.
class NarrowCell : public CGridCell {
    DECLARE_DYNCREATE(NarrowCell)
public:
    BOOL Edit(int row, int col, CRect rect, CPoint, UINT id, UINT key) override {
        return GetGrid()->OpenInPlaceEdit(CRect(rect.left, rect.top, rect.right - 31, rect.bottom), ES_LEFT,
                                          id, row, col, GetText(), key);
    }
};
IMPLEMENT_DYNCREATE(NarrowCell, CGridCell)

TEST_F(GridFixture, AnEditorNarrowedByTheCellStaysNarrow) {
    fieldsShape();
    host.grid.SetColumnWidth(1, 120);
    host.grid.SetCellType(1, 1, RUNTIME_CLASS(NarrowCell));
    ASSERT_TRUE(host.grid.EditCell(1, 1));
    auto* w = static_cast<wxGrid*>(ui::native::toWx(&host.grid));
    wxGridCellEditor* cellEditor = w->GetCellEditor(1, 1);
    wxWindow* editor = cellEditor->GetControl();
    cellEditor->DecRef();
    CRect cell;
    host.grid.GetCellRect(1, 1, &cell);
    // For a cell rectangle 120 pixels wide the limit is 120 - 31 + 2 = 91, so an editor stretched
    // back over the whole cell fails.
    EXPECT_LE(editor->GetSize().x, cell.Width() - 31 + 2);
    host.grid.EndEditing();
}

} // namespace
} // namespace gridtest
