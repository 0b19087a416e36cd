#pragma once
// The data browser page of the options dialog (dialog 730): the tree of data sets and columns on
// the left, and over the place holder 1242 the column panel or the data-set panel of the item
// picked in the tree, 150 ms after the pick. Its buttons add a data set (a copy of the default
// one), add an entered column and delete the selected data set or column. Before the selection
// leaves a panel with unsaved edits it asks whether to save them. Disabled while collecting or
// replaying. GUI thread only.
#include <memory>

#include "platform/ui/dialog.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"

class CVarOptionXDlg;
class CVarSetOptionXDlg;
class CVarSetListTree;

class CVarTreeOptionXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 730,
    IDC_TREE = 1020,
    IDC_NEW_COLUMN = 1023,
    IDC_NEW_SET = 1026,
    IDC_DELETE = 1027,
    IDC_PANEL_PLACE = 1242,
    IDT_SHOW_PANEL = 1,
  };

  explicit CVarTreeOptionXDlg(platform::MessageWindow* parent);
  ~CVarTreeOptionXDlg() override;

  // Shows the panel of this data set or column (0: the first data set), asking first when the
  // shown panel has unsaved edits; a Cancel leaves the selection where it was.
  void SelectItem(ObjectId objectId);
  // True when the page may be left: nothing unsaved, or saved (Yes) or dropped (No) on asking.
  bool ConfirmLeave();
  // The steps of ConfirmLeave, which the options dialog also uses.
  bool IsUnmodified();
  bool SaveShownPanel();
  void DiscardEdits();
  // The data set or column whose panel is shown, 0 for none.
  ObjectId GetSelectedObjectId() const;
  // The buttons and the page follow the collection state.
  void UpdateEnabling();

  CVarSetListTree* Tree() const;
  CVarOptionXDlg* ColumnPanel() const { return columnPanel_.get(); }
  CVarSetOptionXDlg* SetPanel() const { return setPanel_.get(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Escape closes the options dialog around the page.
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;
  platform::LResult OnNotify(const platform::NotifyHeader& header, bool* handled) override;

 private:
  void ShowColumnPanel(ObjectId columnId);
  void ShowDataSetPanel(ObjectId setId);
  platform::Rect PanelPlace() const;
  void OnNewSet();
  void OnNewColumn();
  void OnDelete();
  // Selects the item of `objectId` and shows its panel after the usual delay.
  void SelectAfterDeletion(ObjectId objectId);

  platform::TreeItem currentItem_ = 0;  // the item whose panel is shown
  ObjectId currentObject_ = 0;          // its object, kept for after the tree has gone
  std::unique_ptr<CVarOptionXDlg> columnPanel_;
  std::unique_ptr<CVarSetOptionXDlg> setPanel_;
  TVarColumnX columnCopy_;
  TVarSetX setCopy_;
};
