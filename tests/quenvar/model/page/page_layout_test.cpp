// The automatic page layout: the sizes of the table and meter areas, the grids of worked pages,
// and every combination of 0 to 12 graphs, tables and meters checked for consistent grids. How a
// page runs the layout (lock, focus, messages) is tested with the page in pane_view_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quenvar/model/page/page_layout.h"
#include "quenvar/model/page/place_grid.h"

namespace {

// The id the outermost grid names as its BelongGrid; the tests check that it comes back unchanged
// as that grid's parent.
constexpr ObjectId kPage = 50;

// Ids as a page hands them in: graphs from 101, meters from 201, tables from 301; grids take
// ids from 1001 in the order they are made.
PageLayoutPanes Panes(int graphs, int tables, int meters, std::vector<int> tableWidths = {}) {
  // Fills the three id lists from fixed bases, so pane kinds never share an id for up to 100 of a
  // kind; ExpectConsistent relies on this to tell the kinds apart by id.
  PageLayoutPanes panes;
  for (int i = 0; i < graphs; ++i) panes.graphs.push_back(101 + i);
  for (int i = 0; i < meters; ++i) panes.dials.push_back(201 + i);
  for (int i = 0; i < tables; ++i) panes.tables.push_back(301 + i);
  panes.tableWidths = std::move(tableWidths);
  // Widths missing from the argument are filled with 246, the width of a table of the two default
  // columns, and extra widths are cut off, so there is always exactly one width per table.
  panes.tableWidths.resize(panes.tables.size(), 246);
  return panes;
}

// Owns the grids the layout asks for; unique_ptr keeps each grid at a fixed address, so pointers
// handed out earlier stay valid while the vector grows.
struct Laid {
  std::vector<std::unique_ptr<TPlaceGrid>> grids;
  // at() throws on an index past the end instead of reading outside the vector, so an unexpected
  // grid count fails the test rather than crashing it.
  const TPlaceGrid& operator[](std::size_t i) const { return *grids.at(i); }
};

// The default size, 780 by 500, is the size most expectations below are worked out for.
Laid Arrange(const PageLayoutPanes& panes, int width = 780, int height = 500) {
  Laid laid;
  // The factory the layout calls for each new grid: the id is 1000 plus the count after the push,
  // so grids are numbered 1001, 1002, ... in creation order, which is how expected CellPanes such
  // as 1002 name sub-grids.
  TPageLayout layout(panes, kPage, [&laid] {
    laid.grids.push_back(std::make_unique<TPlaceGrid>());
    laid.grids.back()->ID = 1000 + static_cast<ObjectId>(laid.grids.size());
    return laid.grids.back().get();
  });
  layout.Arrange(width, height);
  return laid;
}

using Ids = std::vector<ObjectId>;
using Ints = std::vector<int>;

// A single pane, or none, fills the page by itself, so no grid is made.
TEST(PageLayout, OnePaneStandsAloneWithoutAGrid) {
  EXPECT_TRUE(Arrange(Panes(1, 0, 0)).grids.empty());
  EXPECT_TRUE(Arrange(Panes(0, 1, 0)).grids.empty());
  EXPECT_TRUE(Arrange(Panes(0, 0, 1)).grids.empty());
  EXPECT_TRUE(Arrange(Panes(0, 0, 0)).grids.empty());
}

// 386 + 386 = 772, eight pixels short of the 780 width; the same eight-pixel difference recurs at
// 1000 wide further down.
TEST(PageLayout, TwoGraphsShareOneRow) {
  const Laid laid = Arrange(Panes(2, 0, 0));
  ASSERT_EQ(laid.grids.size(), 1u);
  EXPECT_EQ(laid[0].CellWidths, (Ints{386, 386}));
  EXPECT_EQ(laid[0].CellHeights, (Ints{500}));
  EXPECT_EQ(laid[0].CellPanes, (Ids{101, 102}));
  EXPECT_EQ(laid[0].SizingType, GS_PROPORTIONAL);
  EXPECT_EQ(laid[0].BelongGrid, kPage);
}

// The outer row's cells sum to 386 + 394 = 780, and the column's two 246-high cells give 492,
// eight below 500; laid[1] names grid 1001 and cell (1, 0), the second column, where laid[0] holds
// id 1002.
TEST(PageLayout, ThreeGraphsPutTheFirstBesideAColumnOfTheOtherTwo) {
  const Laid laid = Arrange(Panes(3, 0, 0));
  ASSERT_EQ(laid.grids.size(), 2u);
  EXPECT_EQ(laid[0].CellWidths, (Ints{386, 394}));
  EXPECT_EQ(laid[0].CellHeights, (Ints{500}));
  EXPECT_EQ(laid[0].CellPanes, (Ids{101, 1002}));
  EXPECT_EQ(laid[1].BelongGrid, 1001u);
  EXPECT_EQ(laid[1].BelongCellX, 1);
  EXPECT_EQ(laid[1].BelongCellY, 0);
  EXPECT_EQ(laid[1].CellWidths, (Ints{394}));
  EXPECT_EQ(laid[1].CellHeights, (Ints{246, 246}));
  EXPECT_EQ(laid[1].CellPanes, (Ids{102, 103}));
}

TEST(PageLayout, ANewDocumentsPagePutsTheTableOverTheMeterBesideTheGraph) {
  // One table of the two default columns: 17 + 61 + 84 + 84.
  for (const int size : {0, 780}) {
    // Size 0 gives height 0 and size 780 gives 500; both must yield the same grids, so a zero size
    // is raised to the 780 by 500 minimum.
    const Laid laid = Arrange(Panes(1, 1, 1, {246}), size, size * 500 / 780);
    ASSERT_EQ(laid.grids.size(), 2u);
    const TPlaceGrid& a = laid[0];
    const TPlaceGrid& b = laid[1];
    // The table column keeps the table's own 246 and the graph takes the rest, 780 - 246 = 534.
    EXPECT_EQ(a.CellWidths, (Ints{246, 534}));
    EXPECT_EQ(a.CellHeights, (Ints{500}));
    EXPECT_EQ(a.CellPanes, (Ids{1002, 101}));
    EXPECT_EQ(a.SizingType, GS_KEEP);
    EXPECT_EQ(a.BelongGrid, kPage);
    EXPECT_EQ(b.CellWidths, (Ints{246}));
    EXPECT_EQ(b.CellHeights, (Ints{360, 140}));
    EXPECT_EQ(b.CellPanes, (Ids{301, 201}));
    EXPECT_EQ(b.SizingType, GS_FIRST_ROW_STRETCHES);
    EXPECT_EQ(b.BelongGrid, 1001u);
  }
}

TEST(PageLayout, MetersBesideGraphsStandInAColumnAndAreaSizesFollowTheirShape) {
  struct Case {
    int graphs, tables, meters;
    int meterWidth, meterHeight;
  } const cases[] = {
      {1, 0, 1, 208, 140}, {1, 0, 5, 208, 400}, {1, 0, 6, 424, 240}, {1, 0, 12, 424, 480}, {1, 1, 4, 856, 140},
      {1, 1, 5, 640, 160}, {1, 1, 9, 640, 240}, {0, 1, 2, 424, 140}, {0, 1, 3, 424, 160},  {0, 1, 12, 856, 240},
  };
  // Expected meter widths run 208, 424, 640, 856, each step 216 more; the failure message prints
  // the counts without separators, so "105" means 1 graph, 0 tables, 5 meters.
  for (const Case& c : cases) {
    const PageLayoutPanes panes = Panes(c.graphs, c.tables, c.meters);
    // Returning nullptr from the factory does no harm here because only the area sizes are read
    // and Arrange is never called.
    const TPageLayout layout(panes, kPage, [] { return nullptr; });
    EXPECT_EQ(layout.MeterAreaWidth(), c.meterWidth) << c.graphs << c.tables << c.meters;
    EXPECT_EQ(layout.MeterAreaHeight(), c.meterHeight) << c.graphs << c.tables << c.meters;
  }

  // With two graphs and five meters the meter column is 208 wide and the graphs get 780 - 208 =
  // 572; grid 1002 holds the graphs and 1003 the meters, five cells of 73.
  const Laid laid = Arrange(Panes(2, 0, 5));
  ASSERT_EQ(laid.grids.size(), 3u);
  EXPECT_EQ(laid[0].CellWidths, (Ints{208, 572}));
  EXPECT_EQ(laid[0].CellPanes, (Ids{1003, 1002}));
  EXPECT_EQ(laid[1].CellPanes, (Ids{101, 102}));  // the graphs first
  EXPECT_EQ(laid[2].CellWidths, (Ints{208}));     // then five meters in one column
  EXPECT_EQ(laid[2].CellHeights, (Ints{73, 73, 73, 73, 73}));
}

TEST(PageLayout, TheTableAreaTakesTheTablesOfTheFirstRowUpTo640Pixels) {
  struct Case {
    Ints widths;
    int area;
  } const cases[] = {
      {{246}, 246},
      {{246, 330}, 584},
      {{316, 316}, 640},
      {{300, 300, 300}, 640},
      {{700}, 640},
      {{78}, 78},
      {{100, 100, 100, 100, 100, 100}, 316},  // two rows of three: the first three count
      {{}, 0},
  };
  // The expected areas match the first row's widths plus 8 between neighbours, capped at 640: 246
  // + 8 + 330 = 584, 316 + 8 + 316 = 640, six 100s laid as two rows of three give 300 + 16 = 316,
  // and no tables give 0.
  for (const Case& c : cases) {
    const PageLayoutPanes panes = Panes(1, static_cast<int>(c.widths.size()), 0, c.widths);
    const TPageLayout layout(panes, kPage, [] { return nullptr; });
    EXPECT_EQ(layout.TableAreaWidth(), c.area) << c.widths.size();
  }
}

TEST(PageLayout, ARowOfTablesTakesTheTablesNaturalWidths) {
  // A single row of tables keeps each table's natural width rather than sharing the page out
  // evenly.
  const Laid laid = Arrange(Panes(0, 3, 0, {246, 330, 162}));
  ASSERT_EQ(laid.grids.size(), 1u);
  EXPECT_EQ(laid[0].CellWidths, (Ints{246, 330, 162}));
  EXPECT_EQ(laid[0].CellHeights, (Ints{500}));

  // Seven tables: the first beside a sub-grid of six, which keeps the width it was given.
  const Laid seven = Arrange(Panes(0, 7, 0, {100, 110, 120, 130, 140, 150, 160}));
  ASSERT_EQ(seven.grids.size(), 2u);
  // The sub-grid's three columns come out equal at 191, not at the tables' own widths.
  EXPECT_EQ(seven[0].CellWidths, (Ints{100, 591}));
  EXPECT_EQ(seven[1].CellWidths, (Ints{191, 191, 191}));
  EXPECT_EQ(seven[1].CellHeights, (Ints{246, 246}));
}

TEST(PageLayout, ALargerPageIsSharedOutAndASmallerOneIsRaisedToTheMinimum) {
  // At 1000 by 600 each graph gets 496, again eight short of the width together, and the whole
  // height is used.
  EXPECT_EQ(Arrange(Panes(2, 0, 0), 1000, 600)[0].CellWidths, (Ints{496, 496}));
  EXPECT_EQ(Arrange(Panes(2, 0, 0), 1000, 600)[0].CellHeights, (Ints{600}));
  // 100 by 100 is raised to the minimum: two rows of two meters give 246 + 246 + 8 = 500 high and
  // 386 + 386 + 8 = 780 wide.
  EXPECT_EQ(Arrange(Panes(0, 0, 4), 100, 100)[0].CellWidths, (Ints{386, 386}));
  EXPECT_EQ(Arrange(Panes(0, 0, 4), 100, 100)[0].CellHeights, (Ints{246, 246}));
}

// Every grid holds one entry per cell, every pane stands in exactly one cell, every grid but the
// top one stands in the cell of its parent that it names, parents come before their children,
// no size is negative, and a grid of panes holds panes of one kind only.
void ExpectConsistent(const PageLayoutPanes& panes, const Laid& laid, const std::string& what) {
  // Kind of each pane by id; because Panes draws the kinds from disjoint ranges, the map's size is
  // the total number of panes.
  std::map<ObjectId, char> kind;
  for (ObjectId id : panes.graphs) kind[id] = 'g';
  for (ObjectId id : panes.tables) kind[id] = 't';
  for (ObjectId id : panes.dials) kind[id] = 'm';
  const std::size_t paneCount = kind.size();

  // Index of each grid in creation order, used to find a grid's parent and to recognise cells that
  // hold a grid instead of a pane.
  std::map<ObjectId, std::size_t> position;
  for (std::size_t i = 0; i < laid.grids.size(); ++i) position[laid[i].ID] = i;
  std::map<ObjectId, int> placed;
  int tops = 0;
  for (std::size_t i = 0; i < laid.grids.size(); ++i) {
    const TPlaceGrid& grid = laid[i];
    ASSERT_TRUE(grid.IsConsistent()) << what;
    // A grid always groups at least two cells.
    ASSERT_GE(grid.CellPanes.size(), 2u) << what;
    for (int w : grid.CellWidths) EXPECT_GE(w, 0) << what;
    for (int h : grid.CellHeights) EXPECT_GE(h, 0) << what;
    std::set<char> kinds;
    for (ObjectId id : grid.CellPanes) {
      ++placed[id];
      const bool isPane = kind.count(id) != 0;
      // A cell must hold either a pane of the page or a grid the layout made; any other id is
      // rejected.
      ASSERT_TRUE(isPane || position.count(id)) << what << ": cell holds unknown id " << id;
      if (isPane) kinds.insert(kind[id]);
      // Every sub-grid of a proportional grid must itself be proportional.
      if (grid.SizingType == GS_PROPORTIONAL && !isPane) {
        EXPECT_EQ(laid[position[id]].SizingType, GS_PROPORTIONAL) << what;
      }
    }
    if (grid.SizingType == GS_PROPORTIONAL) {
      // Only pane cells add to kinds, so a proportional grid may mix sub-grids with panes of one
      // kind.
      EXPECT_LE(kinds.size(), 1u) << what;
    }
    // The top grid must be the first one made and stand at cell (0, 0).
    if (grid.BelongGrid == kPage) {
      ++tops;
      EXPECT_EQ(i, 0u) << what;
      EXPECT_EQ(grid.BelongCellX, 0) << what;
      EXPECT_EQ(grid.BelongCellY, 0) << what;
      continue;
    }
    ASSERT_TRUE(position.count(grid.BelongGrid)) << what;
    const std::size_t p = position[grid.BelongGrid];
    EXPECT_LT(p, i) << what << ": a child before its parent";
    const TPlaceGrid& parent = laid[p];
    // Cells are counted row by row: row BelongCellY times the parent's column count plus
    // BelongCellX; in the three-graph case, grid 1002 at (1, 0) in a two-column parent is cell 1.
    const std::size_t cell = grid.BelongCellY * parent.CellWidths.size() + grid.BelongCellX;
    ASSERT_LT(cell, parent.CellPanes.size()) << what;
    EXPECT_EQ(parent.CellPanes[cell], grid.ID) << what;
  }
  // No id may stand in two cells.
  for (const auto& [id, times] : placed) EXPECT_EQ(times, 1) << what << ": id " << id;
  // With one pane or none there is no grid, so the pane stands in no cell and the every-pane check
  // only applies above one pane.
  if (paneCount > 1) {
    for (const auto& entry : kind) EXPECT_EQ(placed[entry.first], 1) << what << ": pane " << entry.first;
  }
  // Every grid after the top one stands in exactly one cell of another grid.
  for (std::size_t i = 1; i < laid.grids.size(); ++i) EXPECT_EQ(placed[laid[i].ID], 1) << what;
  // Exactly one top grid when there is more than one pane, none otherwise.
  EXPECT_EQ(tops, paneCount > 1 ? 1 : 0) << what;
}

TEST(PageLayout, EveryCombinationOfUpToTwelvePanesOfEachKindGivesConsistentGrids) {
  for (int graphs = 0; graphs <= 12; ++graphs) {
    for (int tables = 0; tables <= 12; ++tables) {
      for (int meters = 0; meters <= 12; ++meters) {
        // Tables as narrow as an empty one and as wide as sixteen columns.
        std::vector<int> widths;
        // Each width is 78 plus a multiple of 84 picked by (i × 7) mod 17, so narrow and wide
        // tables alternate: i = 1 gives 78 + 7 × 84 = 666, i = 3 gives 78 + 4 × 84 = 414.
        for (int i = 0; i < tables; ++i) widths.push_back(78 + 84 * ((i * 7) % 17));
        const PageLayoutPanes panes = Panes(graphs, tables, meters, widths);
        const std::string what = std::to_string(graphs) + " graphs, " + std::to_string(tables) + " tables, " +
                                 std::to_string(meters) + " meters";
        ExpectConsistent(panes, Arrange(panes), what);
        // There are 13³ = 2197 combinations; after the first fatal failure the loops stop instead
        // of repeating it thousands of times.
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
