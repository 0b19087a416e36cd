#include "quenvar/model/formula/formula_column.h"

#include <muParserError.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/narrow_text.h"
#include "platform/core/string_table.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/formula/formula_text.h"
#include "quenvar/model/numerics/least_squares.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/string_ids.h"

namespace {

std::vector<TVarSet*> DocumentVarSets() {
  IDocumentServices* doc = DocumentServices();
  return doc ? doc->GetVarSets() : std::vector<TVarSet*>{};
}

TVarSet* VarSetOfColumn(const TVarColumn* column) {
  IDocumentServices* doc = DocumentServices();
  return doc ? doc->FindVarSetOfColumn(column) : nullptr;
}

TVarColumn* FindColumn(ObjectId id) {
  TBroadcast* object = FindObject(id);
  return object && object->Type == OT_VARCOLUMN ? dynamic_cast<TVarColumn*>(object) : nullptr;
}

std::wstring ReferenceRelativeTo(const TVarColumn* column, const TVarSet* ownSet) {
  const TVarSet* set = VarSetOfColumn(column);
  return DisplayReference(set ? set->VarObjectName : std::wstring(), column->VarObjectName, set == ownSet);
}

void Trim(std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

int DerivativeModeOf(const std::string& stored) {
  if (stored.find("DF(_") != std::string::npos) return 1;
  if (stored.find("DF2(_") != std::string::npos) return 2;
  return 0;
}

// The inputs a column's formula reads; none for other columns.
std::vector<ObjectId> FormulaInputsOf(ObjectId id) {
  const TVarColumn* column = FindColumn(id);
  if (!column || column->ColumnVarMode != CVM_FORMULA) return {};
  const auto* source = dynamic_cast<const TFormulaColumnSource*>(column->FormulaSource);
  return source ? source->InputColumnIds() : std::vector<ObjectId>{};
}

// A parser for the stored formula `text` with the formula functions and the columns the text
// names (but `outputId`) bound to `variables`, one each.
std::unique_ptr<FormulaParser> BoundParser(const std::string& text, ObjectId outputId,
                                           std::unique_ptr<double[]>& variables) {
  auto parser = std::make_unique<FormulaParser>();
  const std::vector<TVarColumn*> columns = ColumnsNamedIn(text, outputId);
  variables = std::make_unique<double[]>(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    variables[i] = kNoValue;
    parser->DefineVar(ColumnVariableName(columns[i]->ID), &variables[i]);
  }
  AddFormulaFunctions(*parser);
  return parser;
}

// Changes relayed from the columns formulas read to the formula columns go out one after another
// rather than one inside the other, so a chain of any length costs no stack. A source relays once
// in a round, which also ends a circle read from a file.
struct RelayRound {
  struct Pending {
    ObjectWatch column;
    TVarColumn* output;
    TBroadcastMsg message;
  };
  std::deque<Pending> pending;
  std::set<ObjectId> relayed;
  bool running = false;
};

RelayRound& Relays() {
  static RelayRound round;
  return round;
}

// How many sources hold rows still valid: while none does, a change has nothing to mark stale
// beyond its own source (a file being read, a document being cleared).
int g_holdingSources = 0;

// While a change is being delivered and relayed down a chain, how far each source was marked
// stale already, with the formulas below it: the relays that follow walk no further, so a change
// costs one walk of the chain, not one per formula on it. Any source computing its rows meanwhile
// may be below a marked one: the marks are then forgotten and the next walk goes all the way.
struct StaleMarks {
  std::unordered_map<const TFormulaColumnSource*, int> from;
  int delivering = 0;
};

StaleMarks& Marks() {
  static StaleMarks marks;
  return marks;
}

class Delivery {
 public:
  Delivery() { ++Marks().delivering; }
  ~Delivery() {
    if (--Marks().delivering == 0) Marks().from.clear();
  }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
};

class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool& flag_;
};

// Fewer rows than this are evaluated one by one rather than handed to the parser at once: binding
// its arrays compiles the formula again, which costs about what a few thousand rows gain.
constexpr std::size_t kRowsAtOnce = 4096;

}  // namespace

// How a recompute reads one input column: its stored rows (or the rows a formula keeps), the rows
// of a formula computed before it in the same recompute, or, for a source of another kind, row by
// row.
struct TFormulaColumnSource::InputRows {
  const TVarColumn* column = nullptr;
  int rows = 0;                      // as its GetCellCount gives them
  const double* stored = nullptr;    // a stored column's values, or a formula's kept rows
  const double* computed = nullptr;  // a formula column's values, from row computedFirst on
  int computedFirst = 0;

  double At(int row) const {
    if (row < 0 || row >= rows) return kNoValue;
    if (stored) return stored[row];
    if (computed) return computed[row - computedFirst];
    return column->GetValue(row);
  }
  // Where the values from `row` up to `rows` lie, for reading them without checks; null for a
  // source of another kind or a row it does not hold.
  const double* From(int row) const {
    if (row < 0 || row >= rows) return nullptr;
    if (stored) return stored + row;
    if (computed) return computed + (row - computedFirst);
    return nullptr;
  }
};

