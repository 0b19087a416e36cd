// The graph pane model: what its comparison reports, how an edit copy moves its subscriptions and
// adopts axis ranges, how it follows destroyed and re-ranged columns, the span of its data, and
// the "ViewGraph" and "GraphBox" elements byte for byte and read back. The page's use of graph
// panes is tested in pane_view_test.cpp.
#include <functional>
#include <string>

#include "quenvar/model/page/graph_pane.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

using Ids = std::vector<ObjectId>;

class GraphPane : public ModelTest {
 protected:
  // Columns here get fixed ids, so cases can pick the ids the pane treats differently.
  TVarSet* set = AddSet(kDefaultVarSetId, L"Data Set");

  // Adds a column named "C" plus its id, with the given mode and id, then sets its range.
  TVarColumn* Column(ObjectId id, int mode, double min, double max) {
    TVarColumn* column = AddColumn(set, L"C" + std::to_wstring(id), {}, mode, id);
    column->ColumnMin = min;
    column->columnMax = max;
    return column;
  }
  // Hands the pane an edit copy changed by `change`.
  static void Edit(TGraphPane& pane, const std::function<void(TGraphPaneX&)>& change) {
    TGraphPaneX copy;
    copy.Assign(pane, true);
    change(copy);
    pane.ApplyEdit(copy);
  }
};

// An X column change gives 6 and a Y change of count or content gives 10. Both together give 14,
// which is 6 | 10. Style, scale type and background give 1. Bounds and selection count only when
// the second argument is false. Axis values and boxes give 0 either way.
TEST_F(GraphPane, DiffersReportsColumnsBeforeLookAndIgnoresAxesAndBoxes) {
  struct Case {
    const char* what;
    std::function<void(TGraphPaneX&)> change;
    int skipping;  // skipLayout true
    int full;      // skipLayout false
  } const cases[] = {
      {"X column", [](TGraphPaneX& p) { p.PlotXColumnID = 9; }, 6, 6},
      {"Y count", [](TGraphPaneX& p) { p.PlotYColumnIDs.push_back(9); }, 10, 10},
      {"Y content", [](TGraphPaneX& p) { p.PlotYColumnIDs = {8}; }, 10, 10},
      {"X and Y", [](TGraphPaneX& p) { p.PlotXColumnID = 9, p.PlotYColumnIDs.clear(); }, 14, 14},
      {"graph style", [](TGraphPaneX& p) { p.GraphStyle = 2; }, 1, 1},
      {"plot style", [](TGraphPaneX& p) { p.PlotStyle = 3; }, 1, 1},
      {"scale type", [](TGraphPaneX& p) { p.PlotXScaleType = 2; }, 1, 1},
      {"background", [](TGraphPaneX& p) { p.BackgroundColor = 0; }, 1, 1},
      {"bounds", [](TGraphPaneX& p) { p.Bounds.right = 5; }, 0, 1},
      {"selected", [](TGraphPaneX& p) { p.Selected = true; }, 0, 1},
      {"axis values", [](TGraphPaneX& p) { p.PlotXMax = 7, p.PlotYMin = -1; }, 0, 0},
      {"boxes", [](TGraphPaneX& p) { p.GraphBoxs.push_back(std::make_unique<TGraphBox>()); }, 0, 0},
  };
  // "Y content" swaps 5 for 8 and keeps the count at 1, so content is compared and not only size.
  TGraphPaneX base;
  base.PlotXColumnID = 4;
  base.PlotYColumnIDs = {5};
  for (const Case& c : cases) {
    TGraphPaneX changed;
    changed.Assign(base, true);
    c.change(changed);
    EXPECT_EQ(base.Differs(changed, true), c.skipping) << c.what;
    EXPECT_EQ(base.Differs(changed, false), c.full) << c.what;
  }
}

// Differs gives 0 for axis values alone, so ApplyEdit keeps the pane's 100, sends nothing and
// leaves the document unmodified.
TEST_F(GraphPane, AnEditOfOnlyTheAxisValuesDoesNothing) {
  TGraphPane* pane = NewGraphPane(0, false);
  Spy* spy = Watch({pane});
  Edit(*pane, [](TGraphPaneX& p) { p.PlotXMax = 55; });
  EXPECT_EQ(pane->PlotXMax, 100);
  EXPECT_TRUE(spy->Take().empty());
  EXPECT_FALSE(doc.IsModified());
}

