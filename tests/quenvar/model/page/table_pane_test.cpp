// The table pane model: where an added column goes, what its comparison reports, how it follows
// destroyed columns, its width, its tab-separated export, and the "ViewTable" element byte for
// byte and read back. The page's use of table panes is tested in pane_view_test.cpp.
#include <sstream>
#include <string>

#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/screen_metrics.h"
#include "quenvar/model/page/table_pane.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

using Ids = std::vector<ObjectId>;

// The IDs of the shown columns, in the table's order.
Ids Shown(const TTablePane& table) {
  Ids ids;
  for (const TTableColumn& column : table.TableColumns) ids.push_back(column.ColumnID);
  return ids;
}

// Three data sets: the default one, and sets 7 and 9, named Run 2 and Run 3.
class TablePane : public ModelTest {
 protected:
  TVarSet* defaults = AddSet(kDefaultVarSetId, L"Data Set");
  TVarSet* seven = AddSet(7, L"Run 2");
  TVarSet* nine = AddSet(9, L"Run 3");
};

// An added column goes right after the last shown column of its own set, as a3 goes after a2 and
// b2 after b1. When its set shows nothing yet, the default set's a1 goes in front of b1, while Run
// 3's c1 goes to the end.
TEST_F(TablePane, AnAddedColumnJoinsTheColumnsOfItsDataSet) {
  const ObjectId a1 = AddColumn(defaults, L"A1")->ID, a2 = AddColumn(defaults, L"A2")->ID,
                 a3 = AddColumn(defaults, L"A3")->ID;
  const ObjectId b1 = AddColumn(seven, L"B1")->ID, b2 = AddColumn(seven, L"B2")->ID;
  const ObjectId c1 = AddColumn(nine, L"C1")->ID;
  struct Case {
    Ids shown;
    ObjectId added;
    Ids result;
  } const cases[] = {
      {{a1, a2, b1}, a3, {a1, a2, a3, b1}},
      {{a1, a2, b1}, c1, {a1, a2, b1, c1}},
      {{b1}, a1, {a1, b1}},
      {{b1}, c1, {b1, c1}},
      {{b1, a1, c1}, b2, {b1, b2, a1, c1}},
      {{}, c1, {c1}},
  };
  for (const Case& c : cases) {
    TTablePane* table = NewTablePane(0, false);
    // The starting columns are placed directly at width 50, so only the added column takes the
    // default width 84.
    for (ObjectId id : c.shown) table->TableColumns.emplace_back(id, 50.0);
    EXPECT_TRUE(table->AddColumn(c.added, false));
    EXPECT_EQ(Shown(*table), c.result);
    EXPECT_EQ(table->TableColumns[static_cast<std::size_t>(table->IndexOfColumn(c.added))].Width, 84.0);
    // The table subscribes to the added column. In every case, even the one showing no Run 2
    // column, set seven lists the table among its receivers.
    EXPECT_TRUE(FindObject(c.added)->BroadcastTos.count(table->ID));
    EXPECT_TRUE(seven->BroadcastTos.count(table->ID));
  }
}

// The modified flag is cleared first so that any change made by the second add would show. Adding
// a column already shown returns false, broadcasts nothing and leaves the document unmodified.
TEST_F(TablePane, AddingAColumnThatIsShownAlreadyChangesNothing) {
  const ObjectId a1 = AddColumn(defaults, L"A1")->ID;
  TTablePane* table = NewTablePane(0, false);
  table->AddColumn(a1, false);
  Spy* spy = Watch({table});
  doc.SetModifiedFlag(false);
  EXPECT_FALSE(table->AddColumn(a1, false));
  EXPECT_EQ(table->TableColumns.size(), 1u);
  EXPECT_TRUE(spy->Take().empty());
  EXPECT_FALSE(doc.IsModified());
}

// Differs gives 0 for equal panes, 2 when a column or its width changes, and 1 when only the look
// changes, here the font. A moved Bounds counts only when the second argument is false.
TEST_F(TablePane, DiffersTellsColumnsFromLook) {
  TTablePaneX base;
  base.TableColumns = {{12, 84}, {13, 84}};
  TTablePaneX other;
  other.Assign(base, true);
  EXPECT_EQ(base.Differs(other, true), 0);
  other.TableColumns[1].Width = 85;
  EXPECT_EQ(base.Differs(other, true), 2);
  other.Assign(base, true);
  other.Font.Bold = true;
  EXPECT_EQ(base.Differs(other, true), 1);
  other.Assign(base, true);
  other.Bounds.left = 3;
  EXPECT_EQ(base.Differs(other, true), 0);
  EXPECT_EQ(base.Differs(other, false), 1);
}