// One recompute of a formula column over a range of rows (formula_column.h): every formula it
// reads through, found by a walk without recursion and put after the formulas it reads, is
// evaluated once over the rows its readers need (one more on each side for a derivative), with
// its inputs resolved and its rows counted once; a formula whose kept rows are fresh is read
// like a stored column instead. A formula's values are let go as soon as the last one that reads
// them is done, so a chain holds two columns of values at a time.
class FormulaRecompute {
 public:
  explicit FormulaRecompute(TFormulaColumnSource& root) { Collect(root); }

  // Whether the root may keep what this computes: no circle, every input followed, no source of
  // another kind on the way.
  bool Keepable() const {
    for (const Node& node : nodes_) {
      if (node.circular || !node.valid) return false;
      for (std::size_t i = 0; i < node.inputs.size(); ++i) {
        const TVarColumn* input = node.inputs[i];
        if (node.inputNodes[i] < 0 && !node.kept[i] && input->FormulaSource) return false;
      }
    }
    return true;
  }

  // Every column the computed rows depend on, as it is now: the formula columns computed on the
  // way, the columns read and what the formulas whose kept rows were read depend on. Gives how
  // many derivatives lie on the way, the rows before a change that it can reach.
  int TakeStamps(std::vector<TFormulaColumnSource::ColumnStamp>& stamps) const {
    int derivatives = 0;
    for (const Node& node : nodes_) derivatives += node.source->derivativeMode_ != 0 ? 1 : 0;
    std::unordered_set<const TVarColumn*> seen;
    const auto add = [&](const TVarColumn* column) {
      if (column && seen.insert(column).second) stamps.emplace_back(column);
    };
    for (std::size_t n = 1; n < nodes_.size(); ++n) add(nodes_[n].column);
    for (const Node& node : nodes_) {
      for (std::size_t i = 0; i < node.inputs.size(); ++i) {
        if (node.inputNodes[i] >= 0) continue;
        add(node.inputs[i]);
        if (const TFormulaColumnSource* kept = node.kept[i]) {
          derivatives += kept->derivatives_;
          for (const auto& stamp : kept->stamps_) {
            if (seen.insert(stamp.column).second) stamps.push_back(stamp);
          }
        }
      }
    }
    return derivatives;
  }

  void Run(int first, int count, double* out) {
    nodes_[0].first = first;
    nodes_[0].last = first + count - 1;
    CountRows();
    SpreadNeeds();
    for (const int n : order_) {
      Node& node = At(n);
      if (node.first > node.last) continue;
      double* values = out;
      if (n != 0) {
        node.values.assign(static_cast<std::size_t>(node.last - node.first + 1), kNoValue);
        values = node.values.data();
      }
      Evaluate(node, values);
      for (const int input : node.inputNodes) {
        if (input >= 0 && --At(input).readersLeft == 0) std::vector<double>().swap(At(input).values);
      }
    }
  }

 private:
  using InputRows = TFormulaColumnSource::InputRows;

  struct Node {
    TFormulaColumnSource* source = nullptr;
    const TVarColumn* column = nullptr;  // the column it computes (none for a root without one)
    std::vector<const TVarColumn*> inputs;
    std::vector<int> inputNodes;                    // per input, the node computing it, or -1
    std::vector<const TFormulaColumnSource*> kept;  // per input, the formula whose kept rows it reads
    bool valid = false;                             // the inputs resolved: else every row has no value
    bool circular = false;
    int rows = 0;   // its column's GetCellCount
    int first = 0;  // the rows its readers need
    int last = -1;
    std::vector<double> values;  // from row `first` on
    int readersLeft = 0;
  };

  // The formula of `column` when it is one of ours.
  static TFormulaColumnSource* SourceOf(const TVarColumn* column) {
    return column ? dynamic_cast<TFormulaColumnSource*>(column->FormulaSource) : nullptr;
  }

  int Add(TFormulaColumnSource* source, const TVarColumn* column) {
    Node node;
    node.source = source;
    node.column = column;
    node.valid = source->ResolveInputs(node.inputs);
    node.inputNodes.assign(node.inputs.size(), -1);
    node.kept.assign(node.inputs.size(), nullptr);
    index_[source] = static_cast<int>(nodes_.size());
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
  }

