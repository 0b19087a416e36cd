#pragma once
// The base of the standard controls: a window with a dialog id and a kind, which tells its parent
// what a person did, and keeps quiet about what the program itself changed.
#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_window.h"

namespace platform {

class Control : public UiWindow {
 public:
  Control(UiWindow* parent, int id);
  ControlKind Kind() const { return kind_; }

  // The control has its place, text and font (a dialog's template control just after it was
  // placed): a program's own control finishes its set-up here, as the windows code does when it
  // subclasses a control.
  virtual void PreSubclassWindow() {}

 protected:
  void SetKind(ControlKind kind) { kind_ = kind; }
  // Sends WM_COMMAND(id, code) to the parent, unless a programmatic change is under way.
  void Notify(unsigned code);
  // Marks programmatic changes whose Qt signals must not become user notifications.
  struct Quiet {
    explicit Quiet(Control* c) : control(c) { ++control->quiet_; }
    ~Quiet() { --control->quiet_; }
    Control* control;
  };
  bool IsQuiet() const { return quiet_ > 0; }

 private:
  ControlKind kind_ = ControlKind::Frame;
  int quiet_ = 0;
};

}  // namespace platform
