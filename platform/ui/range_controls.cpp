#include "platform/ui/range_controls.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

unsigned ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
      return SB_THUMBTRACK;
    default:
      return SB_ENDSCROLL;
  }
}

// Tells the control's parent of a scroll; false when the control did not outlive the notice (a
// parent may destroy it on any notice), and then nothing more of it may be used. By handle, so a
// notice that comes late finds a control that went in the meantime gone.
bool SendScroll(Handle control, bool vertical, unsigned code, int pos) {
  MessageWindow* window = FromHandle(control);
  if (!window) return false;
  {
    WidgetDispatch scope;
    if (MessageWindow* p = window->GetParent())
      SendMessage(p->GetSafeHwnd(), vertical ? WM_VSCROLL : WM_HSCROLL, MakeWParam(code, static_cast<unsigned>(pos)),
                  static_cast<LParam>(control));
  }
  return IsWindow(control);
}

// A step or a thumb's release, then the end of the scroll while the control stands.
void SendScrollAndEnd(Handle control, bool vertical, unsigned code, int pos, int endPos) {
  if (SendScroll(control, vertical, code, pos)) SendScroll(control, vertical, SB_ENDSCROLL, endPos);
}

// Qt moves a scroll bar under the wheel itself, as a thumb move that is no drag; the bar knows
// while a wheel event is under way, so that the move can reach the parent as line steps.
class WheelScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;
  bool Wheeling() const { return wheeling_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::Wheel) return QScrollBar::event(e);
    // Still here after the notices: a control destroyed on one leaves its widget to a later deletion.
    wheeling_ = true;
    const bool handled = QScrollBar::event(e);
    wheeling_ = false;
    return handled;
  }

 private:
  bool wheeling_ = false;
};
}  // namespace

ScrollBarControl::ScrollBarControl(UiWindow* parent, int id, bool vertical) : Control(parent, id) {
  SetKind(vertical ? ControlKind::VScroll : ControlKind::HScroll);
  auto* bar = new WheelScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
  bar->setRange(0, 100);
  bar->setPageStep(1);  // as a windows scroll bar with no page set: the smallest thumb
  AttachWidget(bar);
  const Handle self = GetSafeHwnd();
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [self, vertical, bar](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    if (action == QAbstractSlider::SliderMove) {
      // A drag is told by sliderMoved. A wheel's move is told as the arrow clicks of as many
      // lines, and the parent moves the thumb: left where Qt put it, the next arrow click would
      // step from a place the parent's value is not.
      if (!bar->Wheeling()) return;
      const int lines = bar->sliderPosition() - bar->value();
      bar->setSliderPosition(bar->value());
      if (lines == 0) return;
      for (int n = 0; n < std::abs(lines); ++n)
        if (!SendScroll(self, vertical, lines < 0 ? SB_LINEUP : SB_LINEDOWN, bar->value())) return;
      SendScroll(self, vertical, SB_ENDSCROLL, 0);
      return;
    }
    // The parent decides where a line or page click leads.
    bar->setSliderPosition(bar->value());
    SendScrollAndEnd(self, vertical, ScrollCode(action), bar->value(), 0);
  });
  QObject::connect(bar, &QAbstractSlider::sliderMoved, bar,
                   [self, vertical](int pos) { SendScroll(self, vertical, SB_THUMBTRACK, pos); });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [self, vertical, bar] {
    SendScrollAndEnd(self, vertical, SB_THUMBPOSITION, bar->sliderPosition(), 0);
  });
}

int ScrollBarControl::StepPosition(unsigned code, int thumbPos) const {
  int min = 0, max = 0;
  GetScrollRange(&min, &max);
  const int now = GetScrollPos();
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
      return now > min ? now - 1 : now;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      return now < max ? now + 1 : now;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return thumbPos;
    default:
      return now;
  }
}

QScrollBar* ScrollBarControl::Bar() const {
  return qobject_cast<QScrollBar*>(Widget());
}
void ScrollBarControl::SetScrollRange(int min, int max) {
  if (Bar()) Bar()->setRange(min, std::max(min, max));
}
void ScrollBarControl::GetScrollRange(int* min, int* max) const {
  if (min) *min = Bar() ? Bar()->minimum() : 0;
  if (max) *max = Bar() ? Bar()->maximum() : 0;
}
int ScrollBarControl::SetScrollPos(int pos) {
  QScrollBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  b->setValue(pos);
  return old;
}
int ScrollBarControl::GetScrollPos() const {
  return Bar() ? Bar()->value() : 0;
}
void ScrollBarControl::SetPageSize(int page) {
  if (Bar() && page > 0) Bar()->setPageStep(page);
}