  // Depth first without recursion; `order_` lists each node after the nodes it reads. A formula
  // met again while its own inputs are still being walked closes a circle: every formula on it
  // is marked and gives no values.
  void Collect(TFormulaColumnSource& root) {
    Add(&root, root.OutputColumn());
    std::vector<std::pair<int, std::size_t>> walk{{0, 0}};  // a node and its next input
    std::vector<bool> open{true};
    while (!walk.empty()) {
      const int n = walk.back().first;
      const std::size_t i = walk.back().second;
      if (!At(n).valid || i == At(n).inputs.size()) {
        open[static_cast<std::size_t>(n)] = false;
        order_.push_back(n);
        walk.pop_back();
        continue;
      }
      ++walk.back().second;
      const TVarColumn* input = At(n).inputs[i];
      TFormulaColumnSource* source = SourceOf(input);
      if (!source) continue;
      if (source != &root && source->Fresh()) {
        At(n).kept[i] = source;
        continue;
      }
      const auto found = index_.find(source);
      int m = 0;
      if (found == index_.end()) {
        m = Add(source, input);
        open.push_back(true);
        walk.emplace_back(m, 0);
      } else {
        m = found->second;
        if (open[static_cast<std::size_t>(m)]) {
          for (auto step = walk.rbegin(); step != walk.rend(); ++step) {
            At(step->first).circular = true;
            if (step->first == m) break;
          }
        }
      }
      At(n).inputNodes[i] = m;
      ++At(m).readersLeft;
    }
  }

  Node& At(int n) { return nodes_[static_cast<std::size_t>(n)]; }
  const Node& At(int n) const { return nodes_[static_cast<std::size_t>(n)]; }

  int InputRowsOf(const Node& node, std::size_t i) const {
    const int m = node.inputNodes[i];
    return m >= 0 ? At(m).rows : node.inputs[i]->GetCellCount();
  }

  // Each formula's rows from those of its first input, counted before it.
  void CountRows() {
    for (const int n : order_) {
      Node& node = At(n);
      int sourceRows = 0;
      if (node.circular) {
        sourceRows = 0;
      } else if (!node.valid) {
        sourceRows = node.source->ChainRowCount();
      } else {
        sourceRows = node.inputs.empty() ? 1 : InputRowsOf(node, 0);
      }
      if (node.column) {
        const bool computed = node.column->ColumnVarMode == CVM_FORMULA;
        node.rows = node.column->LimitedRowCount(computed ? sourceRows : static_cast<int>(node.column->Values.size()));
      }
    }
  }

  // The rows each formula's readers need, from the root down: the same rows, and for a derivative
  // the neighbours on either side.
  void SpreadNeeds() {
    for (auto n = order_.rbegin(); n != order_.rend(); ++n) {
      const Node& node = At(*n);
      if (node.first > node.last || node.circular || !node.valid) continue;
      const int margin = node.source->derivativeMode_ != 0 ? 1 : 0;
      for (const int m : node.inputNodes) {
        if (m < 0) continue;
        Node& input = At(m);
        const int first = std::max(node.first - margin, 0);
        const int last = std::min(node.last + margin, input.rows - 1);
        if (first > last) continue;
        if (input.first > input.last) {
          input.first = first;
          input.last = last;
        } else {
          input.first = std::min(input.first, first);
          input.last = std::max(input.last, last);
        }
      }
    }
  }

  void Evaluate(const Node& node, double* out) {
    const std::size_t count = static_cast<std::size_t>(node.last - node.first + 1);
    if (node.circular || !node.valid) {
      std::fill(out, out + count, kNoValue);
      return;
    }
    rows_.resize(node.inputs.size());
    for (std::size_t i = 0; i < node.inputs.size(); ++i) {
      InputRows& rows = rows_[i];
      rows = InputRows();
      rows.column = node.inputs[i];
      rows.rows = InputRowsOf(node, i);
      const int m = node.inputNodes[i];
      if (m >= 0) {
        rows.computed = At(m).values.data();
        rows.computedFirst = At(m).first;
      } else if (node.kept[i]) {
        rows.stored = node.kept[i]->kept_.data();
      } else if (!rows.column->FormulaSource) {
        rows.stored = rows.column->Values.data();
      }
    }
    TFormulaColumnSource& source = *node.source;
    const std::vector<double*>& variables = source.inputVariables_;
    if (source.derivativeMode_ == 0) {
      // The rows every input holds are read straight from their values; the rest through At.
      const std::size_t n = rows_.size();
      int direct = node.last + 1;
      from_.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        from_[i] = rows_[i].From(node.first);
        direct = from_[i] ? std::min(direct, rows_[i].rows) : node.first;
      }
      const auto count = static_cast<std::size_t>(std::max(direct - node.first, 0));
      // Many rows go to the parser in one call; a few are not worth binding its arrays.
      const bool atOnce = count >= kRowsAtOnce && source.EvaluateAtOnce(from_.data(), static_cast<int>(count), out);
      if (!atOnce && n == 1) {
        EvaluateDirect<1>(source, count, out);
      } else if (!atOnce && n == 2) {
        EvaluateDirect<2>(source, count, out);
      } else if (!atOnce) {
        EvaluateDirect<0>(source, count, out);
      }
      for (int row = node.first + static_cast<int>(count); row <= node.last; ++row) {
        std::size_t i = 0;
        for (; i < n; ++i) {
          const double input = rows_[i].At(row);
          if (input == kNoValue) break;
          *variables[i] = input;
        }
        out[row - node.first] = i == n ? source.EvaluateOnce() : kNoValue;
      }
      return;
    }
    // The inputs' values stand for their roles, first and second, which DF reads.
    if (variables.size() >= 2) {
      *variables[0] = 1.0;
      *variables[1] = 2.0;
    }
    source.reading_ = rows_.data();
    for (int row = node.first; row <= node.last; ++row) {
      const DerivativeScope scope(source, row);
      out[row - node.first] = source.EvaluateOnce();
    }
    source.reading_ = nullptr;
  }

  // The first `count` rows from from_, whose inputs have them all: the loop most of a recompute
  // runs, kept to the reads and the evaluation. N inputs, or as many as from_ holds for 0.
  template <std::size_t N>
  void EvaluateDirect(TFormulaColumnSource& source, std::size_t count, double* out) {
    const std::size_t n = N ? N : from_.size();
    const double* const* from = from_.data();
    double* const* variables = source.inputVariables_.data();
    FormulaParser& parser = *source.parser_;
    std::size_t k = 0;
    while (k < count) {
      try {
        for (; k < count; ++k) {
          std::size_t i = 0;
          for (; i < n; ++i) {
            const double input = from[i][k];
            if (input == kNoValue) break;
            *variables[i] = input;
          }
          double value = kNoValue;
          if (i == n) {
            value = parser.Eval();
            if (value >= kNoValue || value <= -kNoValue) value = kNoValue;
          }
          out[k] = value;
        }
      } catch (const mu::ParserError&) {
        out[k++] = kNoValue;
      }
    }
  }

  std::vector<Node> nodes_;  // the root first
  std::unordered_map<const TFormulaColumnSource*, int> index_;
  std::vector<int> order_;
  std::vector<InputRows> rows_;
  std::vector<const double*> from_;
};

