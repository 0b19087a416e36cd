// The experiment document and its file: the default experiment against a hand-written file and a
// full one against a golden file byte for byte, clearing, lookups, the layout lock, save and load
// round trips with formulas, texts and guidance, hand-written files, and damaged files that must
// be refused or read into a sound document. The file's framing alone is tested in experiment_file_test.cpp.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/text_file.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/document/experiment_file.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"
#include "tests/quenvar/model/document/golden_experiment.h"
#include "tests/quenvar/model/model_fixture.h"
#include "tests/support/test_support.h"

using model_test::Received;
using model_test::SpyWindow;

namespace {

// Fixed creation time written into the first data set before a save, so two saves of the same
// content give the same bytes.
constexpr std::int64_t kCreationTime = 1700000000;

// A failed read is a non-fatal failure that names the path; the test goes on with whatever the
// string holds and then fails at its own comparison.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(path, bytes)) << path;
  return bytes;
}

// Where two byte strings part, with a little of each around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // The four-iterator std::mismatch stops at the end of the shorter string. If one string is a
  // prefix of the other, the index is the shorter length. For example, "abc" against "abd" gives
  // 2.
  const auto at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  // The window starts up to 60 bytes before the difference, so the difference sits near the middle
  // of 120 bytes. At byte 25 it starts at 0; at byte 100 it starts at 40. Because from never
  // exceeds either length, neither substr throws.
  const std::size_t from = at > 60 ? at - 60 : 0;
  return "at byte " + std::to_string(at) + ":\n[" + a.substr(from, 120) + "]\n[" + b.substr(from, 120) + "]";
}

// Only the first occurrence is replaced. A pattern that is not found is a non-fatal failure and
// the text comes back unchanged, so a stale pattern in a case below is reported instead of
// silently testing the unedited file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Ids in grid order, so a layout is compared by identity: a rebuilt grid list has new ids even
// when its size is unchanged.
std::vector<ObjectId> Ids(const std::vector<TPlaceGrid*>& grids) {
  std::vector<ObjectId> ids;
  for (const TPlaceGrid* grid : grids) ids.push_back(grid->ID);
  return ids;
}

// app owns the document and doc refers into it. doc is declared after app, so app is built before
// the reference binds.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetColumnPools();
    folder = testing_support::MakeTempFolder("document");
  }

  // A new document saved with its creation time fixed, so its bytes are known.
  std::string SaveNew(const std::string& name) {
    // NewDocument makes the first data set, so the time can only be fixed after it.
    doc.NewDocument();
    doc.FirstVarSet()->VarSetCreationTime = kCreationTime;
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
    return path;
  }
  // The hand-written file for the default document. The first test compares against it byte for
  // byte, and later tests edit it with Replace to make their inputs.
  std::string Golden() { return ReadBytes(testing_support::TestData("quenvar/model/document/new_document.ruva")); }
  // Every object the document owns is found under its id, and nothing else is registered.
  void ExpectSound() {
    ASSERT_NE(doc.GetSelectedPaneView(), nullptr);
    ASSERT_NE(doc.FirstVarSet(), nullptr);
    // The count starts at 1 for the document itself, which the Clear test shows registered under
    // id 1. For the default document: 1, plus the page with one graph, one dial, one table and two
    // grids (6), plus the set with two columns (3), gives 10.
    std::size_t owned = 1;
    for (const TPaneView* page : doc.PaneViews) {
      owned += 1 + page->GraphPanes.size() + page->DialPanes.size() + page->TablePanes.size() + page->PlaceGrids.size();
      EXPECT_EQ(FindObject(page->ID), page);
      EXPECT_EQ(page->Type, OT_PANEVIEW);
    }
    for (const TVarSet* set : doc.VarSets) {
      owned += 1 + set->VarColumns.size();
      EXPECT_EQ(set->Type, OT_VARSET);
      for (const TVarColumn* column : set->VarColumns) {
        EXPECT_EQ(FindObject(column->ID), column);
        EXPECT_EQ(column->Type, OT_VARCOLUMN);
      }
    }
    owned += doc.DataSources.size();
    for (const TFormulaColumnSource* source : doc.DataSources) EXPECT_EQ(source->Type, OT_FORMULA_SOURCE);
    // Matching the registry size catches leftover objects from an earlier load as well as
    // unregistered ones. The lookups above catch ids that point at another object.
    EXPECT_EQ(owned, ObjectRegistry().size());
    // Every id in use lies below NextID, so the next object made cannot take an id already in use.
    for (const auto& entry : ObjectRegistry()) EXPECT_LT(entry.first, NextID) << "NextID is above every id in use";
  }

  CRuvaDocModel app;
  TDocument& doc = app.Document;
  std::string folder;
};

