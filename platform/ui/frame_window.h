#pragma once
// A program's main window: a menu bar and tool bars whose commands run down this window's
// command chain, one central window, the placement a program keeps between runs, files dropped
// on it, and the usual messages: WM_CLOSE when it is asked to close (the default closes),
// WM_SIZE with the size type (SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED), WM_MOVE.
// While the program is idle, the tool bars take the state of their commands.
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_window.h"

class QAction;
class QIcon;
class QMainWindow;
class QToolBar;

namespace platform {

enum : unsigned { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

class FrameWindow : public UiWindow, public CommandTarget {
 public:
  FrameWindow();
  ~FrameWindow() override;

  QMainWindow* MainWindow() const;

  // The menu bar, replacing any before.
  void SetMenu(const std::vector<MenuItem>& items);
  QToolBar* AddToolBar(const std::wstring& title, const std::vector<ToolButton>& buttons);
  // The tool bar action of a command, to change its icon or text; null when none.
  QAction* ToolAction(unsigned id) const;
  // Hides or shows the menu bar and every tool bar.
  void ShowControlBars(bool show);
  bool ControlBarsVisible() const;
  // The window that fills the area inside the bars (its widget becomes the central widget).
  void SetCentralWindow(UiWindow* window);

  // The window's place when neither maximised nor minimised: its whole frame, title bar and
  // borders included, in screen coordinates (what a program keeps between runs).
  Rect GetNormalRect() const;
  // Puts the frame there, on the available area of the screen that holds the rectangle's middle:
  // moved onto it, and made smaller where it is larger. The window manager's borders are known
  // only once it has framed the shown window; the frame is fitted again then.
  void SetNormalRect(const Rect& rect);
  bool IsMaximized() const;
  void ShowMaximized();
  // The smallest size a person can make the window, kept within the screen's available area.
  void SetMinTrackSize(Size size);

  void DragAcceptFiles(bool accept);

  // Runs the tool bars' command states now (the idle update does it by itself).
  virtual void UpdateControlBars();

  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  // Local files dropped on the window, in the order given.
  virtual void OnDropFiles(const std::vector<std::wstring>& paths) {}

 private:
  class MainWidget;
  std::vector<QToolBar*> toolBars_;
  bool barsVisible_ = true;
};

}  // namespace platform
