// The object model's registry, factories and change delivery, with a spy window that records
// every WM_BROADCAST, including receivers that publish, unsubscribe and destroy while a message
// is being delivered; and the "Broadcast" element byte for byte. The concrete document objects
// (columns, data sets, pages, panes) are tested with their own classes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/window.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/object/object_registry.h"
#include "tests/quenvar/model/object/object_fixture.h"

namespace {

// Everything delivered, in order: "obj 7: 80 from 5" for OnBroadcast, "win A for 5: 80 from 5"
// for a window (the id after "for" is the message's lParam).
std::vector<std::string> events;

// Hex formats the code in lowercase hexadecimal with no prefix, as the event strings show it; the
// cast keeps %x paired with an unsigned argument.
std::string Hex(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
  return text;
}

// "none" appears in the log when the message carries no sender pointer.
std::string SenderId(const TBroadcastMsg& msg) {
  return msg.sender ? std::to_string(msg.sender->ID) : std::string("none");
}

// A document object that logs what it receives, passes it on to its windows as the default
// does, and then runs an optional action (which may destroy the object itself).
class Probe : public TBroadcast {
 public:
  // Runs after the default delivery to the windows, and only if the object is still alive then.
  std::function<void(const TBroadcastMsg&)> action;

  bool OnBroadcast(const TBroadcastMsg& msg) override {
    events.push_back("obj " + std::to_string(ID) + ": " + Hex(msg.code) + " from " + SenderId(msg));
    // The watch is taken before the base call, so Alive() afterwards reports whether a window
    // destroyed the object during it.
    const ObjectWatch self(this);
    TBroadcast::OnBroadcast(msg);  // a window may destroy this object
    if (self.Alive() && action) {
      // The copy keeps the callable alive while it runs even if the member goes away with a
      // deleted object.
      auto run = action;  // the action may delete this object
      run(msg);
    }
    return true;
  }
};

// A column that may be the output of a formula source.
class Column : public Probe, public IFormulaOutput {
 public:
  // DetachFormulaSource returns the source only when formulaMode is set and a source exists, and
  // clears it, so a second call returns null.
  bool formulaMode = false;
  Probe* source = nullptr;

  TBroadcast* DetachFormulaSource() override {
    if (!formulaMode || !source) return nullptr;
    TBroadcast* detached = source;
    source = nullptr;
    return detached;
  }
};

class Document : public Probe, public IDataSourceOwner {
 public:
  std::vector<TBroadcast*> sources;
  // Duplicates are ignored; RemoveDataSource's erase-remove drops every occurrence, so adding
  // twice and removing once leaves none.
  void AddDataSource(TBroadcast* source) override {
    for (auto* s : sources)
      if (s == source) return;
    sources.push_back(source);
  }
  void RemoveDataSource(TBroadcast* source) override {
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
  }
};

class SpyWindow : public platform::MessageWindow {
 public:
  explicit SpyWindow(std::string name) : name_(std::move(name)) {}
  std::function<void(const TBroadcastMsg&)> action;

  // Only WM_BROADCAST is logged: wParam carries the message's address and lParam an id; every
  // message then goes on to the base class.
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    if (message == WM_BROADCAST) {
      const auto& msg = *reinterpret_cast<const TBroadcastMsg*>(wParam);
      events.push_back("win " + name_ + " for " + std::to_string(lParam) + ": " + Hex(msg.code) + " from " +
                       SenderId(msg));
      if (action) action(msg);
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
  }

 private:
  std::string name_;
};

// Only the code is set; BroadcastChange fills in the sender, as the delivery-order test checks.
void Publish(TBroadcast* sender, int code) {
  TBroadcastMsg msg;
  msg.code = code;
  BroadcastChange(sender, msg);
}

class Broadcast : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    // The id counter is reset so factory ids (100, 101, ...) come out the same in every test.
    NextID = kFirstFreeId;
  }
  void TearDown() override {
    // Whatever a test left registered is destroyed the way the document clears.
    while (!ObjectRegistry().empty()) delete ObjectRegistry().begin()->second;
    // The registry is emptied after every object in it is deleted.
    ClearObjectRegistry();
    events.clear();
  }

  Document* MakeDocument() {
    auto* document = new Document();
    document->ID = 1;
    document->Type = OT_DOCUMENT;
    // The document is entered directly at id 1 rather than through a factory.
    EnterRegistry(document, 1);
    return document;
  }
};

