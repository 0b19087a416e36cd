#pragma once
// The two written forms of a formula and the graph of formula columns.
//
// Users read and type the display form, where a column is its name in double quotes ("Speed"),
// or, for a column of another data set, the set's name, a colon and the name ("Run 2:Speed").
// The parser and the experiment file hold the stored form, where every column is the variable
// _<id>_ ("_12_"). Names are not escaped: a name holding a double quote cannot be referenced.
#include <functional>
#include <string>
#include <vector>

#include "quenvar/model/object/broadcast.h"

// "_12_" for column 12.
std::string ColumnVariableName(ObjectId id);
// The id of a variable name of that form: "_", decimal digits, "_", nothing else.
bool ParseColumnVariable(const std::string& name, ObjectId* id);

// The display reference of a column: "Name" when it lies in the formula's own data set,
// "Set:Name" otherwise.
std::wstring DisplayReference(const std::wstring& setName, const std::wstring& columnName, bool sameSet);

// Replaces every occurrence of `from` in `text` by `to`, searching on after each replacement;
// returns how many it replaced. An empty `from` replaces nothing.
int ReplaceEachOccurrence(std::wstring& text, const std::wstring& from, const std::wstring& to);

// Whether `target` can be reached from `start` by following the inputs of formula columns:
// inputsOf(id) lists the columns the formula of column id reads (none for other columns).
// Cycles elsewhere in the graph end the walk rather than loop.
bool FormulaReaches(ObjectId start, ObjectId target, const std::function<std::vector<ObjectId>(ObjectId)>& inputsOf);
