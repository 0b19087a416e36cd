// The one place that knows each pane kind's window class.
#include "quenvar/model/object/broadcast.h"
#include "quenvar/panes/dial_pane_window.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/pane_base.h"
#include "quenvar/panes/table_pane_window.h"

// Returns a new window for a graph, table or dial pane type and null for any other kind, so
// callers must check the result before using it.
CPaneBase* NewPaneWindow(int kind, platform::UiWindow* parent) {
  switch (kind) {
    case OT_GRAPHPANE:
      return new CGraphPane(parent);
    case OT_TABLEPANE:
      return new CTablePane(parent);
    case OT_DIALPANE:
      return new CDialPane(parent);
    default:
      return nullptr;
  }
}
