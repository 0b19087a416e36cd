// The page: finding, focusing, inserting, removing and cloning panes within the limits, how it
// runs the automatic layout (minimum size, focus, the lock, its messages), where a newly added
// column goes, and the "PaneView" element written and read back, damaged grids included. The
// layout arithmetic is tested in page_layout_test.cpp, each pane kind in its own file.
#include <set>
#include <string>

#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

using Ids = std::vector<ObjectId>;
using Ints = std::vector<int>;

// The single message a pane insert or removal publishes: panes, layout and focus changed together.
constexpr int kPanesChanged = BC_PANES | BC_LAYOUT | BC_FOCUS;

class PaneView : public ModelTest {
 protected:
  // Each test starts with the default data set and one page.
  TVarSet* set = AddSet(kDefaultVarSetId, L"Data Set");
  TPaneView* page = AddPage();

  // Columns X (id 4) and Y (id 5), as a new document has them.
  void DefaultColumns() {
    // Fixed ids 4 and 5 let tests name the X and Y columns by number, as the sensor test does with
    // 5.
    AddColumn(set, L"X", {}, CVM_DATA, 4);
    AddColumn(set, L"Y", {}, CVM_DATA, 5);
  }
  std::vector<TVarColumn*> Columns(int n) {
    // Columns C0, C1, ... returned in order, so tests can pick them by position.
    std::vector<TVarColumn*> made;
    for (int i = 0; i < n; ++i) made.push_back(AddColumn(set, L"C" + std::to_wstring(i)));
    return made;
  }
};

TEST_F(PaneView, AThirteenthPaneOfAKindIsRefused) {
  DefaultColumns();
  for (const int kind : {OT_GRAPHPANE, OT_DIALPANE, OT_TABLEPANE}) {
    // Each kind is filled to kMaxPanesPerKind first; only the next insert must be refused.
    for (int i = 0; i < kMaxPanesPerKind; ++i) ASSERT_NE(page->InsertPane(kind, false), nullptr);
    // The registry size and NextID are taken so the check can prove the refused insert neither
    // registers an object nor uses up an id.
    const std::size_t objects = ObjectRegistry().size();
    const ObjectId next = NextID;
    EXPECT_EQ(page->InsertPane(kind, true), nullptr);
    EXPECT_EQ(page->PaneCount(kind), kMaxPanesPerKind);
    EXPECT_EQ(ObjectRegistry().size(), objects);
    EXPECT_EQ(NextID, next);
  }
}

TEST_F(PaneView, ANewMeterShowsTheFirstColumnNoMeterShowsAfterTheFirst) {
  struct Case {
    int columns;
    std::vector<int> shown;  // positions the page's meters show
    int taken;
  } const cases[] = {
      {4, {1, 2}, 3}, {4, {1, 2, 3}, 3}, {4, {}, 1}, {4, {0, 2}, 1}, {1, {}, 0}, {1, {0}, 0},
  };
  // With four columns, meters on positions 1 and 2 leave 3 as the first free one; when 1, 2 and 3
  // are all shown the new meter still takes 3, the last; none shown or only 0 and 2 gives 1; a
  // single column gives 0 whether or not it is shown.
  for (const Case& c : cases) {
    // Columns and panes are cleared each round so earlier cases leave nothing behind.
    for (TVarColumn* column : set->VarColumns) DestroyObject(column);
    set->VarColumns.clear();
    page->DestroyPanes();
    const auto columns = Columns(c.columns);
    for (int position : c.shown) {
      // These meters go straight into DialPanes rather than through InsertPane, so only their
      // DialComunID bears on the choice.
      TDialPane* meter = NewDialPane(0, true);
      meter->DialComunID = columns[static_cast<std::size_t>(position)]->ID;
      page->DialPanes.push_back(meter);
    }
    auto* meter = static_cast<TDialPane*>(page->InsertPane(OT_DIALPANE, false));
    ASSERT_NE(meter, nullptr);
    const TVarColumn* expected = columns[static_cast<std::size_t>(c.taken)];
    EXPECT_EQ(meter->DialComunID, expected->ID) << c.columns << " columns, " << c.shown.size() << " shown";
    // The chosen column must also broadcast to the new meter.
    EXPECT_TRUE(expected->BroadcastTos.count(meter->ID));
    EXPECT_TRUE(meter->AutoCreated);
  }
}

