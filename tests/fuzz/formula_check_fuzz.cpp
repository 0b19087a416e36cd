// A typed formula, whatever its bytes, ends in an error text from CheckFormula or in a formula
// column whose rows evaluate: no crash, no hang, no exception. The experiment holds two data sets
// and a chain of formula columns, so references, chains, derivatives and cycles are reachable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/narrow_text.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/formula/formula_column.h"

namespace {

class Experiment : public CRuvaDocBase {
 public:
  Experiment() {
    TVarSet* run = AddSet(2, L"Data Set");
    a = AddColumn(run, 4, L"A", {0, 1, 2, 3, 1e308, 5});
    AddColumn(run, 5, L"B", {1, -1, 0.5, 1e300, -1e300, 0});
    AddFormula(run, L"C", L"\"A\"*\"B\"");
    AddFormula(run, L"D", L"DF(\"C\",\"A\")");
    AddColumn(AddSet(0, L"S"), 0, L"A", {2, 4, 8});
    output = AddColumn(run, 0, L"E", {});
  }

  TVarColumn* a = nullptr;
  TVarColumn* output = nullptr;

 protected:
  std::vector<TVarSet*>& VarSets() override { return sets_; }
  std::vector<TBroadcast*> PaneViews() override { return {}; }

 private:
  TVarSet* AddSet(ObjectId id, const std::wstring& name) {
    sets_.push_back(NewVarSet(id, false));
    sets_.back()->VarObjectName = name;
    return sets_.back();
  }
  TVarColumn* AddColumn(TVarSet* set, ObjectId id, const std::wstring& name, std::vector<double> values) {
    TVarColumn* column = NewVarColumn(id, false);
    column->VarObjectName = name;
    column->Values = std::move(values);
    set->VarColumns.push_back(column);
    return column;
  }
  void AddFormula(TVarSet* set, const std::wstring& name, const std::wstring& formula) {
    TVarColumn* column = AddColumn(set, 0, name, {});
    column->ColumnVarMode = CVM_FORMULA;
    NewFormulaColumnSource(0, false)->SetFormula(column->ID, formula, false);
  }

  std::vector<TVarSet*> sets_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Experiment& experiment = *new Experiment;  // lives to the end of the process
  const std::wstring formula = Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
  if (!CheckFormula(experiment.output->ID, formula).empty()) return 0;
  experiment.output->ColumnVarMode = CVM_FORMULA;
  TFormulaColumnSource* source = NewFormulaColumnSource(0, false);
  source->SetFormula(experiment.output->ID, formula, false);
  const int rows = experiment.output->GetCellCount();
  for (int row = -1; row <= rows && row < 64; ++row) (void)experiment.output->GetValue(row);
  (void)source->GetDisplayFormula();
  experiment.a->SetValue(true, 7, 2);  // relayed through every formula that reads A
  DestroyObject(source);
  experiment.output->ColumnVarMode = CVM_DATA;
  return 0;
}