TFormulaColumnSource::ColumnStamp::ColumnStamp(const TVarColumn* c)
    : watch(c),
      column(c),
      data(c->Values.data()),
      end(c->Values.data() + c->Values.size()),
      replayLimit(c->ReplayLimit),
      mode(c->ColumnVarMode),
      source(c->FormulaSource) {}

inline bool TFormulaColumnSource::ColumnStamp::Same() const {
  return column->Values.data() == data && column->Values.data() + column->Values.size() == end &&
         column->ReplayLimit == replayLimit && column->ColumnVarMode == mode && column->FormulaSource == source;
}

inline bool TFormulaColumnSource::ColumnStamp::Matches() const {
  return watch.Alive() && Same();
}

int TFormulaColumnSource::ColumnStamp::RowsKept() const {
  if (!watch.Alive() || column->ReplayLimit != replayLimit || column->ColumnVarMode != mode ||
      column->FormulaSource != source)
    return 0;
  const std::size_t before = static_cast<std::size_t>(end - data);
  const std::size_t now = column->Values.size();
  if (now > before) return static_cast<int>(before);
  return now == before && column->Values.data() == data ? INT_MAX : 0;
}

inline bool TFormulaColumnSource::Fresh() const {
  if (stale_) return false;
  // Columns are looked at only while all of them exist: one count says so until any object goes.
  if (seenDestroyed_ != DestroyedObjects()) {
    for (const ColumnStamp& stamp : stamps_)
      if (!stamp.watch.Alive()) return false;
    seenDestroyed_ = DestroyedObjects();
  }
  bool same = true;
  for (const ColumnStamp& stamp : stamps_) same = same && stamp.Same();
  return same;
}

TFormulaColumnSource* NewFormulaColumnSource(ObjectId id, bool autoCreated) {
  return NewObject<TFormulaColumnSource>(id, OT_FORMULA_SOURCE, autoCreated);
}

TFormulaColumnSource::TFormulaColumnSource() {
  Type = OT_FORMULA_SOURCE;
}

TFormulaColumnSource::~TFormulaColumnSource() {
  if (holds_) --g_holdingSources;
  Marks().from.erase(this);
  if (TVarColumn* output = OutputColumn()) {
    if (output->FormulaSource == this) output->FormulaSource = nullptr;
  }
}

std::string TFormulaColumnSource::StoredFormula() const {
  return parser_ ? parser_->GetExpr() : std::string();
}

TVarColumn* TFormulaColumnSource::OutputColumn() const {
  return outputId_ ? FindColumn(outputId_) : nullptr;
}

std::vector<TVarColumn*> TFormulaColumnSource::InputColumns() const {
  std::vector<TVarColumn*> columns;
  for (ObjectId id : inputs_) {
    if (TVarColumn* column = FindColumn(id)) columns.push_back(column);
  }
  return columns;
}

void TFormulaColumnSource::ForgetOutputColumn() {
  outputId_ = 0;
  MarkStale(0, nullptr);
}

void TFormulaColumnSource::SubscribeToInputs() {
  for (ObjectId id : inputs_) Subscribe(id, ID);
}

