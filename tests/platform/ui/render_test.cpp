// Renders the test dialog in each language and in the tablet layout to PNG files below the build
// tree (screenshots/), for a person to look at, and checks the layouts scale as they should.
// Driving dialogs is dialog_test.cpp's.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/dialog.h"
#include "platform/ui/image.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

// Fills template 100's controls before the shot with mixed-script text, a chosen colour, checked
// boxes, a slider at 3 of 1–5 and a white background, so each capture shows populated controls.
class FilledDialog : public Dialog {
 public:
  FilledDialog() : Dialog(100) {}

 protected:
  bool OnInitDialog() override {
    SetDlgItemText(GetSafeHwnd(), 1002, L"Temperature (°C) – Nhiệt độ – 温度");
    SetDlgItemText(GetSafeHwnd(), 1004, L"°C");
    SetDlgItemText(GetSafeHwnd(), 1006, L"2");
    auto* combo = Item<ComboBoxControl>(1008);
    combo->AddString(L"Dark Blue");
    combo->SetCurSel(0);
    Item<ButtonControl>(1009)->SetCheck(BST_CHECKED);
    Item<ButtonControl>(1011)->SetCheck(BST_CHECKED);
    Item<SliderControl>(1015)->SetRange(1, 5);
    Item<SliderControl>(1015)->SetPos(3);
    SetBackgroundColor(RGB(255, 255, 255));
    return false;
  }
};

class RenderTest : public ui_testing::UiTest {};

TEST_F(RenderTest, TheDialogRendersInEveryLanguageAndInTheTabletLayout) {
  // The style is set once before any dialog is made, so all four shots share it and their sizes
  // can be compared.
  QApplication::setStyle(QStringLiteral("Fusion"));
  struct Case {
    Language language;
    bool tablet;
    const char* name;
  } const cases[] = {
      {Language::English, false, "column_options_en.png"},
      {Language::Vietnamese, false, "column_options_vi.png"},
      {Language::Chinese, false, "column_options_zh.png"},
      {Language::Vietnamese, true, "column_options_vi_tablet.png"},
  };
  // Keeps the size of the first non-tablet shot, which the tablet case is measured against.
  QSize normal;
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    FilledDialog dlg;
    ASSERT_TRUE(dlg.Create());
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(CaptureWindow(&shot, dlg.GetSafeHwnd()));
    testing_support::ExpectTextsFit(dlg.GetSafeHwnd(), c.name);
    EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/" + c.name));
    // The tablet case comes last in the table, so normal is already set when it is compared.
    if (!c.tablet && normal.isEmpty()) normal = shot.size();
    if (c.tablet) {
      // Integer arithmetic: a normal width of 400 gives 500, and the tablet shot must be wider
      // than that; the height is checked the same way.
      EXPECT_GT(shot.width(), normal.width() * 5 / 4);  // larger items
      EXPECT_GT(shot.height(), normal.height() * 5 / 4);
    }
    // The dialog's title must be string 100 in whichever language this case set.
    EXPECT_EQ(GetWindowText(dlg.GetSafeHwnd()), LoadString(100));
  }
}

}  // namespace
