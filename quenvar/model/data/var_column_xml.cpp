// The column's "VarColumn" element. The reader goes by the position of the children, so the
// writer's order is binding for both; a damaged element (a child missing, a row count that is
// negative or beyond the rows present) stops the reader or is cut to what is there, never read
// past.
#include <tinyxml.h>

#include <cstring>

#include "platform/core/number_scan.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// Walks the child elements in order.
class ChildCursor {
 public:
  explicit ChildCursor(const TiXmlElement* parent) : next_(parent ? parent->FirstChildElement() : nullptr) {}
  // The next child, or null when the element ends early.
  const TiXmlElement* Take() {
    const TiXmlElement* child = next_;
    if (next_) next_ = next_->NextSiblingElement();
    return child;
  }
  const TiXmlElement* Peek() const { return next_; }
  bool PeekIs(const char* name) const { return next_ && std::strcmp(next_->Value(), name) == 0; }

 private:
  const TiXmlElement* next_;
};

// The rows to read of the `present` ones a file holds, by its row count: a count that cannot be
// read, is negative or exceeds them (a damaged file) reads them all.
std::size_t RowsToRead(const std::string& count, std::size_t present) {
  const platform::ScannedInteger n = platform::ScanInteger(count);
  if (!n.found || n.negative || n.overflow || n.magnitude >= present) return present;
  return static_cast<std::size_t>(n.magnitude);
}

}  // namespace

std::unique_ptr<TiXmlElement> TVarColumn::WriteXml() const {
  LiveValue = kNoValue;
  auto element = std::make_unique<TiXmlElement>("VarColumn");
  element->SetAttribute("ID", static_cast<int>(ID));  // signed decimal
  element->LinkEndChild(TBroadcast::WriteXml().release());
  AppendTextElement(*element, "VarObjectName", WideToUtf8(VarObjectName));
  AppendTextElement(*element, "VarObjectColor", IntToStr(VarObjectColor));
  AppendTextElement(*element, "VarObjectPrecisionDecimal", IntToText(VarObjectPrecisionDecimal));
  AppendTextElement(*element, "ColumnUnits", WideToUtf8(ColumnUnits));
  AppendFlagElement(*element, "ColumnProtected", ColumnProtected);
  AppendTextElement(*element, "ColumnUserEditable", IntToText(ColumnUserEditable));
  AppendTextElement(*element, "ColumnGraphPointStyle", IntToText(ColumnGraphPointStyle));
  AppendTextElement(*element, "ColumnGraphPointSize", IntToText(ColumnGraphPointSize));
  AppendTextElement(*element, "ColumnVarMode", IntToText(ColumnVarMode));
  AppendTextElement(*element, "ColumnSensorHWID", IntToText(ColumnSensorHWID));
  AppendTextElement(*element, "ColumnSensorScale", IntToText(ColumnSensorScale));
  AppendTextElement(*element, "ColumnSensorScaleParam", IntToText(ColumnSensorScaleParam));
  AppendTextElement(*element, "ColumnSensorChannelNumber", IntToText(ColumnSensorChannelNumber));
  if (ColumnVarMode == CVM_FORMULA) {
    // Always present for a formula column (0 without a source), so the positions after it hold.
    const auto* source = dynamic_cast<const TBroadcast*>(FormulaSource);
    AppendTextElement(*element, "FormulaSourceID", IntToStr(source ? source->ID : 0));
  }
  AppendTextElement(*element, "ColumnMin", DoubleToStr(ColumnMin));
  AppendTextElement(*element, "columnMax", DoubleToStr(columnMax));
  AppendTextElement(*element, "FixedVarType", IntToText(FixedVarType));
  AppendTextElement(*element, "NumOfColumnCells", IntToText(static_cast<int>(Values.size())));
  auto* cells = new TiXmlElement("ColumnCells");
  for (std::size_t row = 0; row < Values.size(); ++row) {
    const double value = Values[row];
    std::string text;
    if (value != kNoValue) {
      text = DoubleToStr(value);
    } else if (ColumnVarMode == CVM_DATA && row < Texts.size()) {
      text = WideToUtf8(Texts[row]);
    }
    auto* v = new TiXmlElement("v");
    v->SetAttribute("v", text.c_str());
    cells->LinkEndChild(v);
  }
  element->LinkEndChild(cells);
  return element;
}

bool TVarColumn::ReadXml(const TiXmlElement* element) {
  ChildCursor at(element);
  LiveValue = kNoValue;
  ColumnSensorChannelNumber = -1;  // a loaded column is bound to no channel
  const TiXmlElement* child = at.Take();
  if (!child) return false;
  TBroadcast::ReadXml(child);

  auto text = [&at](std::string& out) {
    const TiXmlElement* e = at.Take();
    out = ElementText(e);
    return e != nullptr;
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
  if (whole) whole = at.Take() != nullptr;               // the channel number
  if (whole && at.PeekIs("FormulaSourceID")) at.Take();  // the source links itself when it is read
  if (whole && (whole = text(t))) ColumnMin = StrToDouble(t);
  if (whole && (whole = text(t))) columnMax = StrToDouble(t);
  FixedVarType = 0;
  if (whole && at.PeekIs("FixedVarType")) {
    text(t);
    FixedVarType = TextToInt(t);
  }
  if (whole && (whole = text(t))) {
    const TiXmlElement* cells = at.Take();
    std::vector<const char*> rows;
    for (const TiXmlElement* v = cells ? cells->FirstChildElement("v") : nullptr; v; v = v->NextSiblingElement("v")) {
      rows.push_back(v->Attribute("v"));
    }
    const std::size_t n = RowsToRead(t, rows.size());
    Values.assign(n, kNoValue);
    Texts.clear();
    for (std::size_t row = 0; row < n; ++row) {
      const std::string cell = rows[row] ? rows[row] : "";
      if (ColumnVarMode != CVM_DATA) {
        Values[row] = StrToDouble(cell);
      } else if (!cell.empty()) {
        Values[row] = StrToDouble(cell);
        if (Values[row] == kNoValue) {
          Texts.resize(row + 1);
          Texts[row] = Utf8ToWide(cell);
        }
      }
    }
    whole = cells != nullptr;
  }
  return whole;
}