std::wstring TFormulaColumnSource::SetFormula(ObjectId outputId, const std::wstring& text, bool loading) {
  if (text.empty()) return platform::LoadString(kStringTypeAnExpression);
  TVarColumn* output = FindColumn(outputId);
  if (!output) return platform::LoadString(kStringCannotParse);  // only a damaged file names no column
  outputId_ = outputId;
  output->FormulaSource = this;

  std::wstring wide = text;
  if (!loading) ToStoredFormula(output, wide);
  const std::string narrow = WideToAnsi(wide);
  if (parser_ && narrow == parser_->GetExpr()) return std::wstring();

  std::unique_ptr<double[]> variables;
  std::unique_ptr<FormulaParser> parser = BoundParser(narrow, outputId, variables);
  if (!loading) UnsubscribeFromAll(ID);
  try {
    parser->SetExpr(narrow);
    parser->Eval();
  } catch (const mu::ParserError&) {
    // Keep the formula that worked, and keep hearing from its columns: a source deaf to them
    // would not learn that one of them was deleted. A first formula that fails stays as written,
    // without values, so saving keeps it.
    if (!parsed_) {
      parser_ = std::move(parser);
      variables_ = std::move(variables);
      MarkStale(0, nullptr);
    }
    if (!loading) SubscribeToInputs();
    return platform::LoadString(kStringCannotParse);
  }
  parser_ = std::move(parser);
  variables_ = std::move(variables);
  rowsParser_.reset();
  parsed_ = true;

  inputs_.clear();
  inputWatches_.clear();
  inputVariables_.clear();
  readsUnfollowed_ = false;
  for (const auto& used : parser_->GetUsedVar()) {
    ObjectId id = 0;
    TVarColumn* column = ParseColumnVariable(used.first, &id) ? FindColumn(id) : nullptr;
    if (column && used.first == ColumnVariableName(id)) {
      inputs_.push_back(id);
      inputWatches_.emplace_back(column);
      inputVariables_.push_back(used.second);
    } else {
      readsUnfollowed_ = true;
    }
  }
  // Also when loading: a damaged file may lack the subscriptions, and a duplicate is harmless.
  SubscribeToInputs();
  derivativeMode_ = DerivativeModeOf(narrow);
  MarkStale(0, nullptr);

  if (!loading) {
    Subscribe(ID, outputId);
    output->SetCellCount(0, false);
    TBroadcastMsg msg;
    msg.code = BC_CELLS_REMOVED | BC_CELLS_CHANGED;
    msg.first = 0;
    msg.count = -1;
    BroadcastChange(output, msg);
  }
  return std::wstring();
}

std::wstring TFormulaColumnSource::GetDisplayFormula() {
  if (!parser_) return std::wstring();
  std::wstring text = AnsiToWide(parser_->GetExpr());
  Trim(text);
  const TVarColumn* output = OutputColumn();
  const TVarSet* ownSet = output ? VarSetOfColumn(output) : nullptr;
  try {
    for (const auto& used : parser_->GetUsedVar()) {
      ObjectId id = 0;
      const TVarColumn* column = ParseColumnVariable(used.first, &id) ? FindColumn(id) : nullptr;
      if (!column) continue;  // a column a damaged file names: its variable stays in view
      ReplaceEachOccurrence(text, AnsiToWide(used.first), ReferenceRelativeTo(column, ownSet));
    }
  } catch (const mu::ParserError&) {
    // A formula read from a file that does not parse is shown as it is stored.
  }
  return text;
}

int TFormulaColumnSource::ChainRowCount() {
  // Along the chain of first inputs, in a loop: a chain of any length costs no stack, and a
  // circle read from a file has no rows.
  int limit = INT_MAX;
  int rows = 0;
  int visited = 0;
  for (TFormulaColumnSource* source = this;;) {
    if (!source->parsed_ || source->counting_) break;
    if (source->inputs_.empty()) {
      rows = 1;
      break;
    }
    source->counting_ = true;
    ++visited;
    const TVarColumn* first = FindColumn(source->inputs_.front());
    if (!first) break;
    auto* next =
        first->ColumnVarMode == CVM_FORMULA ? dynamic_cast<TFormulaColumnSource*>(first->FormulaSource) : nullptr;
    if (!next) {
      rows = first->GetCellCount();
      break;
    }
    limit = first->LimitedRowCount(limit);
    source = next;
  }
  for (TFormulaColumnSource* source = this; visited-- > 0;) {
    source->counting_ = false;
    if (visited > 0) source = static_cast<TFormulaColumnSource*>(FindColumn(source->inputs_.front())->FormulaSource);
  }
  return std::min(rows, limit);
}