TEST_F(DocumentTest, ANewDocumentIsSavedAsTheHandWrittenFileByteForByte) {
  const std::string saved = ReadBytes(SaveNew("new.ruva"));
  const std::string golden = Golden();
  // The sizes are compared on their own so a failure reports both, even when the excerpt stops at
  // the end of the shorter file.
  EXPECT_EQ(saved.size(), golden.size());
  // EXPECT_TRUE on == prints only the short excerpt on failure, not both whole files.
  EXPECT_TRUE(saved == golden) << FirstDifference(saved, golden);
}

TEST_F(DocumentTest, AFullExperimentIsSavedAsTheGoldenFileByteForByte) {
  // The golden file was written by an earlier writer: a faster save must not change a byte.
  model_test::MakeGoldenExperiment(app);
  const std::string path = folder + "/golden.ruva";
  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  const std::string saved = ReadBytes(path);
  const std::string golden = ReadBytes(testing_support::TestData("quenvar/model/document/full_experiment.ruva"));
  EXPECT_EQ(saved.size(), golden.size());
  EXPECT_TRUE(saved == golden) << FirstDifference(saved, golden);
}

TEST_F(DocumentTest, ANewDocumentHoldsTheDefaultExperiment) {
  SpyWindow window;
  // The spy is registered on the document, so it records what NewDocument broadcasts.
  TBroadcast::AddWindow(window.GetSafeHwnd(), &doc);
  doc.NewDocument();

  // NewDocument sends exactly one message to the document's windows, carrying the three flags
  // together.
  EXPECT_EQ(window.received, (std::vector<Received>{{BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS, 0, 0, 1}}));
  ASSERT_EQ(doc.VarSets.size(), 1u);
  const TVarSet* set = doc.VarSets[0];
  // Ids follow creation order: set 2, columns 4 and 5, then the page at 100 and its panes and
  // grids 101 to 105, which leaves NextID at 106.
  EXPECT_EQ(set->ID, 2u);
  ASSERT_EQ(set->VarColumns.size(), 2u);
  EXPECT_EQ(set->VarColumns[0]->ID, 4u);
  EXPECT_EQ(set->VarColumns[0]->VarObjectName, L"X");
  EXPECT_EQ(set->VarColumns[1]->ID, 5u);
  EXPECT_EQ(set->VarColumns[1]->VarObjectName, L"Y");

  ASSERT_EQ(doc.PaneViews.size(), 1u);
  const TPaneView* page = doc.GetSelectedPaneView();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ID, 100u);
  ASSERT_EQ(page->GraphPanes.size(), 1u);
  EXPECT_EQ(page->GraphPanes[0]->ID, 101u);
  EXPECT_EQ(page->GraphPanes[0]->PlotXColumnID, 4u);
  EXPECT_EQ(page->GraphPanes[0]->PlotYColumnIDs, std::vector<ObjectId>{5});
  ASSERT_EQ(page->TablePanes.size(), 1u);
  EXPECT_EQ(page->TablePanes[0]->ID, 102u);
  EXPECT_EQ(page->TablePanes[0]->TableColumns,
            (std::vector<TTableColumn>{TTableColumn(4, 84.0), TTableColumn(5, 84.0)}));
  ASSERT_EQ(page->DialPanes.size(), 1u);
  EXPECT_EQ(page->DialPanes[0]->ID, 103u);
  EXPECT_EQ(page->DialPanes[0]->DialComunID, 5u);
  EXPECT_EQ(Ids(page->PlaceGrids), (std::vector<ObjectId>{104, 105}));
  EXPECT_EQ(page->FocusedPane(), page->GraphPanes[0]);
  EXPECT_EQ(NextID, 106u);
  EXPECT_EQ(doc.SelectedViewIndex, 0);
  // Unregisters the spy before it goes out of scope.
  TBroadcast::RemoveWindow(window.GetSafeHwnd(), &doc);
}

