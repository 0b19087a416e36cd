// The graph box dialog driven by control id: what it shows for each kind of box, and how its
// choices convert the box (text, point, colour, frame position). Renders it in the three
// languages and the tablet layout to screenshots/ beside this binary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <functional>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "platform/ui/colour_picker.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/graph_box_dialog.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

using Dlg = CGraphBoxXDlg;

// The inputs the dialog gets before it opens; an anchor of -1, -1 means there is no anchor pixel,
// and a point-anchor choice then changes nothing.
struct Opening {
  TGraphBox box;
  Rect boxRect;
  Point anchor{-1, -1};
  bool adding = false;
};

// What the dialog showed when it opened, and the box it handed back.
struct Outcome {
  int result = 0;
  std::wstring title, x, y, content;
  bool pointChecked = false, pointEnabled = false, xEnabled = false, contentEnabled = false;
  std::vector<std::wstring> frames;
  // -1 means no frame entry is selected.
  int frame = -1;
  TGraphBox box;
};

// The third and fourth values of Rect are sizes, as the measured callout at 659 shows; a negative
// left is an offset from the client's right edge (-120 at width 800 starts at 680), and an
// anchored box's offsets count from the anchor pixel.
TGraphBox Box(int type, bool anchored, RectI rect) {
  TGraphBox b;
  b.Type = type;
  b.AnchorDot = anchored;
  b.Rect = rect;
  return b;
}

// The dialog shows PosX and PosY with four decimals: 12.5 as "12.5000".
TGraphBox Callout(bool dot, bool anchored, RectI rect) {
  TGraphBox b = Box(GB_CALLOUT, anchored, rect);
  b.DrawDot = dot;
  b.PosX = 12.5;
  b.PosY = 3;
  b.Text = L"It's ...";
  return b;
}

class BoxDialogTest : public ::testing::Test {
 protected:
  // Three string tables, one per language, are loaded once for the suite.
  static void SetUpTestSuite() { ASSERT_EQ(LoadStringTables(":/quenvar/strings"), 3); }
  // Each test starts in English, without the tablet layout and with no queued or recorded dialogs;
  // TearDown restores the same so later tests don't inherit a language.
  void SetUp() override {
    SetLanguage(Language::English);
    SetDialogFolder(":/quenvar/dialogs");
    SetTabletLayout(false);
    dialoghook::Reset();
  }
  void TearDown() override {
    dialoghook::Reset();
    ResetTabletLayout();
    SetLanguage(Language::English);
  }

  // The client area is fixed at 800 by 510, the width right-anchored offsets are measured from;
  // the hook records the controls as they opened, before act runs, then presses button.
  Outcome Run(const Opening& s, const std::function<void(Dlg&)>& act, int button = IDOK) {
    Dlg dlg;
    dlg.box = s.box;
    dlg.clientRect = Rect{0, 0, 800, 510};
    dlg.boxRect = s.boxRect;
    dlg.anchor = s.anchor;
    dlg.adding = s.adding;
    Outcome out;
    dialoghook::OnNextModal([&](Handle h) {
      out.title = GetWindowText(h);
      out.x = GetDlgItemText(h, Dlg::IDC_POS_X);
      out.y = GetDlgItemText(h, Dlg::IDC_POS_Y);
      out.content = GetDlgItemText(h, Dlg::IDC_CONTENT);
      // dlg is the very object the hook runs inside, so its typed Item accessor reaches the live
      // controls.
      out.pointChecked = dlg.Item<ButtonControl>(Dlg::IDC_POINT)->GetCheck() == BST_CHECKED;
      out.pointEnabled = IsWindowEnabled(GetDlgItem(h, Dlg::IDC_POINT));
      out.xEnabled = IsWindowEnabled(GetDlgItem(h, Dlg::IDC_POS_X));
      out.contentEnabled = IsWindowEnabled(GetDlgItem(h, Dlg::IDC_CONTENT));
      auto* frame = dlg.Item<ComboBoxControl>(Dlg::IDC_FRAME_POSITION);
      for (int i = 0; i < frame->GetCount(); ++i) out.frames.push_back(frame->GetLBText(i));
      out.frame = frame->GetCurSel();
      if (act) act(dlg);
      ClickDlgButton(h, button);
    });
    out.result = dlg.DoModal();
    // The box is read back whatever the result; on Cancel it is the one passed in.
    out.box = dlg.box;
    return out;
  }
  // The FRAME_ constants are used directly as combo indices.
  static void Frame(Dlg& dlg, int item) { dlg.Item<ComboBoxControl>(Dlg::IDC_FRAME_POSITION)->SetCurSel(item); }
};

// Curve fit boxes and callouts drawing a point get the third entry; the other boxes get only two.
const std::vector<std::wstring> kThreeFrames = {L"Left Anchor", L"Right Anchor", L"Point Anchor"};
const std::vector<std::wstring> kTwoFrames = {L"Left Anchor", L"Right Anchor"};

}  // namespace

