// The application document's model side: column insertion with BC_COLUMN_ADDED to every page,
// EraseVarColumn with the time, "Time Diff" and default columns it takes along, the column and
// data-set edits with the codes they publish, data-set deletion and unique names, and the modified
// flag across the sensor detection's changes. A spy subscriber and spy pages read every message;
// the shell's own commands are tested with the shell.
#include "platform/core/string_table.h"
#include "platform/core/window.h"
#include "quenvar/model/text/default_names.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

// Fixture: a registered experiment with ID 1 and two spy pages in doc.pages, so every column the
// document adds is announced to both pages. The registry count the first test checks includes
// these three objects.
class ApplicationDocument : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    experiment = new FakeExperiment();
    experiment->ID = 1;
    experiment->Type = OT_DOCUMENT;
    // The experiment takes ID 1, which is why a data-set deletion is announced with sender 1 and
    // why the registry count starts at one.
    EnterRegistry(experiment, 1);
    for (int i = 0; i < 2; ++i) {
      pages.push_back(NewObject<Spy>(0, OT_PANEVIEW, true));
      doc.pages.push_back(pages.back());
    }
  }
  // The single message each page is expected to get when a column joins a set; the column's ID
  // travels in the last field.
  std::vector<Received> Added(ObjectId column) { return {{BC_COLUMN_ADDED, 0, 0, column}}; }
  // A run of identical BC_SET_COLUMNS messages for one set, as a watcher of that set reads them.
  std::vector<Received> SetColumns(ObjectId set, int times = 1) {
    return std::vector<Received>(static_cast<std::size_t>(times), Received{BC_SET_COLUMNS, 0, 0, set});
  }

  FakeExperiment* experiment = nullptr;
  std::vector<Spy*> pages;
};

// A set holds at most sixteen columns. A refused add changes nothing: no message, no modified
// flag, nothing left in the registry.
TEST_F(ApplicationDocument, AColumnJoinsItsSetAndEveryPageHearsOfIt) {
  TVarSet* set = AddSet(2);
  // Fifteen columns leave room for exactly one more.
  for (int i = 0; i < 15; ++i) AddColumn(set, L"c" + std::to_wstring(i));
  Spy* spy = Watch({set});
  TVarColumn* sixteenth = NewVarColumn(0, false);
  // An empty string means the column was accepted; any other result is the message shown to the
  // user.
  EXPECT_EQ(doc.AddColumnToVarSet(2, sixteenth), L"");
  EXPECT_EQ(set->VarColumns.back(), sixteenth);
  for (Spy* page : pages) EXPECT_EQ(page->Take(), Added(sixteenth->ID));
  EXPECT_EQ(spy->Take(), SetColumns(2));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.FindVarSetOfColumn(sixteenth), set);
  EXPECT_EQ(doc.GetVarSetIdOfColumn(sixteenth->ID), 2u);

  // Clear the flag so the refused add below can be seen to leave it unset.
  doc.SetModifiedFlag(false);
  TVarColumn* seventeenth = NewVarColumn(0, false);
  // The seventeenth column is refused with this text, and the set keeps its sixteen.
  EXPECT_EQ(doc.AddColumnToVarSet(2, seventeenth), L"You can not add more Data Columns in this Data Set.");
  EXPECT_EQ(set->VarColumns.size(), 16u);
  for (Spy* page : pages) EXPECT_TRUE(page->Take().empty());
  EXPECT_TRUE(spy->Take().empty());
  EXPECT_FALSE(doc.IsModified());
  // No set has ID 77, so this add fails too, with some non-empty message.
  EXPECT_FALSE(doc.AddColumnToVarSet(77, seventeenth).empty());

  // Starting from 99 shows that a failed AddEnteredColumn writes 0 back rather than leaving the
  // caller's value.
  ObjectId id = 99;
  EXPECT_FALSE(doc.AddEnteredColumn(2, id).empty());
  EXPECT_EQ(id, 0u);
  // 22 objects in all: the experiment, two pages, the set, its sixteen columns, the watch spy and
  // the refused seventeenth column.
  EXPECT_EQ(ObjectRegistry().size(), 1u + pages.size() + 1u + 16u + 1u + 1u);  // no column left behind
}