TEST_F(DocumentTest, ClearLeavesOnlyTheDocumentAndKeepsHeaderColoursAndOptions) {
  doc.NewDocument();
  // Some of these values must survive Clear (colour, DeltaT) and the others must be reset
  // (guidance text and its selection).
  doc.ClrViewBackground = 0x123456;
  doc.CollectionOption.DeltaT = 0.5;
  doc.GuidanceText = "{\\rtf1 x}";
  doc.SelectedGuidance = true;
  doc.Clear();

  // Only the document stays registered, and NextID returns to 100, where the page of a new
  // document starts.
  EXPECT_EQ(ObjectRegistry().size(), 1u);
  EXPECT_EQ(FindObject(1), &doc);
  EXPECT_EQ(NextID, 100u);
  EXPECT_TRUE(doc.PaneViews.empty() && doc.VarSets.empty() && doc.DataSources.empty());
  EXPECT_EQ(doc.GuidanceText, "");
  EXPECT_FALSE(doc.SelectedGuidance);
  EXPECT_EQ(doc.Version, "");
  EXPECT_EQ(doc.ClrViewBackground, 0x123456u);
  // NumSmoothingPoints is not set above; this checks the value Clear leaves.
  EXPECT_EQ(doc.NumSmoothingPoints, 5);
  EXPECT_EQ(doc.CollectionOption.DeltaT, 0.5);
  EXPECT_EQ(doc.GetSelectedPaneView(), nullptr);
  EXPECT_EQ(doc.FirstVarSet(), nullptr);
}

TEST_F(DocumentTest, LookupsFindTheFirstMatchExactlyAndDeletingAnUnknownPaneChangesNothing) {
  doc.NewDocument();
  TVarSet* second = NewVarSet(0, false);
  // The second set takes the name the default set has, so the lookup below must return the earlier
  // one, id 2.
  second->VarObjectName = L"Data Set";
  doc.VarSets.push_back(second);
  EXPECT_EQ(doc.FindVarSetIdByName(L"Data Set"), 2u) << "the first of two sets of that name";
  EXPECT_EQ(doc.FindVarSetIdByName(L"data set"), 0u) << "letter case counts";
  // Column 5 (Y) lies in set 2, and pane 102 is the table pane of the default page.
  EXPECT_EQ(app.GetVarSetIdOfColumn(5), 2u);
  EXPECT_EQ(app.FindPaneViewOfPane(102), doc.PaneViews[0]);

  const std::size_t registered = ObjectRegistry().size();
  // 4242 names no object: DeletePane fails and nothing is unregistered. 103 is the dial pane.
  EXPECT_FALSE(app.DeletePane(4242));
  EXPECT_EQ(ObjectRegistry().size(), registered);
  EXPECT_TRUE(app.DeletePane(103));
  EXPECT_TRUE(doc.PaneViews[0]->DialPanes.empty());
}

