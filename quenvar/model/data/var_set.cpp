/*
 * Reads, writes, copies and compares a data set, and owns its columns. A shared field table drives
 * the name, the comments and the creation time through CopyFields, FieldsEqual, ReadFieldElement
 * and AppendFieldElements. Columns are handled by hand: NewVarColumn creates them, they are
 * appended in list order, and DeleteAllColumns destroys them, which the destructor also runs. The
 * creation time is kept as 64-bit seconds and written as plain decimal text.
 */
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
struct TimeText {
  static std::string Write(std::int64_t time) { return std::to_string(time); }
  // Unreadable or overflowing text, or a magnitude beyond the int64 maximum, leaves 0. The text
  // "-42" gives magnitude 42 with the negative flag, so -42. The magnitude check also turns the
  // most negative int64 into 0.
  static void Read(const std::string& text, std::int64_t& time) {
    const auto scanned = platform::ScanInteger(text);
    if (!scanned.found || scanned.overflow ||
        scanned.magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      time = 0;
      return;
    }
    const auto magnitude = static_cast<std::int64_t>(scanned.magnitude);
    time = scanned.negative ? -magnitude : magnitude;
  }
};

// The children after "Broadcast" in the order they are written; the columns follow them.
const ElementField<TVarSet> kSetFields[] = {
    {"VarSetName", &TVarSet::VarObjectName},
    {"VarSetComments", &TVarSet::VarSetComments},
    {"VarSetCreationTime", &TVarSet::VarSetCreationTime, nullptr, TimeText()},
};

}  // namespace

TVarSet::TVarSet() : VarSetCreationTime(static_cast<std::int64_t>(std::time(nullptr))) {}

TVarSet::~TVarSet() {
  DeleteAllColumns();
}

void TVarSet::DeleteAllColumns() {
  // A moved-from vector is valid but unspecified, so clear() makes sure the list is empty before
  // the first column is destroyed.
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
  CopyFields(*this, source, kSetFields);
  // An id-keeping copy takes the fields only. Otherwise the source's columns are appended after
  // any this set already holds; none are replaced.
  if (withId) return;
  for (const TVarColumn* from : source.VarColumns) {
    TVarColumn* column = NewVarColumn(0, false);
    column->Assign(*from, false);
    VarColumns.push_back(column);
  }
}

bool TVarSet::Differs(const TVarSet& other) const {
  return !FieldsEqual(*this, other, kSetFields);
}

bool TVarSet::ReadXml(pugi::xml_node element) {
  return ReadXml(element, platform::XmlRowRuns());
}

bool TVarSet::ReadXml(pugi::xml_node element, const platform::XmlRowRuns& rows) {
  // A missing element reads as success and leaves the set as it was.
  if (!element) return true;
  bool whole = true;
  ForEachChildElement(element, [&](const pugi::xml_node& child) {
    if (IsElement(child, "VarColumn")) {
      TVarColumn* column = NewVarColumn(StrToInt(child.attribute("ID").value()), false);
      VarColumns.push_back(column);
      // The column is read before `whole` is tested, so an earlier failure cannot short-circuit
      // the reading of later columns.
      whole = column->ReadXml(child, rows) && whole;
    } else if (IsElement(child, "Broadcast")) {
      TBroadcast::ReadXml(child);
    } else {
      ReadFieldElement(*this, child, kSetFields);
    }
  });
  return whole;
}

void TVarSet::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("VarSet");
  out.Attribute("ID", IntToText(static_cast<int>(ID)));  // signed decimal
  TBroadcast::WriteXml(out);
  // Written in a fixed order: the Broadcast part, then the fields in table order, then each column
  // in list order.
  AppendFieldElements(out, *this, kSetFields);
  for (const TVarColumn* column : VarColumns) column->WriteXml(out);
  out.EndElement();
}

TVarSet* NewVarSet(ObjectId id, bool autoCreated) {
  return NewObject<TVarSet>(id, OT_VARSET, autoCreated);
}
