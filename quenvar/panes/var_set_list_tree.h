#pragma once
// The tree of the experiment's data sets: each data set a top item (its name; item data its id)
// with its columns as children (the display name with the units after a blank; item data the
// column's id). It fills itself when its dialog binds it and then follows the document, its data
// sets and its columns: gone objects lose their items, new data sets and columns are appended,
// renamed ones take their new names, and items are never re-ordered. In check mode every item has
// a check box (the graph options dialog's Y columns). Items carry ids only; the tree owns nothing
// of the document.
//
// In a dialog: UseControl(id, &CVarSetListTree::Make), or &CVarSetListTree::MakeChecked.
#include <memory>
#include <vector>

#include "platform/ui/controls.h"
#include "quenvar/model/object/object_ids.h"

class CVarSetListTree : public platform::TreeControl {
 public:
  CVarSetListTree(platform::UiWindow* parent, int id, bool checkMode);
  ~CVarSetListTree() override;

  bool CheckMode() const { return checkMode_; }
  // Brings the items in line with the document: items of gone objects leave, missing data sets
  // and columns are appended in document order, each set's item is expanded.
  void Refill();
  // Checks the item holding this data-set or column id; other checked items stay checked.
  void CheckObjectItem(ObjectId id);
  // The item data (an object id) of `item`, 0 for none.
  ObjectId ObjectIdOf(platform::TreeItem item) const { return static_cast<ObjectId>(GetItemData(item)); }
  // The ids of the checked column items in tree order: data sets in order, their columns in order.
  std::vector<ObjectId> CheckedColumnIds() const;

  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);
  static std::unique_ptr<platform::Control> MakeChecked(platform::UiWindow* parent, const platform::ControlTemplate& t);

  // Fills the tree and starts listening to the document.
  void PreSubclassWindow() override;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  // A press of either button on an item selects it, its check box included.
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  void StopListening();
  void RemoveStaleItems();
  void AddMissingItems();
  platform::TreeItem TopItemOf(ObjectId setId) const;

  const bool checkMode_;
};
