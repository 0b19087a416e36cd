#include "quenvar/model/page/place_grid.h"

#include <cstring>

#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

TPlaceGrid* NewPlaceGrid(ObjectId id) {
  return NewObject<TPlaceGrid>(id, OT_PLACEGRID, true);
}

bool TPlaceGrid::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* name = child.name();
    const std::string text = ElementText(child);
    if (std::strcmp(name, "Broadcast") == 0) {
      TBroadcast::ReadXml(child);
    } else if (std::strcmp(name, "CellWidths") == 0) {
      AppendIntListText(text, CellWidths);
    } else if (std::strcmp(name, "CellHeights") == 0) {
      AppendIntListText(text, CellHeights);
    } else if (std::strcmp(name, "CellPanes") == 0) {
      AppendIntListText(text, CellPanes);
    } else if (std::strcmp(name, "BelongGrid") == 0) {
      BelongGrid = StrToInt(text);
    } else if (std::strcmp(name, "BelongCellX") == 0) {
      BelongCellX = TextToInt(text);
    } else if (std::strcmp(name, "BelongCellY") == 0) {
      BelongCellY = TextToInt(text);
    } else if (std::strcmp(name, "FocusRow") == 0) {
      FocusRow = TextToInt(text);
    } else if (std::strcmp(name, "FocusCol") == 0) {
      FocusCol = TextToInt(text);
    } else if (std::strcmp(name, "SizingType") == 0) {
      SizingType = TextToInt(text);
    }
  }
  return true;
}

void TPlaceGrid::WriteXml(platform::XmlWriter& out) const {
  StartElement(out, "PlaceGrid");
  AppendTextElement(out, "CellWidths", JoinIntList(CellWidths));
  AppendTextElement(out, "CellHeights", JoinIntList(CellHeights));
  AppendTextElement(out, "CellPanes", JoinIntList(CellPanes));
  AppendTextElement(out, "BelongGrid", IntToStr(BelongGrid));
  AppendTextElement(out, "BelongCellX", IntToText(BelongCellX));
  AppendTextElement(out, "BelongCellY", IntToText(BelongCellY));
  AppendTextElement(out, "SizingType", IntToText(SizingType));
  out.EndElement();
}

bool TPlaceGrid::SetFocusCell(ObjectId id, bool broadcast) {
  // A damaged file may hold cells without columns; there is no cell to point at then.
  if (CellPanes.empty() || CellWidths.empty()) return false;
  const int oldRow = FocusRow;
  const int oldCol = FocusCol;
  FocusRow = FocusCol = -1;
  const int columns = Columns();
  for (std::size_t i = 0; i < CellPanes.size(); ++i) {
    if (CellPanes[i] != id) continue;
    FocusRow = static_cast<int>(i) / columns;
    FocusCol = static_cast<int>(i) % columns;
    break;
  }
  if (broadcast && (FocusRow != oldRow || FocusCol != oldCol)) {
    TBroadcastMsg msg;
    msg.code = BC_PLACEGRID;
    msg.first = FocusRow;
    msg.count = FocusCol;
    BroadcastChange(this, msg);
  }
  return true;
}

void TPlaceGrid::CopyLayout(const TPlaceGrid& source) {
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
  return CellPanes.size() == CellWidths.size() * CellHeights.size();
}