// Ids 100 and 101 come from the counter; the explicit 42 does not advance it, so it ends at 102.
TEST_F(Broadcast, FactoriesTakeIdsFromNextIdUnlessGivenOne) {
  auto* a = NewObject<Probe>(0, OT_VARSET, true);
  auto* b = NewObject<Probe>(0, OT_PANEVIEW, false);
  EXPECT_EQ(a->ID, 100u);
  EXPECT_EQ(b->ID, 101u);
  auto* c = NewObject<Probe>(42, OT_GRAPHPANE, false);
  EXPECT_EQ(c->ID, 42u);
  EXPECT_EQ(NextID, 102u);
  EXPECT_TRUE(a->Registered && a->AutoCreated && a->Type == OT_VARSET);
  EXPECT_FALSE(b->AutoCreated);
  EXPECT_EQ(FindObject(42), c);
  EXPECT_EQ(FindObject(101), b);
  EXPECT_EQ(FindObject(7), nullptr);

  // A place grid comes out auto-created and visible even though false was passed.
  auto* grid = NewObject<Probe>(0, OT_PLACEGRID, false);
  EXPECT_TRUE(grid->AutoCreated && grid->Visible);

  // A counter restored lower than the ids in use skips them.
  NextID = 100;
  // The grid took 102, so with 100 to 102 in use the counter skips ahead to 103.
  EXPECT_EQ(NewObject<Probe>(0, OT_VARSET, false)->ID, 103u);
}

TEST_F(Broadcast, TheTimeColumnSubscribesToTheDocumentAndFormulaSourcesJoinItsList) {
  Document* document = MakeDocument();
  // Of the two columns created after the document, only id 3 joins its subscriber list.
  NewObject<Column>(3, OT_VARCOLUMN, false);
  NewObject<Column>(4, OT_VARCOLUMN, false);
  EXPECT_EQ(document->BroadcastTos, (std::set<ObjectId>{3}));

  // Creating a formula source adds it to the document's source list, and destroying it removes it
  // again.
  auto* source = NewObject<Probe>(0, OT_FORMULA_SOURCE, false);
  EXPECT_EQ(document->sources, (std::vector<TBroadcast*>{source}));
  DestroyObject(source);
  EXPECT_TRUE(document->sources.empty());
}

TEST_F(Broadcast, SubscribersHearFirstInAscendingIdOrderThenTheSendersWindows) {
  auto* column = NewObject<Column>(5, OT_VARCOLUMN, false);
  auto* seven = NewObject<Probe>(7, OT_GRAPHPANE, false);
  NewObject<Probe>(12, OT_TABLEPANE, false);
  SpyWindow paneWindow("pane"), columnWindow("column"), dead("dead");
  const platform::Handle deadHandle = dead.GetSafeHwnd();
  dead.DestroyWindow();
  TBroadcast::AddWindow(paneWindow.GetSafeHwnd(), seven);
  TBroadcast::AddWindow(columnWindow.GetSafeHwnd(), column);
  TBroadcast::AddWindow(deadHandle, column);
  column->BroadcastTos = {12, 7, 99};  // 99 names no object

  TBroadcastMsg msg;
  msg.code = BC_CELLS_CHANGED;
  msg.first = 2;
  msg.count = 3;
  // The expected order is subscriber 7 and then its window, subscriber 12, and last the column's
  // own window; 99 and the dead handle produce nothing.
  BroadcastChange(column, msg);

  EXPECT_EQ(events, (std::vector<std::string>{"obj 7: 80 from 5", "win pane for 7: 80 from 5", "obj 12: 80 from 5",
                                              "win column for 5: 80 from 5"}));
  // Delivery fills in the sender and leaves first and count as they were.
  EXPECT_EQ(msg.sender, column);
  EXPECT_EQ(msg.first, 2);
  EXPECT_EQ(msg.count, 3);
  // Missing subscribers and dead windows are skipped, not forgotten.
  EXPECT_EQ(column->BroadcastTos.count(99), 1u);
  EXPECT_EQ(column->ListeningWindows().count(deadHandle), 1u);
}

