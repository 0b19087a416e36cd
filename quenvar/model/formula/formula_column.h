#pragma once
// Formula columns: a column whose rows are computed, row by row, from other columns by an
// expression. The expression and its evaluation live in a TFormulaColumnSource, a document
// object linked both ways with its output column; the document lists it, and destroying the
// output column destroys it.
//
// Formulas come in two written forms (formula_text.h): the display form users type ("A"*2) and
// the stored form the parser and the file hold (_4_*2). A source binds only the columns its
// formula names, to variables of its own.
//
// A source keeps its rows: the first read after a change computes them in bulk (one recompute
// resolves the inputs, counts the rows, evaluates the formula columns it reads through, a chain
// of any length, in order without recursion), and every later read is an array read. A change
// an input publishes marks this source and every formula reading it, through any chain, stale
// from the changed row on (a row earlier for a derivative), so a live pull recomputes only its
// new rows. A change nobody published (rows replaced or resized in place, a replay limit moved,
// a column gone) is caught on the next read from what the columns looked like when the rows were
// computed, and recomputes them all, or only the new ones when a column merely grew. Circles,
// inputs that cannot be followed and sources of another kind keep nothing and evaluate on every
// read. The document's data sets, the data set of a column and the erasing of a column come
// from the application document (DocumentServices()). GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/formula/formula_functions.h"
#include "quenvar/model/formula/formula_parser.h"
#include "quenvar/model/object/broadcast.h"

class TVarSet;

class TFormulaColumnSource : public TBroadcast, public IFormulaRows, private DerivativeInputs {
 public:
  TFormulaColumnSource();
  // Lets go of the output column's link to it.
  ~TFormulaColumnSource() override;

  // The "FormulaColumnSource" element: the base element, the stored equation as the parser
  // holds it (with its trailing blank) and the output column's id. Reading sets the formula as
  // loaded and always succeeds; a formula that does not parse gives no values.
  bool ReadXml(pugi::xml_node element) override;
  void WriteXml(platform::XmlWriter& out) const override;
  // From a subscribed input: BC_DELETED erases the output column (and with it this source);
  // BC_CELLS_REMOVED or BC_CELLS_CHANGED are published again from the output column, after the
  // relays already under way (formula_column.cpp).
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  // Makes `text` (display or stored form) the formula of column `outputId`; the empty text on
  // success, else the message. Unless `loading`, display references are turned into column
  // variables, the source subscribes to its inputs, and the output's rows are announced
  // changed. A formula that does not parse leaves the previous one in place.
  std::wstring SetFormula(ObjectId outputId, const std::wstring& text, bool loading);
  // The formula in display form; empty before the first SetFormula.
  std::wstring GetDisplayFormula();

  // The first input's row count (followed along a chain of formula columns, 0 around a circle);
  // 1 for a formula without columns, 0 without a formula that parsed.
  int GetRowCount() override;
  // The row's value; 1e308 for a row with a missing input, for any evaluation error, and for
  // results of magnitude 1e308 or more. NaN is returned as it is.
  double EvaluateAt(int row) override;
  // Rows first .. first + count - 1 as EvaluateAt gives them.
  void EvaluateRows(int first, int count, double* out) override;
  // The kept rows, brought up to date; null for a source that keeps none.
  Kept KeptRows() override;
  void ForgetOutputColumn() override;
  // Rows evaluated since the source was made, for telling a recompute of new rows from one of all.
  long long RowsComputed() const { return rowsComputed_; }

  // The formula as the parser holds it, trailing blank included; empty before SetFormula.
  std::string StoredFormula() const;
  TVarColumn* OutputColumn() const;
  // The columns the formula reads, in ascending byte order of their variable names.
  std::vector<TVarColumn*> InputColumns() const;
  const std::vector<ObjectId>& InputColumnIds() const { return inputs_; }
  // 0 none, 1 the formula holds "DF(_", 2 it holds "DF2(_" and no "DF(_".
  int DerivativeMode() const { return derivativeMode_; }

 private:
  friend class FormulaRecompute;
  struct InputRows;
  // A column the kept rows were computed from, as it was then.
  struct ColumnStamp {
    explicit ColumnStamp(const TVarColumn* c);
    bool Matches() const;
    bool Same() const;  // Matches, for a column known to exist
    // How many of its first rows are as they were: all but for rows added at the end.
    int RowsKept() const;
    ObjectWatch watch;
    const TVarColumn* column;
    const double* data;
    const double* end;
    int replayLimit;
    int mode;
    const IFormulaRows* source;
  };

