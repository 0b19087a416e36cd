// Documents and files made to cost time, memory or data: each case is built at the size that
// shows the fault, so a regression hangs or runs out of memory here rather than passing. Their
// Release timings are in bench/quenvar/model/document/hostile_document_bench.cpp; nothing here
// asserts on time. Ordinary damaged files are in document_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/text_file.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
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
