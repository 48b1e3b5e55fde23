#include "TestDialogs.h"
#include "draw/Gdi.h"
#include "ui/Native.h"
#include "testing/TempHome.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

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
    CWnd* picture = dlg.GetDlgItem(1007);
    picture->RedrawNow();
    ui_testing::settle();
    EXPECT_GT(dlg.paints, 0);
    testing_support::TempDir dir;
    const auto png = dir.path() / "picture.png";
    ASSERT_TRUE(ui_testing::saveScreenshot(*picture, png));
    wxImage image(wxString::FromUTF8(png.string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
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
    EXPECT_NE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

} // namespace