TEST_F(DocumentTest, UnlockingLaysOutOnlyThePagesThatAskedWhileLocked) {
  doc.NewDocument();
  TPaneView* second = doc.PaneViews[0]->Clone();
  doc.PaneViews.push_back(second);
  const std::vector<ObjectId> firstGrids = Ids(doc.PaneViews[0]->PlaceGrids);
  const std::vector<ObjectId> secondGrids = Ids(second->PlaceGrids);
  SpyWindow window;
  // The spy listens only on the cloned page, so any message it records comes from that page.
  TBroadcast::AddWindow(window.GetSafeHwnd(), second);

  doc.LockLayout();
  // While the document's layout is locked, Arrange only marks the page as pending. UnlockLayout
  // then runs that pending arrangement.
  second->Arrange(780, 500, true);
  EXPECT_EQ(Ids(second->PlaceGrids), secondGrids) << "a locked page only notes the request";
  doc.UnlockLayout();

  EXPECT_EQ(Ids(doc.PaneViews[0]->PlaceGrids), firstGrids) << "a page that did not ask stays";
  // The grids are rebuilt with new ids but the same count, and the page's lock and pending flags
  // are cleared.
  EXPECT_NE(Ids(second->PlaceGrids), secondGrids);
  EXPECT_EQ(second->PlaceGrids.size(), secondGrids.size());
  EXPECT_FALSE(second->LayoutLocked || second->ArrangePending);
  // Exactly one message for the arranged page, with layout and focus together.
  EXPECT_EQ(window.received, (std::vector<Received>{{BC_LAYOUT | BC_FOCUS, 0, 0, second->ID}}));
}

TEST_F(DocumentTest, ALoadedDocumentKeepsTheFileHeaderAndSavesWithoutTheEncodingThenStaysTheSame) {
  const std::string golden = Golden();
  const std::string path = folder + "/old.ruva";
  // The golden file with an unknown version and another build time, written under a new name.
  ASSERT_TRUE(platform::WriteFileAtomic(
      path, Replace(Replace(golden, "<Version>2.0<", "<Version>9.9<"), "2014-3-28 13:00:00", "2001-1-1 1:00:00")));
  ASSERT_TRUE(doc.LoadExperiment(AnsiToWide(path)));
  ExpectSound();
  EXPECT_EQ(doc.Version, "9.9") << "no version is refused";
  EXPECT_EQ(doc.ApplicationBuildDataTime, L"2001-1-1 1:00:00");
  // The golden declaration has no encoding, so none is kept.
  EXPECT_EQ(doc.Encoding, "");
  EXPECT_EQ(NextID, 106u);

  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  const std::string once = ReadBytes(path);
  // The first 24 bytes are the declaration, with no encoding attribute, followed by CR LF.
  EXPECT_EQ(once.compare(0, 24, "<?xml version=\"1.0\" ?>\r\n"), 0) << once.substr(0, 60);
  ASSERT_TRUE(doc.LoadExperiment(AnsiToWide(path)));
  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  // Save, load, save gives the first save's bytes, so load and save together reach a fixed point.
  EXPECT_TRUE(ReadBytes(path) == once) << "save, load, save gives the same bytes";
}

