// The column's "VarColumn" element. The reader goes by the position of the children, so the
// writer's order is binding for both; a damaged element (a child missing, a row count that is
// negative or beyond the rows present) stops the reader or is cut to what is there, never read
// past.

#include <algorithm>
#include <cstdint>

#include "platform/core/number_scan.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// Walks the child elements in order.
class ChildCursor {
 public:
  explicit ChildCursor(const pugi::xml_node& parent) : next_(platform::FirstChildElement(parent)) {}
  // The next child, or an empty node when the element ends early.
  pugi::xml_node Take() {
    const pugi::xml_node child = next_;
    if (next_) next_ = platform::NextSiblingElement(next_);
    return child;
  }
  bool PeekIs(const char* name) const { return next_ && IsElement(next_, name); }

 private:
  pugi::xml_node next_;
};

// The most rows to read, by a file's row count: a count that cannot be read or is negative (a
// damaged file) reads every row there is, as does one beyond them.
std::uint64_t RowsToRead(const std::string& count) {
  const platform::ScannedInteger n = platform::ScanInteger(count);
  if (!n.found || n.negative || n.overflow) return UINT64_MAX;
  return n.magnitude;
}

// Whether a name is "v", without a call: the rows are most of a file.
bool IsV(const char* name) {
  return name[0] == 'v' && name[1] == '\0';
}

// The row elements, "v", in order; other elements among them are passed over.
pugi::xml_node NextRow(pugi::xml_node node) {
  while (node && !(node.type() == pugi::node_element && IsV(node.name()))) node = node.next_sibling();
  return node;
}

// A row's text, its "v" attribute: the first one, unless the file is damaged; "" when missing.
const char* RowText(const pugi::xml_node& row) {
  const pugi::xml_attribute first = row.first_attribute();
  return first && IsV(first.name()) ? first.value() : row.attribute("v").value();
}

}  // namespace

platform::XmlRowRuns ColumnRowRuns() {
  return platform::XmlRowRuns("ColumnCells", "v", "v");
}

void TVarColumn::WriteXml(platform::XmlWriter& out) const {
  LiveValue = kNoValue;
  out.StartElement("VarColumn");
  out.Attribute("ID", IntToText(static_cast<int>(ID)));  // signed decimal
  TBroadcast::WriteXml(out);
  AppendTextElement(out, "VarObjectName", WideToUtf8(VarObjectName));
  AppendTextElement(out, "VarObjectColor", IntToStr(VarObjectColor));
  AppendTextElement(out, "VarObjectPrecisionDecimal", IntToText(VarObjectPrecisionDecimal));
  AppendTextElement(out, "ColumnUnits", WideToUtf8(ColumnUnits));
  AppendFlagElement(out, "ColumnProtected", ColumnProtected);
  AppendTextElement(out, "ColumnUserEditable", IntToText(ColumnUserEditable));
  AppendTextElement(out, "ColumnGraphPointStyle", IntToText(ColumnGraphPointStyle));
  AppendTextElement(out, "ColumnGraphPointSize", IntToText(ColumnGraphPointSize));
  AppendTextElement(out, "ColumnVarMode", IntToText(ColumnVarMode));
  AppendTextElement(out, "ColumnSensorHWID", IntToText(ColumnSensorHWID));
  AppendTextElement(out, "ColumnSensorScale", IntToText(ColumnSensorScale));
  AppendTextElement(out, "ColumnSensorScaleParam", IntToText(ColumnSensorScaleParam));
  AppendTextElement(out, "ColumnSensorChannelNumber", IntToText(ColumnSensorChannelNumber));
  if (ColumnVarMode == CVM_FORMULA) {
    // Always present for a formula column (0 without a source), so the positions after it hold.
    const auto* source = dynamic_cast<const TBroadcast*>(FormulaSource);
    AppendTextElement(out, "FormulaSourceID", IntToStr(source ? source->ID : 0));
  }
  AppendTextElement(out, "ColumnMin", DoubleToStr(ColumnMin));
  AppendTextElement(out, "columnMax", DoubleToStr(columnMax));
  AppendTextElement(out, "FixedVarType", IntToText(FixedVarType));
  AppendTextElement(out, "NumOfColumnCells", IntToText(static_cast<int>(Values.size())));
  out.StartElement("ColumnCells");
  // Numbers need no escape: their text goes straight into the row.
  platform::XmlRowWriter rows(out, "v", "v");
  for (std::size_t row = 0; row < Values.size(); ++row) {
    const double value = Values[row];
    if (value == kNoValue && ColumnVarMode == CVM_DATA && row < Texts.size() && !Texts[row].empty()) {
      rows.Row(WideToUtf8(Texts[row]));
      continue;
    }
    std::string& text = rows.Begin();
    AppendDoubleText(value, text);
    rows.End();
  }
  out.EndElement();
  out.EndElement();
}