  double SlopeAt(bool firstIsY, int row) const override;
  // The kept rows match the columns and nothing announced since touches them.
  bool Fresh() const;
  // Brings the kept rows up to date; false when this source cannot keep them.
  bool Keep();
  // This source and every formula reading it, through chains, are stale from `row` on; the
  // stamp of `announced`, which published the change, is taken anew.
  void MarkStale(int row, const TVarColumn* announced);
  // Keeps the count of sources holding valid rows up to date.
  void CountHolding();
  // The row count of GetRowCount, walked along the chain without keeping anything.
  int ChainRowCount();
  // Rows evaluated afresh and not kept: for a source that keeps none, or rows beyond its own.
  void EvaluateUnkept(int first, int count, double* out);
  void SubscribeToInputs();
  // The input columns, when every one is still there and followed; else false (no values).
  bool ResolveInputs(std::vector<const TVarColumn*>& columns) const;
  // One evaluation of the compiled formula: 1e308 for an error or a result beyond 1e308.
  double EvaluateOnce();
  // A single row read where every input is a stored column, without building a recompute (the
  // table asks cell by cell); false, and nothing decided, when an input is a formula.
  bool EvaluateRowOfStoredInputs(int row, double& out);
  // `count` rows whose inputs lie in the arrays `inputs` (in the order of inputs_), in one call
  // of the parser; false, with nothing written, when that cannot be done.
  bool EvaluateAtOnce(const double* const* inputs, int count, double* out);

  ObjectId outputId_ = 0;
  std::vector<ObjectId> inputs_;  // ids, looked up on use, so a column gone unnoticed is no danger
  // The columns whose parser values the compiled formula reads, watched: a column that went
  // without a word must never be read.
  std::vector<ObjectWatch> inputWatches_;
  // The formula reads a column it cannot follow (a damaged file: a column registered under
  // another id or type); it gives no values.
  bool readsUnfollowed_ = false;
  std::unique_ptr<FormulaParser> parser_;
  // The parser's variables, one for each column the formula's text names, and, in the order of
  // inputs_, the one each input sets.
  std::unique_ptr<double[]> variables_;
  std::vector<double*> inputVariables_;
  // The same formula with its variables bound to arrays, for EvaluateAtOnce; made on first use.
  std::unique_ptr<FormulaParser> rowsParser_;
  bool parsed_ = false;  // the formula parsed once: it has rows
  int derivativeMode_ = 0;
  // While a recompute evaluates this formula: how its inputs are read (DF reads two of them).
  const InputRows* reading_ = nullptr;
  // Re-entry guards: a circular reference read from a file ends in no value, not in a stack
  // overflow.
  bool evaluating_ = false;
  bool counting_ = false;
  // The kept rows: the first validRows_ of them hold; stale_ until announced changes are taken.
  std::vector<double> kept_;
  int validRows_ = 0;
  bool stale_ = true;
  bool unkeepable_ = false;  // until the next change: a circle, an input not followed, ...
  bool holds_ = false;       // rows still valid: counted among the sources holding them
  std::vector<ColumnStamp> stamps_;
  int derivatives_ = 0;                      // derivatives among the formulas computed on the way
  mutable std::uint64_t seenDestroyed_ = 0;  // DestroyedObjects() when the stamps were all alive
  long long rowsComputed_ = 0;
};

// Replaces, in `text`, the display references of the document's columns (relative to the data
// set of `column`, which is itself skipped) by their column variables; returns how many.
int ToStoredFormula(const TVarColumn* column, std::wstring& text);
// Checks a typed formula for column `outputId`: the empty text when it is acceptable, else the
// message (empty formula, unresolved name, circular reference of any length, derivative with
// more than its two columns, anything the parser refuses).
std::wstring CheckFormula(ObjectId outputId, const std::wstring& text);
// Gives `newSource` the formula of `existing` for the column of `target` named like the
// existing output column; references to the existing output's own data set move to `target`.
void CloneFormulaToVarSet(TVarSet* target, TFormulaColumnSource* newSource, TFormulaColumnSource* existing);
// The columns whose variables the stored formula `text` names, but `outputId`: the ones a parser
// for it binds (a few more where a name only holds a variable's text, which costs nothing).
std::vector<TVarColumn*> ColumnsNamedIn(const std::string& text, ObjectId outputId);
bool FormulaUsesColumn(const TFormulaColumnSource* source, const TVarColumn* column);

// dy/dx of two columns at a row, through the rows before, at and after it (1e308 when fewer
// than two of them hold both values).
double ColumnSlopeAt(const TVarColumn* x, const TVarColumn* y, int row);
// The column's value at `index`, without the replay limit; 1e308 outside its rows.
double ColumnValueAt(const TVarColumn* column, int index);

// A new registered formula source; it joins the document's data sources.
TFormulaColumnSource* NewFormulaColumnSource(ObjectId id, bool autoCreated);
