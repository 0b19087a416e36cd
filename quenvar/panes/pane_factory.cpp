// The one place that knows each pane kind's window class.
#include "quenvar/model/object/broadcast.h"
#include "quenvar/panes/frame_pane.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/pane_base.h"

CPaneBase* NewPaneWindow(int kind, platform::UiWindow* parent) {
  switch (kind) {
    case OT_GRAPHPANE:
      return new CGraphPane(parent);
    case OT_TABLEPANE:
    case OT_DIALPANE:
      return new CFramePane(parent, kind);
    default:
      return nullptr;
  }
}