TEST_F(Broadcast, PagesAndPanesHaveOneWindowOtherObjectsASet) {
  auto* page = NewObject<Probe>(0, OT_PANEVIEW, false);
  auto* set = NewObject<Probe>(0, OT_VARSET, false);
  // The page has no window yet, and it has no subscribers, so nothing is logged.
  Publish(page, BC_PANES);  // no window yet: nothing is sent
  EXPECT_TRUE(events.empty());

  SpyWindow first("first"), second("second");
  // Both windows are added to both objects: the page keeps only the latest, the set keeps both.
  for (TBroadcast* object : {static_cast<TBroadcast*>(page), static_cast<TBroadcast*>(set)}) {
    TBroadcast::AddWindow(first.GetSafeHwnd(), object);
    TBroadcast::AddWindow(second.GetSafeHwnd(), object);
  }
  EXPECT_EQ(page->ListeningWindows(), (std::set<platform::Handle>{second.GetSafeHwnd()}));
  EXPECT_EQ(set->ListeningWindows().size(), 2u);

  TBroadcast::RemoveWindow(first.GetSafeHwnd(), page);  // not its window: kept
  EXPECT_EQ(page->ListeningWindows().size(), 1u);
  // RemoveWindowFromAll drops the handle from every object that holds it.
  RemoveWindowFromAll(second.GetSafeHwnd());
  EXPECT_TRUE(page->ListeningWindows().empty());
  EXPECT_EQ(set->ListeningWindows(), (std::set<platform::Handle>{first.GetSafeHwnd()}));
}

TEST_F(Broadcast, DestroyingAFormulaColumnDestroysItsSourceThenAnnouncesItself) {
  Document* document = MakeDocument();
  auto* column = NewObject<Column>(0, OT_VARCOLUMN, false);
  auto* source = NewObject<Probe>(0, OT_FORMULA_SOURCE, false);
  column->formulaMode = true;
  column->source = source;
  // The ids are copied first because both pointers dangle once the column is destroyed.
  const ObjectId columnId = column->ID, sourceId = source->ID;
  auto* pane = NewObject<Probe>(0, OT_DIALPANE, false);
  pane->BroadcastTos = {columnId, sourceId};
  document->BroadcastTos = {columnId};
  column->BroadcastTos = {pane->ID};
  SpyWindow window("column");
  TBroadcast::AddWindow(window.GetSafeHwnd(), column);
  bool resolvedDuringDelivery = false;
  bool sourceGoneBefore = false;
  // This runs while the destruction message reaches the window, so it sees the state
  // mid-destruction: the column still found, the source already gone.
  window.action = [&](const TBroadcastMsg& msg) {
    resolvedDuringDelivery = FindObject(columnId) == msg.sender;
    sourceGoneBefore = FindObject(sourceId) == nullptr && document->sources.empty();
  };

  DestroyObject(column);

  EXPECT_EQ(events, (std::vector<std::string>{
                        "obj " + std::to_string(pane->ID) + ": 400 from " + std::to_string(columnId),
                        "win column for " + std::to_string(columnId) + ": 400 from " + std::to_string(columnId)}));
  EXPECT_TRUE(resolvedDuringDelivery);
  EXPECT_TRUE(sourceGoneBefore);
  EXPECT_EQ(FindObject(columnId), nullptr);
  // Both the column's and the source's ids have left every subscriber list.
  EXPECT_TRUE(pane->BroadcastTos.empty());
  EXPECT_TRUE(document->BroadcastTos.empty());
}

// The set has a subscriber, yet destroying it logs nothing.
TEST_F(Broadcast, OnlyColumnsAnnounceTheirDestruction) {
  auto* set = NewObject<Probe>(0, OT_VARSET, false);
  auto* pane = NewObject<Probe>(0, OT_TABLEPANE, false);
  set->BroadcastTos = {pane->ID};
  DestroyObject(set);
  EXPECT_TRUE(events.empty());
}

// What receivers do while a message from column 5 (subscribers 10, 11, 12; windows A, B) is
// being delivered, and what must then have been delivered.
struct ReentrantCase {
  const char* name;
  // arrange gets the sender, the three subscribers and both windows, and sets their actions before
  // the publish.
  std::function<void(Column* sender, Probe* s10, Probe* s11, Probe* s12, SpyWindow& a, SpyWindow& b)> arrange;
  std::vector<std::string> delivered;
};

