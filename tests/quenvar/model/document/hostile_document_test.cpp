// Documents and files made to cost time, memory or data: each case is built at the size that
// shows the fault, so a regression hangs or runs out of memory here rather than passing. Their
// Release timings are in bench/quenvar/model/document/hostile_document_bench.cpp; nothing here
// asserts on time. Ordinary damaged files are in document_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text_file.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/formula/formula_column.h"
#include "tests/quenvar/model/document/chain_document.h"
#include "tests/quenvar/model/object/object_fixture.h"
#include "tests/support/test_support.h"

namespace {

class HostileDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetColumnPools();
    folder = testing_support::MakeTempFolder("hostile");
  }

  // The bytes a save of the document writes.
  std::string Saved() {
    const std::string path = folder + "/saved.ruva";
    EXPECT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
    std::string bytes;
    EXPECT_TRUE(platform::ReadFile(path, bytes));
    return bytes;
  }

  CRuvaDocModel app;
  TDocument& doc = app.Document;
  std::string folder;
};

TEST_F(HostileDocument, ClearingManyObjectsCostsEachItsOwnSubscriptionsOnly) {
  // Each destroyed object used to walk the whole registry: 100000 columns took minutes.
  doc.NewDocument();
  TVarSet* set = doc.FirstVarSet();
  for (int i = 0; i < 100000; ++i) set->VarColumns.push_back(NewVarColumn(0, false));
  Subscribe(set->VarColumns.back()->ID, set->ID);
  doc.Clear();
  EXPECT_EQ(ObjectRegistry().size(), 1u);
}

TEST_F(HostileDocument, ALongChainOfFormulaColumnsLoadsAndComputesWithoutRecursion) {
  // Each formula reads the one before: every source used to bind every column of the document
  // (10000 sources took gigabytes), and a row at the end recounted the chain at every level.
  constexpr int kChain = 10000;
  constexpr int kRows = 20;
  ASSERT_TRUE(doc.LoadExperimentBytes(model_test::ChainDocumentFile(doc, kChain, kRows, true)));
  ASSERT_EQ(doc.DataSources.size(), static_cast<std::size_t>(kChain));
  for (const TFormulaColumnSource* source : doc.DataSources) EXPECT_EQ(source->InputColumnIds().size(), 1u);
  const TVarColumn* last = doc.FirstVarSet()->VarColumns.back();
  EXPECT_EQ(last->GetCellCount(), kRows);
  const std::vector<double> values = last->GetValues();
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kRows));
  for (int row = 0; row < kRows; ++row) EXPECT_EQ(values[static_cast<std::size_t>(row)], row + kChain) << row;
  EXPECT_EQ(last->GetValue(kRows - 1), kRows - 1 + kChain);

  // A change is relayed link by link, one after another rather than one inside the other.
  auto* spy = NewObject<model_test::Spy>(0, OT_PANEVIEW, false);
  Subscribe(last->ID, spy->ID);
  doc.FirstVarSet()->VarColumns.front()->SetValue(true, 100, 0);
  EXPECT_EQ(spy->Take(), (std::vector<model_test::Received>{{BC_CELLS_CHANGED, 0, 1, last->ID}}));
  EXPECT_EQ(last->GetValue(0), 100 + kChain);
  DestroyObject(spy);
}

TEST_F(HostileDocument, AGuidanceWhoseLengthPointsIntoTheXmlIsReadAsImportedTextAndSavesAgain) {
  doc.NewDocument();
  doc.GuidanceText = "{\\rtf1 Read me}";
  std::string bytes = Saved();
  const std::string field = "<GuidanceLength>          15<";
  const auto at = bytes.find(field);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, field.size(), "<GuidanceLength>         400<");

  ASSERT_TRUE(doc.LoadExperimentBytes(bytes));
  EXPECT_NE(doc.GuidanceText.find("[/CollectionOption]"), std::string::npos) << "the XML it took, turned";
  EXPECT_EQ(doc.GuidanceText.find_first_of("<>"), std::string::npos);
  const std::string again = Saved();
  ASSERT_TRUE(doc.LoadExperimentBytes(again));
  EXPECT_EQ(Saved(), again);
}

}  // namespace