LResult ScrollBarControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case SBM_SETPOS:
      return SetScrollPos(static_cast<int>(wParam));
    case SBM_GETPOS:
      return GetScrollPos();
    case SBM_SETRANGE:
      SetScrollRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case SBM_GETRANGE:
      GetScrollRange(reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

SliderControl::SliderControl(UiWindow* parent, int id, bool vertical) : Control(parent, id) {
  SetKind(ControlKind::Slider);
  auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
  slider->setRange(0, 100);
  AttachWidget(slider);
  const Handle self = GetSafeHwnd();
  QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [self, vertical, slider](int action) {
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // The slider moves itself; the parent hears of it once the new position holds, when the
    // control is still there by then.
    QMetaObject::invokeMethod(
        slider,
        [self, vertical, slider, action] {
          SendScrollAndEnd(self, vertical, ScrollCode(action), slider->value(), slider->value());
        },
        Qt::QueuedConnection);
  });
  QObject::connect(slider, &QAbstractSlider::sliderMoved, slider,
                   [self, vertical](int pos) { SendScroll(self, vertical, SB_THUMBTRACK, pos); });
  QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [self, vertical, slider] {
    SendScrollAndEnd(self, vertical, SB_THUMBPOSITION, slider->value(), slider->value());
  });
}

QSlider* SliderControl::Slider() const {
  return qobject_cast<QSlider*>(Widget());
}
void SliderControl::SetRange(int min, int max) {
  if (Slider()) Slider()->setRange(min, std::max(min, max));
}
int SliderControl::GetRangeMin() const {
  return Slider() ? Slider()->minimum() : 0;
}
int SliderControl::GetRangeMax() const {
  return Slider() ? Slider()->maximum() : 0;
}
void SliderControl::SetPos(int pos) {
  if (Slider()) Slider()->setValue(pos);
}
int SliderControl::GetPos() const {
  return Slider() ? Slider()->value() : 0;
}
void SliderControl::SetLineSize(int size) {
  if (Slider()) Slider()->setSingleStep(size);
}
void SliderControl::SetPageSize(int size) {
  if (Slider()) Slider()->setPageStep(size);
}
void SliderControl::SetTicFreq(int freq) {
  if (!Slider()) return;
  Slider()->setTickInterval(freq);
  Slider()->setTickPosition(freq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
}

LResult SliderControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case TBM_GETPOS:
      return GetPos();
    case TBM_SETPOS:
      SetPos(static_cast<int>(lParam));
      return 0;
    case TBM_GETRANGEMIN:
      return GetRangeMin();
    case TBM_GETRANGEMAX:
      return GetRangeMax();
    case TBM_SETRANGE:
      SetRange(static_cast<int>(LoWord(static_cast<std::uintptr_t>(lParam))),
               static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam))));
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

ProgressControl::ProgressControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Progress);
  auto* bar = new QProgressBar(parent ? parent->Widget() : nullptr);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  AttachWidget(bar);
}

QProgressBar* ProgressControl::Bar() const {
  return qobject_cast<QProgressBar*>(Widget());
}
void ProgressControl::SetRange(int min, int max) {
  if (Bar()) Bar()->setRange(min, std::max(min, max));
}
int ProgressControl::SetPos(int pos) {
  QProgressBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
  return old;
}
int ProgressControl::GetPos() const {
  return Bar() ? Bar()->value() : 0;
}
void ProgressControl::SetStep(int step) {
  step_ = step;
}
int ProgressControl::StepIt() {
  QProgressBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  int next = old + step_;
  if (next > b->maximum()) next = b->minimum() + (next - b->maximum());
  b->setValue(std::clamp(next, b->minimum(), b->maximum()));
  return old;
}

LResult ProgressControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case PBM_SETRANGE: {
      const int old = MakeWParam(static_cast<unsigned>(Bar() ? Bar()->minimum() : 0),
                                 static_cast<unsigned>(Bar() ? Bar()->maximum() : 0));
      SetRange(static_cast<int>(LoWord(static_cast<std::uintptr_t>(lParam))),
               static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam))));
      return old;
    }
    case PBM_SETPOS:
      return SetPos(static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(GetPos() + static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case PBM_SETSTEP: {
      const int old = step_;
      SetStep(static_cast<int>(wParam));
      return old;
    }
    case PBM_STEPIT:
      return StepIt();
    case PBM_GETPOS:
      return GetPos();
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