class Reentrancy : public Broadcast, public ::testing::WithParamInterface<ReentrantCase> {};

TEST_P(Reentrancy, DeliveryStaysValidWhateverReceiversDo) {
  auto* sender = NewObject<Column>(5, OT_VARCOLUMN, false);
  auto* s10 = NewObject<Probe>(10, OT_GRAPHPANE, false);
  auto* s11 = NewObject<Probe>(11, OT_GRAPHPANE, false);
  auto* s12 = NewObject<Probe>(12, OT_GRAPHPANE, false);
  sender->BroadcastTos = {10, 11, 12};
  SpyWindow a("A"), b("B");
  TBroadcast::AddWindow(a.GetSafeHwnd(), sender);
  TBroadcast::AddWindow(b.GetSafeHwnd(), sender);
  // arrange runs after the default wiring, so a case may replace the subscriptions.
  GetParam().arrange(sender, s10, s11, s12, a, b);

  Publish(sender, BC_CELLS_CHANGED);

  EXPECT_EQ(events, GetParam().delivered);
}

const ReentrantCase kReentrantCases[] = {
    {"NestedPublishIsDeliveredInsideTheOuterOne",
     [](Column*, Probe* s10, Probe*, Probe*, SpyWindow&, SpyWindow&) {
       // The nested message reaches 12 before the outer one goes on to 11.
       s10->action = [s10](const TBroadcastMsg& msg) {
         if (msg.code == BC_CELLS_CHANGED) Publish(s10, BC_GRAPHPANE);
       };
       s10->BroadcastTos = {12};
     },
     {"obj 10: 80 from 5", "obj 12: 100000 from 10", "obj 11: 80 from 5", "obj 12: 80 from 5", "win A for 5: 80 from 5",
      "win B for 5: 80 from 5"}},
    {"AnUnsubscribedReceiverStillHearsTheMessageInProgress",
     [](Column* sender, Probe* s10, Probe*, Probe*, SpyWindow&, SpyWindow&) {
       // Erasing 11 while 10 is being served does not stop 11 hearing this message.
       s10->action = [sender](const TBroadcastMsg&) { sender->BroadcastTos.erase(11); };
     },
     {"obj 10: 80 from 5", "obj 11: 80 from 5", "obj 12: 80 from 5", "win A for 5: 80 from 5",
      "win B for 5: 80 from 5"}},
    {"ADestroyedLaterSubscriberIsSkipped",
     [](Column*, Probe* s10, Probe* s11, Probe*, SpyWindow&, SpyWindow&) {
       // 11 is destroyed before its turn, so it never appears in the log.
       s10->action = [s11](const TBroadcastMsg&) { DestroyObject(s11); };
     },
     {"obj 10: 80 from 5", "obj 12: 80 from 5", "win A for 5: 80 from 5", "win B for 5: 80 from 5"}},
    {"ASubscriberMayDestroyItself",
     [](Column*, Probe*, Probe* s11, Probe*, SpyWindow&, SpyWindow&) {
       // 11 destroys itself after its own log line; 12 and both windows are still served.
       s11->action = [s11](const TBroadcastMsg&) { DestroyObject(s11); };
     },
     {"obj 10: 80 from 5", "obj 11: 80 from 5", "obj 12: 80 from 5", "win A for 5: 80 from 5",
      "win B for 5: 80 from 5"}},
    {"ASubscriberThatDestroysTheSenderEndsTheDelivery",
     [](Column* sender, Probe*, Probe* s11, Probe*, SpyWindow&, SpyWindow&) {
       // The code check keeps the end message, which 11 also hears, from destroying the sender
       // again; 12 never hears the change.
       s11->action = [sender](const TBroadcastMsg& msg) {
         if (msg.code == BC_CELLS_CHANGED) DestroyObject(sender);
       };
     },
     // The sender still announces its end to everyone; then nothing more of the first message.
     {"obj 10: 80 from 5", "obj 11: 80 from 5", "obj 10: 400 from 5", "obj 11: 400 from 5", "obj 12: 400 from 5",
      "win A for 5: 400 from 5", "win B for 5: 400 from 5"}},
    {"AWindowThatDestroysTheSenderEndsTheDelivery",
     [](Column* sender, Probe*, Probe*, Probe*, SpyWindow& a, SpyWindow&) {
       // With no subscribers left, only the windows take part.
       sender->BroadcastTos.clear();
       a.action = [sender](const TBroadcastMsg& msg) {
         if (msg.code == BC_CELLS_CHANGED) DestroyObject(sender);
       };
     },
     {"win A for 5: 80 from 5", "win A for 5: 400 from 5", "win B for 5: 400 from 5"}},
    {"AWindowMayRemoveItselfAndDestroyAnother",
     [](Column* sender, Probe*, Probe*, Probe*, SpyWindow& a, SpyWindow& b) {
       sender->BroadcastTos.clear();
       // A removes itself and destroys B's window, so B hears nothing though it was listening when
       // delivery began.
       a.action = [sender, &a, &b](const TBroadcastMsg&) {
         TBroadcast::RemoveWindow(a.GetSafeHwnd(), sender);
         b.DestroyWindow();
       };
     },
     {"win A for 5: 80 from 5"}},
    {"AReceiverOfTheEndMayAskForItAgain",
     [](Column* sender, Probe* s10, Probe*, Probe*, SpyWindow&, SpyWindow&) {
       sender->BroadcastTos = {10};
       // The end message is delivered once although this action asks for destruction a second
       // time.
       s10->action = [sender](const TBroadcastMsg& msg) {
         DestroyObject(sender);  // twice: once for the change, once more for the end
         (void)msg;
       };
     },
     {"obj 10: 80 from 5", "obj 10: 400 from 5", "win A for 5: 400 from 5", "win B for 5: 400 from 5"}},
};