// Entered columns are named "Column" plus a number and are marked editable with 2.
// UniqueColumnName rewrites a taken name in place and returns whether the name was kept.
TEST_F(ApplicationDocument, EnteredColumnsAreNumberedWithinTheirSet) {
  TVarSet* set = AddSet(2, L"Data Set");
  ObjectId first = 0;
  ObjectId second = 0;
  EXPECT_EQ(doc.AddEnteredColumn(2, first), L"");
  EXPECT_EQ(doc.AddEnteredColumn(2, second), L"");
  ASSERT_EQ(set->VarColumns.size(), 2u);
  EXPECT_EQ(set->VarColumns[0]->ID, first);
  EXPECT_EQ(set->VarColumns[0]->VarObjectName, L"Column1");
  EXPECT_EQ(set->VarColumns[1]->VarObjectName, L"Column2");
  EXPECT_EQ(set->VarColumns[1]->ColumnUserEditable, 2);
  EXPECT_EQ(set->VarColumns[1]->GetQualifiedName(), L"Data Set:Column2");

  struct Case {
    std::wstring name;
    ObjectId except;
    bool kept;
    std::wstring want;
  } cases[] = {
      {L"Speed", 0, true, L"Speed"}, {L"Column1", first, true, L"Column1"}, {L"Column1", 0, false, L"Column3"},
      {L"", 0, false, L"Column3"},   {L"column1", 0, true, L"column1"},
  };
  // Speed is free. "Column1" is kept when its own column is excepted and becomes Column3
  // otherwise, since Column1 and Column2 are taken. An empty name is also numbered. "column1" is
  // kept, so the comparison is case-sensitive.
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.want.size());
    EXPECT_EQ(doc.UniqueColumnName(2, c.except, c.name), c.kept);
    EXPECT_EQ(c.name, c.want);
  }
  EXPECT_EQ(set->FindColumnIdByName(L"Column2"), second);
  // The name lookup is case-sensitive as well: a lowercase query finds nothing and returns 0.
  EXPECT_EQ(set->FindColumnIdByName(L"column2"), 0u);
  EXPECT_EQ(set->IndexOfColumn(second), 1);
  // An ID that is not in the set gives -1.
  EXPECT_EQ(set->IndexOfColumn(12345), -1);
}

// The sensor set loses its last sensor. The time column goes with it, and the emptied set gets the
// default X and Y columns back. The sensor's channel number puts its ID on doc.unbound.
TEST_F(ApplicationDocument, ErasingTheLastSensorTakesTheTimeColumnAlongAndBringsBackXAndY) {
  TVarSet* set = AddSet(2);
  TVarColumn* time = AddColumn(set, L"Time", {0, 0.1}, CVM_TIME, kTimeColumnId);
  TVarColumn* sensor = AddColumn(set, L"Temperature", {20, 21}, CVM_SENSOR);
  // Channel 0 binds the sensor to a channel; this is what lands its ID in doc.unbound.
  sensor->ColumnSensorChannelNumber = 0;
  Spy* spy = Watch({set, time, sensor});
  const ObjectId sensorId = sensor->ID;

  EXPECT_TRUE(doc.EraseVarColumn(sensorId));
  EXPECT_EQ(doc.unbound, std::vector<ObjectId>{sensorId});
  EXPECT_EQ(FindObject(sensorId), nullptr);
  EXPECT_EQ(FindObject(kTimeColumnId), nullptr);
  ASSERT_EQ(set->VarColumns.size(), 2u);
  EXPECT_EQ(set->VarColumns[0]->ID, 4u);
  EXPECT_EQ(set->VarColumns[0]->VarObjectName, DefaultColumnNameX);
  EXPECT_EQ(set->VarColumns[1]->ID, 5u);
  EXPECT_EQ(set->VarColumns[1]->VarObjectName, DefaultColumnNameY);
  // The watcher hears both deletions, sensor first, then two column-list changes of set 2: one for
  // each default column added.
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_DELETED, 0, 0, sensorId},
                                                {BC_DELETED, 0, 0, kTimeColumnId},
                                                {BC_SET_COLUMNS, 0, 0, 2},
                                                {BC_SET_COLUMNS, 0, 0, 2}}));
  // The pages hear only of the two new default columns, not of the deletions.
  for (Spy* page : pages) {
    EXPECT_EQ(page->Take(), (std::vector<Received>{{BC_COLUMN_ADDED, 0, 0, 4}, {BC_COLUMN_ADDED, 0, 0, 5}}));
  }
  EXPECT_TRUE(doc.IsModified());

  // An entered set's last column leaves it empty.
  TVarSet* entered = AddSet(0);
  const ObjectId only = AddColumn(entered, L"a", {1})->ID;
  EXPECT_TRUE(doc.EraseVarColumn(only));
  EXPECT_TRUE(entered->VarColumns.empty());

  // A second erase of the same ID, the ID of a set, and a column listed in no set are all refused.
  EXPECT_FALSE(doc.EraseVarColumn(only));
  EXPECT_FALSE(doc.EraseVarColumn(entered->ID));  // not a column
  TVarColumn* loose = NewVarColumn(0, false);
  EXPECT_FALSE(doc.EraseVarColumn(loose->ID));
  // The refused loose column is not destroyed; it stays in the registry.
  EXPECT_EQ(FindObject(loose->ID), loose);
}