TEST_F(DocumentTest, AFullExperimentSurvivesSaveLoadSaveByteForByte) {
  doc.NewDocument();
  TVarSet* first = doc.FirstVarSet();
  first->VarColumns[0]->Values = {0, 1, 2, 3};
  // The missing-value marker and a tiny number in one column check that both survive their text
  // form.
  first->VarColumns[1]->Values = {1.5, kNoValue, 2.25, 1e-9};
  // Texts is shorter than Values and holds a non-ASCII letter.
  first->VarColumns[1]->Texts = {L"", L"n/a \x00E9"};
  TVarSet* run = NewVarSet(0, false);
  run->VarObjectName = L"Run 2";
  // Quotes, angle brackets and non-ASCII letters in the comments must be escaped in the XML and
  // read back unchanged.
  run->VarSetComments = L"B\x1EA1n \"qu\x00F4\" <tr\x1EDDi>";
  doc.VarSets.push_back(run);
  ObjectId entered = 0;
  // An empty message means success; the new column's id comes back through entered.
  ASSERT_EQ(app.AddEnteredColumn(run->ID, entered), L"");
  FindVarColumn(entered)->Values = {4, 5, 6};
  TVarColumn* formula = NewVarColumn(0, false);
  formula->VarObjectName = L"Twice";
  formula->ColumnVarMode = CVM_FORMULA;
  ASSERT_EQ(app.AddColumnToVarSet(run->ID, formula), L"");
  // The formula column is bound to twice X of "Data Set". X holds 0 to 3, so row 3 must give 6
  // after the load.
  ASSERT_EQ(NewFormulaColumnSource(0, false)->SetFormula(formula->ID, L"\"Data Set:X\"*2", false), L"");
  const ObjectId formulaId = formula->ID;  // the objects are made anew by the load
  doc.PaneViews.push_back(doc.PaneViews[0]->Clone());
  doc.SelectedViewIndex = 1;
  doc.SelectedGuidance = true;
  doc.CollectionOption.RecordMode = RM_CONDITION;
  // The missing-value marker as a condition value must survive the file.
  doc.CollectionOption.ConditionValue = kNoValue;
  // Rich text with its own CR LF line ends, which the guidance tail must keep as they are.
  doc.GuidanceText = "{\\rtf1\\ansi\r\n{\\b Guidance}\\par\r\n}\r\n";
  doc.FirstVarSet()->VarSetCreationTime = kCreationTime;

  const std::string path = folder + "/full.ruva";
  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  // Every column's rows are read beside the tree, the way the file is loaded.
  std::size_t filled = 0;
  for (const TVarSet* set : doc.VarSets)
    for (const TVarColumn* column : set->VarColumns) filled += column->Values.empty() ? 0 : 1;
  std::string bytes = ReadBytes(path);
  pugi::xml_document xml;
  std::string guidance;
  platform::XmlRowRuns rows = ColumnRowRuns();
  ASSERT_TRUE(ParseExperimentFile(bytes, xml, guidance, nullptr, &rows));
  EXPECT_EQ(rows.size(), filled);
  ASSERT_TRUE(doc.LoadExperiment(AnsiToWide(path)));
  ExpectSound();
  ASSERT_EQ(doc.DataSources.size(), 1u);
  const TVarColumn* twice = FindVarColumn(formulaId);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->GetValue(3), 6) << "the formula computes from the loaded columns";
  EXPECT_EQ(doc.GuidanceText, "{\\rtf1\\ansi\r\n{\\b Guidance}\\par\r\n}\r\n");
  EXPECT_EQ(doc.SelectedViewIndex, 1);
  EXPECT_EQ(doc.CollectionOption.ConditionValue, kNoValue);
  EXPECT_EQ(doc.VarSets[1]->VarSetComments, L"B\x1EA1n \"qu\x00F4\" <tr\x1EDDi>");

  // Setting Encoding must not change the output: the next save must equal the first save's bytes.
  doc.Encoding = "utf-8";
  // The bytes are read before the save overwrites the file at the same path.
  const std::string first_bytes = ReadBytes(path);
  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  EXPECT_TRUE(ReadBytes(path) == first_bytes) << FirstDifference(ReadBytes(path), first_bytes);
}

TEST_F(DocumentTest, AHandWrittenFileWithReorderedAndUnknownElementsLoads) {
  ASSERT_TRUE(doc.LoadExperiment(AnsiToWide(testing_support::TestData("quenvar/model/document/reordered.ruva"))));
  ExpectSound();
  EXPECT_EQ(doc.Version, "2.0");
  EXPECT_EQ(doc.CollectionOption.DeltaT, 0.5);
  ASSERT_EQ(doc.VarSets.size(), 1u);
  ASSERT_EQ(doc.DataSources.size(), 1u) << "formulas listed before their data set still bind";
  const TVarColumn* sum = FindVarColumn(6);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->GetValue(1), 22);
  EXPECT_EQ(doc.GuidanceText, "{\\rtf1 Read me}");
  EXPECT_EQ(doc.SelectedViewIndex, 0);
}