// Destroying A2 takes it out of the table, and the page lays itself out again with a new first
// place grid whose first cell is exactly the table's total width. The page and the table each
// publish one message. Destroying A1, the last column, then removes both panes and every place
// grid.
TEST_F(TablePane, ADestroyedColumnLeavesTheTableAndTheLastTakesAnAutoCreatedTableAlong) {
  TVarColumn* a1 = AddColumn(defaults, L"A1");
  TVarColumn* a2 = AddColumn(defaults, L"A2");
  TPaneView* page = AddPage();
  page->InsertPane(OT_TABLEPANE, false);
  page->InsertPane(OT_GRAPHPANE, false);
  page->Arrange(780, 500, false);
  TTablePane* table = page->TablePanes[0];
  const ObjectId tableId = table->ID;
  const ObjectId gridBefore = page->PlaceGrids.front()->ID;
  Spy* pageSpy = Watch({page});
  Spy* tableSpy = Watch({table});

  defaults->VarColumns.erase(defaults->VarColumns.begin() + 1);
  DestroyObject(a2);
  EXPECT_EQ(Shown(*table), (Ids{a1->ID}));
  EXPECT_NE(page->PlaceGrids.front()->ID, gridBefore);  // laid out again
  EXPECT_EQ(page->PlaceGrids.front()->CellWidths[0], table->GetTotalWidth());
  EXPECT_EQ(pageSpy->Take(), (std::vector<Received>{{BC_LAYOUT | BC_FOCUS, 0, 0, page->ID}}));
  EXPECT_EQ(tableSpy->Take(), (std::vector<Received>{{BC_TABLEPANE, 0, 0, tableId}}));

  // Both panes were made by the program and go with their last column.
  defaults->VarColumns.clear();
  DestroyObject(a1);
  EXPECT_EQ(FindObject(tableId), nullptr);
  EXPECT_TRUE(page->TablePanes.empty());
  EXPECT_TRUE(page->GraphPanes.empty());
  EXPECT_TRUE(page->PlaceGrids.empty());
}

// A broadcast from a column the table does not show, even a deletion, returns false and removes
// nothing. One from a shown column returns true and is passed on to the window registered with
// AddWindow, carrying the column's ID.
TEST_F(TablePane, ABroadcastOfAColumnTheTableDoesNotShowIsDropped) {
  TVarColumn* a1 = AddColumn(defaults, L"A1");
  TVarColumn* other = AddColumn(defaults, L"A2");
  TTablePane* table = NewTablePane(0, false);
  table->AddColumn(a1->ID, false);
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), table);
  TBroadcastMsg deleted;
  deleted.code = BC_DELETED;
  deleted.sender = other;
  EXPECT_FALSE(table->OnBroadcast(deleted));
  TBroadcastMsg changed;
  changed.code = BC_CELLS_CHANGED;
  changed.sender = a1;
  EXPECT_TRUE(table->OnBroadcast(changed));
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_CELLS_CHANGED, 0, 0, a1->ID}}));
  EXPECT_EQ(table->TableColumns.size(), 1u);
}

// The width is a 17 scroll bar, plus a 61 row header, plus each column's width cut to a whole
// number. So 84 + 100.7 counts as 184, giving 262, and the tablet layout adds another 17. Two
// default columns give 17 + 61 + 168 = 246.
TEST_F(TablePane, TheWidthCountsScrollBarRowHeaderAndWholeColumnWidths) {
  TTablePaneX table;
  table.TableColumns = {{1, 84}, {2, 100.7}};
  EXPECT_EQ(table.GetTotalWidth(), 17 + 61 + 184);
  // g_bPadMode is global, so it is put back to false before the test goes on.
  g_bPadMode = true;
  EXPECT_EQ(table.GetTotalWidth(), 17 + 61 + 184 + 17);
  g_bPadMode = false;
  // A new document's table of two default columns.
  table.TableColumns = {{4, 84}, {5, 84}};
  EXPECT_EQ(table.GetTotalWidth(), 246);
  // The tablet layout's larger font takes wider columns.
  EXPECT_EQ(DefaultTableColumnWidth(), 84);
  g_bPadMode = true;
  EXPECT_EQ(DefaultTableColumnWidth(), 102);
  g_bPadMode = false;
}

