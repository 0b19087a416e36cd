// The spreadsheet with 25000 rows: filling, scrolling with painting, selecting and growing row by
// row as a collection does. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <memory>
#include <string>

#include "bench/support/widget_main.h"
#include "platform/controls/spreadsheet.h"

using platform::SpreadsheetControl;

namespace {

constexpr int kRows = 25000;
constexpr int kCols = 4;

std::unique_ptr<SpreadsheetControl> MakeSheet(int rows, bool fill) {
  auto sheet = std::make_unique<SpreadsheetControl>(nullptr, nullptr, 0);
  sheet->resize(640, 480);
  sheet->SetMaxCols(kCols);
  sheet->SetMaxRows(rows);
  sheet->SSSetColHeaderRows(2);
  sheet->SSSetRowHeaderCols(1);
  for (int c = 1; c <= kCols; ++c) sheet->SetText(c, platform::kSheetHeaderRow2, L"Column " + std::to_wstring(c));
  if (fill) {
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= kCols; ++c) sheet->SetText(c, r, std::to_wstring(r * 0.25 + c));
  }
  sheet->show();
  return sheet;
}

void PaintInto(SpreadsheetControl& sheet, QImage& image) {
  QPainter p(&image);
  sheet.render(&p);
}

void BM_Fill25000Rows(benchmark::State& state) {
  for (auto _ : state) {
    auto sheet = MakeSheet(kRows, true);
    benchmark::DoNotOptimize(sheet->GetText(kCols, kRows));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_Fill25000Rows)->Unit(benchmark::kMillisecond);

// One page down and a repaint of the visible cells, wrapping at the end.
void BM_ScrollAPageAndPaint(benchmark::State& state) {
  auto sheet = MakeSheet(kRows, true);
  QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
  QScrollBar* bar = sheet->verticalScrollBar();
  for (auto _ : state) {
    const int next = bar->value() + bar->pageStep();
    bar->setValue(next > bar->maximum() ? 0 : next);
    PaintInto(*sheet, image);
  }
}
BENCHMARK(BM_ScrollAPageAndPaint)->Unit(benchmark::kMicrosecond);

// A jump from the top to the end and back, as dragging the scroll-bar handle does.
void BM_JumpToEndAndBack(benchmark::State& state) {
  auto sheet = MakeSheet(kRows, true);
  QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    sheet->ShowCell(1, kRows, 9);
    PaintInto(*sheet, image);
    sheet->ShowCell(1, 1, 9);
    PaintInto(*sheet, image);
  }
}
BENCHMARK(BM_JumpToEndAndBack)->Unit(benchmark::kMicrosecond);

void BM_SelectAllRowsAndPaint(benchmark::State& state) {
  auto sheet = MakeSheet(kRows, true);
  QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    sheet->SetSelectBlock(1, 1, kCols, kRows);
    PaintInto(*sheet, image);
    sheet->ClearSelection();
  }
}
BENCHMARK(BM_SelectAllRowsAndPaint)->Unit(benchmark::kMicrosecond);

// A collection adds rows every 100 ms; the table grows, selects the newest row and shows it.
void BM_GrowByOneRowAndFollowIt(benchmark::State& state) {
  auto sheet = MakeSheet(100, false);
  QImage image(sheet->size(), QImage::Format_ARGB32_Premultiplied);
  int rows = 100;
  for (auto _ : state) {
    if (rows >= kRows) {
      state.PauseTiming();
      sheet->SetMaxRows(100);
      rows = 100;
      state.ResumeTiming();
    }
    ++rows;
    sheet->SetMaxRows(rows);
    for (int c = 1; c <= kCols; ++c) sheet->SetText(c, rows, L"12.34");
    sheet->SetSelectBlock(1, rows, kCols, rows);
    sheet->ShowCell(1, rows, 9);
    PaintInto(*sheet, image);
  }
}
BENCHMARK(BM_GrowByOneRowAndFollowIt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithWidgets(argc, argv);
}