TEST_F(DocumentTest, DamagedFilesAreRefusedOrReadIntoASoundDocument) {
  const std::string golden = Golden();
  // The page is cut from the first PaneView tag up to the first VarSet tag, and the set from there
  // up to CollectionOption. This relies on the golden file's order: pages, then sets, then
  // collection options.
  const std::string page = golden.substr(golden.find("<PaneView"), golden.find("<VarSet") - golden.find("<PaneView"));
  const std::string set =
      golden.substr(golden.find("<VarSet"), golden.find("<CollectionOption") - golden.find("<VarSet"));
  // A copy of the data set whose elements give no ids: the factories give new ones.
  std::string unnamed = set;
  // Each opening tag drops its ID attribute, keeping the name up to the first space; "<VarSet
  // ID=\"2\">" becomes "<VarSet>".
  for (const char* id : {"<VarSet ID=\"2\">", "<VarColumn ID=\"4\">", "<VarColumn ID=\"5\">"}) {
    const std::string tag = id;
    unnamed = Replace(unnamed, tag, tag.substr(0, tag.find(' ')) + ">");
  }
  // A DataSources element put in front of CollectionOption, whose formula source carries ids the
  // golden file does not use.
  const char* const kMovedSource =
      "<DataSources><FormulaColumnSource ID=\"300\"><Broadcast><ID>301</ID></Broadcast>"
      "<FormulaEquation>_4_ </FormulaEquation><FormulaOutColumnID>5</FormulaOutColumnID>"
      "</FormulaColumnSource></DataSources><CollectionOption>";
  struct Case {
    const char* what;
    std::string bytes;
    LoadRefusal refusal;  // None: it loads
  } cases[] = {
      {"not XML", "PK\x03\x04 a zip file", LoadRefusal::NotXml},
      {"no page", Replace(golden, page, ""), LoadRefusal::NoPage},
      {"no data set", Replace(golden, set, ""), LoadRefusal::NoDataSet},
      {"a data set named twice", Replace(golden, set, set + set), LoadRefusal::BadObjectIds},
      {"a column id used by a pane", Replace(golden, "<VarColumn ID=\"5\">", "<VarColumn ID=\"101\">"),
       LoadRefusal::BadObjectIds},
      {"the document's own id", Replace(golden, "<VarSet ID=\"2\">", "<VarSet ID=\"1\">"), LoadRefusal::BadObjectIds},
      {"an id beyond what a file holds", Replace(golden, "<VarSet ID=\"2\">", "<VarSet ID=\"-2\">"),
       LoadRefusal::BadObjectIds},
      {"a formula source naming another id", Replace(golden, "<CollectionOption>", kMovedSource), LoadRefusal::None},
      {"an element naming another id", Replace(golden, "<ID>2</ID>", "<ID>77</ID>"), LoadRefusal::None},
      {"an element naming another kind", Replace(golden, "<IDT>3</IDT>", "<IDT>5</IDT>"), LoadRefusal::None},
      {"a formula source naming another kind",
       Replace(golden, "<CollectionOption>",
               "<DataSources><FormulaColumnSource ID=\"300\"><Broadcast><IDT>5</IDT></Broadcast>"
               "<FormulaEquation>_4_ </FormulaEquation><FormulaOutColumnID>5</FormulaOutColumnID>"
               "</FormulaColumnSource></DataSources><CollectionOption>"),
       LoadRefusal::None},
      {"a data set and columns without ids", Replace(golden, set, set + unnamed), LoadRefusal::None},
      {"a NextID below the ids in use", Replace(golden, "<NextID>106<", "<NextID>3<"), LoadRefusal::None},
      {"a NextID beyond every id", Replace(golden, "<NextID>106<", "<NextID>4294967295<"), LoadRefusal::None},
      {"a page index beyond the pages", Replace(golden, "<SelectedViewIndex>0<", "<SelectedViewIndex>7<"),
       LoadRefusal::None},
      {"a negative page index", Replace(golden, "<SelectedViewIndex>0<", "<SelectedViewIndex>-1<"), LoadRefusal::None},
      {"a guidance length past the end",
       Replace(golden, "<GuidanceLength>           0<", "<GuidanceLength>    99999999<"), LoadRefusal::None},
      {"the header twice", Replace(golden, "<Version>2.0</Version>", "<Version>1</Version><Version>2.0</Version>"),
       LoadRefusal::None},
      {"grids that do not fit the panes", Replace(golden, "<CellPanes>105 101<", "<CellPanes>105 999<"),
       LoadRefusal::None},
  };
  // Every case loads into the same document. A loading case therefore also checks that the
  // previous case's objects are gone, since ExpectSound compares the registry with what the
  // document owns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool loads = c.refusal == LoadRefusal::None;
    EXPECT_EQ(doc.LoadExperimentBytes(c.bytes), loads);
    EXPECT_EQ(doc.LastLoadRefusal(), c.refusal);
    if (loads) {
      ExpectSound();
      // Loading cases still read page index 0 even for indexes 7 and -1, and version "2.0" even
      // when a "1" comes first. The guidance stays empty even with a length past the end.
      EXPECT_EQ(doc.SelectedViewIndex, 0);
      EXPECT_EQ(doc.Version, "2.0");
      EXPECT_EQ(doc.GuidanceText, "");
    } else {
      EXPECT_EQ(ObjectRegistry().size(), 1u) << "a refused file leaves the document cleared";
    }
  }
}

