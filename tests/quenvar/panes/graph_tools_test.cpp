// The graph tools' texts and placements on small exact data: integral and statistics boxes, the
// examine box before a row is read, box stacking, the X axis following samples, and the name and
// format of an exported picture. The windows that show them are graph_pane_test.cpp's.
#include <gtest/gtest.h>

#include "platform/core/string_table.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/panes/graph_tools.h"
#include "tests/quenvar/model/model_fixture.h"

using namespace platform;

namespace {

class ToolTextTest : public model_test::ModelTest {
 protected:
  // The assertion expects three string tables from the resource path; every expected text below
  // comes from them, so a failure here would make every comparison meaningless.
  static void SetUpTestSuite() { ASSERT_EQ(LoadStringTables(":/quenvar/strings"), 3); }
  // English is set before each test because the tool texts are compared word for word with English
  // strings.
  void SetUp() override {
    ModelTest::SetUp();
    SetLanguage(Language::English);
    // Three rows per column. Time is in seconds with one decimal and Height is in metres with two,
    // so Height's values print as "3.00" and Time's as "2.0"; Count has no units and no precision
    // set here.
    set = AddSet(2, L"Run 1");
    time = AddColumn(set, L"Time", {1, 2, 3});
    time->ColumnUnits = L"s";
    time->VarObjectPrecisionDecimal = 1;
    height = AddColumn(set, L"Height", {5, 3, 7});
    height->ColumnUnits = L"m";
    height->VarObjectPrecisionDecimal = 2;
    count = AddColumn(set, L"Count", {1, 0, 1});
  }
  TVarSet* set = nullptr;
  TVarColumn *time = nullptr, *height = nullptr, *count = nullptr;
};

}  // namespace

// Height's area is printed with its two decimals and the units of both columns joined as "m*s".
// Count has no units, so its integral of 2 prints with no decimals, followed by only a blank.
TEST_F(ToolTextTest, IntegralAndStatisticsBoxesSayWhatTheToolsFound) {
  // The curve from the values 1 and -1 at x 0 and 1: two triangles of 0.25.
  const CurvePoints crossing{{0, 1}, {1, -1}};
  EXPECT_EQ(IntegralBoxText(*height, time, AbsoluteArea(crossing)),
            L"Integral for: Run 1:Height\nIntegral: 0.50 (m*s)");
  EXPECT_EQ(IntegralBoxText(*count, time, 2), L"Integral for: Run 1:Count\nIntegral: 2 ");

  const std::vector<double> x = {1, 2, 3}, y = {5, 3, 7};
  CurveStatistics s;
  // The range 0 to 10 holds all three x values, so the statistics cover every row: the minimum is
  // 3 at x 2, the maximum is 7 at x 3, the sum is 15 and the average is 5.
  ASSERT_TRUE(StatisticsInRange(x.data(), y.data(), 3, 0, 10, &s));
  // No blank before "at", two after "average:".
  EXPECT_EQ(StatisticsBoxText(*height, time, s),
            L"Statistics for: Run 1:Height\nmin: 3.00at 2.0 max: 7.00at 3.0\nsum: 15.00 samples: 3 average:  5.00 ");
  // With no x column the positions print with no decimals ("at 2"), just as Count's values do.
  EXPECT_EQ(StatisticsBoxText(*count, nullptr, s),
            L"Statistics for: Run 1:Count\nmin: 3at 2 max: 7at 3\nsum: 15 samples: 3 average:  5 ");
}

TEST_F(ToolTextTest, TheExamineBoxShowsDashesAndIsSizedForTheWidestValues) {
  // columnMax sizes the measured text for Height: 25 with two decimals gives "25.00".
  height->columnMax = 25;
  ExamineTexts t = ExamineBoxTexts(*time, {height, count}, true);
  EXPECT_EQ(t.shown, L"Time: ---- (s)\nHeight: ---- (m)  Slope: ---- (m/s) \nCount: ---- Slope: ----");
  EXPECT_EQ(t.measured,
            L"Time: 100.0 (s)\nHeight: 25.00 (m)  Slope: 000.000  (m/s) \nCount: 0.00000000 Slope: 000.000 ");
  // With the last argument false the Slope parts are left out, and the null column adds no line.
  t = ExamineBoxTexts(*time, {nullptr, count}, false);
  EXPECT_EQ(t.shown, L"Time: ---- (s)\nCount: ----");
}

