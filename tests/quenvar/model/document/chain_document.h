#pragma once
// The hostile document of a long chain of columns, shared by hostile_document_test.cpp and its
// benchmark: a new document whose first column holds rows 0 .. rows - 1, then `chain` columns,
// each one more than the one before, as formulas reading it or as the same values stored.
#include <string>

#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/document/experiment_file.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/formula/formula_text.h"

namespace model_test {

// The file of that document, as it is saved.
inline std::string ChainDocumentFile(TDocument& doc, int chain, int rows, bool formulas) {
  doc.NewDocument();
  TVarSet* set = doc.FirstVarSet();
  TVarColumn* previous = set->VarColumns.front();
  for (int row = 0; row < rows; ++row) previous->SetValue(false, row, row);
  for (int i = 0; i < chain; ++i) {
    TVarColumn* column = NewVarColumn(0, false);
    set->VarColumns.push_back(column);
    if (formulas) {
      column->ColumnVarMode = CVM_FORMULA;
      const std::wstring formula = AnsiToWide(ColumnVariableName(previous->ID)) + L"+1";
      NewFormulaColumnSource(0, false)->SetFormula(column->ID, formula, true);
    } else {
      for (int row = 0; row < rows; ++row) column->SetValue(false, row + i + 1.0, row);
    }
    previous = column;
  }
  platform::XmlWriter xml = ExperimentXmlWriter();
  doc.WriteExperimentXml(xml);
  return xml.Written() + GuidanceTail(doc.GuidanceText);
}

}  // namespace model_test
