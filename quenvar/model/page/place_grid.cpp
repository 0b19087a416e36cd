/*
 * Reads, writes and edits one layout grid through a table of named child elements. ReadXml gives
 * the "Broadcast" child to the base class and every other child to that table. WriteXml writes the
 * table's entries inside a "PlaceGrid" element, leaving out the two read-only focus fields.
 * SetFocusCell turns a pane id into a row and column of the row-by-row cell list and can announce
 * the move to subscribers.
 */
#include "quenvar/model/page/place_grid.h"

#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"

namespace {

// The children after "Broadcast" in the order they are written; the focus cell is only read.
const ElementField<TPlaceGrid> kGridFields[] = {
    Field("CellWidths", &TPlaceGrid::CellWidths),     Field("CellHeights", &TPlaceGrid::CellHeights),
    Field("CellPanes", &TPlaceGrid::CellPanes),       Field("BelongGrid", &TPlaceGrid::BelongGrid),
    Field("BelongCellX", &TPlaceGrid::BelongCellX),   Field("BelongCellY", &TPlaceGrid::BelongCellY),
    Field("SizingType", &TPlaceGrid::SizingType),     ReadOnlyField("FocusRow", &TPlaceGrid::FocusRow),
    ReadOnlyField("FocusCol", &TPlaceGrid::FocusCol),
};

}  // namespace

TPlaceGrid* NewPlaceGrid(ObjectId id) {
  // The third argument is the AutoCreated flag, set for every grid made here.
  return NewObject<TPlaceGrid>(id, OT_PLACEGRID, true);
}

bool TPlaceGrid::ReadXml(pugi::xml_node element) {
  // A missing element leaves the grid unchanged and still counts as success.
  if (!element) return true;
  ForEachChildElement(element, [this](const pugi::xml_node& child) {
    // Only the base class reads "Broadcast"; every other name is looked up in kGridFields.
    if (IsElement(child, "Broadcast"))
      TBroadcast::ReadXml(child);
    else
      ReadFieldElement(*this, child, kGridFields);
  });
  return true;
}

void TPlaceGrid::WriteXml(platform::XmlWriter& out) const {
  StartElement(out, "PlaceGrid");
  AppendFieldElements(out, *this, kGridFields);
  out.EndElement();
}

bool TPlaceGrid::SetFocusCell(ObjectId id, bool broadcast) {
  // A damaged file may hold cells without columns; there is no cell to point at then.
  if (CellPanes.empty() || CellWidths.empty()) return false;
  // The old cell is kept so that only a real move is broadcast.
  const int oldRow = FocusRow;
  const int oldCol = FocusCol;
  // Reset first, so an id that no cell holds leaves the focus at (-1, -1).
  FocusRow = FocusCol = -1;
  // The check above makes this nonzero, so the division and remainder below are defined.
  const int columns = Columns();
  for (std::size_t i = 0; i < CellPanes.size(); ++i) {
    if (CellPanes[i] != id) continue;
    // Cells are stored row by row, so index i lies in row i / columns and column i % columns: with
    // 3 columns, index 7 is row 2, column 1.
    FocusRow = static_cast<int>(i) / columns;
    FocusCol = static_cast<int>(i) % columns;
    break;
  }
  if (broadcast && (FocusRow != oldRow || FocusCol != oldCol)) {
    TBroadcastMsg msg;
    msg.code = BC_PLACEGRID;
    // The message carries the row in first and the column in count; -1 in both means that no cell
    // holds the id.
    msg.first = FocusRow;
    msg.count = FocusCol;
    BroadcastChange(this, msg);
  }
  return true;
}

void TPlaceGrid::CopyLayout(const TPlaceGrid& source) {
  // Copies the same fields as kGridFields, the read-only focus cell included.
  CellWidths = source.CellWidths;
  CellHeights = source.CellHeights;
  CellPanes = source.CellPanes;
  BelongGrid = source.BelongGrid;
  BelongCellX = source.BelongCellX;
  BelongCellY = source.BelongCellY;
  FocusRow = source.FocusRow;
  FocusCol = source.FocusCol;
  SizingType = source.SizingType;
}

bool TPlaceGrid::IsConsistent() const {
  // A grid of 2 columns and 3 rows is consistent only with 6 cell entries; widths without heights
  // make it consistent only with no cells.
  return CellPanes.size() == CellWidths.size() * CellHeights.size();
}