bool TVarColumn::ReadXml(pugi::xml_node element) {
  return ReadXml(element, platform::XmlRowRuns());
}

bool TVarColumn::ReadXml(pugi::xml_node element, const platform::XmlRowRuns& rows) {
  ChildCursor at(element);
  LiveValue = kNoValue;
  ColumnSensorChannelNumber = -1;  // a loaded column is bound to no channel
  const pugi::xml_node child = at.Take();
  if (!child) return false;
  TBroadcast::ReadXml(child);

  auto text = [&at](std::string& out) {
    const pugi::xml_node e = at.Take();
    out = ElementText(e);
    return static_cast<bool>(e);
  };
  std::string t;
  bool whole = text(t);
  if (whole) VarObjectName = Utf8ToWide(t);
  if (whole && (whole = text(t))) VarObjectColor = StrToInt(t);
  if (whole && (whole = text(t))) VarObjectPrecisionDecimal = static_cast<int>(StrToInt(t));
  if (whole && (whole = text(t)) && !t.empty()) ColumnUnits = Utf8ToWide(t);
  if (whole && (whole = text(t))) ColumnProtected = TextToInt(t) != 0;
  int* const integers[] = {&ColumnUserEditable, &ColumnGraphPointStyle, &ColumnGraphPointSize,  &ColumnVarMode,
                           &ColumnSensorHWID,   &ColumnSensorScale,     &ColumnSensorScaleParam};
  for (int* field : integers)
    if (whole && (whole = text(t))) *field = TextToInt(t);
  RecountPoolEntries();
  if (whole) whole = static_cast<bool>(at.Take());       // the channel number
  if (whole && at.PeekIs("FormulaSourceID")) at.Take();  // the source links itself when it is read
  if (whole && (whole = text(t))) ColumnMin = StrToDouble(t);
  if (whole && (whole = text(t))) columnMax = StrToDouble(t);
  FixedVarType = 0;
  if (whole && at.PeekIs("FixedVarType")) {
    text(t);
    FixedVarType = TextToInt(t);
  }
  if (whole && (whole = text(t))) {
    const pugi::xml_node cells = at.Take();
    const std::uint64_t limit = RowsToRead(t);
    Values.clear();
    Texts.clear();
    const auto read = [this](std::string_view cell) {
      double value = kNoValue;
      if (ColumnVarMode != CVM_DATA || !cell.empty()) value = StrToDouble(cell);
      if (value == kNoValue && ColumnVarMode == CVM_DATA && !cell.empty()) {
        Texts.resize(Values.size() + 1);
        Texts.back() = Utf8ToWide(std::string(cell));
      }
      Values.push_back(value);
    };
    if (const platform::XmlRowRun* run = rows.Find(cells)) {
      Values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, run->size())));
      std::string_view cell;
      for (platform::XmlRowRun::Cursor row = run->Rows(); Values.size() < limit && row.Next(cell);) read(cell);
    } else {
      Values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 1 << 16)));
      for (pugi::xml_node v = NextRow(cells.first_child()); v && Values.size() < limit; v = NextRow(v.next_sibling()))
        read(RowText(v));
      Values.shrink_to_fit();
    }
    whole = static_cast<bool>(cells);
  }
  return whole;
}
