// The layout grid of a page: its focus cell and the change it publishes, its consistency check,
// and the "PlaceGrid" element byte for byte and read back. How a page builds its grids is tested
// in page_layout_test.cpp.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/page/place_grid.h"
#include "tests/quenvar/model/object/object_fixture.h"

namespace {

using model_test::Print;

// Records every broadcast it is sent, in arrival order, and reports each one as handled.
class Spy : public TBroadcast {
 public:
  std::vector<TBroadcastMsg> received;
  bool OnBroadcast(const TBroadcastMsg& msg) override {
    received.push_back(msg);
    return true;
  }
};

class PlaceGrid : public ::testing::Test {
 protected:
  // Deleting every registered object and resetting NextID lets each test start from an empty
  // registry and get the same IDs; the loop relies on each deletion taking its object out of the
  // registry.
  void TearDown() override {
    while (!ObjectRegistry().empty()) delete ObjectRegistry().begin()->second;
    ClearObjectRegistry();
    NextID = kFirstFreeId;
  }
};

// Cells are counted row by row, so the pane at index i lies in row i / columns and column i %
// columns. In the two-by-two cases, pane 3 is at index 2, giving row 1 and column 0. The repeated
// pane 2 is found first at index 1, giving row 0 and column 1. A pane absent from the grid still
// succeeds but clears the focus to -1, -1. The two grids without columns fail.
TEST_F(PlaceGrid, TheFocusCellIsTheFirstCellHoldingThePane) {
  struct Case {
    std::vector<int> widths;
    std::vector<int> heights;
    std::vector<ObjectId> panes;
    ObjectId id;
    bool result;
    int row;
    int col;
  } const cases[] = {
      {{386, 394}, {500}, {105, 101}, 101, true, 0, 1},
      {{386, 394}, {500}, {105, 101}, 105, true, 0, 0},
      {{386, 394}, {500}, {105, 101}, 7, true, -1, -1},
      {{100, 100}, {200, 200}, {1, 2, 3, 2}, 2, true, 0, 1},
      {{100, 100}, {200, 200}, {1, 2, 3, 4}, 3, true, 1, 0},
      {{}, {}, {}, 7, false, -1, -1},
      // A damaged file: cells without columns have no place to point at.
      {{}, {200}, {3}, 3, false, -1, -1},
  };
  for (const Case& c : cases) {
    // A fresh grid for each case means no focus carries over from an earlier case.
    TPlaceGrid grid;
    grid.CellWidths = c.widths;
    grid.CellHeights = c.heights;
    grid.CellPanes = c.panes;
    EXPECT_EQ(grid.SetFocusCell(c.id, false), c.result) << c.id;
    EXPECT_EQ(grid.FocusRow, c.row) << c.id;
    EXPECT_EQ(grid.FocusCol, c.col) << c.id;
  }
}

// Pane 14 is at index 3, which is row 1 and column 1, so the first message carries 1 and 1.
// Focusing it again publishes nothing because the cell does not move. The false call moves the
// focus to pane 12 without a message, so the call for the absent pane 99 is the second published
// change, with -1 and -1.
TEST_F(PlaceGrid, MovingTheFocusCellIsPublishedOnceWithItsRowAndColumn) {
  TPlaceGrid* grid = NewPlaceGrid(0);
  grid->CellWidths = {100, 100};
  grid->CellHeights = {200, 200};
  grid->CellPanes = {11, 12, 13, 14};
  Spy* spy = NewObject<Spy>(0, OT_PANEVIEW, false);
  // Subscribing the spy's ID to the grid's ID is what routes the grid's broadcasts to the spy.
  Subscribe(grid->ID, spy->ID);

  EXPECT_TRUE(grid->SetFocusCell(14, true));
  EXPECT_TRUE(grid->SetFocusCell(14, true));
  EXPECT_TRUE(grid->SetFocusCell(12, false));
  EXPECT_TRUE(grid->SetFocusCell(99, true));
  ASSERT_EQ(spy->received.size(), 2u);
  EXPECT_EQ(spy->received[0].code, BC_PLACEGRID);
  EXPECT_EQ(spy->received[0].first, 1);
  EXPECT_EQ(spy->received[0].count, 1);
  EXPECT_EQ(spy->received[0].sender, grid);
  EXPECT_EQ(spy->received[1].first, -1);
  EXPECT_EQ(spy->received[1].count, -1);
}

// A grid is consistent when it holds widths × heights panes. Here 3 × 2 = 6 passes, and the empty
// grid passes as 0 × 0 = 0. Five panes fail, and so does one pane with no columns, since 0 × 2 =
// 0.
TEST_F(PlaceGrid, AGridIsConsistentWhenItHoldsOneEntryPerCell) {
  TPlaceGrid grid;
  EXPECT_TRUE(grid.IsConsistent());
  grid.CellWidths = {1, 2, 3};
  grid.CellHeights = {4, 5};
  grid.CellPanes = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(grid.IsConsistent());
  grid.CellPanes.pop_back();
  EXPECT_FALSE(grid.IsConsistent());
  grid.CellWidths.clear();
  grid.CellPanes = {1};
  EXPECT_FALSE(grid.IsConsistent());
}

// The focus cell is left out of the element, so a grid read back has -1, -1 although this one had
// 0, 0. Printing the read grid again byte for byte shows that the reader keeps every field the
// writer puts out.
TEST_F(PlaceGrid, TheElementIsWrittenByteForByteAndReadBack) {
  TPlaceGrid* grid = NewPlaceGrid(105);
  grid->CellWidths = {386, 394};
  grid->CellHeights = {500};
  grid->CellPanes = {101, 106};
  grid->BelongGrid = 104;
  grid->BelongCellX = 1;
  grid->SizingType = GS_PROPORTIONAL;
  grid->FocusRow = grid->FocusCol = 0;  // not saved
  const std::string xml = Print(*grid);
  EXPECT_EQ(xml,
            "<PlaceGrid ID=\"105\">\n"
            "    <Broadcast>\n"
            "        <ID>105</ID>\n"
            "        <IDT>6</IDT>\n"
            "        <Visible>1</Visible>\n"
            "        <AutoCreated>1</AutoCreated>\n"
            "        <BroadcastTos></BroadcastTos>\n"
            "    </Broadcast>\n"
            "    <CellWidths>386 394</CellWidths>\n"
            "    <CellHeights>500</CellHeights>\n"
            "    <CellPanes>101 106</CellPanes>\n"
            "    <BelongGrid>104</BelongGrid>\n"
            "    <BelongCellX>1</BelongCellX>\n"
            "    <BelongCellY>0</BelongCellY>\n"
            "    <SizingType>4</SizingType>\n"
            "</PlaceGrid>\n");

  pugi::xml_document document;
  model_test::Parse(document, xml.c_str());
  TPlaceGrid read;
  EXPECT_TRUE(read.ReadXml(document.document_element()));
  EXPECT_EQ(read.ID, 105u);
  EXPECT_EQ(read.CellWidths, grid->CellWidths);
  EXPECT_EQ(read.CellHeights, grid->CellHeights);
  EXPECT_EQ(read.CellPanes, grid->CellPanes);
  EXPECT_EQ(read.BelongGrid, 104u);
  EXPECT_EQ(read.BelongCellX, 1);
  EXPECT_EQ(read.BelongCellY, 0);
  EXPECT_EQ(read.SizingType, GS_PROPORTIONAL);
  EXPECT_EQ(read.FocusRow, -1);
  EXPECT_EQ(read.FocusCol, -1);
  EXPECT_EQ(Print(read), xml);
  TPlaceGrid copy;
  EXPECT_EQ(model_test::RoundTrip(*grid, copy), xml);
}

// An empty list is written as one blank. On reading, that blank, a self-closing element, two
// blanks and a missing element all give an empty list, whereas SplitIntList turns " " into two
// zeros.
TEST_F(PlaceGrid, EmptyListsAreWrittenAsOneBlankAndReadBackEmpty) {
  TPlaceGrid grid;
  const std::string xml = Print(grid);
  EXPECT_NE(xml.find("<CellWidths> </CellWidths>"), std::string::npos);
  EXPECT_NE(xml.find("<CellPanes> </CellPanes>"), std::string::npos);
  for (const char* text : {xml.c_str(), "<PlaceGrid><CellWidths /><CellHeights>  </CellHeights></PlaceGrid>"}) {
    pugi::xml_document document;
    model_test::Parse(document, text);
    TPlaceGrid read;
    read.ReadXml(document.document_element());
    EXPECT_TRUE(read.CellWidths.empty()) << text;
    EXPECT_TRUE(read.CellHeights.empty()) << text;
    EXPECT_TRUE(read.CellPanes.empty()) << text;
  }
}

// Children are found by name, not by position, and the unknown Other is skipped. FocusRow and
// FocusCol are taken when present. BelongGrid accepts the largest 32-bit value and BelongCellY a
// negative one. Two widths, one height and two panes make a consistent 2 × 1 grid.
TEST_F(PlaceGrid, TheReaderTakesChildrenByNameInAnyOrderWithTheFocusCellWhenPresent) {
  pugi::xml_document document;
  model_test::Parse(
      document,
      "<PlaceGrid ID=\"9\"><SizingType>3</SizingType><FocusCol>1</FocusCol><Other>5</Other>"
      "<CellPanes>7 8</CellPanes><FocusRow>0</FocusRow><BelongGrid>4294967295</BelongGrid>"
      "<BelongCellY>-1</BelongCellY><CellWidths>10 20</CellWidths><CellHeights>30</CellHeights></PlaceGrid>");
  TPlaceGrid read;
  read.ReadXml(document.document_element());
  EXPECT_EQ(read.SizingType, GS_FIRST_ROW_STRETCHES);
  EXPECT_EQ(read.FocusRow, 0);
  EXPECT_EQ(read.FocusCol, 1);
  EXPECT_EQ(read.CellPanes, (std::vector<ObjectId>{7, 8}));
  EXPECT_EQ(read.CellWidths, (std::vector<int>{10, 20}));
  EXPECT_EQ(read.CellHeights, (std::vector<int>{30}));
  EXPECT_EQ(read.BelongGrid, 4294967295u);
  EXPECT_EQ(read.BelongCellY, -1);
  EXPECT_TRUE(read.IsConsistent());
}

}  // namespace
