/*
 * Builds the formula editor's pick lists: functions with their tips from the string table, and
 * every column of the given data sets except the output column. Both lists start with a selected
 * prompt item.
 */
#include "quenvar/model/formula/formula_lists.h"

#include <algorithm>

#include "platform/core/string_table.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/formula/formula_text.h"
#include "quenvar/string_ids.h"

namespace {

constexpr int kFunctionCount = 41;

// Entries are strings 400 to 438, 440 and 441; tips 442 to 480, 482 and 441 (PI's entry is its
// own tip). The second derivative's pair (439, 481) stays out: DF2 gives no value.
unsigned OffsetPastDf2(int k) {
  // Skips the DF2 slot: k = 38 gives offset 38, k = 39 gives 40, k = 40 gives 41.
  return static_cast<unsigned>(k < 39 ? k : k + 1);
}
unsigned EntryId(int k) {
  return kStringFunctionEntries + OffsetPastDf2(k);
}
unsigned TipId(int k) {
  return k == kFunctionCount - 1 ? EntryId(k) : kStringFunctionTips + OffsetPastDf2(k);
}

}  // namespace

const std::vector<FormulaFunctionEntry>& FormulaFunctionEntries() {
  // Loaded once, on the first call, and kept for the life of the program.
  static const std::vector<FormulaFunctionEntry> entries = [] {
    std::vector<FormulaFunctionEntry> list;
    for (int k = 0; k < kFunctionCount; ++k)
      list.push_back({platform::LoadString(EntryId(k)), platform::LoadString(TipId(k))});
    return list;
  }();
  return entries;
}

ListItems FormulaFunctionItems() {
  ListItems list;
  list.Add(platform::LoadString(kStringFunctionsPick), 0);
  list.Selection = 0;
  for (const FormulaFunctionEntry& f : FormulaFunctionEntries()) list.Add(f.Entry, 0, f.Tip);
  return list;
}

ListItems FormulaVariableItems(const std::vector<TVarSet*>& sets, ObjectId outputColumnId) {
  ListItems list;
  list.Add(platform::LoadString(kStringVariablesPick), 0);
  list.Selection = 0;
  const auto holdsOutput = [outputColumnId](const TVarSet* set) { return set->IndexOfColumn(outputColumnId) >= 0; };
  // The first set holding the output column; it is `sets.end()` when none does, so no set counts
  // as home.
  const auto home = std::find_if(sets.begin(), sets.end(), holdsOutput);
  for (auto set = sets.begin(); set != sets.end(); ++set)
    for (const TVarColumn* column : (*set)->VarColumns)
      if (column->ID != outputColumnId)
        list.Add(DisplayReference((*set)->VarObjectName, column->VarObjectName, set == home),
                 static_cast<std::intptr_t>(column->ID));
  return list;
}
