#pragma once
// The combo box that lists every data column of the experiment as "<data set>:<column>" with the
// column's id as item data, in the order of the data sets and their columns. It fills itself when
// its dialog binds it, keeping the column that was selected. The meter and graph options dialogs
// use it: dialog.UseControl(id, &CVarColumnsCombo::Make).
#include <memory>

#include "platform/ui/controls.h"

class CVarColumnsCombo : public platform::ComboBoxControl {
 public:
  CVarColumnsCombo(platform::UiWindow* parent, int id) : ComboBoxControl(parent, id) {}

  // Fills the list again from the experiment's data sets.
  void Fill();

  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

 protected:
  void PreSubclassWindow() override { Fill(); }
};
