#pragma once
// Labels and empty areas: the static control (a text label) and the frame control (a place holder
// for a child dialog, or a framed picture area).
#include <string>

#include "platform/ui/control.h"

class QLabel;

namespace platform {

class StaticControl : public Control {
 public:
  StaticControl(UiWindow* parent, int id);
  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  void SetAlignment(bool center, bool right);
  void SetWordWrap(bool on);
  QLabel* Label() const;
};

// A label that reads as a link: underlined in the link colour, a hand over it. A click (or Space
// while it has the focus) tells the parent WM_COMMAND STN_CLICKED.
class HyperLinkControl : public StaticControl {
 public:
  HyperLinkControl(UiWindow* parent, int id);

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;
};

// An empty area: a place holder for a child dialog, or a framed picture area.
class FrameControl : public Control {
 public:
  FrameControl(UiWindow* parent, int id, bool border);
};

}  // namespace platform
