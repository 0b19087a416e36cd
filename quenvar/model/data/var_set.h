#pragma once
// One data set: a named, commented, time-stamped ordered list of columns, which it owns. Data
// set 2 is the default data set with the sensor columns and the time column (id 3). GUI thread
// only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/xml_form.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/object/object_registry.h"

class TVarColumn;

class TVarSet : public TBroadcast {
 public:
  TVarSet();  // created now
  // Destroys its columns first, so each announces BC_DELETED while the data set still exists.
  ~TVarSet() override;

  // The "VarSet" element: children by name in any order; each "VarColumn" becomes a new
  // registered column under the element's id, appended to the list (which is not emptied
  // first). False when a column element was damaged; what could be read is kept.
  bool ReadXml(pugi::xml_node element) override;
  // The same with the columns' rows that were read beside the tree.
  bool ReadXml(pugi::xml_node element, const platform::XmlRowRuns& rows);
  void WriteXml(platform::XmlWriter& out) const override;

  using TBroadcast::Assign;
  using TBroadcast::Differs;
  // With `withId` the edit copy of the data-set dialog (no columns); without, every column of
  // the source is appended as a new registered column holding its rows.
  virtual void Assign(const TVarSet& source, bool withId);
  // Name, comments or creation time; columns are not compared.
  virtual bool Differs(const TVarSet& other) const;

  // Destroys every column in list order and empties the list. The list is emptied before the
  // first column goes, so a formula whose input is destroyed and which erases its own output
  // column finds that column in no data set, and each column is destroyed once.
  void DeleteAllColumns();
  // The id of the first column with exactly that name, 0 for none.
  ObjectId FindColumnIdByName(const std::wstring& name) const;
  // The column's position in the list, -1 for none.
  int IndexOfColumn(ObjectId columnId) const;

  std::wstring VarObjectName;
  std::wstring VarSetComments;
  std::int64_t VarSetCreationTime = 0;  // seconds since 1970-01-01 UTC
  std::vector<TVarColumn*> VarColumns;  // owned
};

// The edit copy that the data-set dialog fills with Assign (with id) and hands back.
using TVarSetX = TVarSet;

// A new registered data set.
TVarSet* NewVarSet(ObjectId id, bool autoCreated);
