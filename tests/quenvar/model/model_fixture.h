#pragma once
// What the model tests above the object layer share: a stand-in for the application document and
// the experiment, and a fixture that leaves the registry, the id counter and the column pools as
// it found them. The spies and element helpers are object_fixture.h.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/pane_view.h"
#include "tests/quenvar/model/object/object_fixture.h"

namespace model_test {

// The experiment (id 1): the collection timing the time column follows.
class FakeExperiment : public Spy, public ICollectionTiming {
 public:
  double deltaT = 0.1;
  double maxDuration = 10;
  double SamplingInterval() const override { return deltaT; }
  double MaxDuration() const override { return maxDuration; }
};

// The application document over plain lists; records the columns whose channel it released.
class FakeDoc : public CRuvaDocBase {
 public:
  std::vector<TVarSet*> sets;
  std::vector<TBroadcast*> pages;
  std::vector<ObjectId> unbound;
  TPaneView* selectedPage = nullptr;

  TPaneView* GetSelectedPaneView() override { return selectedPage; }

 protected:
  std::vector<TVarSet*>& VarSets() override { return sets; }
  std::vector<TBroadcast*> PaneViews() override { return pages; }
  void UnbindColumn(TVarColumn* column) override { unbound.push_back(column->ID); }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NextID = kFirstFreeId;
    ResetColumnPools();
  }
  void TearDown() override {
    // As the document clears itself: pages first, then data sets.
    for (TBroadcast* page : doc.pages) DestroyObject(page);
    doc.pages.clear();
    // Each set leaves the list before it goes: a formula reading a column of it erases its own
    // column from the sets still listed, never from one already destroyed.
    while (!doc.sets.empty()) {
      TVarSet* set = doc.sets.back();
      doc.sets.pop_back();
      DestroyObject(set);
    }
    while (!ObjectRegistry().empty()) delete ObjectRegistry().begin()->second;
    ClearObjectRegistry();
    NextID = kFirstFreeId;
    ResetColumnPools();
  }

  // A registered spy subscribed to each of `objects`.
  Spy* Watch(std::initializer_list<const TBroadcast*> objects) {
    Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
    for (const TBroadcast* object : objects) Subscribe(object->ID, spy->ID);
    return spy;
  }
  // A data set of the experiment.
  TVarSet* AddSet(ObjectId id, const std::wstring& name = L"Run") {
    TVarSet* set = NewVarSet(id, false);
    set->VarObjectName = name;
    doc.sets.push_back(set);
    return set;
  }
  // A page of the experiment.
  TPaneView* AddPage() {
    TPaneView* page = NewPaneView(0, true);
    doc.pages.push_back(page);
    return page;
  }
  // A column appended to `set` without any message.
  TVarColumn* AddColumn(TVarSet* set, const std::wstring& name, std::vector<double> values = {}, int mode = CVM_DATA,
                        ObjectId id = 0) {
    TVarColumn* column = NewVarColumn(id, false);
    column->VarObjectName = name;
    column->ColumnVarMode = mode;
    column->Values = std::move(values);
    set->VarColumns.push_back(column);
    return column;
  }

  FakeDoc doc;
};

}  // namespace model_test
