/*
 * Keeps a table's column list in step with the document. ApplyEdit takes an edited copy back: when
 * the list changed, it moves the column and data-set subscriptions and lays the page out again.
 * AddColumn goes through ApplyEdit, and OnBroadcast edits the list directly when a column is
 * deleted. When the document services are absent, data-set subscriptions, relayout and data-set
 * lookups are skipped. ObjectWatch guards every step that follows a call which may delete the
 * pane.
 */
#include "quenvar/model/page/table_pane.h"

#include <algorithm>
#include <cstring>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/page/page_layout.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/screen_metrics.h"

namespace {

// The row header of a table window.
constexpr int kRowHeaderWidth = 61;

void SubscribeToAllVarSets(ObjectId subscriber) {
  IDocumentServices* doc = DocumentServices();
  if (!doc) return;
  // A table subscribes to every data set of the document, not only to those of its columns.
  for (const TVarSet* set : doc->GetVarSets()) Subscribe(set->ID, subscriber);
}

void ArrangePageOf(ObjectId paneId) {
  IDocumentServices* doc = DocumentServices();
  if (!doc) return;
  if (TPaneView* page = doc->FindPaneViewOfPane(paneId)) {
    // The whole page is arranged again, with the minimum page size, because the table's width
    // follows its columns.
    page->Arrange(kPageMinWidth, kPageMinHeight, true);
  }
}

// A text row ends in a line break, which would split the line of its row.
std::wstring CellForLine(std::wstring text) {
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return text;
}

}  // namespace

TTablePane* NewTablePane(ObjectId id, bool autoCreated) {
  return NewObject<TTablePane>(id, OT_TABLEPANE, autoCreated);
}

bool operator==(const TTableColumn& a, const TTableColumn& b) {
  // Widths are compared exactly, so a resize alone makes two entries differ, and Differs then
  // reports 2.
  return a.ColumnID == b.ColumnID && a.Width == b.Width;
}

bool TTableColumn::ReadXml(pugi::xml_node element) {
  const std::string text = ElementText(element);
  // Empty or blank text is rejected here, because SplitString throws on empty text.
  if (text.find_first_not_of(' ') == std::string::npos) return false;
  const std::vector<std::string> pieces = SplitString(text, " ", "");
  if (pieces.size() < 2) return false;
  // Pieces after the second are ignored; the id is read as unsigned 32 bits.
  ColumnID = StrToInt(pieces[0]);
  Width = TextToInt(pieces[1]);
  return true;
}

void TTableColumn::WriteXml(platform::XmlWriter& out) const {
  out.TextElement("TableColumn", IntToStr(ColumnID) + " " + DoubleToStr(Width));
}

TTablePane::TTablePane() {
  Type = OT_TABLEPANE;
  PaneType = PANE_TABLE;
}

void TTablePane::Assign(const TTablePane& source, bool withId) {
  TPane::Assign(source, withId);
  TableColumns = source.TableColumns;
  Font = source.Font;
}

int TTablePane::Differs(const TTablePane& other, bool skipLayout) const {
  // The column check comes first, so a changed list gives 2 even when the font or the pane's look
  // changed as well.
  if (TableColumns != other.TableColumns) return 2;
  // || binds before ?:, so any difference in the base pane or the font gives 1.
  return TPane::Differs(other, skipLayout) || Font != other.Font ? 1 : 0;
}

void TTablePane::ApplyEdit(const TTablePane& edited, bool relayout) {
  const int mask = Differs(edited, true);
  if (!mask) return;
  if (mask == 2) {
    // The old subscriptions are dropped before Assign replaces the list, since the old ids are
    // lost after it.
    for (const TTableColumn& column : TableColumns) Unsubscribe(column.ColumnID, ID);
  }
  // Assign with true copies the edited copy's ID; restoring it keeps this pane's registered id.
  const ObjectId id = ID;
  Assign(edited, true);
  ID = id;
  // The relayout below can delete this pane, so the watch starts here.
  const ObjectWatch self(this);
  if (mask == 2) {
    for (const TTableColumn& column : TableColumns) Subscribe(column.ColumnID, ID);
    SubscribeToAllVarSets(ID);
    if (relayout) ArrangePageOf(ID);
    // A pane deleted during the relayout publishes nothing and does not mark the document.
    if (!self.Alive()) return;
  }
  MarkDocumentModified();
  PublishChange(this, BC_TABLEPANE);
}

double DefaultTableColumnWidth() {
  // In tablet mode a column gets 84 * 17 / 14 = 102 pixels.
  return g_bPadMode ? kDefaultTableColumnWidth * 17 / 14 : kDefaultTableColumnWidth;
}

