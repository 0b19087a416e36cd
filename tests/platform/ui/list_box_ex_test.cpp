// The list box whose items differ in height and look: measuring by lines and pictures, points to
// items, and a person's releases and double clicks reaching the owner, by synthetic mouse events.
// A program's own list with boxes over its items is tested with that program.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_box_ex.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

// Records each left-button release with the selection at that moment. Its double-click handler
// answers takeDoubleClicks, which the second test flips to see whether the owner still hears
// LBN_DBLCLK.
class RecordingList : public ListBoxEx {
 public:
  using ListBoxEx::ListBoxEx;
  std::vector<std::pair<Point, int>> releases;  // the point and the selection then
  bool takeDoubleClicks = true;

 protected:
  // GetCurSel is read at release time, so the test can tell whether the press before it had
  // already selected the item.
  void OnLButtonUp(Point point) override { releases.emplace_back(point, GetCurSel()); }
  // Going by the test below, true lets LBN_DBLCLK reach the dialog and false keeps it from the
  // dialog.
  bool OnLButtonDblClk(Point) override { return takeDoubleClicks; }
};

class ListDialog : public Dialog {
 public:
  ListDialog() : Dialog(101) {
    // The factory for control 1101 keeps a raw pointer in list while ownership goes back through
    // the returned unique_ptr. So list is valid only while the dialog's control exists.
    UseControl(1101, [this](UiWindow* parent, const ControlTemplate& t) {
      auto made = std::make_unique<RecordingList>(parent, t.id);
      list = made.get();
      return std::unique_ptr<Control>(std::move(made));
    });
  }
  RecordingList* list = nullptr;
  std::vector<std::pair<int, unsigned>> commands;

 protected:
  // Every command is logged in order before the base handling, so tests can count a notification
  // among any others.
  bool OnCommand(int id, unsigned code) override {
    commands.emplace_back(id, code);
    return Dialog::OnCommand(id, code);
  }
};

using ListBoxExTest = ui_testing::UiTest;

TEST_F(ListBoxExTest, ItemsAreAsTallAsTheirLinesOrTheirPicture) {
  ListDialog dlg;
  ASSERT_TRUE(dlg.Create());
  RecordingList& list = *dlg.list;
  // 400 pixels of height keep all three items inside the viewport, so their rectangles are real.
  list.MoveWindow(Rect{0, 0, 200, 400});
  QImage picture(40, 40, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  list.SetImages({picture});
  FontDesc font = DescribeFont(list.Widget()->font());
  // The last argument is an index into the images set above; -1 gives the item no picture, and its
  // height comes from its lines.
  list.AddItem(L"one line", 7, font, -1);
  list.AddItem(L"two\nlines", 8, font, -1);
  list.AddItem(L"a picture", 9, font, 0);
  // Events are pumped so the list lays out its items before their rectangles are read.
  testing_support::PumpEvents();
  const Rect first = list.GetItemRect(0), second = list.GetItemRect(1), third = list.GetItemRect(2);
  EXPECT_GT(second.Height(), first.Height());
  // A 40-pixel picture with a 4-pixel margin above and below makes 48.
  EXPECT_EQ(third.Height(), 40 + 2 * 4) << "the picture and its margins";
  // Items stack with no gap, so a point just below one item's bottom belongs to the next.
  EXPECT_EQ(second.top, first.bottom);
  EXPECT_EQ(list.ItemFromPoint(Point{10, second.top + 1}), 1);
  EXPECT_EQ(list.ItemFromPoint(Point{10, third.bottom + 5}), -1);
  EXPECT_EQ(list.GetItemData(2), 9u);
  EXPECT_EQ(list.GetItemImage(2), 0);
  EXPECT_TRUE(list.GetItemRect(5).IsEmpty());
}

TEST_F(ListBoxExTest, APersonsReleaseAndDoubleClickReachTheOwner) {
  ListDialog dlg;
  ASSERT_TRUE(dlg.Create());
  RecordingList& list = *dlg.list;
  list.MoveWindow(Rect{0, 0, 200, 300});
  const FontDesc font = DescribeFont(list.Widget()->font());
  for (int i = 0; i < 3; ++i) list.AddItem(L"item", static_cast<std::uintptr_t>(i), font, -1);
  testing_support::PumpEvents();
  QWidget* viewport = list.List()->viewport();
  const Rect second = list.GetItemRect(1);
  // The vertical middle of the second item, so the click cannot land on a neighbour's edge.
  const QPoint at(20, (second.top + second.bottom) / 2);
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(list.releases.size(), 1u);
  EXPECT_EQ(list.releases[0].first, (Point{at.x(), at.y()}));
  EXPECT_EQ(list.releases[0].second, 1) << "the press has selected the item already";

  dlg.commands.clear();
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  // Exactly one LBN_DBLCLK from 1101 is required; other commands the double click sends are
  // ignored by the count.
  EXPECT_EQ(
      std::count(dlg.commands.begin(), dlg.commands.end(), std::make_pair(1101, static_cast<unsigned>(LBN_DBLCLK))), 1);
  list.takeDoubleClicks = false;
  dlg.commands.clear();
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(
      std::count(dlg.commands.begin(), dlg.commands.end(), std::make_pair(1101, static_cast<unsigned>(LBN_DBLCLK))), 0);
}

}  // namespace
