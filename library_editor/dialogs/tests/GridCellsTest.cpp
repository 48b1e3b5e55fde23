/*
 * Checks the cells of the first dialog's grids that open a list or carry a button: the template
 * cell that collects tokens, the field type cell and the preview cell. The tests write cell text
 * directly, open the editor with EditCell, read or pick from the open list, and call EndEditing
 * before they read the result from the cell. File requests are answered from the script, which is
 * filled before the action that asks.
 */
#include "DialogFixture.h"
#include "dialogs/CGridCellEditBtn.h"
#include "dialogs/CInPlaceTypeList.h"
#include "dialogs/PartavoResources.h"
#include "grid_testing/GridDrive.h"

#include <ostream>

namespace dialogs_test {
namespace {

using GridCells = DialogFixture;

// Keeps the list order, so comparing the result checks positions as well as content.
std::vector<std::string> listItems(CInPlaceList* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetLBText(i));
    return out;
}

TEST_F(GridCells, TheTemplateListOffersTheTokensOfTheNamedFields) {
    open();
    CGridCtrl& fields = m_dlg->m_gridFields;
    fields.SetItemText(1, 0, "D");
    fields.SetItemText(1, 1, "直径");
    fields.SetItemText(2, 0, "L"); // no display name: its name
    fields.SetItemText(3, 1, "");  // no name either: nothing
    fields.SetItemText(4, 0, "");
    fields.SetItemText(4, 1, "只有显示名");
    ASSERT_TRUE(m_dlg->m_gridGeneral.EditCell(2, 1));
    CInPlaceList* list = m_dlg->m_gridGeneral.GetOpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(dynamic_cast<CInPlaceTypeList*>(list), nullptr);
    // The two fixed tokens come first, then the fields in row order. A display name wins over the
    // name, so row 1 gives [直径] and not [D]; row 4 shows that a display name is enough by itself.
    EXPECT_EQ(listItems(list),
              (std::vector<std::string>{"[-LibName-]", "[-Path<X>-]", "[直径]", "[L]", "[只有显示名]"}));
    m_dlg->m_gridGeneral.EndEditing();
    // Without a list to fill, the call reports false.
    EXPECT_FALSE(m_dlg->FillFormatTokens(nullptr));
}

// The picks are indexes into the open list, taken in order. With the one field set up by the test,
// 0 is [-LibName-], 1 is [-Path<X>-] and 2 is [直径].
struct PickCase {
    const char* name;
    const char* typed;
    std::vector<int> picks;
    const char* result;
    // GoogleTest prints a failing parameter through this operator, so the report shows the case
    // name.
    friend std::ostream& operator<<(std::ostream& os, const PickCase& c) { return os << c.name; }
};

class TokenPick : public DialogFixture, public ::testing::WithParamInterface<PickCase> {};

TEST_P(TokenPick, AppendsEachTokenOnceAndTheCellTakesTheWholeText) {
    open();
    m_dlg->m_gridFields.SetItemText(1, 0, "D");
    m_dlg->m_gridFields.SetItemText(1, 1, "直径");
    CGridCtrl& general = m_dlg->m_gridGeneral;
    general.SetItemText(2, 1, GetParam().typed);
    ASSERT_TRUE(general.EditCell(2, 1));
    for (int pick : GetParam().picks)
        grid_testing::pickListItem(general, pick);
    general.EndEditing();
    EXPECT_EQ(general.GetItemText(2, 1), GetParam().result);
}

// A token already in the text is not appended again. For same_token_twice, "M" becomes "M[直径]" at
// the first pick of 2 and stays so at the second.
const PickCase kPicks[] = {
    {"token_after_typed_text", "螺栓", {0}, "螺栓[-LibName-]"},
    {"token_not_added_twice", "[-LibName-]x", {0}, "[-LibName-]x"},
    {"two_tokens", "", {0, 2}, "[-LibName-][直径]"},
    {"same_token_twice", "M", {2, 2}, "M[直径]"},
    {"long_template_kept_whole",
     "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十",
     {1},
     "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十[-Path<X>-]"},
};
// GoogleTest builds the test names from these strings, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TokenPick, ::testing::ValuesIn(kPicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridCells, TheTypeCellListsTheFiveTypesWithItsTextSelected) {
    open();
    CGridCtrl& fields = m_dlg->m_gridFields;
    fields.SetItemText(1, 2, "浮点数");
    ASSERT_TRUE(fields.EditCell(1, 2));
    CInPlaceList* list = fields.GetOpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listItems(list), (std::vector<std::string>{"字符串", "整数", "浮点数", "布尔值", "日期"}));
    // The list opens on the cell's own text: 浮点数 stands at index 2.
    EXPECT_EQ(list->GetCurSel(), 2);
    fields.EndEditing();
    EXPECT_EQ(fields.GetItemText(1, 2), "浮点数");
}