// A sensor (id 20) or time (id 3) column lends its range, and so does a data column at id 4. A
// data column at id 21 leaves the copy's 0 to 100 in place.
TEST_F(GraphPane, ANewXColumnLendsItsRangeWhenItIsTimeSensorOrTheDefaultX) {
  struct Case {
    ObjectId id;
    int mode;
    double min, max;
    double expectMin, expectMax;
  } const cases[] = {
      {20, CVM_SENSOR, -10, 50, -10, 50},
      {3, CVM_TIME, 0, 30, 0, 30},
      {4, CVM_DATA, 2, 8, 2, 8},
      {21, CVM_DATA, 2, 8, 0, 100},  // the copy's range stays
  };
  for (const Case& c : cases) {
    // Each case adds a column with its own id to the same set and makes a new pane.
    Column(c.id, c.mode, c.min, c.max);
    TGraphPane* pane = NewGraphPane(0, false);
    Spy* spy = Watch({pane});
    Edit(*pane, [&](TGraphPaneX& p) { p.PlotXColumnID = c.id; });
    EXPECT_EQ(pane->PlotXMin, c.expectMin) << c.id;
    EXPECT_EQ(pane->PlotXMax, c.expectMax) << c.id;
    EXPECT_TRUE(FindObject(c.id)->BroadcastTos.count(pane->ID)) << c.id;
    // Whether the range was lent or not, the edit subscribes to the column, sends one BC_GRAPHPANE
    // and marks the document modified.
    EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_GRAPHPANE, 0, 0, pane->ID}})) << c.id;
    EXPECT_TRUE(doc.IsModified());
  }
}

// The Y range is the smallest minimum and largest maximum over the columns that lend. {20, 3}
// gives min(0, -2) = -2 and max(5, 30) = 30. {20, 21} gives 0 to 5, because data column 21 does
// not lend. {5} gives 1 to 9. {5, 21} lends nothing and keeps 0 to 100.
TEST_F(GraphPane, NewYColumnsLendTheRangeThatSpansThemAll) {
  Column(20, CVM_SENSOR, 0, 5);
  Column(3, CVM_TIME, -2, 30);
  Column(5, CVM_DATA, 1, 9);
  Column(21, CVM_DATA, -50, 50);
  struct Case {
    Ids ys;
    double min, max;
  } const cases[] = {
      {{20, 3}, -2, 30},
      {{20, 21}, 0, 5},  // an entered column does not count
      {{5}, 1, 9},       // the default Y column counts alone
      {{5, 21}, 0, 100},
  };
  for (const Case& c : cases) {
    TGraphPane* pane = NewGraphPane(0, false);
    Edit(*pane, [&](TGraphPaneX& p) { p.PlotYColumnIDs = c.ys; });
    EXPECT_EQ(pane->PlotYMin, c.min) << c.ys.size();
    EXPECT_EQ(pane->PlotYMax, c.max) << c.ys.size();
  }
}

TEST_F(GraphPane, AnEditMovesTheSubscriptionsToTheNewColumns) {
  TVarColumn* c7 = Column(7, CVM_DATA, 0, 1);
  TVarColumn* c8 = Column(8, CVM_DATA, 0, 1);
  TVarColumn* c9 = Column(9, CVM_DATA, 0, 1);
  TGraphPane* pane = NewGraphPane(0, false);
  // Column 7 is both X and Y here. It still loses its subscription in the next edit, where it is
  // in neither.
  Edit(*pane, [](TGraphPaneX& p) { p.PlotXColumnID = 7, p.PlotYColumnIDs = {7, 8}; });
  // A new X column and new Y columns of the same count in one edit: both are followed.
  Edit(*pane, [](TGraphPaneX& p) { p.PlotXColumnID = 0, p.PlotYColumnIDs = {8, 9}; });
  EXPECT_FALSE(c7->BroadcastTos.count(pane->ID));
  // Column 8 stays subscribed although it moved from second Y to first Y.
  EXPECT_TRUE(c8->BroadcastTos.count(pane->ID));
  EXPECT_TRUE(c9->BroadcastTos.count(pane->ID));
}

