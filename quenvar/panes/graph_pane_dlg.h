#pragma once
// "Graph Options" (dialog 232): a graph's X column, its Y columns (checked in the tree of data
// sets, taken in tree order), how its X axis follows new samples, its chart type and plot style,
// edited on a copy of the graph's model. The opener assigns the model into `pane` (with its id)
// and runs it modally; OK hands the copy back to the model, which publishes it and so reloads the
// graph. A graph that went while the dialog was open makes OK a Cancel.
#include "platform/ui/dialog.h"
#include "quenvar/model/page/graph_pane.h"

class CGraphPaneXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 232,
    IDC_X_COLUMN = 1001,
    IDC_PLOT_STYLE = 1014,
    IDC_SCALING = 1017,
    IDC_Y_COLUMNS = 1077,
    IDC_GRAPH_TYPE = 1221,
  };

  explicit CGraphPaneXDlg(platform::MessageWindow* parent = nullptr);

  TGraphPaneX pane;

  // The controls from the copy, and the copy from the controls (nothing while the copy has no id).
  void UpdateControls();
  void ReadControls();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};
