// A pane that deletes itself from inside a chart's or spreadsheet's notification (a menu command
// on a right click, a close on a key): the control must come through its own event unharmed.
// What each notification carries is tested with each control.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <functional>

#include "platform/controls/chart_control.h"
#include "platform/controls/spreadsheet.h"
#include "platform/ui/paint_window.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// QTest hands events straight to the widget, outside any event loop, so what was deleted later
// must be asked for.
bool Gone(const QPointer<QWidget>& w) {
  return testing_support::PumpUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
  });
}

// A self-deleting pane holding one control; `dies` tells which message ends it.
class Pane : public PaintWindow {
 public:
  using Test = std::function<bool(unsigned, WParam, LParam)>;
  explicit Pane(Test dies) : PaintWindow(nullptr), dies_(std::move(dies)) { Widget()->resize(400, 300); }
  LResult WindowProc(unsigned m, WParam w, LParam l) override {
    if (armed && dies_(m, w, l)) {
      delete this;
      return 0;
    }
    return PaintWindow::WindowProc(m, w, l);
  }
  bool armed = false;

 private:
  Test dies_;
};

struct ChartCase {
  const char* name;
  unsigned code;
  std::function<void(ChartControl*)> act;
};

TEST(ControlHostTest, APaneMayDeleteItselfInAnyChartNotification) {
  const ChartCase cases[] = {
      {"after paint", kChartAfterPaint, [](ChartControl* c) { c->repaint(); }},
      {"layout", kChartLayout, [](ChartControl* c) { c->resize(200, 150); }},
      {"mouse down", kChartMouseDown,
       [](ChartControl* c) {
         QTest::mousePress(c, Qt::RightButton, {}, {10, 10});
       }},
      {"key down", kChartKeyDown, [](ChartControl* c) { QTest::keyPress(c, Qt::Key_Delete); }},
  };
  for (const ChartCase& t : cases) {
    SCOPED_TRACE(t.name);
    auto* pane = new Pane([&](unsigned m, WParam, LParam l) {
      return m == WM_NOTIFY && reinterpret_cast<ChartNotify*>(l)->code == t.code;
    });
    QPointer<ChartControl> chart = new ChartControl(pane->Widget(), pane, 200);
    chart->setGeometry(0, 0, 400, 300);
    chart->show();
    pane->Widget()->show();
    testing_support::PumpEvents();
    const Handle handle = pane->GetSafeHwnd();
    pane->armed = true;
    t.act(chart);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(Gone(chart.data()));
  }
}

TEST(ControlHostTest, APaneMayDeleteItselfWhenTheSheetAsksForRows) {
  auto* pane = new Pane([](unsigned m, WParam w, LParam) { return m == WM_COMMAND && (w >> 16) == SHEETN_FILL; });
  QPointer<SpreadsheetControl> sheet = new SpreadsheetControl(pane->Widget(), pane, 201);
  sheet->SetMaxCols(3);
  sheet->SetMaxRows(100);
  sheet->setGeometry(0, 0, 400, 300);
  sheet->show();
  pane->Widget()->show();
  testing_support::PumpEvents();
  const Handle handle = pane->GetSafeHwnd();
  pane->armed = true;
  sheet->resize(300, 200);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_TRUE(Gone(sheet.data()));
}

}  // namespace