// The destroyed column is the only Y column. An auto-created pane is then destroyed and removed
// from its page. Otherwise the pane keeps its place, drops the id and announces the change once.
TEST_F(GraphPane, ADestroyedColumnIsDroppedAndTheLastOneTakesAnAutoCreatedPaneAlong) {
  for (const bool autoCreated : {true, false}) {
    TVarColumn* column = Column(8, CVM_DATA, 0, 1);
    TPaneView* page = AddPage();
    TGraphPane* pane = NewGraphPane(0, autoCreated);
    page->GraphPanes.push_back(pane);
    Edit(*pane, [](TGraphPaneX& p) { p.PlotYColumnIDs = {8}; });
    const ObjectId id = pane->ID;
    Spy* spy = Watch({pane});

    set->VarColumns.clear();
    DestroyObject(column);
    if (autoCreated) {
      EXPECT_EQ(FindObject(id), nullptr);
      EXPECT_TRUE(page->GraphPanes.empty());
    } else {
      ASSERT_EQ(page->GraphPanes.size(), 1u);
      EXPECT_TRUE(pane->PlotYColumnIDs.empty());
      EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_GRAPHPANE, 0, 0, id}}));
    }
  }
}

// A BC_RANGE_CHANGED makes the pane read its ranges again. X becomes -10 to 50. For Y, both
// columns are read although only y1 was published: min(0, -3) = -3 and max(40, 2) = 40. Each
// change reaches the window only as one BC_GRAPHPANE from the pane.
TEST_F(GraphPane, ARangeChangeOfATimeOrSensorColumnIsReadAgainAndNotPassedOn) {
  TVarColumn* x = Column(20, CVM_SENSOR, 0, 10);
  TVarColumn* y1 = Column(21, CVM_SENSOR, 0, 5);
  TVarColumn* y2 = Column(22, CVM_SENSOR, -1, 2);
  TGraphPane* pane = NewGraphPane(0, false);
  Edit(*pane, [](TGraphPaneX& p) { p.PlotXColumnID = 20, p.PlotYColumnIDs = {21, 22}; });
  SpyWindow window;
  TBroadcast::AddWindow(window.GetSafeHwnd(), pane);

  x->ColumnMin = -10;
  x->columnMax = 50;
  PublishChange(x, BC_RANGE_CHANGED);
  EXPECT_EQ(pane->PlotXMin, -10);
  EXPECT_EQ(pane->PlotXMax, 50);
  y1->columnMax = 40;
  y2->ColumnMin = -3;
  PublishChange(y1, BC_RANGE_CHANGED);
  EXPECT_EQ(pane->PlotYMin, -3);
  EXPECT_EQ(pane->PlotYMax, 40);
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_GRAPHPANE, 0, 0, pane->ID}, {BC_GRAPHPANE, 0, 0, pane->ID}}));

  // With further bits the message goes on to the window after the pane's own.
  PublishChange(y1, BC_RANGE_CHANGED | BC_NAME_CHANGED);
  // The pane's own message comes first, then the original with both bits and y1 as sender.
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_GRAPHPANE, 0, 0, pane->ID},
                                                  {BC_RANGE_CHANGED | BC_NAME_CHANGED, 0, 0, y1->ID}}));
}

// Only rows where both X and Y have a value count. In case one, rows 0 and 2 give x 1 to 3 and y 5
// to 7. In case two, only row 0 counts, so the range is a point and the result is false. With no
// rows, all four values are kNoValue. Flat Y data fills the range but returns false.
TEST_F(GraphPane, TheDataRangeSpansTheRowsWithBothValues) {
  struct Case {
    std::vector<double> x, y;
    bool result;
    double xMin, xMax, yMin, yMax;
  } const cases[] = {
      {{1, 2, 3}, {5, kNoValue, 7}, true, 1, 3, 5, 7},
      {{1, kNoValue, 3}, {5, 9, kNoValue}, false, 1, 1, 5, 5},
      {{1, 2, 3}, {}, false, kNoValue, kNoValue, kNoValue, kNoValue},
      {{}, {1, 2}, false, kNoValue, kNoValue, kNoValue, kNoValue},
      {{3, 1, 2}, {4, 4, 4}, false, 1, 3, 4, 4},  // no height
  };
  for (const Case& c : cases) {
    TVarColumn* x = AddColumn(set, L"x", c.x);
    TVarColumn* y = AddColumn(set, L"y", c.y);
    TGraphPane* pane = NewGraphPane(0, false);
    pane->PlotXColumnID = x->ID;
    pane->PlotYColumnIDs = {y->ID, 999};  // an id without a column is skipped
    double r[4];
    // All four outputs are written in every case, even when the result is false.
    EXPECT_EQ(pane->GetDataRange(r[0], r[1], r[2], r[3]), c.result) << c.x.size();
    EXPECT_EQ(r[0], c.xMin);
    EXPECT_EQ(r[1], c.xMax);
    EXPECT_EQ(r[2], c.yMin);
    EXPECT_EQ(r[3], c.yMax);
  }
}