TEST_F(PaneView, NewGraphsAndTablesShowTheColumnsByTheirRules) {
  const auto columns = Columns(3);
  TVarSet* other = AddSet(7, L"Run 2");
  TVarColumn* b1 = AddColumn(other, L"B1");

  // With three columns the first graph plots column 0 against column 1, the second takes the first
  // Y column not yet shown, 2, and once every column is shown the third reuses the last.
  auto* first = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, false));
  auto* second = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, false));
  auto* third = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, false));
  EXPECT_EQ(first->PlotXColumnID, columns[0]->ID);
  EXPECT_EQ(first->PlotYColumnIDs, (Ids{columns[1]->ID}));
  EXPECT_EQ(second->PlotYColumnIDs, (Ids{columns[2]->ID}));
  EXPECT_EQ(third->PlotYColumnIDs, (Ids{columns[2]->ID}));  // all are shown: the last
  EXPECT_TRUE(columns[0]->BroadcastTos.count(first->ID));

  // The new table lists every column of every data set, three here plus B1 from the other set at
  // width 84, and registers with both that set and B1.
  auto* table = static_cast<TTablePane*>(page->InsertPane(OT_TABLEPANE, false));
  ASSERT_EQ(table->TableColumns.size(), 4u);
  EXPECT_EQ(table->TableColumns[3], (TTableColumn{b1->ID, 84}));
  EXPECT_TRUE(other->BroadcastTos.count(table->ID));
  EXPECT_TRUE(b1->BroadcastTos.count(table->ID));
}

TEST_F(PaneView, MetersAndGraphsWithoutColumnsStillJoinThePage) {
  // Without columns the meter shows nothing (id 0), yet both panes join the page, and two panes
  // already get a grid.
  TPane* meter = page->InsertPane(OT_DIALPANE, false);
  TPane* graph = page->InsertPane(OT_GRAPHPANE, true);
  EXPECT_EQ(page->DialPanes, (std::vector<TDialPane*>{static_cast<TDialPane*>(meter)}));
  EXPECT_EQ(page->GraphPanes, (std::vector<TGraphPane*>{static_cast<TGraphPane*>(graph)}));
  EXPECT_EQ(static_cast<TDialPane*>(meter)->DialComunID, 0u);
  EXPECT_EQ(page->PlaceGrids.size(), 1u);
}

TEST_F(PaneView, RemovingAPaneKeepsTheFocusOnTheSameKindWhileThereIsOne) {
  DefaultColumns();
  page->InsertPane(OT_GRAPHPANE, false);
  TPane* t1 = page->InsertPane(OT_TABLEPANE, false);
  TPane* t2 = page->InsertPane(OT_TABLEPANE, true);
  // FocusIndex counts within the focused kind, so the second table is index 1.
  EXPECT_TRUE(page->SetFocusPane(t2->ID, false));
  EXPECT_EQ(page->FocusType, OT_TABLEPANE);
  EXPECT_EQ(page->FocusIndex, 1);
  Spy* spy = Watch({page});

  // Removing the focused second table moves the focus to the remaining table at index 0, with one
  // combined message.
  EXPECT_TRUE(page->RemovePane(t2->ID));
  EXPECT_EQ(page->FocusType, OT_TABLEPANE);
  EXPECT_EQ(page->FocusIndex, 0);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{kPanesChanged, 0, 0, page->ID}}));
  // The last table gone, the layout gives the focus to the graph.
  EXPECT_TRUE(page->RemovePane(t1->ID));
  EXPECT_EQ(page->FocusType, OT_GRAPHPANE);
  EXPECT_EQ(page->FocusIndex, 0);
  EXPECT_TRUE(page->PlaceGrids.empty());

  TPaneView* alone = AddPage();
  TPane* only = alone->InsertPane(OT_TABLEPANE, true);
  EXPECT_EQ(alone->FocusType, OT_TABLEPANE);
  // Removing the only pane leaves no focus: type and index both 0.
  EXPECT_TRUE(alone->RemovePane(only->ID));
  EXPECT_EQ(alone->FocusType, 0);
  EXPECT_EQ(alone->FocusIndex, 0);
}

