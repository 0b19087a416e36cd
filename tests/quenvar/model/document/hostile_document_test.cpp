// Documents and files made to cost time, memory or data: each case is built at the size that
// shows the fault, so a regression hangs or runs out of memory here rather than passing. Their
// Release timings are in bench/quenvar/model/document/hostile_document_bench.cpp; nothing here
// asserts on time. Ordinary damaged files are in document_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"

namespace {

class HostileDocument : public ::testing::Test {
 protected:
  void SetUp() override { ResetColumnPools(); }

  CRuvaDocModel app;
  TDocument& doc = app.Document;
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

}  // namespace