// Between BeginSensorDetection and EndSensorDetection, the detection's own changes do not count as
// the user's. A plug-in followed by a pull-out leaves the modified flag as it was, unless
// something else marked the document in between.
TEST_F(ApplicationDocument, ASensorPluggedInAndPulledOutLeavesOnlyTheUsersChangesToSave) {
  TVarSet* set = AddSet(2);
  AddColumn(set, DefaultColumnNameX, {}, CVM_DATA, kDefaultColumnXId);
  AddColumn(set, DefaultColumnNameY, {}, CVM_DATA, kDefaultColumnYId);
  // As the detection adds a sensor's columns: the default ones give way to time and sensor.
  const auto plugIn = [&] {
    doc.BeginSensorDetection();
    // The default X and Y columns are removed before the time and sensor columns come in, as the
    // detection does.
    doc.EraseDefaultColumns();
    TVarColumn* time = NewVarColumn(kTimeColumnId, false);
    time->ColumnVarMode = CVM_TIME;
    EXPECT_EQ(doc.AddColumnToVarSet(2, time), L"");
    TVarColumn* sensor = NewVarColumn(0, false);
    sensor->ColumnVarMode = CVM_SENSOR;
    EXPECT_EQ(doc.AddColumnToVarSet(2, sensor), L"");
    doc.EndSensorDetection();
    return sensor->ID;
  };
  const auto pullOut = [&](ObjectId sensor) {
    doc.BeginSensorDetection();
    EXPECT_TRUE(doc.EraseVarColumn(sensor));
    doc.EndSensorDetection();
    // Erasing the last sensor also removes the time column and restores the two default columns,
    // with X first.
    ASSERT_EQ(set->VarColumns.size(), 2u);
    EXPECT_EQ(set->VarColumns[0]->ID, kDefaultColumnXId);
  };
  const struct {
    const char* what;
    bool modifiedBefore;
    bool changedMeanwhile;  // by the user, while the sensor was in
    bool modifiedAfter;
  } cases[] = {
      {"only the detection changed it", false, false, false},
      {"changed before the sensor came", true, false, true},
      {"changed while the sensor was in", false, true, true},
  };
  // The plug-in alone leaves the document modified. Only the pull-out tells whether the flag
  // returns to its earlier value: false only when neither the earlier state nor a user change in
  // between set it.
  for (const auto& c : cases) {
    doc.SetModifiedFlag(c.modifiedBefore);
    const ObjectId sensor = plugIn();
    EXPECT_TRUE(doc.IsModified()) << c.what;
    if (c.changedMeanwhile) MarkDocumentModified();
    pullOut(sensor);
    EXPECT_EQ(doc.IsModified(), c.modifiedAfter) << c.what;
  }

  // A sensor column the experiment held when it was saved is the user's: erased, it is a change.
  const ObjectId saved = plugIn();
  // Clearing the flag here stands for a save with the sensor column present. From then on, erasing
  // that column counts as a user change even inside a detection.
  doc.SetModifiedFlag(false);
  pullOut(saved);
  EXPECT_TRUE(doc.IsModified());
}

