/*
 * Converts between column ids and the stored variable names, builds display references, replaces
 * text and walks the formula input graph; no function keeps any state.
 */
#include "quenvar/model/formula/formula_text.h"

#include <set>

std::string ColumnVariableName(ObjectId id) {
  return "_" + std::to_string(id) + "_";
}

bool ParseColumnVariable(const std::string& name, ObjectId* id) {
  // The shortest name taken is "_0_"; a name without an underscore at both ends is refused before
  // any digit is read.
  if (name.size() < 3 || name.front() != '_' || name.back() != '_') return false;
  unsigned long long value = 0;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stops once the digits pass 0xFFFFFFFF, so "_4294967296_" is refused rather than wrapped.
    if (value > 0xFFFFFFFFull) return false;
  }
  *id = static_cast<ObjectId>(value);
  return true;
}

std::wstring DisplayReference(const std::wstring& setName, const std::wstring& columnName, bool sameSet) {
  return sameSet ? L"\"" + columnName + L"\"" : L"\"" + setName + L":" + columnName + L"\"";
}

int ReplaceEachOccurrence(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  if (from.empty()) return 0;
  int count = 0;
  // Searching on from the end of the inserted text means a `to` that holds `from` is not matched
  // again: "a" to "aa" in "a" gives "aa", count 1.
  for (std::size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
    ++count;
  }
  return count;
}

bool FormulaReaches(ObjectId start, ObjectId target, const std::function<std::vector<ObjectId>(ObjectId)>& inputsOf) {
  std::set<ObjectId> seen;
  std::vector<ObjectId> pending = {start};
  while (!pending.empty()) {
    const ObjectId id = pending.back();
    pending.pop_back();
    if (id == target) return true;
    // A column seen before is not expanded again, which ends the walk on cycles; the target test
    // comes first, so a target on a cycle is still found.
    if (!seen.insert(id).second) continue;
    for (ObjectId input : inputsOf(id)) pending.push_back(input);
  }
  return false;
}
