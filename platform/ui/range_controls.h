#pragma once
// Controls that stand for a position in a range: scroll bars, sliders and progress bars. The first
// two tell their parent of every move with WM_HSCROLL or WM_VSCROLL, as the windows code expects.
#include "platform/ui/control.h"

class QProgressBar;
class QScrollBar;
class QSlider;

namespace platform {

// A scroll bar does not move by itself on line and page clicks, nor under the wheel (a line step
// for each of the wheel's lines, then the end of the scroll, as arrow clicks give): its parent gets
// WM_HSCROLL or WM_VSCROLL and sets the position, as the windows code expects. The thumb moves
// with the mouse.
class ScrollBarControl : public Control {
 public:
  ScrollBarControl(UiWindow* parent, int id, bool vertical);
  void SetScrollRange(int min, int max);
  void GetScrollRange(int* min, int* max) const;
  int SetScrollPos(int pos);  // the old position
  int GetScrollPos() const;
  void SetPageSize(int page);
  // Where a scroll code moves the bar as dialogs commonly answer it: line and page codes one
  // step, within the range; the thumb codes to `thumbPos`; any other code nowhere (the present
  // position).
  int StepPosition(unsigned code, int thumbPos) const;
  QScrollBar* Bar() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;
};

// A slider moves itself and then tells its parent (WM_HSCROLL/WM_VSCROLL with the slider codes).
class SliderControl : public Control {
 public:
  SliderControl(UiWindow* parent, int id, bool vertical);
  void SetRange(int min, int max);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetLineSize(int size);
  void SetPageSize(int size);
  void SetTicFreq(int freq);
  QSlider* Slider() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;
};

class ProgressControl : public Control {
 public:
  ProgressControl(UiWindow* parent, int id);
  void SetRange(int min, int max);
  int SetPos(int pos);  // the old position
  int GetPos() const;
  void SetStep(int step);
  int StepIt();  // the old position; wraps to the minimum past the maximum
  QProgressBar* Bar() const;
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 private:
  int step_ = 10;
};

}  // namespace platform