// The selected frame follows the box: anchored with a point selects 2; a free box selects 0, or 1
// when its left is negative; an anchored box with no point entry selects nothing.
TEST_F(BoxDialogTest, EachKindOfBoxOpensWithItsTitleAndWhatItMayChange) {
  struct Case {
    TGraphBox box;
    bool adding;
    const wchar_t* title;
    bool pointEnabled, contentEnabled;
    std::vector<std::wstring> frames;
    int frame;
  } const cases[] = {
      {Callout(true, true, {0, -60, 200, 60}), true, L"Add Callout", true, true, kThreeFrames, 2},
      {Callout(true, false, {-220, 30, 200, 60}), false, L"Callout Options", true, true, kThreeFrames, 1},
      // Hanging at the anchor without a point: no "Point Anchor" to select.
      {Callout(false, true, {0, -60, 200, 60}), false, L"Callout Options", true, true, kTwoFrames, -1},
      {Box(GB_CURVE_FIT, true, {0, -60, 200, 60}), false, L"Curve Fit Options", false, false, kThreeFrames, 2},
      {Box(GB_EXAMINE, true, {-200, 20, 180, 60}), false, L"Examine Options", false, false, kTwoFrames, -1},
      {Box(GB_STATISTICS, false, {20, 20, 180, 60}), false, L"Statistics Options", false, false, kTwoFrames, 0},
      {Box(GB_INTEGRAL, false, {-200, 20, 180, 60}), false, L"Integral Options", false, false, kTwoFrames, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Outcome o = Run(Opening{c.box, {}, {}, c.adding}, nullptr, IDCANCEL);
    EXPECT_EQ(o.result, IDCANCEL);
    EXPECT_EQ(o.title, c.title);
    EXPECT_EQ(o.pointEnabled, c.pointEnabled);
    EXPECT_EQ(o.contentEnabled, c.contentEnabled);
    EXPECT_EQ(o.frames, c.frames);
    EXPECT_EQ(o.frame, c.frame);
  }
  const Outcome o = Run(Opening{Callout(true, true, {0, -60, 200, 60}), {}, {-1, -1}, false}, nullptr, IDCANCEL);
  EXPECT_EQ(o.x, L"12.5000");
  EXPECT_EQ(o.y, L"3.0000");
  EXPECT_TRUE(o.pointChecked);
  EXPECT_TRUE(o.xEnabled);
  EXPECT_EQ(o.content, L"It's ...");
}

TEST_F(BoxDialogTest, OkConvertsTheTextThePointAndTheColourOfACallout) {
  const Opening s{Callout(true, true, {10, -60, 200, 60}), {210, 190, 410, 250}, {200, 250}, true};
  // The colour picker's answer is queued before the dialog opens, so Choose returns true without
  // showing anything.
  dialoghook::Answer(IDOK, L"0x00C800");
  const Outcome o = Run(s, [](Dlg& dlg) {
    SetDlgItemText(dlg.GetSafeHwnd(), Dlg::IDC_CONTENT, L"Peak\nsecond line");
    SetDlgItemText(dlg.GetSafeHwnd(), Dlg::IDC_POS_X, L"7.25");
    // An empty field has no number and is stored as kNoValue.
    SetDlgItemText(dlg.GetSafeHwnd(), Dlg::IDC_POS_Y, L"");
    EXPECT_TRUE(dlg.Item<CColourPicker>(Dlg::IDC_TEXT_COLOUR)->Choose());
  });
  EXPECT_EQ(o.result, IDOK);
  EXPECT_EQ(o.box.Text, L"Peak\nsecond line");
  EXPECT_TRUE(o.box.DrawDot);
  EXPECT_EQ(o.box.PosX, 7.25);
  EXPECT_EQ(o.box.PosY, kNoValue);  // no number
  EXPECT_EQ(o.box.TextColor, RGB(0, 200, 0));
  // Sized for the coordinate line at its widest and the text; the frame stays at the point.
  const Size extent = StringExtent(SharedFont(0), LoadString(150) + L"(0000.0000, 0000.0000) \nPeak\nsecond line");
  EXPECT_EQ(o.box.Rect, (RectI{10, -60, extent.cx + 40, extent.cy + 20}));
  EXPECT_TRUE(o.box.AnchorDot);
}

// Offsets follow from boxRect, the anchor and width 800: right anchor for left 30 gives -(800 -
// 30) = -770; right anchor from 220 gives -580; point anchor at 300, 40 for a box at 30, 40 gives
// -270, 0.
TEST_F(BoxDialogTest, TheFramePositionConvertsTheOffsetsOnlyWhenTheChoiceChanges) {
  struct Case {
    const char* what;
    Opening setup;
    std::function<void(Dlg&)> act;
    RectI rect;
    bool anchored;
    bool drawDot;
  } const cases[] = {
      {"unchecking Point drops the point anchor: the box goes left, the point stays",
       {Callout(true, true, {10, -60, 200, 60}), {210, 190, 410, 250}, {200, 250}},
       [](Dlg& dlg) { ClickDlgButton(dlg.GetSafeHwnd(), Dlg::IDC_POINT); },
       {210, 190, 0, 0},
       false,
       false},
      {"right anchor for a left box",
       {Box(GB_STATISTICS, false, {30, 40, 180, 60}), {30, 40, 210, 100}},
       [](Dlg& dlg) { Frame(dlg, Dlg::FRAME_RIGHT); },
       {-770, 40, 180, 60},
       false,
       false},
      {"left anchor for a right box",
       {Box(GB_INTEGRAL, false, {-120, 30, 100, 40}), {680, 30, 780, 70}},
       [](Dlg& dlg) { Frame(dlg, Dlg::FRAME_LEFT); },
       {680, 30, 100, 40},
       false,
       false},
      {"right anchor for a box hanging at its anchor",
       {Box(GB_CURVE_FIT, true, {20, -60, 100, 40}), {220, 190, 320, 230}, {200, 250}},
       [](Dlg& dlg) { Frame(dlg, Dlg::FRAME_RIGHT); },
       {-580, 190, 100, 40},
       false,
       false},
      {"point anchor for a free fit box",
       {Box(GB_CURVE_FIT, false, {30, 40, 100, 40}), {30, 40, 130, 80}, {300, 40}},
       [](Dlg& dlg) { Frame(dlg, Dlg::FRAME_POINT); },
       {-270, 0, 100, 40},
       true,
       false},
      {"point anchor without an anchor pixel changes nothing",
       {Box(GB_CURVE_FIT, false, {30, 40, 100, 40}), {30, 40, 130, 80}},
       [](Dlg& dlg) { Frame(dlg, Dlg::FRAME_POINT); },
       {30, 40, 100, 40},
       false,
       false},
      {"the same choice keeps the offsets",
       {Box(GB_INTEGRAL, false, {-120, 30, 100, 40}), {680, 30, 780, 70}},
       nullptr,
       {-120, 30, 100, 40},
       false,
       false},
      {"a callout at its anchor without a point keeps its frame",
       {Callout(false, true, {10, -60, 200, 60}), {210, 190, 410, 250}, {200, 250}},
       nullptr,
       {10, -60, 0, 0},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Run(c.setup, c.act);
    ASSERT_EQ(o.result, IDOK);
    EXPECT_EQ(o.box.AnchorDot, c.anchored);
    EXPECT_EQ(o.box.DrawDot, c.drawDot);
    EXPECT_EQ(o.box.Rect.left, c.rect.left);
    EXPECT_EQ(o.box.Rect.top, c.rect.top);
    if (c.setup.box.Type != GB_CALLOUT) {
      EXPECT_EQ(o.box.Rect.right, c.rect.right);  // only a callout is measured anew
      EXPECT_EQ(o.box.Rect.bottom, c.rect.bottom);
    }
    // No frame choice touches the coordinate.
    EXPECT_EQ(o.box.PosX, c.setup.box.PosX);
  }
}

// Text typed before Cancel never reaches the box, and its rect keeps its offsets.
TEST_F(BoxDialogTest, CancelHandsBackTheBoxAsItWas) {
  const Opening s{Callout(true, true, {10, -60, 200, 60}), {210, 190, 410, 250}, {200, 250}};
  const Outcome o = Run(
      s, [](Dlg& dlg) { SetDlgItemText(dlg.GetSafeHwnd(), Dlg::IDC_CONTENT, L"changed"); }, IDCANCEL);
  EXPECT_EQ(o.box.Text, L"It's ...");
  EXPECT_EQ(o.box.Rect, (RectI{10, -60, 200, 60}));
}

TEST_F(BoxDialogTest, TheDialogRendersInEveryLanguageAndTheTabletLayout) {
  // The Fusion style gives the screenshots the same look on every platform.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  struct Case {
    Language language;
    bool tablet;
    const char* name;
  } const cases[] = {
      {Language::English, false, "graph_box_en.png"},
      {Language::Vietnamese, false, "graph_box_vi.png"},
      {Language::Chinese, false, "graph_box_zh.png"},
      {Language::Vietnamese, true, "graph_box_vi_tablet.png"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    Dlg dlg;
    dlg.box = Callout(true, true, {10, -60, 200, 60});
    dlg.box.Text = LoadString(194);
    dlg.box.TextColor = RGB(200, 30, 30);
    dlg.adding = true;
    // Created modeless and pumped so its layout is complete before the capture and the fit check.
    ASSERT_TRUE(dlg.Create());
    testing_support::PumpEvents();
    QImage shot;
    ASSERT_TRUE(CaptureWindow(&shot, dlg.GetSafeHwnd()));
    testing_support::ExpectTextsFit(dlg.GetSafeHwnd(), c.name);
    EXPECT_TRUE(SaveImageFile(shot, (folder + "/" + c.name).toStdString()));
    // String 156 is the adding title, so every language opens it as an added callout.
    EXPECT_EQ(GetWindowText(dlg.GetSafeHwnd()), LoadString(156));
  }
}