TEST(GraphTools, ResultBoxesStackDownwardsTenPixelsApart) {
  TGraphPaneX pane;
  EXPECT_EQ(NextBoxOffset(pane), 20);
  const RectI rects[] = {{-200, 20, 180, 60}, {30, -70, 100, 40}, {-150, 90, 140, 45}, {10, 0, 50, 50}};
  for (const RectI& r : rects) {
    pane.GraphBoxs.push_back(std::make_unique<TGraphBox>());
    pane.GraphBoxs.back()->Rect = r;
  }
  // Of the four boxes, the third ends lowest, at 90 + 45 = 135; the others end at 80, -30 and 50.
  // Ten more gives 145.
  EXPECT_EQ(NextBoxOffset(pane), 90 + 45 + 10);  // the last box counted from the top, below it
}

// Worked cases: autoscale keeps the width and centres the sample, so 12 on 0..10 gives 12 ± 5 =
// 7..17. From 0 stretches the maximum to 12 + 12/8 = 13.5. Row 0 with no value restarts at the
// column's minimum and keeps the old width of 20.
TEST(GraphTools, TheXAxisFollowsSamplesByItsScaleType) {
  struct Case {
    const char* what;
    int type, row;
    double x, columnMin;
    AxisSpan axis;
    bool moves;
    AxisSpan expected;
  } const cases[] = {
      {"autoscale centres a sample beyond the axis", 0, 120, 12, 0, {0, 10}, true, {7, 17}},
      {"autoscale leaves a sample on the axis alone", 0, 50, 6, 0, {0, 10}, false, {0, 10}},
      {"autoscale centres a sample before the axis", 0, 50, -3, 0, {0, 10}, true, {-8, 2}},
      {"from 0 stretches the maximum by an eighth", 1, 120, 12, 0, {0, 10}, true, {0, 13.5}},
      {"from 0 centres a sample below a minimum that is not 0", 1, 50, 5, 0, {10, 20}, true, {0, 10}},
      {"manual never moves", 2, 120, 500, 0, {0, 10}, false, {0, 10}},
      {"row 0 restarts at the column's minimum with the same width", 0, 0, kNoValue, 0, {5, 25}, true, {0, 20}},
      {"row 0 restarts from 0 also", 1, 0, kNoValue, -2, {5, 25}, true, {-2, 18}},
      {"a gap moves nothing", 0, 10, kNoValue, 0, {0, 10}, false, {0, 10}},
  };
  for (const Case& c : cases) {
    AxisSpan axis = c.axis;
    // The return value says whether the axis moved; c.what names the failing case.
    EXPECT_EQ(FollowSamples(c.type, c.row, c.x, c.columnMin, &axis), c.moves) << c.what;
    EXPECT_DOUBLE_EQ(axis.min, c.expected.min) << c.what;
    EXPECT_DOUBLE_EQ(axis.max, c.expected.max) << c.what;
  }
}

TEST(GraphTools, APictureIsNamedForItsDocumentAndAxesAndWrittenByItsExtension) {
  // The document's extension is dropped and "/" and ":" in the titles become "_". Empty titles add
  // no separator, and a name that is only an extension is kept whole.
  EXPECT_EQ(ProposedPictureName(L"Lab 1.ruva", L"Speed (m/s)", L"Time (s)"), L"Lab 1_Speed (m_s)_Time (s)");
  EXPECT_EQ(ProposedPictureName(L"Untitled", L"", L""), L"Untitled");
  EXPECT_EQ(ProposedPictureName(L".ruva", L"a:b", L""), L".ruva_a_b");
  struct Case {
    const wchar_t* path;
    ImageFormat format;
  } const cases[] = {
      {L"/tmp/g.png", ImageFormat::Png}, {L"/tmp/g.JPEG", ImageFormat::Jpeg}, {L"/tmp/g.jpg", ImageFormat::Jpeg},
      {L"/tmp/g.bmp", ImageFormat::Bmp}, {L"/tmp/g.gif", ImageFormat::Bmp},   {L"/tmp/a.png/g", ImageFormat::Bmp},
      {L"/tmp/.png", ImageFormat::Bmp},
  };
  // The extension is matched without regard to case. Unknown extensions, a dot in a folder name
  // and a bare ".png" all fall back to Bmp. The paths are ASCII, so copying each wchar_t into a
  // char keeps the failure message readable.
  for (const Case& c : cases)
    EXPECT_EQ(PictureFormatFor(c.path), c.format) << std::string(c.path, c.path + wcslen(c.path));
}