TEST_F(PaneView, APaneOfAnotherPageIsNeitherFoundNorRemoved) {
  DefaultColumns();
  TPaneView* other = AddPage();
  TPane* foreign = other->InsertPane(OT_GRAPHPANE, false);
  page->InsertPane(OT_GRAPHPANE, false);
  page->InsertPane(OT_DIALPANE, true);
  Spy* spy = Watch({page});
  const std::string before = Print(*page);
  int kind = -1, index = -1;
  // kind and index start at -1 so that the reset to 0 on a miss can be seen.
  EXPECT_FALSE(page->FindPane(foreign->ID, kind, index));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(page->RemovePane(foreign->ID));
  // 999 names no object at all.
  EXPECT_FALSE(page->RemovePane(999));
  // The unchanged printout and the empty spy show the failed calls changed and published nothing.
  EXPECT_EQ(Print(*page), before);
  EXPECT_TRUE(spy->Take().empty());
  EXPECT_TRUE(other->FindPane(foreign->ID, kind, index));
  EXPECT_EQ(kind, OT_GRAPHPANE);
}

TEST_F(PaneView, MovingTheFocusIsPublishedByThePageAndTheGridsThatHoldThePane) {
  DefaultColumns();
  TPane* g1 = page->InsertPane(OT_GRAPHPANE, false);
  TPane* g2 = page->InsertPane(OT_GRAPHPANE, true);
  // The first graph inserted holds the focus, in column 0 of the grid.
  EXPECT_EQ(page->FocusedPane(), g1);
  TPlaceGrid* grid = page->PlaceGrids.at(0);
  EXPECT_EQ(grid->FocusCol, 0);
  Spy* pageSpy = Watch({page});
  Spy* gridSpy = Watch({grid});
  EXPECT_TRUE(page->SetFocusPane(g2->ID, true));
  // Focusing the pane that already has the focus returns false and publishes nothing, so each spy
  // holds a single message.
  EXPECT_FALSE(page->SetFocusPane(g2->ID, true));
  EXPECT_EQ(pageSpy->Take(), (std::vector<Received>{{BC_FOCUS, OT_GRAPHPANE, 1, page->ID}}));
  // The grid publishes its own message, carrying 0 and 1 where the page's carries the kind and
  // index.
  EXPECT_EQ(gridSpy->Take(), (std::vector<Received>{{BC_PLACEGRID, 0, 1, grid->ID}}));
}

TEST_F(PaneView, ArrangingLaysOutForTheMinimumSizeFocusesAPaneAndPublishes) {
  DefaultColumns();
  page->InsertPane(OT_DIALPANE, false);
  page->InsertPane(OT_TABLEPANE, false);
  TPane* graph = page->InsertPane(OT_GRAPHPANE, false);
  Spy* spy = Watch({page});
  // Clearing the flag lets the check below see that arranging marks the document changed.
  doc.SetModifiedFlag(false);

  // A 0 by 0 size is raised to the minimum, giving the same grids as the new-document case in
  // page_layout_test.cpp: table over meter in a 246-wide column beside the graph's 534.
  page->Arrange(0, 0, true);
  ASSERT_EQ(page->PlaceGrids.size(), 2u);
  const TPlaceGrid& a = *page->PlaceGrids[0];
  const TPlaceGrid& b = *page->PlaceGrids[1];
  EXPECT_EQ(a.CellWidths, (Ints{246, 534}));
  EXPECT_EQ(a.CellHeights, (Ints{500}));
  EXPECT_EQ(a.BelongGrid, page->ID);
  EXPECT_EQ(b.CellHeights, (Ints{360, 140}));
  EXPECT_EQ(b.CellPanes, (Ids{page->TablePanes[0]->ID, page->DialPanes[0]->ID}));
  // Arranging focuses the graph, so the top grid's FocusCol is 1, the graph's column, and the
  // inner grid, which does not hold it, has FocusRow -1.
  EXPECT_EQ(page->FocusedPane(), graph);
  EXPECT_EQ(a.FocusCol, 1);
  EXPECT_EQ(b.FocusRow, -1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_LAYOUT | BC_FOCUS, 0, 0, page->ID}}));

  // Again: the same shape under new ids, and the old grids are gone.
  const ObjectId oldA = a.ID;
  const std::vector<int> widths = a.CellWidths;
  // Arranged again without publishing: the old grid is unregistered, the new one takes a new id
  // with the same widths, and no message goes out.
  page->Arrange(780, 500, false);
  EXPECT_EQ(FindObject(oldA), nullptr);
  EXPECT_NE(page->PlaceGrids[0]->ID, oldA);
  EXPECT_EQ(page->PlaceGrids[0]->CellWidths, widths);
  EXPECT_TRUE(spy->Take().empty());
}

