#pragma once
// What the model tests share: a spy subscriber that records every message it receives, a
// stand-in for the application document and the experiment, and a fixture that leaves the
// registry, the id counter and the column pools as it found them.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/window.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/pane_view.h"

namespace model_test {

// One message as a receiver saw it.
struct Received {
  int code = 0;
  int first = 0;
  int count = 0;
  ObjectId sender = 0;
  friend bool operator==(const Received& a, const Received& b) {
    return a.code == b.code && a.first == b.first && a.count == b.count && a.sender == b.sender;
  }
  friend std::ostream& operator<<(std::ostream& out, const Received& r) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(r.code));
    return out << "{" << code << ", first " << r.first << ", count " << r.count << ", from " << r.sender << "}";
  }
};

// Subscribes to objects (or stands in for a page) and records what reaches its OnBroadcast.
class Spy : public TBroadcast {
 public:
  std::vector<Received> received;
  bool OnBroadcast(const TBroadcastMsg& msg) override {
    received.push_back(Received{msg.code, msg.first, msg.count, msg.sender ? msg.sender->ID : 0});
    return TBroadcast::OnBroadcast(msg);
  }
  // What arrived since the last call.
  std::vector<Received> Take() { return std::exchange(received, {}); }
};

// A listening window that records the WM_BROADCAST messages it receives.
class SpyWindow : public platform::MessageWindow {
 public:
  std::vector<Received> received;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    if (message == WM_BROADCAST) {
      const auto& msg = *reinterpret_cast<const TBroadcastMsg*>(wParam);
      received.push_back(Received{msg.code, msg.first, msg.count, msg.sender ? msg.sender->ID : 0});
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<Received> Take() { return std::exchange(received, {}); }
};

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

inline std::string Print(const TiXmlElement& element) {
  TiXmlPrinter printer;
  element.Accept(&printer);
  return printer.Str();
}

// Parses one element into `document` (emptied first), which keeps it alive.
inline const TiXmlElement* Parse(TiXmlDocument& document, const std::string& xml) {
  document.Clear();
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return document.RootElement();
}

}  // namespace model_test