bool TFormulaColumnSource::Keep() {
  if (evaluating_ || unkeepable_) return false;
  if (Fresh()) return true;
  // A change nobody announced says nothing of which rows it touched, but rows added at the end
  // are taken for appended: a pull's columns grow first and announce their rows one by one.
  for (const ColumnStamp& stamp : stamps_) {
    const int kept = stamp.RowsKept();
    if (kept != INT_MAX) validRows_ = std::min(validRows_, std::max(0, kept - derivatives_));
  }
  const Guard guard(evaluating_);
  FormulaRecompute recompute(*this);
  if (!recompute.Keepable()) {
    unkeepable_ = true;
    std::vector<double>().swap(kept_);
    stamps_.clear();
    validRows_ = 0;
    stale_ = true;
    CountHolding();
    return false;
  }
  const int rows = ChainRowCount();
  kept_.resize(static_cast<std::size_t>(rows), kNoValue);
  validRows_ = std::min(validRows_, rows);
  if (validRows_ < rows) {
    recompute.Run(validRows_, rows - validRows_, kept_.data() + validRows_);
    rowsComputed_ += rows - validRows_;
  }
  stamps_.clear();
  derivatives_ = recompute.TakeStamps(stamps_);
  validRows_ = rows;
  stale_ = false;
  CountHolding();
  Marks().from.clear();
  return true;
}

void TFormulaColumnSource::CountHolding() {
  const bool holds = !stale_ || validRows_ > 0;
  if (holds != holds_) g_holdingSources += holds ? 1 : -1;
  holds_ = holds;
}

void TFormulaColumnSource::MarkStale(int row, const TVarColumn* announced) {
  // Through every formula that reads this one, by a walk without recursion. A formula reached
  // again by another road with an earlier row (a derivative on one side) starts over from row 0,
  // so a circle read from a file ends after two rounds.
  StaleMarks& marks = Marks();
  std::vector<std::pair<TFormulaColumnSource*, int>> walk{{this, row}};
  std::unordered_map<TFormulaColumnSource*, int> reached{{this, row}};
  while (!walk.empty()) {
    TFormulaColumnSource* source = walk.back().first;
    const int from = std::max(0, walk.back().second - (source->derivativeMode_ != 0 ? 1 : 0));
    walk.pop_back();
    if (marks.delivering) {
      const auto marked = marks.from.find(source);
      if (marked != marks.from.end() && marked->second <= from) continue;  // it and all below it
    }
    source->stale_ = true;
    source->unkeepable_ = false;
    source->validRows_ = std::min(source->validRows_, from);
    source->CountHolding();
    if (announced) {
      for (ColumnStamp& stamp : source->stamps_)
        if (stamp.column == announced && stamp.watch.Alive()) stamp = ColumnStamp(announced);
    }
    const TVarColumn* output = source->OutputColumn();
    if (!output || g_holdingSources == 0) continue;
    if (marks.delivering) {
      const auto [at, first] = marks.from.emplace(source, from);
      if (!first) at->second = std::min(at->second, from);
    }
    for (const ObjectId id : output->BroadcastTos) {
      auto* reader = dynamic_cast<TFormulaColumnSource*>(FindObject(id));
      if (!reader || !FormulaUsesColumn(reader, output)) continue;
      const auto [at, first] = reached.emplace(reader, from);
      if (!first && at->second <= from) continue;
      if (!first) at->second = 0;
      walk.emplace_back(reader, at->second);
    }
  }
}

int TFormulaColumnSource::GetRowCount() {
  return Keep() ? static_cast<int>(kept_.size()) : ChainRowCount();
}

IFormulaRows::Kept TFormulaColumnSource::KeptRows() {
  // The rows a table or a graph reads one by one cost this check each.
  if (!(Fresh() && !evaluating_) && !Keep()) return {};
  return {kept_.data(), static_cast<int>(kept_.size())};
}

double TFormulaColumnSource::EvaluateAt(int row) {
  const Kept kept = KeptRows();
  if (kept.rows && row >= 0 && row < kept.count) return kept.rows[row];
  double value = kNoValue;
  EvaluateUnkept(row, 1, &value);
  return value;
}

void TFormulaColumnSource::EvaluateRows(int first, int count, double* out) {
  if (count <= 0) return;
  const Kept kept = KeptRows();
  if (kept.rows && first >= 0 && count <= kept.count - first) {
    std::copy(kept.rows + first, kept.rows + first + count, out);
    return;
  }
  EvaluateUnkept(first, count, out);
}

void TFormulaColumnSource::EvaluateUnkept(int first, int count, double* out) {
  if (count <= 0) return;
  if (evaluating_) {
    std::fill(out, out + count, kNoValue);
    return;
  }
  const Guard guard(evaluating_);
  if (count == 1 && EvaluateRowOfStoredInputs(first, *out)) return;
  FormulaRecompute(*this).Run(first, count, out);
}

bool TFormulaColumnSource::EvaluateRowOfStoredInputs(int row, double& out) {
  if (!parsed_ || readsUnfollowed_ || derivativeMode_ != 0) return false;
  out = kNoValue;
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    if (!inputWatches_[i].Alive()) return true;  // an input is gone, whoever took its id since
    const TVarColumn* column = FindColumn(inputs_[i]);
    if (!column) return true;
    if (column->FormulaSource) return false;  // a formula input: a recompute reads it
    const double value = column->GetValue(row);
    if (value == kNoValue) return true;
    *inputVariables_[i] = value;
  }
  out = EvaluateOnce();
  return true;
}