TEST_F(PaneView, WhileTheLayoutIsLockedAnArrangementWaitsForTheRelease) {
  DefaultColumns();
  page->InsertPane(OT_GRAPHPANE, true);
  page->LayoutLocked = true;
  Spy* spy = Watch({page});
  // The locked insert still publishes the pane change but only marks an arrangement pending; no
  // grid is built.
  page->InsertPane(OT_GRAPHPANE, true);
  EXPECT_TRUE(page->ArrangePending);
  EXPECT_TRUE(page->PlaceGrids.empty());
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{kPanesChanged, 0, 0, page->ID}}));

  page->LayoutLocked = false;
  // After the release an explicit Arrange builds the grid and clears the pending flag.
  page->Arrange(780, 500, true);
  EXPECT_FALSE(page->ArrangePending);
  ASSERT_EQ(page->PlaceGrids.size(), 1u);
  EXPECT_EQ(page->PlaceGrids[0]->CellWidths, (Ints{386, 386}));
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_LAYOUT | BC_FOCUS, 0, 0, page->ID}}));
}

TEST_F(PaneView, ACloneHasNewIdsThroughoutAndItsGridsNameThem) {
  DefaultColumns();
  // One meter, one table and three graphs, so the copy's ids can be counted exactly.
  for (const int kind : {OT_DIALPANE, OT_TABLEPANE, OT_GRAPHPANE, OT_GRAPHPANE, OT_GRAPHPANE}) {
    page->InsertPane(kind, false);
  }
  page->Arrange(780, 500, false);
  page->MaximizedFocus = true;
  // Focus on the third graph with MaximizedFocus on, so the copy can be checked to carry both.
  page->SetFocusPane(page->GraphPanes[2]->ID, false);
  TPaneView* copy = page->Clone();
  doc.pages.push_back(copy);

  std::set<ObjectId> oldIds{page->ID}, newIds{copy->ID};
  for (const TPlaceGrid* grid : page->PlaceGrids) oldIds.insert(grid->ID);
  for (const TPlaceGrid* grid : copy->PlaceGrids) newIds.insert(grid->ID);
  for (std::size_t i = 0; i < page->GraphPanes.size(); ++i) {
    oldIds.insert(page->GraphPanes[i]->ID);
    newIds.insert(copy->GraphPanes[i]->ID);
    EXPECT_EQ(copy->GraphPanes[i]->PlotYColumnIDs, page->GraphPanes[i]->PlotYColumnIDs);
  }
  newIds.insert({copy->DialPanes[0]->ID, copy->TablePanes[0]->ID});
  oldIds.insert({page->DialPanes[0]->ID, page->TablePanes[0]->ID});
  // A set drops duplicates, so this count proves every id in the copy is distinct: the page, each
  // grid and the five panes.
  EXPECT_EQ(newIds.size(), 1 + page->PlaceGrids.size() + 5);
  for (ObjectId id : newIds) EXPECT_FALSE(oldIds.count(id)) << id;
  for (const TPlaceGrid* grid : copy->PlaceGrids) {
    // The copy's grid parents and cells must name only copied objects, never the original's.
    EXPECT_TRUE(newIds.count(grid->BelongGrid));
    for (ObjectId cell : grid->CellPanes) EXPECT_TRUE(newIds.count(cell)) << cell;
  }
  EXPECT_EQ(copy->PlaceGrids[0]->CellWidths, page->PlaceGrids[0]->CellWidths);
  // Column 5, the meter's column, broadcasts to the copy's meter as well.
  EXPECT_TRUE(FindObject(5)->BroadcastTos.count(copy->DialPanes[0]->ID));
  EXPECT_TRUE(copy->MaximizedFocus);
  EXPECT_EQ(copy->FocusedPane(), copy->GraphPanes[2]);
  // The copy and its panes are not marked AutoCreated, though the original panes came from
  // InsertPane.
  EXPECT_FALSE(copy->AutoCreated);
  EXPECT_FALSE(copy->GraphPanes[0]->AutoCreated);
}

