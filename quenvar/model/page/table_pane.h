#pragma once
// The model of one table on a page: the columns it shows, left to right, each with its width,
// and the font of its cells. The table window and its options dialog edit a TTablePaneX copy and
// hand it back with ApplyEdit; a column dropped onto the table or added to a data set joins the
// other columns of its data set. The table's width follows its columns, so a new column list
// lays the page out again. GUI thread only.
#include <memory>
#include <ostream>
#include <vector>

#include "quenvar/model/page/font_info.h"
#include "quenvar/model/page/pane.h"

constexpr double kDefaultTableColumnWidth = 84.0;
// The width a column takes when it joins a table: 84 pixels, and in the tablet layout, whose
// cells and headers have a larger font (17 pixels against 14), as much more.
double DefaultTableColumnWidth();

struct TTableColumn {
  TTableColumn() = default;
  TTableColumn(ObjectId id, double width) : ColumnID(id), Width(width) {}
  TTableColumn(const TTableColumn&) = default;
  TTableColumn& operator=(const TTableColumn&) = default;
  virtual ~TTableColumn() = default;

  // The text "<id> <width>"; the width is read as a whole number. False, and nothing read, for
  // a text with fewer than two numbers.
  virtual bool ReadXml(pugi::xml_node element);
  virtual void WriteXml(platform::XmlWriter& out) const;

  ObjectId ColumnID = 0;
  double Width = 0;  // pixels; the table window stores whole numbers
};

bool operator==(const TTableColumn& a, const TTableColumn& b);
inline bool operator!=(const TTableColumn& a, const TTableColumn& b) {
  return !(a == b);
}

class TTablePane : public TPane {
 public:
  TTablePane();

  // The "ViewTable" element: children by name in any order; a damaged column entry is skipped.
  bool ReadXml(pugi::xml_node element) override;
  void WriteXml(platform::XmlWriter& out) const override;
  // A destroyed column leaves the list (an AutoCreated table left empty leaves its page); other
  // messages go on to the pane's window. A BC_DELETED from a column it does not show is dropped.
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  using TPane::Assign;
  using TPane::Differs;
  virtual void Assign(const TTablePane& source, bool withId);
  // 2 when the column lists differ (ids or widths), else 1 for another look, else 0.
  virtual int Differs(const TTablePane& other, bool skipLayout) const;

  // Takes an edited copy back. A new column list moves the subscriptions (to the columns and to
  // every data set) and, with `relayout`, lays the page out again. Marks the document modified
  // and publishes BC_TABLEPANE; nothing happens when nothing differs.
  void ApplyEdit(const TTablePane& edited, bool relayout);
  // Shows a column after the last one of its data set (at the front for the default data set,
  // else at the end, when none of its set is shown). False when it is shown already.
  bool AddColumn(ObjectId columnId, bool relayout);
  // A new registered copy, subscribed to the shown columns that exist and to every data set.
  static TTablePane* Clone(const TTablePane& source);
  // The width in pixels the table needs: scroll bar, row header and the whole column widths.
  int GetTotalWidth() const;
  int IndexOfColumn(ObjectId columnId) const;
  // Writes the table as tab-separated text: names, units, then the rows up to the longest
  // column; every line ends with a line feed.
  bool GetTabText(std::wostream& out) const;

  std::vector<TTableColumn> TableColumns;
  TFontInfo Font;
};

// The edit copy of the table window and the table options dialog; never registered.
class TTablePaneX : public TTablePane {};

// A new registered table pane.
TTablePane* NewTablePane(ObjectId id, bool autoCreated);