bool TFormulaColumnSource::ResolveInputs(std::vector<const TVarColumn*>& columns) const {
  columns.clear();
  if (!parsed_ || readsUnfollowed_) return false;
  for (const ObjectWatch& watch : inputWatches_)
    if (!watch.Alive()) return false;  // an input is gone, whoever took its id since
  for (const ObjectId id : inputs_) {
    const TVarColumn* column = FindColumn(id);
    if (!column) return false;
    columns.push_back(column);
  }
  return true;
}

double TFormulaColumnSource::EvaluateOnce() {
  double result = kNoValue;
  try {
    result = parser_->Eval();
  } catch (const mu::ParserError&) {
    return kNoValue;
  }
  if (result >= kNoValue || result <= -kNoValue) return kNoValue;
  return result;
}

bool TFormulaColumnSource::EvaluateAtOnce(const double* const* inputs, int count, double* out) {
  const std::string formula = parser_->GetExpr();
  try {
    if (!rowsParser_) {
      rowsParser_ = std::make_unique<FormulaParser>();
      AddFormulaFunctions(*rowsParser_);
    }
    // The arrays move between recomputes, so the variables are bound anew each time; the
    // parser only reads them.
    for (std::size_t i = 0; i < inputs_.size(); ++i)
      rowsParser_->DefineVar(ColumnVariableName(inputs_[i]), const_cast<double*>(inputs[i]));
    if (rowsParser_->GetExpr() != formula) rowsParser_->SetExpr(formula.substr(0, formula.size() - 1));
    rowsParser_->EvalRows(out, count);
  } catch (const mu::ParserError&) {
    rowsParser_.reset();
    return false;
  }
  // A row with a missing input has no value, whatever the parser made of the marker.
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    const double* input = inputs[i];
    for (int k = 0; k < count; ++k) out[k] = input[k] == kNoValue ? kNoValue : out[k];
  }
  for (int k = 0; k < count; ++k) out[k] = out[k] >= kNoValue || out[k] <= -kNoValue ? kNoValue : out[k];
  return true;
}

double TFormulaColumnSource::SlopeAt(bool firstIsY, int row) const {
  if (!reading_ || inputs_.size() < 2) return kNoValue;
  const InputRows& a = reading_[0];
  const InputRows& b = reading_[1];
  const InputRows& x = firstIsY ? b : a;
  const InputRows& y = firstIsY ? a : b;
  return SlopeThroughNeighbours([&x](int r) { return x.At(r); }, [&y](int r) { return y.At(r); }, row);
}

bool TFormulaColumnSource::OnBroadcast(const TBroadcastMsg& msg) {
  TVarColumn* output = OutputColumn();
  if (!output || !parser_) return false;
  const Delivery delivery;
  const auto* sender = dynamic_cast<const TVarColumn*>(msg.sender);
  if (msg.code & BC_DELETED) {
    // The formulas reading this one hear of its column's end in turn: no walk down the chain.
    stale_ = true;
    validRows_ = 0;
    CountHolding();
    // Erasing the output column destroys this source with it.
    if (IDocumentServices* doc = DocumentServices()) doc->EraseVarColumn(outputId_);
    return true;
  }
  // Before any window hears of the change, every formula it reaches is stale: a window that
  // reads another formula of the chain first must not see its old rows.
  if (msg.code & (BC_MODE_CHANGED | BC_SOURCE_REMOVED)) {
    MarkStale(0, sender);
  } else if (msg.code & (BC_CELLS_REMOVED | BC_CELLS_CHANGED)) {
    MarkStale(msg.first, sender);
  }
  if (msg.code & (BC_CELLS_REMOVED | BC_CELLS_CHANGED)) {
    RelayRound& round = Relays();
    if (!round.relayed.insert(ID).second) return true;  // relayed in this round already
    TBroadcastMsg relay;
    relay.code = msg.code;
    relay.first = msg.first;
    relay.count = msg.count;
    round.pending.push_back({ObjectWatch(output), output, relay});
    if (round.running) return true;  // the round under way sends it
    round.running = true;
    struct EndRound {
      RelayRound& round;
      ~EndRound() {
        round.pending.clear();
        round.relayed.clear();
        round.running = false;
      }
    } end{round};
    while (!round.pending.empty()) {
      RelayRound::Pending next = round.pending.front();
      round.pending.pop_front();
      if (next.column.Alive()) BroadcastChange(next.output, next.message);
    }
    return true;
  }
  return false;
}