TEST_F(GridCells, ThePreviewCellHasItsButtonAtTheRightEndAndANarrowerEditor) {
    open();
    ui_testing::settle();
    CGridCtrl& general = m_dlg->m_gridGeneral;
    // The button's window is looked at only after a redraw, as its place is set by drawing.
    general.RedrawNow();
    ui_testing::settle();
    auto* cell = dynamic_cast<CGridCellEditBtn*>(general.GetCell(1, 1));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->button().m_hWnd, nullptr);
    EXPECT_EQ(cell->button().GetDlgCtrlID(), IDC_EDIT_BUTTON);
    EXPECT_EQ(cell->button().GetWindowText(), "…");
    CRect rc, button;
    general.GetCellRect(1, 1, &rc);
    cell->button().GetWindowRect(&button);
    // GetWindowRect gives screen coordinates while GetCellRect gives the grid's, so the button is
    // converted before the two are compared.
    general.ScreenToClient(&button);
    EXPECT_EQ(button.right, rc.right);
    EXPECT_EQ(button.Width(), 30);
    // The text stops one pixel before the 30 pixel button. With rc.right at 200, the button spans
    // 170 to 200 and the text ends at 169.
    EXPECT_EQ(cell->GetTextRect(rc).right, rc.right - 31);
    // The button stays where it was first drawn.
    general.SetColumnWidth(1, general.GetColumnWidth(1) + 40);
    general.RedrawNow();
    ui_testing::settle();
    CRect after;
    cell->button().GetWindowRect(&after);
    general.ScreenToClient(&after);
    EXPECT_EQ(after, button);

    ASSERT_TRUE(general.EditCell(1, 1));
    const int editWidth = grid_testing::editorWidth(general);
    EXPECT_GT(editWidth, 0);
    // The column is 40 pixels wider by now, so the cell is measured again. The editor may take the
    // cell's width less 31, with 2 pixels of tolerance.
    general.GetCellRect(1, 1, &rc);
    EXPECT_LE(editWidth, rc.Width() - 31 + 2);
    general.EndEditing();
}

TEST_F(GridCells, TheButtonPicksAPreviewWithThePictureFilter) {
    open();
    CGridCtrl& general = m_dlg->m_gridGeneral;
    general.RedrawNow();
    ui_testing::settle();
    auto* cell = dynamic_cast<CGridCellEditBtn*>(general.GetCell(1, 1));
    ASSERT_NE(cell->button().m_hWnd, nullptr);

    script().answerFile(std::nullopt); // cancelled: nothing changes
    ui_testing::click(general, IDC_EDIT_BUTTON);
    EXPECT_EQ(m_dlg->GetLibData(), nullptr);
    ASSERT_EQ(script().files().size(), 1u);
    const ui::FileRequest& request = script().files()[0];
    EXPECT_TRUE(request.open);
    // The mask looks at these two flags alone; other flags may be set as well.
    EXPECT_EQ(request.flags & (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    EXPECT_EQ(
        request.filter,
        "图形文件 (*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG)"
        "|*.DWG;*.EMF;*.WMF;*.BMP;*.DIB;*.RLE;*.JPG;*.JPEG;*.JPE;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG||");
    EXPECT_EQ(request.owner, m_dlg->m_hWnd);

    // Unlike the cancelled request, a chosen file brings the library record into being. The cell
    // gets the file name without its folder.
    script().answerFile(std::string("/pictures/零件.PNG"));
    ui_testing::click(general, IDC_EDIT_BUTTON);
    EXPECT_EQ(general.GetItemText(1, 1), "零件.PNG");
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    // The name goes into the record at Next, from the cell.
    EXPECT_TRUE(m_dlg->GetLibData()->PreviewName.IsEmpty());
}

} // namespace
} // namespace dialogs_test

#include "testing/Fixtures.h"

namespace dialogs_test {
namespace {

TEST_F(GridCells, APickedPictureBecomesThePreviewPaintedInTheFrame) {
    open();
    const std::filesystem::path picture = testing_support::fixture("images/pillow_hopper.png");
    script().answerFile(picture.string());
    // The handler is called directly, so this test needs no drawn button to click.
    m_dlg->OnPickPreview();
    ASSERT_NE(m_dlg->GetLibData(), nullptr);
    // The record holds the path of a file that exists on disk, while the cell shows the name of
    // the picked picture.
    const CString emf = m_dlg->GetLibData()->PreviewFile;
    ASSERT_FALSE(emf.IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(emf.toUtf8())));
    EXPECT_EQ(m_dlg->m_gridGeneral.GetItemText(1, 1), "pillow_hopper.png");

    CWnd* frame = m_dlg->GetDlgItem(IDC_PREVIEW);
    frame->RedrawNow();
    ui_testing::settle();
    testing_support::TempDir dir;
    const auto png = dir.path() / "preview.png";
    ASSERT_TRUE(ui_testing::saveScreenshot(*frame, png));
    const ui_testing::Picture image = ui_testing::readPng(png);
    ASSERT_GT(image.width, 0);
    // Black around the picture, the picture itself in the middle.
    EXPECT_EQ(image.at(image.width / 2, image.height - 3), 0u);
    EXPECT_NE(image.at(image.width / 2, image.height / 2), 0u);
}

} // namespace
} // namespace dialogs_test