// The "Time Diff" column, a gate-mode column with FixedVarType 1, stays while any sensor column
// with a hardware ID is left and goes with the last one. The time column stays as long as any
// sensor remains.
TEST_F(ApplicationDocument, TheTimeDiffColumnGoesWithTheLastLightGate) {
  TVarSet* set = AddSet(2);
  AddColumn(set, L"Time", {}, CVM_TIME, kTimeColumnId);
  TVarColumn* gateA = AddColumn(set, L"Gate A", {}, CVM_SENSOR);
  gateA->ColumnSensorHWID = 42;
  TVarColumn* gateB = AddColumn(set, L"Gate B", {}, CVM_SENSOR);
  gateB->ColumnSensorHWID = 68;
  TVarColumn* diff = AddColumn(set, L"Time Diff", {}, CVM_GATE);
  diff->FixedVarType = 1;
  TVarColumn* force = AddColumn(set, L"Force", {}, CVM_SENSOR);
  EXPECT_TRUE(doc.HasTimeColumn());
  EXPECT_EQ(doc.FindTimeDiffColumn(), diff);
  const ObjectId diffId = diff->ID;

  // Gate B still carries a hardware ID, so the Time Diff column survives the first erase.
  EXPECT_TRUE(doc.EraseVarColumn(gateA->ID));
  EXPECT_EQ(FindObject(diffId), diff);
  EXPECT_TRUE(doc.unbound.empty());  // bound to no channel
  // With both gates gone the Time Diff column is destroyed, leaving time and Force.
  EXPECT_TRUE(doc.EraseVarColumn(gateB->ID));
  EXPECT_EQ(FindObject(diffId), nullptr);
  ASSERT_EQ(set->VarColumns.size(), 2u);  // the time column stays for the force sensor
  EXPECT_EQ(set->VarColumns[1], force);
}

// A formula source that erases its output when its input announces BC_DELETED. Each column must
// still report its own deletion once, whether the whole set is destroyed or only the input is
// erased.
TEST_F(ApplicationDocument, AFormulaColumnAfterItsInputIsDestroyedOnceWithItsDataSet) {
  // A formula source erases its output column when its input column is deleted.
  class Formula : public TBroadcast, public IFormulaRows {
   public:
    TVarColumn* output = nullptr;
    int GetRowCount() override { return 0; }
    double EvaluateAt(int) override { return kNoValue; }
    void ForgetOutputColumn() override { output = nullptr; }
    bool OnBroadcast(const TBroadcastMsg& msg) override {
      // The erase runs from inside the broadcast of the input's deletion, so the document is
      // re-entered while it is still deleting.
      if ((msg.code & BC_DELETED) && output && g_pCurrentDoc) g_pCurrentDoc->EraseVarColumn(output->ID);
      return true;  // may be gone now: touches nothing
    }
  };
  for (const bool wholeSet : {true, false}) {
    SCOPED_TRACE(wholeSet ? "destroying the set" : "erasing the input");
    TVarSet* set = AddSet(0);
    TVarColumn* input = AddColumn(set, L"a", {1, 2});
    TVarColumn* output = AddColumn(set, L"b", {}, CVM_FORMULA);
    TVarColumn* after = AddColumn(set, L"c", {3});
    auto* formula = NewObject<Formula>(0, OT_FORMULA_SOURCE, false);
    formula->output = output;
    output->FormulaSource = formula;
    // Only this subscription lets the input's deletion reach the formula source.
    Subscribe(input->ID, formula->ID);
    Spy* spy = Watch({input, output, after});
    // Watches whether the formula source gets destroyed, without touching it afterwards.
    const ObjectWatch formulaWatch(formula);

    if (wholeSet) {
      DestroyObject(set);  // still listed in the experiment, as when the document is cleared
      // The set is already destroyed, so its pointer is dropped from the document's list.
      doc.sets.pop_back();
    } else {
      EXPECT_TRUE(doc.EraseVarColumn(input->ID));
      EXPECT_EQ(set->VarColumns, std::vector<TVarColumn*>{after});
    }
    // Both paths destroy the formula source along with its output column.
    EXPECT_FALSE(formulaWatch.Alive());
    std::vector<Received> deleted;
    for (const Received& r : spy->Take())
      if (r.code == BC_DELETED) deleted.push_back(r);
    // Destroying the set reports input, output and the third column; erasing the input reports
    // only the input and its output.
    EXPECT_EQ(deleted.size(), wholeSet ? 3u : 2u);  // each column announces its end once
  }
}