bool TFormulaColumnSource::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  std::wstring equation;
  ObjectId output = 0;
  ForEachChildElement(element, [&](const pugi::xml_node& child) {
    if (IsElement(child, "Broadcast")) {
      TBroadcast::ReadXml(child);
    } else if (IsElement(child, "FormulaEquation")) {
      equation = Utf8ToWide(ElementText(child));
    } else if (IsElement(child, "FormulaOutColumnID")) {
      output = StrToInt(ElementText(child));
    }
  });
  // Written with the blank the parser appends, which reading drops unless it was encoded: the
  // parser appends it again.
  if (!equation.empty() && equation.back() == L' ') equation.pop_back();
  SetFormula(output, equation, true);
  return true;
}

void TFormulaColumnSource::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("FormulaColumnSource");
  out.Attribute("ID", IntToStr(ID));
  TBroadcast::WriteXml(out);
  AppendTextElement(out, "FormulaEquation", StoredFormula());
  AppendTextElement(out, "FormulaOutColumnID", IntToStr(outputId_));
  out.EndElement();
}

std::vector<TVarColumn*> ColumnsNamedIn(const std::string& text, ObjectId outputId) {
  std::set<ObjectId> ids;
  for (std::size_t at = text.find('_'); at != std::string::npos; at = text.find('_', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at + 1 || end >= text.size() || text[end] != '_') continue;
    ObjectId id = 0;
    const std::string name = text.substr(at, end + 1 - at);
    if (ParseColumnVariable(name, &id) && name == ColumnVariableName(id) && id != outputId) ids.insert(id);
  }
  std::vector<TVarColumn*> columns;
  for (const ObjectId id : ids) {
    if (TVarColumn* column = FindColumn(id)) columns.push_back(column);
  }
  return columns;
}

int ToStoredFormula(const TVarColumn* column, std::wstring& text) {
  const TVarSet* ownSet = VarSetOfColumn(column);
  int replaced = 0;
  for (TVarSet* set : DocumentVarSets()) {
    for (const TVarColumn* other : set->VarColumns) {
      if (other == column) continue;
      replaced +=
          ReplaceEachOccurrence(text, ReferenceRelativeTo(other, ownSet), AnsiToWide(ColumnVariableName(other->ID)));
    }
  }
  return replaced;
}

std::wstring CheckFormula(ObjectId outputId, const std::wstring& text) {
  if (text.empty()) return platform::LoadString(kStringTypeAnExpression);
  std::wstring wide = text;
  const TVarColumn* output = FindColumn(outputId);
  const int replaced = output ? ToStoredFormula(output, wide) : 0;
  const std::string stored = WideToAnsi(wide);
  std::unique_ptr<double[]> variables;
  const std::unique_ptr<FormulaParser> scratch = BoundParser(stored, outputId, variables);
  try {
    scratch->SetExpr(stored);
    for (const auto& used : scratch->GetUsedVar()) {
      ObjectId id = 0;
      const TVarColumn* column = ParseColumnVariable(used.first, &id) ? FindColumn(id) : nullptr;
      if (!column) return platform::LoadStringWith(kStringUnresolvedName, AnsiToWide(used.first));
      // Any chain of formulas that leads back to the output column, not only a direct one.
      if (FormulaReaches(id, outputId, FormulaInputsOf)) {
        return platform::LoadStringWith(kStringCircularReference, column->VarObjectName);
      }
    }
    scratch->Eval();
  } catch (const mu::ParserError&) {
    return platform::LoadString(kStringCannotParse);
  }
  if (replaced > 2 && DerivativeModeOf(stored) != 0) return platform::LoadString(kStringDerivativeArguments);
  return std::wstring();
}

void CloneFormulaToVarSet(TVarSet* target, TFormulaColumnSource* newSource, TFormulaColumnSource* existing) {
  const TVarColumn* existingOutput = existing ? existing->OutputColumn() : nullptr;
  if (!target || !newSource || !existingOutput) return;
  const ObjectId column = target->FindColumnIdByName(existingOutput->VarObjectName);
  if (column == 0) return;
  newSource->SetFormula(column, existing->GetDisplayFormula(), false);
}

bool FormulaUsesColumn(const TFormulaColumnSource* source, const TVarColumn* column) {
  if (!source || !column) return false;
  const auto& inputs = source->InputColumnIds();
  return std::find(inputs.begin(), inputs.end(), column->ID) != inputs.end();
}

double ColumnSlopeAt(const TVarColumn* x, const TVarColumn* y, int row) {
  if (!x || !y) return kNoValue;
  return SlopeThroughNeighbours([x](int r) { return x->GetValue(r); }, [y](int r) { return y->GetValue(r); }, row);
}

double ColumnValueAt(const TVarColumn* column, int index) {
  if (!column) return kNoValue;
  const bool formula = column->ColumnVarMode == CVM_FORMULA && column->FormulaSource;
  const int count = formula ? column->FormulaSource->GetRowCount() : static_cast<int>(column->Values.size());
  if (index < 0 || index >= count) return kNoValue;
  return formula ? column->FormulaSource->EvaluateAt(index) : column->Values[static_cast<std::size_t>(index)];
}
