#pragma once
// What the pane windows ask of the application above them. The shell's main view fills it at
// start-up and tests fill a fake; without one the requests do nothing.
#include <string>

#include "platform/ui/geometry.h"
#include "quenvar/model/object/broadcast.h"

namespace platform {
class CommandTarget;
}

class IPaneHost {
 public:
  // The options dialog on its data page, with this data set or column selected.
  virtual void ShowDataOptions(ObjectId setOrColumnId) = 0;
  // Passes a table's row range to the graphs of the current page whose X column it is (every
  // graph with an X column for column 0); -1, -1 clears their selection.
  virtual void PostToGraphPanes(ObjectId columnId, int firstRow, int lastRow) = 0;
  // Passes a range of rows marked on a graph to the tables of the current page; a last row below
  // the first clears their selection.
  virtual void PostToTablePanes(int firstRow, int lastRow) = 0;
  // Where the commands of the panes' context menus go: the main view.
  virtual platform::CommandTarget* CommandTarget() = 0;
  // The document's title, which names exported files.
  virtual std::wstring DocumentTitle() = 0;

 protected:
  ~IPaneHost() = default;
};

void SetPaneHost(IPaneHost* host);
IPaneHost* PaneHost();  // null while none is set

// A pane's context menu: the first pop-up of menu resource `menuId` at a screen point, its
// commands going to the host's command target (nothing without a host).
void TrackPaneMenu(int menuId, platform::Point screen);