// With false, Assign copies box content into the target's existing boxes by position and deletes
// the extras. A source with more boxes gets new objects for the added ones and never shares the
// source's pointers.
TEST_F(GraphPane, AssignKeepsTheBoxObjectsItHasAndCutsTheRest) {
  TGraphPaneX source, target;
  source.GraphBoxs.push_back(std::make_unique<TGraphBox>());
  source.GraphBoxs[0]->Text = L"peak";
  for (int i = 0; i < 3; ++i) target.GraphBoxs.push_back(std::make_unique<TGraphBox>());
  const TGraphBox* first = target.GraphBoxs[0].get();
  target.Assign(source, false);
  ASSERT_EQ(target.GraphBoxs.size(), 1u);
  EXPECT_EQ(target.GraphBoxs[0].get(), first);
  EXPECT_EQ(first->Text, L"peak");
  source.GraphBoxs.push_back(std::make_unique<TGraphBox>());
  target.Assign(source, false);
  EXPECT_EQ(target.GraphBoxs.size(), 2u);
  EXPECT_NE(target.GraphBoxs[1].get(), source.GraphBoxs[1].get());
}

// The clone gets a new id, is found by FindObject and is not auto-created. Its Y list keeps 999 as
// given, but it subscribes only to column 20, which exists.
TEST_F(GraphPane, ACloneIsANewPaneSubscribedToTheColumnsThatExist) {
  TVarColumn* x = Column(20, CVM_DATA, 0, 1);
  TGraphPaneX source;
  source.ID = 77;
  source.AutoCreated = true;
  source.PlotXColumnID = 20;
  source.PlotYColumnIDs = {20, 999};
  TGraphPane* clone = TGraphPane::Clone(source);
  EXPECT_NE(clone->ID, 77u);
  EXPECT_FALSE(clone->AutoCreated);
  EXPECT_EQ(clone->PlotYColumnIDs, (Ids{20, 999}));
  EXPECT_EQ(FindObject(clone->ID), clone);
  EXPECT_TRUE(x->BroadcastTos.count(clone->ID));
}

