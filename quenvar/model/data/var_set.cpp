#include "quenvar/model/data/var_set.h"

#include <ctime>
#include <limits>

#include "platform/core/number_scan.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

// Seconds are kept in 64 bits, so times after 2038 survive; files hold the same decimal text as
// a 32-bit time up to then.
std::int64_t TextToTime(const std::string& text) {
  const auto scanned = platform::ScanInteger(text);
  if (!scanned.found || scanned.overflow ||
      scanned.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return 0;
  }
  const auto magnitude = static_cast<std::int64_t>(scanned.magnitude);
  return scanned.negative ? -magnitude : magnitude;
}

}  // namespace

TVarSet::TVarSet() : VarSetCreationTime(static_cast<std::int64_t>(std::time(nullptr))) {}

TVarSet::~TVarSet() {
  DeleteAllColumns();
}

void TVarSet::DeleteAllColumns() {
  const std::vector<TVarColumn*> columns = std::move(VarColumns);
  VarColumns.clear();
  ForEachSurvivor(columns, [](TVarColumn* column) { DestroyObject(column); });
}

ObjectId TVarSet::FindColumnIdByName(const std::wstring& name) const {
  for (const TVarColumn* column : VarColumns)
    if (column->VarObjectName == name) return column->ID;
  return 0;
}

int TVarSet::IndexOfColumn(ObjectId columnId) const {
  for (std::size_t i = 0; i < VarColumns.size(); ++i)
    if (VarColumns[i]->ID == columnId) return static_cast<int>(i);
  return -1;
}

void TVarSet::Assign(const TVarSet& source, bool withId) {
  TBroadcast::Assign(source, withId);
  VarObjectName = source.VarObjectName;
  VarSetComments = source.VarSetComments;
  VarSetCreationTime = source.VarSetCreationTime;
  if (withId) return;
  for (const TVarColumn* from : source.VarColumns) {
    TVarColumn* column = NewVarColumn(0, false);
    column->Assign(*from, false);
    VarColumns.push_back(column);
  }
}

bool TVarSet::Differs(const TVarSet& other) const {
  return VarObjectName != other.VarObjectName || VarSetComments != other.VarSetComments ||
         VarSetCreationTime != other.VarSetCreationTime;
}

bool TVarSet::ReadXml(pugi::xml_node element) {
  return ReadXml(element, platform::XmlRowRuns());
}

bool TVarSet::ReadXml(pugi::xml_node element, const platform::XmlRowRuns& rows) {
  if (!element) return true;
  bool whole = true;
  ForEachChildElement(element, [&](const pugi::xml_node& child) {
    if (IsElement(child, "VarColumn")) {
      TVarColumn* column = NewVarColumn(StrToInt(child.attribute("ID").value()), false);
      VarColumns.push_back(column);
      whole = column->ReadXml(child, rows) && whole;
    } else if (IsElement(child, "Broadcast")) {
      TBroadcast::ReadXml(child);
    } else if (IsElement(child, "VarSetName")) {
      VarObjectName = Utf8ToWide(ElementText(child));
    } else if (IsElement(child, "VarSetComments")) {
      VarSetComments = Utf8ToWide(ElementText(child));
    } else if (IsElement(child, "VarSetCreationTime")) {
      VarSetCreationTime = TextToTime(ElementText(child));
    }
  });
  return whole;
}

void TVarSet::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("VarSet");
  out.Attribute("ID", IntToText(static_cast<int>(ID)));  // signed decimal
  TBroadcast::WriteXml(out);
  AppendTextElement(out, "VarSetName", WideToUtf8(VarObjectName));
  AppendTextElement(out, "VarSetComments", WideToUtf8(VarSetComments));
  AppendTextElement(out, "VarSetCreationTime", std::to_string(VarSetCreationTime));
  for (const TVarColumn* column : VarColumns) column->WriteXml(out);
  out.EndElement();
}

TVarSet* NewVarSet(ObjectId id, bool autoCreated) {
  return NewObject<TVarSet>(id, OT_VARSET, autoCreated);
}