// The road of a new column: the application adds it to a data set, which tells every page.
class NewColumn : public PaneView {
 protected:
  // Makes a column of the given mode and hardware id and hands it to the document, which passes it
  // on to every page; an empty string back means the document accepted it.
  TVarColumn* Add(TVarSet* into, const std::wstring& name, int mode = CVM_DATA, int hardware = 0, ObjectId id = 0) {
    TVarColumn* column = NewVarColumn(id, false);
    column->VarObjectName = name;
    column->ColumnVarMode = mode;
    column->ColumnSensorHWID = hardware;
    EXPECT_EQ(doc.AddColumnToVarSet(into->ID, column), L"");
    return column;
  }
};

TEST_F(NewColumn, ASensorColumnGetsAMeterAndJoinsTheGraphOfItsSensorKind) {
  DefaultColumns();
  auto* meter = static_cast<TDialPane*>(page->InsertPane(OT_DIALPANE, false));
  page->InsertPane(OT_TABLEPANE, false);
  auto* graph = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, true));
  // The meter shows Y (id 5), the first column after the first.
  ASSERT_EQ(meter->DialComunID, 5u);

  // Every meter shows a column: the sensor gets a new one; no graph shows its kind yet.
  TVarColumn* sensor = Add(set, L"Temp", CVM_SENSOR, 21);
  ASSERT_EQ(page->DialPanes.size(), 2u);
  EXPECT_EQ(page->DialPanes[1]->DialComunID, sensor->ID);
  EXPECT_TRUE(page->DialPanes[1]->AutoCreated);
  EXPECT_EQ(graph->PlotYColumnIDs, (Ids{5}));
  // The graph starts on Y only; editing a copy and applying it makes it show the sensor, so the
  // next sensor of the same kind can join.
  TGraphPaneX copy;
  copy.Assign(*graph, true);
  copy.PlotYColumnIDs = {sensor->ID};
  graph->ApplyEdit(copy);

  // A second column of hardware 21 gets its own meter, joins the graph beside the first sensor,
  // and is listed in the table.
  TVarColumn* second = Add(set, L"Temp 2", CVM_SENSOR, 21);
  ASSERT_EQ(page->DialPanes.size(), 3u);
  EXPECT_EQ(page->DialPanes[2]->DialComunID, second->ID);
  EXPECT_EQ(graph->PlotYColumnIDs, (Ids{sensor->ID, second->ID}));
  EXPECT_GE(page->TablePanes[0]->IndexOfColumn(second->ID), 0);
  // Laid out again: three meters in a row under the table.
  EXPECT_EQ(page->PlaceGrids[1]->CellHeights, (Ints{360, 140}));
  EXPECT_EQ(page->PlaceGrids.back()->CellPanes.size(), 3u);

  // An entered column takes no meter and joins no graph.
  TVarColumn* entered = Add(set, L"Notes");
  EXPECT_EQ(page->DialPanes.size(), 3u);
  EXPECT_EQ(graph->PlotYColumnIDs.size(), 2u);
  EXPECT_GE(page->TablePanes[0]->IndexOfColumn(entered->ID), 0);
}

TEST_F(NewColumn, AnEmptyMeterAndAGraphWithoutYColumnsTakeTheNewColumn) {
  DefaultColumns();
  auto* meter = static_cast<TDialPane*>(page->InsertPane(OT_DIALPANE, false));
  auto* graph = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, false));
  // Meter and graph are emptied by hand so the next column can fill both gaps.
  meter->DialComunID = 0;
  graph->PlotYColumnIDs.clear();
  TVarColumn* column = Add(set, L"Z");
  EXPECT_EQ(meter->DialComunID, column->ID);
  EXPECT_EQ(graph->PlotYColumnIDs, (Ids{column->ID}));
  EXPECT_TRUE(column->BroadcastTos.count(meter->ID));
  EXPECT_TRUE(column->BroadcastTos.count(graph->ID));
}