// Three boxes: a callout (type 0), a curve fit (type 1) with its curve elements, and an examine
// box (type 2) with ShowTangent. PosX and PosY of kNoValue are written empty. Type-specific
// elements follow Text.
const char* const kGraphXml =
    "<ViewGraph ID=\"101\">\n"
    "    <Broadcast>\n"
    "        <ID>101</ID>\n"
    "        <IDT>7</IDT>\n"
    "        <Visible>1</Visible>\n"
    "        <AutoCreated>0</AutoCreated>\n"
    "        <BroadcastTos></BroadcastTos>\n"
    "    </Broadcast>\n"
    "    <Pane>\n"
    "        <Bounds>10.5 20 310.25 220</Bounds>\n"
    "        <PaneType>1</PaneType>\n"
    "        <Selected>0</Selected>\n"
    "        <AddNewData>1</AddNewData>\n"
    "        <BackgroundColor>16777215</BackgroundColor>\n"
    "        <BackgroundTransparent>0</BackgroundTransparent>\n"
    "    </Pane>\n"
    "    <GraphStyle>1</GraphStyle>\n"
    "    <PlotStyle>1</PlotStyle>\n"
    "    <PlotXScaleType>2</PlotXScaleType>\n"
    "    <PlotXColumnID>4</PlotXColumnID>\n"
    "    <PlotYColumnIDs>5 12</PlotYColumnIDs>\n"
    "    <PlotXMin>-0.5</PlotXMin>\n"
    "    <PlotXMax>1e+008</PlotXMax>\n"
    "    <PlotYMin>0</PlotYMin>\n"
    "    <PlotYMax>1.23457e-005</PlotYMax>\n"
    "    <GraphBoxs>\n"
    "        <GraphBox>\n"
    "            <Type>0</Type>\n"
    "            <PosX>1.5</PosX>\n"
    "            <PosY>-2.5</PosY>\n"
    "            <Rect>-120 8 160 48</Rect>\n"
    "            <AnchorDot>1</AnchorDot>\n"
    "            <Selected>0</Selected>\n"
    "            <TextColor>255</TextColor>\n"
    "            <DrawDot>1</DrawDot>\n"
    "            <Font>\n"
    "                <Size>9</Size>\n"
    "                <Family>SegoUI</Family>\n"
    "                <Bold>0</Bold>\n"
    "                <Italic>0</Italic>\n"
    "            </Font>\n"
    "            <Text>Đỉnh</Text>\n"
    "        </GraphBox>\n"
    "        <GraphBox>\n"
    "            <Type>1</Type>\n"
    "            <PosX></PosX>\n"
    "            <PosY></PosY>\n"
    "            <Rect>0 0 0 0</Rect>\n"
    "            <AnchorDot>1</AnchorDot>\n"
    "            <Selected>1</Selected>\n"
    "            <TextColor>0</TextColor>\n"
    "            <DrawDot>0</DrawDot>\n"
    "            <Font>\n"
    "                <Size>9</Size>\n"
    "                <Family>SegoUI</Family>\n"
    "                <Bold>0</Bold>\n"
    "                <Italic>0</Italic>\n"
    "            </Font>\n"
    "            <Text>y = 2x</Text>\n"
    "            <CurveEquation>y=A*x</CurveEquation>\n"
    "            <CurveMinX>0</CurveMinX>\n"
    "            <CurveMaxX>3</CurveMaxX>\n"
    "            <CurveY1>0</CurveY1>\n"
    "            <CurveY2>6</CurveY2>\n"
    "        </GraphBox>\n"
    "        <GraphBox>\n"
    "            <Type>2</Type>\n"
    "            <PosX>1</PosX>\n"
    "            <PosY>2</PosY>\n"
    "            <Rect>0 0 0 0</Rect>\n"
    "            <AnchorDot>0</AnchorDot>\n"
    "            <Selected>0</Selected>\n"
    "            <TextColor>0</TextColor>\n"
    "            <DrawDot>0</DrawDot>\n"
    "            <Font>\n"
    "                <Size>9</Size>\n"
    "                <Family>SegoUI</Family>\n"
    "                <Bold>0</Bold>\n"
    "                <Italic>0</Italic>\n"
    "            </Font>\n"
    "            <Text></Text>\n"
    "            <ShowTangent>1</ShowTangent>\n"
    "        </GraphBox>\n"
    "    </GraphBoxs>\n"
    "</ViewGraph>\n";

TEST_F(GraphPane, TheElementIsWrittenByteForByteAndReadBack) {
  TGraphPane* pane = NewGraphPane(101, false);
  // 10.5 and 310.25 are exact in binary floats, so their text is exact and reads back equal.
  pane->Bounds = {10.5f, 20, 310.25f, 220};
  pane->PlotXScaleType = 2;
  pane->PlotXColumnID = 4;
  pane->PlotYColumnIDs = {5, 12};
  pane->PlotXMin = -0.5;
  pane->PlotXMax = 1e8;
  pane->PlotYMin = 0;
  // Six significant digits, the same as the written text, so reading back gives the same value and
  // the same text.
  pane->PlotYMax = 1.23457e-5;
  auto callout = std::make_unique<TGraphBox>();
  callout->PosX = 1.5;
  callout->PosY = -2.5;
  callout->Rect = {-120, 8, 160, 48};
  callout->TextColor = 255;
  callout->DrawDot = true;
  callout->Text = L"Đỉnh";
  auto fit = std::make_unique<TGraphBox>();
  fit->Type = GB_CURVE_FIT;
  fit->Selected = true;
  fit->Text = L"y = 2x";
  fit->CurveEquation = "y=A*x";
  fit->CurveMinX = 0, fit->CurveMaxX = 3, fit->CurveY1 = 0, fit->CurveY2 = 6;
  auto examine = std::make_unique<TGraphBox>();
  examine->Type = GB_EXAMINE;
  examine->PosX = 1, examine->PosY = 2;
  examine->AnchorDot = false;
  examine->ShowTangent = true;
  pane->GraphBoxs.push_back(std::move(callout));
  pane->GraphBoxs.push_back(std::move(fit));
  pane->GraphBoxs.push_back(std::move(examine));
  EXPECT_EQ(Print(*pane), kGraphXml);

  pugi::xml_document document;
  TGraphPaneX read;
  read.ReadXml(Parse(document, kGraphXml));
  // Reading and writing again gives the same text, so every element, the boxes included, was read.
  EXPECT_EQ(Print(read), kGraphXml);
  EXPECT_EQ(read.Bounds, pane->Bounds);
  EXPECT_EQ(read.GraphBoxs[0]->PosY, -2.5);
  // Empty text reads as kNoValue.
  EXPECT_EQ(read.GraphBoxs[1]->PosX, kNoValue);
  EXPECT_EQ(read.GraphBoxs[0]->Text, L"Đỉnh");
  TGraphPaneX copy;
  EXPECT_EQ(RoundTrip<TGraphPane>(*pane, copy), kGraphXml);
}

