#include "quenvar/model/formula/formula_column.h"

#include <muParserError.h>

#include <algorithm>

#include "platform/core/string_table.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/formula/formula_text.h"
#include "quenvar/model/numerics/least_squares.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "shared/fileshare/fileshare_text.h"

namespace {

constexpr unsigned kDerivativeArgumentsText = 127;
constexpr unsigned kTypeAnExpressionText = 322;
constexpr unsigned kUnresolvedNameText = 323;
constexpr unsigned kCircularReferenceText = 324;
constexpr unsigned kCannotParseText = 325;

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

class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TFormulaColumnSource* NewFormulaColumnSource(ObjectId id, bool autoCreated) {
  return NewObject<TFormulaColumnSource>(id, OT_FORMULA_SOURCE, autoCreated);
}

TFormulaColumnSource::TFormulaColumnSource() {
  Type = OT_FORMULA_SOURCE;
}

TFormulaColumnSource::~TFormulaColumnSource() {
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
}

void TFormulaColumnSource::SubscribeToInputs() {
  for (ObjectId id : inputs_) Subscribe(id, ID);
}

std::wstring TFormulaColumnSource::SetFormula(ObjectId outputId, const std::wstring& text, bool loading) {
  if (!parser_) parser_ = std::make_unique<FormulaParser>();
  if (text.empty()) return platform::LoadString(kTypeAnExpressionText);
  BindColumnVariables(*parser_, outputId);
  AddFormulaFunctions(*parser_);

  TVarColumn* output = FindColumn(outputId);
  if (!output) return platform::LoadString(kCannotParseText);  // only a damaged file names no column
  outputId_ = outputId;
  output->FormulaSource = this;

  std::wstring wide = text;
  if (!loading) ToStoredFormula(output, wide);
  const std::string narrow = WideToAnsi(wide);
  if (narrow == parser_->GetExpr()) return std::wstring();

  const std::string previous = parser_->GetExpr();
  if (!loading) UnsubscribeFromAll(ID);
  try {
    parser_->SetExpr(narrow);
    parser_->Eval();
  } catch (const mu::ParserError&) {
    // Keep the formula that worked, and keep hearing from its columns: a source deaf to them
    // would not learn that one of them was deleted.
    if (!previous.empty()) {
      try {
        parser_->SetExpr(previous.substr(0, previous.size() - 1));  // without the blank it appended
      } catch (const mu::ParserError&) {
      }
    }
    if (!loading) SubscribeToInputs();
    return platform::LoadString(kCannotParseText);
  }

  if (derivativeMode_ != 0) {
    for (TVarColumn* column : InputColumns()) column->ParserValue = kNoValue;
  }
  inputs_.clear();
  inputWatches_.clear();
  readsUnfollowed_ = false;
  for (const auto& used : parser_->GetUsedVar()) {
    ObjectId id = 0;
    TVarColumn* column = ParseColumnVariable(used.first, &id) ? FindColumn(id) : nullptr;
    if (column && used.second == &column->ParserValue) {
      inputs_.push_back(id);
      inputWatches_.emplace_back(column);
    } else {
      readsUnfollowed_ = true;
    }
  }
  // Also when loading: a damaged file may lack the subscriptions, and a duplicate is harmless.
  SubscribeToInputs();
  derivativeMode_ = DerivativeModeOf(narrow);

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
  if (derivativeMode_ != 0) {
    for (TVarColumn* column : InputColumns()) column->ParserValue = kNoValue;
  }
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

int TFormulaColumnSource::GetRowCount() {
  if (!parser_) return 0;
  if (inputs_.empty()) return 1;
  if (counting_) return 0;
  const Guard guard(counting_);
  const TVarColumn* first = FindColumn(inputs_.front());
  return first ? first->GetCellCount() : 0;
}

double TFormulaColumnSource::EvaluateAt(int row) {
  if (!parser_ || evaluating_ || readsUnfollowed_) return kNoValue;
  const Guard guard(evaluating_);
  for (const ObjectWatch& watch : inputWatches_)
    if (!watch.Alive()) return kNoValue;  // an input is gone, whoever took its id since
  const std::vector<TVarColumn*> inputs = InputColumns();
  if (inputs.size() != inputs_.size()) return kNoValue;
  double result = kNoValue;
  try {
    if (derivativeMode_ == 0) {
      // Read every input before setting any parser value: reading a formula input evaluates it,
      // and a derivative in it sets the parser values of the columns it reads to roles or to
      // neighbouring rows.
      std::vector<double> values;
      values.reserve(inputs.size());
      for (TVarColumn* column : inputs) {
        values.push_back(column->GetValue(row));
        if (values.back() == kNoValue) return kNoValue;
      }
      for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i]->ParserValue = values[i];
      result = parser_->Eval();
    } else {
      // The inputs' values stand for their roles, first and second, which DF reads.
      if (inputs.size() >= 2) {
        inputs[0]->ParserValue = 1.0;
        inputs[1]->ParserValue = 2.0;
      }
      const DerivativeScope scope(*this, row);
      result = parser_->Eval();
    }
  } catch (const mu::ParserError&) {
    return kNoValue;
  }
  if (result >= kNoValue || result <= -kNoValue) return kNoValue;
  return result;
}

double TFormulaColumnSource::SlopeAt(bool firstIsY, int row) const {
  const std::vector<TVarColumn*> inputs = InputColumns();
  if (inputs.size() < 2) return kNoValue;
  return firstIsY ? ColumnSlopeAt(inputs[1], inputs[0], row) : ColumnSlopeAt(inputs[0], inputs[1], row);
}

bool TFormulaColumnSource::OnBroadcast(const TBroadcastMsg& msg) {
  TVarColumn* output = OutputColumn();
  if (!output || !parser_) return false;
  if (msg.code & BC_DELETED) {
    // Erasing the output column destroys this source with it.
    if (IDocumentServices* doc = DocumentServices()) doc->EraseVarColumn(outputId_);
    return true;
  }
  if (msg.code & (BC_CELLS_REMOVED | BC_CELLS_CHANGED)) {
    if (relaying_) return true;  // a circular chain read from a file
    const Guard guard(relaying_);
    const ObjectWatch watch(this);
    TBroadcastMsg relay;
    relay.code = msg.code;
    relay.first = msg.first;
    relay.count = msg.count;
    BroadcastChange(output, relay);
    if (!watch.Alive()) return true;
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

void BindColumnVariables(FormulaParser& parser, ObjectId outputId) {
  parser.ClearVar();
  for (TVarSet* set : DocumentVarSets()) {
    for (TVarColumn* column : set->VarColumns) {
      if (column->ID != outputId) parser.DefineVar(ColumnVariableName(column->ID), &column->ParserValue);
    }
  }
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
  if (text.empty()) return platform::LoadString(kTypeAnExpressionText);
  FormulaParser scratch;
  BindColumnVariables(scratch, outputId);
  AddFormulaFunctions(scratch);
  std::wstring wide = text;
  const TVarColumn* output = FindColumn(outputId);
  const int replaced = output ? ToStoredFormula(output, wide) : 0;
  const std::string stored = WideToAnsi(wide);
  try {
    scratch.SetExpr(stored);
    for (const auto& used : scratch.GetUsedVar()) {
      ObjectId id = 0;
      const TVarColumn* column = ParseColumnVariable(used.first, &id) ? FindColumn(id) : nullptr;
      if (!column) return platform::LoadStringWith(kUnresolvedNameText, AnsiToWide(used.first));
      // Any chain of formulas that leads back to the output column, not only a direct one.
      if (FormulaReaches(id, outputId, FormulaInputsOf)) {
        return platform::LoadStringWith(kCircularReferenceText, column->VarObjectName);
      }
    }
    scratch.Eval();
  } catch (const mu::ParserError&) {
    return platform::LoadString(kCannotParseText);
  }
  if (replaced > 2 && DerivativeModeOf(stored) != 0) return platform::LoadString(kDerivativeArgumentsText);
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