TEST_F(NewColumn, TheTimeColumnBecomesTheXOfGraphsWithoutOne) {
  DefaultColumns();
  auto* graph = static_cast<TGraphPane*>(page->InsertPane(OT_GRAPHPANE, false));
  graph->PlotXColumnID = 0;
  TVarColumn* time = NewVarColumn(kTimeColumnId, false);
  time->ColumnVarMode = CVM_TIME;
  // The time column's columnMax becomes the graph's PlotXMax.
  time->columnMax = 30;
  doc.AddColumnToVarSet(set->ID, time);
  EXPECT_EQ(graph->PlotXColumnID, kTimeColumnId);
  EXPECT_EQ(graph->PlotXMax, 30);
  EXPECT_EQ(page->DialPanes.size(), 0u);
}

TEST_F(NewColumn, TheSelectedPageWithoutAGraphGetsOneOnceTheDefaultDataSetHasTwoColumns) {
  TPaneView* other = AddPage();
  // Only the selected page is given a graph.
  doc.selectedPage = page;
  // One column is not enough; the graph arrives with the second.
  Add(set, L"A");
  EXPECT_TRUE(page->GraphPanes.empty());
  Add(set, L"B");
  ASSERT_EQ(page->GraphPanes.size(), 1u);
  EXPECT_TRUE(other->GraphPanes.empty());
  EXPECT_TRUE(page->PlaceGrids.empty());  // a single graph needs no grid
  EXPECT_EQ(page->FocusType, OT_GRAPHPANE);
}

TEST_F(NewColumn, AColumnOfAnotherDataSetOnlyJoinsTheTables) {
  DefaultColumns();
  page->InsertPane(OT_TABLEPANE, false);
  auto* meter = static_cast<TDialPane*>(page->InsertPane(OT_DIALPANE, false));
  // The meter is emptied to show that a column of another data set does not fill it, sensor though
  // it is.
  meter->DialComunID = 0;
  TVarSet* other = AddSet(7, L"Run 2");
  TVarColumn* column = Add(other, L"B", CVM_SENSOR, 21);
  EXPECT_EQ(page->TablePanes[0]->TableColumns.back().ColumnID, column->ID);
  EXPECT_EQ(meter->DialComunID, 0u);
  EXPECT_EQ(page->DialPanes.size(), 1u);
}

TEST_F(PaneView, TheElementIsWrittenAndReadBackWithPanesAndGridsInOrder) {
  DefaultColumns();
  // Inserted as table, graph, meter, graph, but written grouped: graphs, then meters, then tables.
  for (const int kind : {OT_TABLEPANE, OT_GRAPHPANE, OT_DIALPANE, OT_GRAPHPANE}) page->InsertPane(kind, false);
  page->Arrange(900, 600, false);
  page->MaximizedFocus = true;
  const std::string xml = Print(*page);

  std::vector<std::string> names;
  pugi::xml_document document;
  pugi::xml_node element = Parse(document, xml);
  ForEachChildElement(element, [&names](const pugi::xml_node& child) { names.push_back(child.name()); });
  std::vector<std::string> expected = {"Broadcast", "ViewGraph", "ViewGraph", "ViewDial", "ViewTable"};
  expected.insert(expected.end(), page->PlaceGrids.size(), "PlaceGrid");
  expected.insert(expected.end(), {"MaximizedFocus", "FocusType", "FocusIndex"});
  EXPECT_EQ(names, expected);
  // The focus fields close the element in exactly this form.
  EXPECT_NE(xml.find("    <MaximizedFocus>1</MaximizedFocus>\n    <FocusType>7</FocusType>\n"
                     "    <FocusIndex>0</FocusIndex>\n</PaneView>\n"),
            std::string::npos);

  // Read into an empty registry, as a file is.
  doc.pages.clear();
  // The page is destroyed before reading so the file's ids are free again.
  DestroyObject(page);
  TPaneView* read = NewPaneView(100, false);
  doc.pages.push_back(read);
  const ObjectId next = NextID;
  read->ReadXml(element);
  // An unchanged NextID shows the read took the file's ids rather than drawing new ones.
  EXPECT_EQ(NextID, next);  // the file's ids were taken as they are
  // Reading back prints the same bytes.
  EXPECT_EQ(Print(*read), xml);
  EXPECT_EQ(FindObject(read->PlaceGrids[0]->ID), read->PlaceGrids[0]);
  EXPECT_EQ(FindObject(read->GraphPanes[1]->ID), read->GraphPanes[1]);
}

