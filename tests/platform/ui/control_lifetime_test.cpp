// Controls that go while their widgets still have something to say: a parent that deletes a
// control on one of its notices, a queued notice that comes after the control went, and signals
// of a widget that outlives its control for a moment. Run under AddressSanitizer, a use of the
// gone control fails them. Destruction from a widget's event in general: dialog_test.cpp.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/paint_window.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/mouse_wheel.h"

using namespace platform;

namespace {

// A window that notes the notices of its controls and may delete them on one.
class Host : public PaintWindow {
 public:
  Host() : PaintWindow(nullptr) { Widget()->resize(300, 200); }
  std::vector<unsigned> told;  // WM_COMMAND codes and scroll codes, in order
  std::function<void()> onNotice;
  std::vector<std::unique_ptr<Control>> controls;

  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override {
    if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL) {
      told.push_back(message == WM_COMMAND ? HiWord(wParam) : LoWord(wParam));
      if (onNotice) onNotice();
    }
    return PaintWindow::WindowProc(message, wParam, lParam);
  }
  template <class C, class... Args>
  C* Add(Args... args) {
    controls.push_back(std::make_unique<C>(this, 1001, args...));
    return static_cast<C*>(controls.back().get());
  }
};

void ReleaseThumb(QAbstractSlider* bar) {
  bar->setSliderDown(true);
  bar->setSliderDown(false);
}

class ControlLifetimeTest : public ui_testing::UiTest {
 protected:
  // The widgets' deletion, which Qt does when the event under way is over.
  static void FinishDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  Host host;
};

TEST_F(ControlLifetimeTest, ASliderGoneBeforeItsQueuedNoticeTellsNothing) {
  auto* slider = host.Add<SliderControl>(false);
  slider->Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  {
    WidgetDispatch event;  // the window closed from a widget's event, before the notice ran
    host.controls.clear();
  }
  QCoreApplication::sendPostedEvents();
  FinishDeletions();
  EXPECT_TRUE(host.told.empty());
}

TEST_F(ControlLifetimeTest, AParentMayDeleteAControlOnTheFirstOfTwoNotices) {
  struct Case {
    const char* what;
    std::function<void(Host&)> act;  // makes the control and has it tell of something
  } const cases[] = {
      {"scroll bar step",
       [](Host& h) { h.Add<ScrollBarControl>(false)->Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"scroll bar thumb released", [](Host& h) { ReleaseThumb(h.Add<ScrollBarControl>(false)->Bar()); }},
      {"scroll bar under the wheel",
       [](Host& h) { testing_support::TurnWheel(h.Add<ScrollBarControl>(false)->Widget(), -1); }},
      {"slider step",
       [](Host& h) {
         h.Add<SliderControl>(false)->Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
         QCoreApplication::sendPostedEvents();
       }},
      {"slider thumb released", [](Host& h) { ReleaseThumb(h.Add<SliderControl>(false)->Slider()); }},
      {"combo choice",
       [](Host& h) {
         QComboBox* combo = h.Add<ComboBoxControl>(false, false)->Combo();
         combo->addItem(QStringLiteral("a"));
         emit combo->activated(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.told.clear();
    host.onNotice = [this] { host.controls.clear(); };
    c.act(host);
    host.onNotice = nullptr;
    EXPECT_EQ(host.told.size(), 1u);
    EXPECT_TRUE(host.controls.empty());
    FinishDeletions();
  }
}

TEST_F(ControlLifetimeTest, AWidgetOutlivingItsControlReachesNobody) {
  QPointer<QLineEdit> line = host.Add<EditControl>(false)->LineEdit();
  QPointer<QListWidget> list = host.Add<ListBoxControl>()->List();
  QPointer<QComboBox> combo = host.Add<ComboBoxControl>(true, false)->Combo();
  list->addItem(QStringLiteral("a"));
  {
    WidgetDispatch event;
    host.controls.clear();
    ASSERT_TRUE(line && list && combo);
    line->setText(QStringLiteral("typed after"));
    list->setCurrentRow(0);
    emit combo->lineEdit()->textEdited(QStringLiteral("x"));
  }
  FinishDeletions();
  EXPECT_TRUE(host.told.empty());
  EXPECT_FALSE(line || list || combo);
}

}  // namespace