// A column of Run 2 is headed by its set's name, as in Run 2Temp. A unit is shown in brackets,
// with an empty cell for a column without one. The unknown column 999 leaves no trace. Numbers
// follow each column's decimal precision. The third Temp cell, which has no value, shows its text,
// and rows continue to the longest column, with blanks in the shorter one.
TEST_F(TablePane, TheTabTextHasNamesUnitsAndRowsUpToTheLongestColumn) {
  TVarColumn* time = AddColumn(defaults, L"Time", {0, 0.5, 1});
  time->ColumnUnits = L"s";
  time->VarObjectPrecisionDecimal = 1;
  TVarColumn* temp = AddColumn(seven, L"Temp", {20, 21, kNoValue, 23, 24});
  temp->VarObjectPrecisionDecimal = 0;
  temp->Texts = {L"", L"", L"hot"};
  TTablePaneX table;
  table.TableColumns = {{time->ID, 84}, {999, 84}, {temp->ID, 84}};
  std::wostringstream out;
  EXPECT_TRUE(table.GetTabText(out));
  EXPECT_EQ(out.str(),
            L"Time\tRun 2Temp\n"
            L"(s)\t\n"
            L"0.0\t20\n"
            L"0.5\t21\n"
            L"1.0\thot\n"
            L"\t23\n"
            L"\t24\n");
}

// The Broadcast and Pane parts come first, then one TableColumn per column as an ID and a width,
// then the font; the width 97.5 keeps its fraction.
const char* const kTableXml =
    "<ViewTable ID=\"102\">\n"
    "    <Broadcast>\n"
    "        <ID>102</ID>\n"
    "        <IDT>9</IDT>\n"
    "        <Visible>1</Visible>\n"
    "        <AutoCreated>0</AutoCreated>\n"
    "        <BroadcastTos></BroadcastTos>\n"
    "    </Broadcast>\n"
    "    <Pane>\n"
    "        <Bounds>0 0 0 0</Bounds>\n"
    "        <PaneType>3</PaneType>\n"
    "        <Selected>0</Selected>\n"
    "        <AddNewData>1</AddNewData>\n"
    "        <BackgroundColor>16777215</BackgroundColor>\n"
    "        <BackgroundTransparent>0</BackgroundTransparent>\n"
    "    </Pane>\n"
    "    <TableColumn>4 84</TableColumn>\n"
    "    <TableColumn>12 97.5</TableColumn>\n"
    "    <Font>\n"
    "        <Size>11</Size>\n"
    "        <Family>SegoUI</Family>\n"
    "        <Bold>0</Bold>\n"
    "        <Italic>1</Italic>\n"
    "    </Font>\n"
    "</ViewTable>\n";

TEST_F(TablePane, TheElementIsWrittenByteForByteAndReadBack) {
  TTablePane* table = NewTablePane(102, false);
  table->TableColumns = {{4, 84}, {12, 97.5}};
  table->Font.Size = 11;
  table->Font.Italic = true;
  EXPECT_EQ(Print(*table), kTableXml);

  pugi::xml_document document;
  TTablePaneX read;
  read.ReadXml(Parse(document, kTableXml));
  // Widths are read back as whole numbers.
  ASSERT_EQ(read.TableColumns.size(), 2u);
  // The written 97.5 comes back as 97.
  EXPECT_EQ(read.TableColumns[1], (TTableColumn{12, 97}));
  EXPECT_EQ(read.Font, table->Font);
  // Putting 97.5 back makes the print match byte for byte, which shows that every other part was
  // read unchanged.
  read.TableColumns[1].Width = 97.5;
  EXPECT_EQ(Print(read), kTableXml);
  // With a whole width, writing, reading and writing again give the same text.
  table->TableColumns[1].Width = 97;
  TTablePaneX copy;
  const std::string whole = Print(*table);
  EXPECT_EQ(RoundTrip<TTablePane>(*table, copy), whole);
}

// An entry without both an ID and a width, whether empty, blank or a lone 7, is skipped. With
// three numbers, the third is ignored, and unknown elements are passed over.
TEST_F(TablePane, ADamagedColumnEntryIsSkipped) {
  pugi::xml_document document;
  TTablePaneX read;
  read.ReadXml(Parse(document,
                     "<ViewTable><TableColumn></TableColumn><TableColumn>7</TableColumn><Other>1</Other>"
                     "<TableColumn> </TableColumn><TableColumn>8 90 5</TableColumn></ViewTable>"));
  EXPECT_EQ(read.TableColumns, (std::vector<TTableColumn>{{8, 90}}));
}

}  // namespace
}  // namespace model_test
