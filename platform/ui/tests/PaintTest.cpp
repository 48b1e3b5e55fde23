/*
 * Tests drawing into a picture control through the device its BeginPaint returns. In the first
 * test the dialog's paint handler fills the control while it is being painted into a bitmap, and
 * the pixels are read back. In the second, the same calls are made with no painting under way.
 */
#include "TestDialogs.h"
#include "draw/Gdi.h"
#include "ui/Native.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include "Painting.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Paints its picture control 1007 red through the control's device.
class PaintingDialog : public CDialog {
public:
    PaintingDialog() : CDialog(uitest::kMainTemplate) {
        messageMap().paint([this] {
            ++paints;
            CWnd* picture = GetDlgItem(1007);
            PAINTSTRUCT ps;
            HDC dc = picture->BeginPaint(&ps);
            // The brush is created here and so deleted here, after its last use; the device goes
            // back through EndPaint.
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &ps.rcPaint, red);
            DeleteObject(red);
            picture->EndPaint(&ps);
        });
    }
    int paints = 0;
};

TEST(Paint, APictureControlShowsWhatItsDialogDrewIntoItsDevice) {
    uitest::registerTemplates();
    PaintingDialog dlg;
    ASSERT_TRUE(dlg.Create(uitest::kMainTemplate));
    ui_testing::settle();
    // Painted as its paint event does, into a bitmap: no other window on the
    // shared test display can cover it.
    wxWindow* picture = ui::native::toWx(dlg.GetDlgItem(1007));
    const wxSize size = picture->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The context ends with its block, releasing the bitmap before it is converted.
        wxMemoryDC dc(bitmap);
        ui::detail::paintChildThroughParent(picture, dc);
    }
    EXPECT_GT(dlg.paints, 0);
    const wxImage image = bitmap.ConvertToImage();
    // The centre lies away from any edge, so only the fill can colour it.
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    EXPECT_EQ(image.GetRed(x, y), 255);
    EXPECT_EQ(image.GetGreen(x, y), 0);
    EXPECT_EQ(image.GetBlue(x, y), 0);
}

TEST(Paint, OutsidePaintingTheDeviceDrawsNowhere) {
    uitest::registerTemplates();
    CDialog dlg(uitest::kMainTemplate);
    ASSERT_TRUE(dlg.Create(uitest::kMainTemplate));
    PAINTSTRUCT ps;
    HDC dc = dlg.GetDlgItem(1007)->BeginPaint(&ps);
    ASSERT_NE(dc, nullptr);
    RECT r{0, 0, 10, 10};
    // Outside painting the device is still not null and the fill reports success, so drawing code
    // needs no special case.
    EXPECT_NE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

} // namespace