// A default pane writes its empty Y list as one blank and, with no boxes, no GraphBoxs element at
// all. The blank reads back as an empty list.
TEST_F(GraphPane, AnEmptyYListIsOneBlankAndReadsBackEmpty) {
  TGraphPaneX pane;
  const std::string xml = Print(pane);
  EXPECT_NE(xml.find("<PlotYColumnIDs> </PlotYColumnIDs>"), std::string::npos);
  EXPECT_EQ(xml.find("GraphBoxs"), std::string::npos);
  pugi::xml_document document;
  TGraphPaneX read;
  read.ReadXml(Parse(document, xml));
  EXPECT_TRUE(read.PlotYColumnIDs.empty());
  EXPECT_EQ(Print(read), xml);
  TGraphPaneX copy;
  EXPECT_EQ(RoundTrip<TGraphPane>(pane, copy), xml);
}

// Child names are ignored and values go by position: type, PosX, PosY, Rect, AnchorDot, Selected,
// TextColor, DrawDot, Font, Text, equation, then the curve values. Type 1 is a curve fit. Empty c
// and l give kNoValue, and the missing CurveY1 and CurveY2 stay kNoValue.
TEST_F(GraphPane, BoxesAreReadByPositionAndShortCurveFitsLackTheirEndValues) {
  pugi::xml_document document;
  TGraphBox box;
  box.ReadXml(Parse(document,
                    "<GraphBox><a>1</a><b>2</b><c></c><d>1 2 3 4</d><e>0</e><f>1</f><g>65280</g><h>1</h>"
                    "<Font><Bold>1</Bold></Font><i>fit</i><j>y=A*x+B</j><k>-1</k><l></l></GraphBox>"));
  EXPECT_EQ(box.Type, GB_CURVE_FIT);
  EXPECT_EQ(box.PosX, 2);
  EXPECT_EQ(box.PosY, kNoValue);
  EXPECT_EQ(box.Rect, (RectI{1, 2, 3, 4}));
  EXPECT_FALSE(box.AnchorDot);
  EXPECT_TRUE(box.Selected);
  EXPECT_EQ(box.TextColor, 65280u);
  EXPECT_TRUE(box.DrawDot);
  EXPECT_TRUE(box.Font.Bold);
  EXPECT_EQ(box.Text, L"fit");
  EXPECT_EQ(box.CurveEquation, "y=A*x+B");
  EXPECT_EQ(box.CurveMinX, -1);
  EXPECT_EQ(box.CurveMaxX, kNoValue);
  EXPECT_EQ(box.CurveY1, kNoValue);
  EXPECT_EQ(box.CurveY2, kNoValue);

  // An examine box takes ShowTangent only under its name; a short box keeps its defaults.
  TGraphBox examine;
  // No ShowTangent element is given, and the missing elements keep their defaults: AnchorDot true,
  // ShowTangent false.
  examine.ReadXml(Parse(document, "<GraphBox><Type>2</Type><PosX>4</PosX></GraphBox>"));
  EXPECT_EQ(examine.PosX, 4);
  EXPECT_TRUE(examine.AnchorDot);
  EXPECT_FALSE(examine.ShowTangent);
}

}  // namespace
}  // namespace model_test
