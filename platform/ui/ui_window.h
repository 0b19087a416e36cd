#pragma once
// A message window with a widget: dialogs, controls and drawn windows. The handle functions below
// work on any such window, so code that holds only a handle (or a dialog and a control id) can
// set texts, enable, show and move it as the windows code does.
#include <string>

#include "platform/core/window.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/geometry.h"

class QEvent;
class QObject;
class QWidget;

namespace platform {

struct FontDesc;

class UiWindow : public MessageWindow {
 public:
  explicit UiWindow(MessageWindow* parent = nullptr);
  ~UiWindow() override;

  QWidget* Widget() const;
  // Moves the window, and its widget, into another window; the widget keeps its visibility and
  // place in the new parent's client area.
  void SetParent(MessageWindow* parent) override;
  int GetDlgCtrlID() const { return id_; }
  void SetDlgCtrlID(int id) { id_ = id; }

  virtual std::wstring GetWindowText() const;
  virtual void SetWindowText(const std::wstring& text);
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void ShowWindow(int command);  // SW_HIDE or SW_SHOW
  // Whether the window itself is shown (its parent may still be hidden).
  bool IsWindowVisible() const;
  // Position and size in pixels in the parent's client area.
  void MoveWindow(const Rect& rect);
  Rect GetRectInParent() const;
  Rect GetWindowRect() const;  // in screen coordinates
  Rect GetClientRect() const;  // origin 0, 0
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  void SetFocus();
  bool HasFocus() const;
  // Puts the window's widget inside another widget (a control that is no UiWindow, such as the
  // chart), hidden until shown; its rectangle is then in that widget's client area.
  void PlaceInside(QWidget* host);
  void SetFont(const FontDesc& font);
  virtual void Invalidate();

  // WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_ENABLE, WM_SHOWWINDOW, WM_SETFOCUS, WM_CLOSE.
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  // The window owns the widget from now on and deletes it when destroyed; its events reach
  // OnWidgetEvent first.
  void AttachWidget(QWidget* widget);
  // Also watch the events of a part of the widget (a combo's list, a scroll area's viewport).
  void WatchEvents(QObject* part);
  virtual bool OnWidgetEvent(QObject* watched, QEvent* event);  // true eats the event

  // DestroyWindow for a moment when no signal of the widget is running: the widget goes at once.
  void DestroyWindowNow();

  // WM_COMMAND with this window's id and `code` to the parent.
  void NotifyParent(unsigned code);
  // WM_NOTIFY to the parent; fills the header's sender fields.
  LResult NotifyParent(NotifyHeader& header);

 private:
  friend class WidgetEventHook;
  struct Impl;
  Impl* impl_;
  int id_ = 0;
};

// Marks that a widget's event or signal is being handled: a window deleted meanwhile lets Qt
// finish with its widget before the widget goes.
struct WidgetDispatch {
  WidgetDispatch();
  ~WidgetDispatch();
  static bool Active();
};

UiWindow* UiWindowFromHandle(Handle h);
UiWindow* UiWindowFromWidget(const QWidget* widget);

// The handle functions: all do nothing (and answer 0, false or empty) for a dead handle.
Handle GetDlgItem(Handle dialog, int id);
int GetDlgCtrlID(Handle window);
bool SetWindowText(Handle window, const std::wstring& text);
std::wstring GetWindowText(Handle window);
bool SetDlgItemText(Handle dialog, int id, const std::wstring& text);
std::wstring GetDlgItemText(Handle dialog, int id);
bool EnableWindow(Handle window, bool enable);
bool IsWindowEnabled(Handle window);
bool ShowWindow(Handle window, int command);
bool IsWindowVisible(Handle window);
bool MoveWindow(Handle window, const Rect& rect);
bool SetFocus(Handle window);
Handle GetFocus();
// BM_CLICK to a dialog's button, as a person's click: the dialog gets BN_CLICKED.
bool ClickDlgButton(Handle dialog, int id);

}  // namespace platform
