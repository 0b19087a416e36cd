#pragma once
// The window of a table pane: its spreadsheet (CTableSpread) over the whole pane, a dropped
// column joining the table, and the table commands the main view routes to the active table,
// enabled as the collection allows. GUI thread only.
#include "quenvar/model/page/table_pane.h"
#include "quenvar/panes/pane_base.h"

class CTableSpread;

class CTablePane : public CPaneBase {
 public:
  explicit CTablePane(platform::UiWindow* parent);
  ~CTablePane() override;

  bool CreatePane() override;
  void SetPane(const TPane* model, bool full) override;
  const TPane* GetPane() const override;
  // The table shows the column after the others of its data set; false when it shows it already.
  bool DropColumn(ObjectId columnId) override;

  CTableSpread* Spread() const { return spread_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 private:
  void PlaceSpread();
  void BindCommands();

  CTableSpread* spread_ = nullptr;  // a child widget of the pane's, deleted with it
};
