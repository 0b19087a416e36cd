#pragma once
// The base window of every pane of a page (graph, table, meter). The page window (CPaneView,
// page_window.h) makes one per pane model with NewPaneWindow, creates it hidden (CreatePane),
// loads its model (SetPane) and asks for its copy of the model (GetPane); it shows, hides, moves
// and re-parents it, and deletes it when the page no longer has its pane.
//
// Every pane window is a drop target for a dragged data column: the drop target (COleDropTargetEx)
// sends WM_OLEDRAG_* (3000-3004) with a COleDropInfo, which the base answers through OnDragOver,
// OnDrop and OnDropEx; a drop calls DropColumn once with the column's id. A press of either mouse
// button makes the pane the focused pane of the current page.
//
// A pane kind derives from CPaneBase, overrides CreatePane (its controls; call the base first),
// SetPane, GetPane and DropColumn, and handles its pane commands (command_ids.h) as a
// CommandTarget: the main view routes each pane command to the active pane of its kind. A kind
// draws itself in OnPaint or fills itself with child controls. GUI thread only.
#include <memory>

#include "platform/ui/command.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/paint_window.h"
#include "quenvar/model/object/object_ids.h"

class TPane;

// The drag messages a pane window receives; wParam is the COleDropInfo (0 for a leave).
enum : unsigned {
  WM_OLEDRAG_ENTER = 3000,
  WM_OLEDRAG_OVER = 3001,
  WM_OLEDRAG_DROP = 3002,
  WM_OLEDRAG_DROPEX = 3003,
  WM_OLEDRAG_LEAVE = 3004,
};

// Drop effects.
enum : unsigned { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1 };

// One drag event, valid while its message is being handled.
struct COleDropInfo {
  const platform::DropInfo* data = nullptr;  // what is dragged: whether it carries a column id, and which
  unsigned keyState = 0;
  unsigned dropEffect = DROPEFFECT_NONE;
  unsigned dropEffectList = DROPEFFECT_NONE;
  platform::Point point;  // in the target window's client area
};

// Turns a window's drag events into the drag messages, sent to the window: a drop is first
// offered as a drop-ex, and when that answers -1, as a drop.
class COleDropTargetEx : public platform::DropTarget {
 public:
  explicit COleDropTargetEx(platform::UiWindow* window);

 protected:
  bool OnDragEnter(const platform::DropInfo& info) override;
  bool OnDragOver(const platform::DropInfo& info) override;
  bool OnDrop(const platform::DropInfo& info) override;
  void OnDragLeave() override;

 private:
  platform::LResult Send(unsigned message, const platform::DropInfo& info, unsigned effect, unsigned effectList);
  platform::Handle window_;
};

class CPaneBase : public platform::PaintWindow, public platform::CommandTarget {
 public:
  explicit CPaneBase(platform::UiWindow* parent);
  ~CPaneBase() override;

  // Makes the window ready, hidden, as a drop target; false when it cannot be made. A kind makes
  // its controls here after calling the base.
  virtual bool CreatePane();
  // Loads a pane model (TGraphPane, TTablePane or TDialPane). `full` is the page window's build
  // flag: set when the page window was just made, clear on a rebuild.
  virtual void SetPane(const TPane* model, bool full) = 0;
  // The window's own copy of its model (TGraphPaneX, TTablePaneX or TDialPaneX): its id is the
  // model's, its Type the kind (OT_GRAPHPANE, OT_DIALPANE, OT_TABLEPANE). Null before SetPane.
  virtual const TPane* GetPane() const = 0;
  // A dropped column: whether the pane changed.
  virtual bool DropColumn(ObjectId columnId) = 0;

  // The drag answers: copy while a column is dragged, a drop taken by OnDrop.
  virtual platform::LResult OnDragOver(const COleDropInfo& info);
  virtual platform::LResult OnDrop(const COleDropInfo& info);
  virtual platform::LResult OnDropEx(const COleDropInfo& info);  // -1: leave it to OnDrop

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  // The pane becomes the focused pane of the current page (published when it changed); for a
  // press on a control that fills the pane.
  void FocusOnPage();

 private:
  std::unique_ptr<COleDropTargetEx> dropTarget_;
};

// A new, not yet created, window for a pane of `kind` (OT_GRAPHPANE, OT_DIALPANE, OT_TABLEPANE)
// under `parent`; null for another kind. Each pane kind makes its own class here.
CPaneBase* NewPaneWindow(int kind, platform::UiWindow* parent);
