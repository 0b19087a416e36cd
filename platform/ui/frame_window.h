#pragma once
// A program's main window: a menu bar and tool bars whose commands run down this window's
// command chain, one central window, the placement a program keeps between runs, files dropped
// on it, and the usual messages: WM_CLOSE when it is asked to close (the default closes),
// WM_SIZE with the size type (SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED), WM_MOVE.
// While the program is idle, the tool bars take the state of their commands.
//
// A program whose bars a person may arrange gives the frame its catalogue of commands and applies
// a layout (command_bars.h); the frame then holds the commands' keys itself, so a key works
// whatever menu its command stands in, or none.
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "platform/ui/command_bars.h"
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

  // The commands the bars may hold, with their pictures and keys.
  void SetCommandCatalog(CommandCatalog catalog);
  const CommandCatalog& Catalog() const { return catalog_; }
  // Builds the menu bar and the tool bars of `layout` anew.
  void ApplyCommandBars(const CommandBarLayout& layout);
  const CommandBarLayout& CommandBars() const { return commandBars_; }
  // The tool bars' icons, in pixels; the large icons are a third larger.
  void SetToolIconSize(int pixels) { iconSize_ = pixels; }
  const std::vector<QToolBar*>& ToolBars() const { return toolBars_; }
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
  // The bars were built anew from a layout: a program finishes them here.
  virtual void OnCommandBarsBuilt() {}

 private:
  class MainWidget;
  class TipFilter;
  std::vector<QToolBar*> toolBars_;
  std::vector<QAction*> keys_;  // the commands' keys, on the window
  CommandCatalog catalog_;
  CommandBarLayout commandBars_;
  TipFilter* tipFilter_ = nullptr;
  int iconSize_ = 24;
  bool barsVisible_ = true;
};

}  // namespace platform
