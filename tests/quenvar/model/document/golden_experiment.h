#pragma once
// The experiment behind the golden file full_experiment.ruva, which an earlier writer saved: two
// data sets whose rows hold every form a number takes in a file (ties, exponents, the largest and
// smallest, NaN and infinities), rows without a value, texts that need escaping, a sensor and a
// time column, a formula column and guidance. document_test.cpp saves it and compares the bytes.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/formula/formula_column.h"

namespace model_test {

inline void MakeGoldenExperiment(CRuvaDocModel& app) {
  ResetColumnPools();
  TDocument& doc = app.Document;
  doc.NewDocument();
  TVarSet* first = doc.FirstVarSet();
  first->VarSetCreationTime = 1700000000;
  const double inf = std::numeric_limits<double>::infinity();
  first->VarColumns[0]->Values = {0,
                                  1,
                                  -1,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  -0.125,
                                  1e-9,
                                  1.5e-5,
                                  123456,
                                  1234567,
                                  1e100,
                                  -3.14159265,
                                  20.12345,
                                  999999.5,
                                  0.0001,
                                  0.00009999995,
                                  1e308 * 0.99,
                                  4.9e-324,
                                  2.2250738585072014e-308,
                                  kNoValue,
                                  std::nan(""),
                                  inf,
                                  -inf,
                                  1e15,
                                  -0.0};
  TVarColumn* texts = first->VarColumns[1];
  texts->Values = {1.5, kNoValue, kNoValue, kNoValue, kNoValue, 7, kNoValue, kNoValue};
  texts->Texts = {L"", L"a<b>&\"c'", L"it's", L"\x00E9t\x00E9 \x4E2D\x6587", L"tab\there", L"", L"", L"\x01"};

  TVarSet* run = NewVarSet(0, false);
  run->VarObjectName = L"Run <2>";
  run->VarSetCreationTime = 1700000600;
  doc.VarSets.push_back(run);
  TVarColumn* time = NewVarColumn(0, false);
  time->VarObjectName = L"Time";
  time->ColumnVarMode = CVM_TIME;
  TVarColumn* sensor = NewVarColumn(0, false);
  sensor->VarObjectName = L"Temperature";
  sensor->ColumnUnits =
      L"\x00B0"
      L"C";
  sensor->ColumnVarMode = CVM_SENSOR;
  sensor->ColumnSensorHWID = 12;
  for (int row = 0; row < 40; ++row) {
    time->Values.push_back(row * 0.05);
    sensor->Values.push_back(row % 13 == 5 ? kNoValue : 21.5 + 3 * std::sin(row * 0.3));
  }
  app.AddColumnToVarSet(run->ID, time);
  app.AddColumnToVarSet(run->ID, sensor);
  TVarColumn* formula = NewVarColumn(0, false);
  formula->VarObjectName = L"Fahrenheit";
  formula->ColumnVarMode = CVM_FORMULA;
  app.AddColumnToVarSet(run->ID, formula);
  NewFormulaColumnSource(0, false)->SetFormula(formula->ID, L"\"Temperature\"*9/5+32", false);
  doc.GuidanceText = "{\\rtf1\\ansi\r\n{\\b Cooling} of water\\par\r\n}\r\n";
}

}  // namespace model_test
