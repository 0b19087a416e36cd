#pragma once
// The two pick lists of the formula editor: the functions a formula may call, each with a one-line
// help text for its tip, and the columns it may reference, as display references relative to the
// formula column's data set. What a pick does to the typed text is the editor's.
#include <string>
#include <vector>

#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/text/list_items.h"

class TVarSet;

struct FormulaFunctionEntry {
  std::wstring Entry;  // "SIN()    -Sine"; headings read "===Trigonometric==="
  std::wstring Tip;    // "SIN(number)-Returns the sine of the given angle"
};

// The 41 entries with their tips, loaded from the string table at the first call and kept for the
// life of the process: a language change takes effect with the restart it causes.
const std::vector<FormulaFunctionEntry>& FormulaFunctionEntries();

// "Functions..." (item data 0, selected), then every entry with its tip.
ListItems FormulaFunctionItems();

// "Variables(Columns)..." (item data 0, selected), then every column of the experiment's data
// sets (`sets`, in the document's order) except the formula column `outputColumnId`, as its
// display reference relative to the formula column's data set, with the column's id as item data.
ListItems FormulaVariableItems(const std::vector<TVarSet*>& sets, ObjectId outputColumnId);