TEST_F(DocumentTest, AFileThatCannotBeReadIsRefusedAsUnreadable) {
  // This local folder hides the fixture's own; none.ruva is never written, so the read fails.
  const std::string folder = testing_support::MakeTempFolder("unreadable-ruva");
  EXPECT_FALSE(doc.LoadExperiment(AnsiToWide(folder + "/none.ruva")));
  EXPECT_EQ(doc.LastLoadRefusal(), LoadRefusal::Unreadable);
  // A good load afterwards sets the refusal back to None, so a refusal does not outlast the load
  // that caused it.
  EXPECT_TRUE(doc.LoadExperimentBytes(Golden()));
  EXPECT_EQ(doc.LastLoadRefusal(), LoadRefusal::None);
}

TEST_F(DocumentTest, EveryTruncationOfASavedDocumentIsRefusedOrSound) {
  const std::string golden = Golden();
  // Prefixes of 0, 7, 14, … bytes. Each must be refused, or else load into a sound document with
  // nothing left over from the partial read.
  for (std::size_t size = 0; size < golden.size(); size += 7) {
    SCOPED_TRACE(size);
    if (doc.LoadExperimentBytes(golden.substr(0, size))) ExpectSound();
  }
}

TEST_F(DocumentTest, ANewObjectAfterLoadingNeverTakesAnIdInUse) {
  const std::string golden = Golden();
  // The file's NextID of 100 lies below ids 101 to 105 in use, so the load raises it to 106, one
  // past the largest id, and the new column takes 106.
  ASSERT_TRUE(doc.LoadExperimentBytes(Replace(golden, "<NextID>106<", "<NextID>100<")));
  EXPECT_EQ(NextID, 106u);
  ObjectId added = 0;
  ASSERT_EQ(app.AddEnteredColumn(2, added), L"");
  EXPECT_EQ(added, 106u);
}

TEST_F(DocumentTest, AfterTheLargestIdAFileHoldsNewObjectsTakeFreeIdsAndTheDocumentSavesLoadably) {
  // The page takes 2147483647, the largest id a file holds, so no id above the ones in use is
  // left. A new object must then take a free id in the range below.
  ASSERT_TRUE(doc.LoadExperimentBytes(Replace(Golden(), "<PaneView ID=\"100\">", "<PaneView ID=\"2147483647\">")));
  ObjectId added = 0;
  ASSERT_EQ(app.AddEnteredColumn(2, added), L"");
  EXPECT_GE(added, kFirstFreeId);
  EXPECT_LE(added, 2147483647u);
  const std::string path = folder + "/saved.ruva";
  ASSERT_TRUE(doc.SaveExperiment(AnsiToWide(path)));
  // On failure this prints the refusal as a number.
  ASSERT_TRUE(doc.LoadExperiment(AnsiToWide(path))) << static_cast<int>(doc.LastLoadRefusal());
  ExpectSound();
  // The default two columns plus the added one.
  EXPECT_EQ(doc.FirstVarSet()->VarColumns.size(), 3u);
}

}  // namespace