INSTANTIATE_TEST_SUITE_P(Receivers, Reentrancy, ::testing::ValuesIn(kReentrantCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Broadcast, AWindowThatDestroysTheSubscriberItListensToStopsThePassingOn) {
  auto* sender = NewObject<Column>(5, OT_VARCOLUMN, false);
  auto* set = NewObject<Probe>(10, OT_VARSET, false);
  sender->BroadcastTos = {10};
  SpyWindow a("A"), b("B");
  TBroadcast::AddWindow(a.GetSafeHwnd(), set);
  TBroadcast::AddWindow(b.GetSafeHwnd(), set);
  // Destroying the set from window A stops delivery, so window B is never reached.
  a.action = [set](const TBroadcastMsg&) { DestroyObject(set); };
  Publish(sender, BC_CELLS_CHANGED);
  EXPECT_EQ(events, (std::vector<std::string>{"obj 10: 80 from 5", "win A for 10: 80 from 5"}));
  EXPECT_EQ(FindObject(10), nullptr);
}

TEST_F(Broadcast, AnIdGivenTwiceNeverLeavesADanglingEntry) {
  auto* older = NewObject<Probe>(7, OT_GRAPHPANE, false);
  // With two objects given id 7, lookup returns the later one.
  auto* newer = NewObject<Probe>(7, OT_DIALPANE, false);
  auto* column = NewObject<Column>(0, OT_VARCOLUMN, false);
  column->BroadcastTos = {7};
  EXPECT_EQ(FindObject(7), newer);

  DestroyObject(older);  // must not take the newer object's entry or subscriptions
  EXPECT_EQ(FindObject(7), newer);
  EXPECT_EQ(column->BroadcastTos, (std::set<ObjectId>{7}));
  Publish(column, BC_CELLS_CHANGED);
  EXPECT_EQ(events, (std::vector<std::string>{"obj 7: 80 from " + std::to_string(column->ID)}));

  // An object deleted without DestroyObject, or whose id was read over, still leaves its entry.
  newer->ID = 8;
  delete newer;
  EXPECT_EQ(FindObject(7), nullptr);
  EXPECT_EQ(FindObject(8), nullptr);
}

TEST_F(Broadcast, SubscribingNeedsAnObjectAndUnsubscribingReachesEveryOne) {
  auto* a = NewObject<Probe>(0, OT_VARCOLUMN, false);
  auto* b = NewObject<Probe>(0, OT_VARSET, false);
  // Subscribing to id 999, which names no object, changes nothing; subscriber 55 itself need not
  // exist.
  Subscribe(a->ID, 55);
  Subscribe(b->ID, 55);
  Subscribe(999, 55);
  EXPECT_EQ(a->BroadcastTos, (std::set<ObjectId>{55}));
  UnsubscribeFromAll(55);
  EXPECT_TRUE(a->BroadcastTos.empty() && b->BroadcastTos.empty());
}

TEST_F(Broadcast, AssignCopiesTheTypeAndWithIdsTheIdAndFlagsButNeverSubscribers) {
  Probe source, copy;
  source.ID = 9;
  source.Type = OT_TABLEPANE;
  source.Visible = false;
  source.AutoCreated = true;
  source.BroadcastTos = {1, 2};
  // Without ids only the type is copied: ID stays 0 and Visible keeps its default true. With ids,
  // ID, Visible and AutoCreated follow; subscribers never do, and Differs still reports no
  // difference.
  copy.Assign(source, false);
  EXPECT_EQ(copy.Type, OT_TABLEPANE);
  EXPECT_EQ(copy.ID, 0u);
  EXPECT_TRUE(copy.Visible);
  copy.Assign(source, true);
  EXPECT_EQ(copy.ID, 9u);
  EXPECT_FALSE(copy.Visible);
  EXPECT_TRUE(copy.AutoCreated);
  EXPECT_TRUE(copy.BroadcastTos.empty());
  EXPECT_FALSE(copy.Differs(source));
}

using model_test::Print;

TEST_F(Broadcast, TheBroadcastElementIsWrittenByteForByte) {
  Probe object;
  // The largest 32-bit id is written in full, and subscribers come out in ascending order,
  // separated by spaces.
  object.ID = 4294967295u;
  object.Type = OT_VARCOLUMN;
  object.AutoCreated = true;
  object.BroadcastTos = {12, 3, 101};
  EXPECT_EQ(Print(object),
            "<Broadcast>\n"
            "    <ID>4294967295</ID>\n"
            "    <IDT>3</IDT>\n"
            "    <Visible>1</Visible>\n"
            "    <AutoCreated>1</AutoCreated>\n"
            "    <BroadcastTos>3 12 101</BroadcastTos>\n"
            "</Broadcast>\n");

  Probe empty;
  empty.Visible = false;
  EXPECT_EQ(Print(empty),
            "<Broadcast>\n"
            "    <ID>0</ID>\n"
            "    <IDT>0</IDT>\n"
            "    <Visible>0</Visible>\n"
            "    <AutoCreated>0</AutoCreated>\n"
            "    <BroadcastTos></BroadcastTos>\n"
            "</Broadcast>\n");
  pugi::xml_document document;
  model_test::Parse(document, Print(empty));
  Probe read;
  read.BroadcastTos = {5};
  // An empty BroadcastTos element leaves the existing {5}, so the reader adds to the set rather
  // than replacing it.
  EXPECT_TRUE(read.ReadXml(document.document_element()));
  EXPECT_EQ(read.BroadcastTos, (std::set<ObjectId>{5}));
  EXPECT_FALSE(read.Visible);
}

TEST_F(Broadcast, TheReaderTakesChildrenByNameInAnyOrder) {
  pugi::xml_document document;
  // The unknown child is ignored, ID -1 reads back as 4294967295, AutoCreated 2 counts as true, 7
  // and 3 merge with the existing 1, and the empty second BroadcastTos adds nothing.
  model_test::Parse(document,
                    "<Broadcast><BroadcastTos>7 3</BroadcastTos><Unknown>x</Unknown><AutoCreated>2</AutoCreated>"
                    "<IDT>9</IDT><Visible>0</Visible><ID>-1</ID><BroadcastTos /></Broadcast>");
  Probe object;
  object.BroadcastTos = {1};
  EXPECT_TRUE(object.ReadXml(document.document_element()));
  EXPECT_EQ(object.ID, 4294967295u);
  EXPECT_EQ(object.Type, OT_TABLEPANE);
  EXPECT_FALSE(object.Visible);
  EXPECT_TRUE(object.AutoCreated);
  EXPECT_EQ(object.BroadcastTos, (std::set<ObjectId>{1, 3, 7}));
  EXPECT_TRUE(ObjectRegistry().empty());  // reading an id registers nothing
}

}  // namespace