TEST_F(PaneView, GridsThatDoNotFitThePanesAreLaidOutAnew) {
  DefaultColumns();
  page->InsertPane(OT_GRAPHPANE, false);
  page->InsertPane(OT_GRAPHPANE, true);
  const std::string good = Print(*page);
  // Ids of the two graphs, which the damaged texts below rearrange.
  const ObjectId g1 = page->GraphPanes[0]->ID, g2 = page->GraphPanes[1]->ID;
  const std::string cells = "<CellPanes>" + std::to_string(g1) + " " + std::to_string(g2) + "</CellPanes>";
  ASSERT_NE(good.find(cells), std::string::npos);
  const std::size_t gridStart = good.find("<PlaceGrid");
  // 12 is the length of "</PlaceGrid>", so the substring runs through the closing tag.
  const std::string grid = good.substr(gridStart, good.find("</PlaceGrid>") + 12 - gridStart);
  doc.pages.clear();
  // Destroying the page frees its ids so each read below can take them.
  DestroyObject(page);

  struct Case {
    const char* what;
    std::string from, to;
  } const cases[] = {
      {"a pane twice", cells, "<CellPanes>" + std::to_string(g1) + " " + std::to_string(g1) + "</CellPanes>"},
      {"an unknown id", cells, "<CellPanes>" + std::to_string(g1) + " 4</CellPanes>"},
      {"too few cells", cells, "<CellPanes>" + std::to_string(g1) + "</CellPanes>"},
      {"no columns", "<CellWidths>386 386</CellWidths>", "<CellWidths> </CellWidths>"},
      {"no grid", grid, ""},
  };
  // Each damaged text, including "an unknown id" where 4 names column X rather than a pane and "no
  // grid" where the grid is gone, must end in the single fresh grid of the two graphs at 386 and
  // 386.
  for (const Case& c : cases) {
    std::string xml = good;
    xml.replace(xml.find(c.from), c.from.size(), c.to);
    pugi::xml_document document;
    TPaneView* read = NewPaneView(0, false);
    doc.pages.push_back(read);
    read->ReadXml(Parse(document, xml));
    ASSERT_EQ(read->PlaceGrids.size(), 1u) << c.what;
    EXPECT_EQ(read->PlaceGrids[0]->CellPanes, (Ids{g1, g2})) << c.what;
    EXPECT_EQ(read->PlaceGrids[0]->CellWidths, (Ints{386, 386})) << c.what;
    // Each read page is removed and destroyed before the next case so the ids are free again.
    doc.pages.pop_back();
    DestroyObject(read);
  }
}

TEST_F(PaneView, APaneWhoseIdIsTakenAlreadyIsReadUnderANewId) {
  DefaultColumns();
  page->InsertPane(OT_GRAPHPANE, false);
  const std::string xml = Print(*page);
  // The first page keeps its pane registered, so the id in the text is already taken.
  const ObjectId taken = page->GraphPanes[0]->ID;  // still registered with the first page
  pugi::xml_document document;
  TPaneView* read = NewPaneView(0, false);
  doc.pages.push_back(read);
  read->ReadXml(Parse(document, xml));
  ASSERT_EQ(read->GraphPanes.size(), 1u);
  // The read pane gets a new id while the first page's pane keeps the old one in the registry.
  EXPECT_NE(read->GraphPanes[0]->ID, taken);
  EXPECT_EQ(FindObject(taken), page->GraphPanes[0]);
  EXPECT_EQ(FindObject(read->GraphPanes[0]->ID), read->GraphPanes[0]);
}

}  // namespace
}  // namespace model_test