bool TTablePane::AddColumn(ObjectId columnId, bool relayout) {
  // A column that is already shown causes no edit and no broadcast.
  if (IndexOfColumn(columnId) >= 0) return false;
  // The change goes through a copy and ApplyEdit, so subscriptions, relayout and the broadcast
  // happen as for any other edit of the list.
  TTablePaneX copy;
  copy.Assign(*this, true);
  const TTableColumn entry(columnId, DefaultTableColumnWidth());
  auto& list = copy.TableColumns;
  // Without document services every column maps to set 0.
  const auto setOf = [doc = DocumentServices()](ObjectId id) { return doc ? doc->GetVarSetIdOfColumn(id) : 0; };
  const ObjectId set = setOf(columnId);
  // After the last shown column of the same data set; else the default data set's columns lead
  // and the others follow.
  std::size_t at = set == kDefaultVarSetId ? 0 : list.size();
  // The scan runs from the end: with shown sets A A B and a new A column, at becomes 2, giving A A
  // A B.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (setOf(list[i].ColumnID) == set) {
      at = i + 1;
      break;
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), entry);
  ApplyEdit(copy, relayout);
  return true;
}

TTablePane* TTablePane::Clone(const TTablePane& source) {
  TTablePane* pane = NewTablePane(0, false);
  // Passing false leaves the id that NewTablePane gave the new pane.
  pane->Assign(source, false);
  for (const TTableColumn& column : pane->TableColumns) Subscribe(column.ColumnID, pane->ID);
  SubscribeToAllVarSets(pane->ID);
  return pane;
}

int TTablePane::GetTotalWidth() const {
  int width = kVerticalScrollBarWidth + kRowHeaderWidth + (g_bPadMode ? kPadModeExtraWidth : 0);
  // Each width is truncated on its own, so two columns of 84.6 add 168, not 169.
  for (const TTableColumn& column : TableColumns) width += static_cast<int>(column.Width);
  return width;
}

int TTablePane::IndexOfColumn(ObjectId columnId) const {
  for (std::size_t i = 0; i < TableColumns.size(); ++i)
    if (TableColumns[i].ColumnID == columnId) return static_cast<int>(i);
  return -1;
}

bool TTablePane::OnBroadcast(const TBroadcastMsg& msg) {
  // Only deletions are handled here; every other message goes to the base pane.
  if (!(msg.code & BC_DELETED)) return TPane::OnBroadcast(msg);
  const int index = IndexOfColumn(msg.sender ? msg.sender->ID : 0);
  if (index < 0) return false;
  TableColumns.erase(TableColumns.begin() + index);
  const ObjectWatch self(this);
  IDocumentServices* doc = DocumentServices();
  if (AutoCreated && TableColumns.empty() && doc) {
    doc->DeletePane(ID);
    if (!self.Alive()) return true;  // touch nothing of this pane any more
  }
  // A table that is not AutoCreated stays on the page even when left empty, and its page is
  // arranged again around the narrower width.
  ArrangePageOf(ID);
  // The relayout may have deleted the pane, hence the second check.
  if (self.Alive()) PublishChange(this, BC_TABLEPANE);
  return true;
}

bool TTablePane::GetTabText(std::wostream& out) const {
  // Columns whose ids no longer resolve are left out of every line; rows becomes the cell count of
  // the longest remaining column.
  std::vector<const TVarColumn*> columns;
  int rows = 0;
  for (const TTableColumn& entry : TableColumns) {
    if (const TVarColumn* column = FindVarColumn(entry.ColumnID)) {
      columns.push_back(column);
      rows = std::max(rows, column->GetCellCount());
    }
  }
  std::wstring text;
  // Joins one text per column with tabs and ends the line; the three uses below give the names,
  // the units and then the cells.
  auto line = [&text, &columns](auto cell) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += L'\t';
      text += cell(*columns[i]);
    }
    text += L'\n';
  };
  line([doc = DocumentServices()](const TVarColumn& column) {
    const TVarSet* set = doc ? doc->FindVarSetOfColumn(&column) : nullptr;
    // Default data set columns keep their bare name; the others get their set's name put directly
    // in front, with no separator.
    if (!set || set->ID == kDefaultVarSetId) return column.VarObjectName;
    return set->VarObjectName + column.VarObjectName;
  });
  line([](const TVarColumn& column) {
    // Units are wrapped in parentheses; a column without units gives an empty cell.
    return column.ColumnUnits.empty() ? std::wstring() : L"(" + column.ColumnUnits + L")";
  });
  for (int r = 0; r < rows; ++r) line([r](const TVarColumn& column) { return CellForLine(column.GetCellText(r)); });
  // The whole text is built first and written to the stream in one go.
  out << text;
  return true;
}

bool TTablePane::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* name = child.name();
    // Pane children are tried first, so a name the base pane reads never reaches the table's own
    // checks.
    if (ReadPaneChild(child)) continue;
    if (std::strcmp(name, "TableColumn") == 0) {
      TTableColumn column;
      if (column.ReadXml(child)) TableColumns.push_back(column);
    } else if (std::strcmp(name, "Font") == 0) {
      Font.ReadXml(child);
    }
  }
  return true;
}

void TTablePane::WriteXml(platform::XmlWriter& out) const {
  StartPaneElement(out, "ViewTable");
  // Columns are written in list order, which is the left-to-right order they are read back in.
  for (const TTableColumn& column : TableColumns) column.WriteXml(out);
  Font.WriteXml(out);
  out.EndElement();
}