// A window that records each broadcast it receives as its code and lParam, then passes the message
// on to the base window procedure.
class SpyWindow : public platform::MessageWindow {
 public:
  std::vector<std::pair<int, platform::LParam>> received;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    // wParam carries a pointer to the broadcast message; lParam is stored alongside. The rename
    // test expects the column's ID there for the window registered on that column.
    if (message == WM_BROADCAST) received.emplace_back(reinterpret_cast<const TBroadcastMsg*>(wParam)->code, lParam);
    return MessageWindow::WindowProc(message, wParam, lParam);
  }
};

// Changing only a data set's comments applies silently and leaves the document unmodified. A
// rename notifies the set's subscribers and the windows of its columns, and marks the document
// modified.
TEST_F(ApplicationDocument, ADataSetEditPublishesTheRenameToTheSetAndItsColumns) {
  TVarSet* set = AddSet(0, L"Run");
  set->VarSetComments = L"old";
  TVarColumn* column = AddColumn(set, L"x");
  Spy* spy = Watch({set});
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), column);

  TVarSetX edit;
  // This copy carries no columns, as the check below shows; only the set's own fields are edited.
  edit.Assign(*set, true);
  EXPECT_FALSE(edit.Differs(*set));
  EXPECT_TRUE(edit.VarColumns.empty());
  edit.VarSetComments = L"new";
  EXPECT_TRUE(edit.Differs(*set));
  EXPECT_TRUE(doc.ApplyVarSetOptions(edit));
  EXPECT_EQ(set->VarSetComments, L"new");
  EXPECT_TRUE(spy->Take().empty());
  // A comment-only edit changes the set without marking the document modified.
  EXPECT_FALSE(doc.IsModified());

  edit.VarObjectName = L"Run 2";
  EXPECT_TRUE(doc.ApplyVarSetOptions(edit));
  EXPECT_EQ(set->VarObjectName, L"Run 2");
  // The set's subscribers get BC_SET_RENAMED with the set's ID.
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_SET_RENAMED, 0, 0, set->ID}}));
  // The window registered on the column also hears of the rename, with the column's ID beside the
  // code.
  EXPECT_EQ(window.received, (std::vector<std::pair<int, platform::LParam>>{{BC_SET_RENAMED, column->ID}}));
  EXPECT_TRUE(doc.IsModified());

  edit.ID = 4242;
  // An edit whose ID matches no set is refused.
  EXPECT_FALSE(doc.ApplyVarSetOptions(edit));
}

// Each case starts from a fresh column. The codes published depend on which fields differ: name or
// units give BC_NAME_CHANGED, decimal places give BC_PRECISION_CHANGED, and kind, colour,
// protection or point style give BC_MODE_CHANGED. Several changes are combined with OR into a
// single message.
TEST_F(ApplicationDocument, AColumnEditPublishesWhatChanged) {
  struct Case {
    const char* what;
    std::function<void(TVarColumn&)> edit;
    int code;
  } cases[] = {
      {"nothing", [](TVarColumn&) {}, 0},
      {"the name", [](TVarColumn& c) { c.VarObjectName = L"v"; }, BC_NAME_CHANGED},
      {"the units", [](TVarColumn& c) { c.ColumnUnits = L"m/s"; }, BC_NAME_CHANGED},
      {"the decimal places", [](TVarColumn& c) { c.VarObjectPrecisionDecimal = 2; }, BC_PRECISION_CHANGED},
      {"name and decimal places",
       [](TVarColumn& c) {
         c.VarObjectName = L"w";
         c.VarObjectPrecisionDecimal = 3;
       },
       BC_NAME_CHANGED | BC_PRECISION_CHANGED},
      {"the kind", [](TVarColumn& c) { c.ColumnVarMode = CVM_SENSOR; }, BC_MODE_CHANGED},
      {"colour, protection and points",
       [](TVarColumn& c) {
         c.VarObjectColor = 0xFF;
         c.ColumnProtected = true;
         c.ColumnUserEditable = 0;
         c.ColumnGraphPointStyle = 16;
         c.ColumnGraphPointSize = 3;
       },
       BC_MODE_CHANGED},
      {"only the colour", [](TVarColumn& c) { c.VarObjectColor = 0xFF00; }, BC_MODE_CHANGED},
      {"nothing", [](TVarColumn&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVarSet* set = AddSet(0);
    TVarColumn* column = AddColumn(set, L"u");
    Spy* spy = Watch({column});
    TVarColumnX edit;
    edit.Assign(*column, true);
    c.edit(edit);
    // Cleared before each apply, so the flag afterwards shows whether this edit alone changed
    // something.
    doc.SetModifiedFlag(false);
    EXPECT_TRUE(doc.ApplyColumnOptions(edit));
    // Every edited field, not just the ones that publish, is copied into the column.
    EXPECT_FALSE(column->Differs(edit));
    std::vector<Received> want;
    // A code of 0 means no message is expected and the document must stay unmodified.
    if (c.code) want.push_back({c.code, 0, 0, column->ID});
    EXPECT_EQ(spy->Take(), want);
    EXPECT_EQ(doc.IsModified(), c.code != 0);
  }

  // A formula column made an entered one loses its source.
  class Source : public TBroadcast, public IFormulaRows {
   public:
    int GetRowCount() override { return 1; }
    double EvaluateAt(int) override { return 1; }
    void ForgetOutputColumn() override {}
  };
  TVarSet* set = AddSet(0);
  TVarColumn* column = AddColumn(set, L"f", {}, CVM_FORMULA);
  auto* source = NewObject<Source>(0, OT_FORMULA_SOURCE, false);
  column->FormulaSource = source;
  const ObjectWatch sourceWatch(source);
  Spy* spy = Watch({column});
  TVarColumnX edit;
  edit.Assign(*column, true);
  edit.ColumnVarMode = CVM_DATA;
  EXPECT_TRUE(doc.ApplyColumnOptions(edit));
  EXPECT_FALSE(sourceWatch.Alive());
  EXPECT_EQ(column->FormulaSource, nullptr);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{0xE2, 0, 0, column->ID}}));

  edit.ID = 4242;
  // An edit whose ID matches no column is refused.
  EXPECT_FALSE(doc.ApplyColumnOptions(edit));
}

// Deleting a set destroys its columns, each announcing BC_DELETED, then tells the document's
// subscribers with BC_VARSETS from the experiment's ID 1. Deleting an ID that is already gone
// still returns true but publishes nothing.
TEST_F(ApplicationDocument, DeletingADataSetDestroysItsColumnsAndTellsTheDocument) {
  TVarSet* set = AddSet(0);
  TVarColumn* column = AddColumn(set, L"a");
  Spy* spy = Watch({experiment, column});
  const ObjectId setId = set->ID;
  const ObjectId columnId = column->ID;
  EXPECT_TRUE(doc.DeleteVarSet(setId));
  EXPECT_TRUE(doc.sets.empty());
  EXPECT_EQ(FindObject(setId), nullptr);
  EXPECT_EQ(FindObject(columnId), nullptr);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_DELETED, 0, 0, columnId}, {BC_VARSETS, 0, 0, 1}}));
  EXPECT_TRUE(doc.DeleteVarSet(setId));
  EXPECT_TRUE(spy->Take().empty());
}

// Assigning with false copies the columns as new registered columns. Names and rows are kept, but
// each becomes plain editable data (user-editable 1) bound to no channel (-1). Differs still
// reports the copy equal to its source.
TEST_F(ApplicationDocument, ACopiedRunGetsNewEnteredColumnsWithTheSameRows) {
  TVarSet* source = AddSet(2, L"Data Set");
  AddColumn(source, L"Time", {0, 1}, CVM_TIME, kTimeColumnId);
  TVarColumn* sensor = AddColumn(source, L"Force", {1.5, 2.5}, CVM_SENSOR);
  sensor->ColumnSensorChannelNumber = 3;
  TVarSet* copy = AddSet(0);
  copy->Assign(*source, false);
  EXPECT_EQ(copy->VarObjectName, L"Data Set");
  ASSERT_EQ(copy->VarColumns.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TVarColumn* from = source->VarColumns[i];
    const TVarColumn* to = copy->VarColumns[i];
    EXPECT_NE(to->ID, from->ID);
    EXPECT_EQ(FindObject(to->ID), to);
    EXPECT_EQ(to->VarObjectName, from->VarObjectName);
    EXPECT_EQ(to->Values, from->Values);
    EXPECT_EQ(to->ColumnVarMode, CVM_DATA);
    EXPECT_EQ(to->ColumnUserEditable, 1);
    EXPECT_EQ(to->ColumnSensorChannelNumber, -1);
  }
  EXPECT_FALSE(copy->Differs(*source));
}

}  // namespace
}  // namespace model_test
