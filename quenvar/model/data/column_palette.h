#pragma once
// The 40 column colours and the pools from which every new column takes its colour and its
// point style. A pool counts how many columns use each entry and hands out the first unused one,
// so the first 40 columns get 40 different colours and a freed entry is handed out again first.
// Process-wide, built on first use, GUI thread only.
#include <array>
#include <vector>

#include "quenvar/model/data/colour.h"

struct PaletteEntry {
  COLORREF Colour;
  unsigned NameId;  // string id of the colour's name
};

constexpr int kPaletteSize = 40;
const std::array<PaletteEntry, kPaletteSize>& ColumnPalette();

struct TColourPool {
  std::array<int, kPaletteSize> Counts{};  // per palette entry
};

struct TStylePool {
  std::vector<int> Codes;   // the chart's marker styles, in the order they are handed out
  std::vector<int> Counts;  // per code
};

TColourPool& GetColourPool();
TStylePool& GetStylePool();

// The first entry with count 0, else with count 1, else 2; entry 0 when all are above 2. Counts
// it and returns its colour (or code).
COLORREF AcquireColumnColour(TColourPool& pool = GetColourPool());
int AcquirePointStyle(TStylePool& pool = GetStylePool());
// Uncounts the first entry with that colour (or code) when its count is at least 1; a colour or
// code outside the pool changes nothing.
void ReleaseColumnColour(COLORREF colour, TColourPool& pool = GetColourPool());
void ReleasePointStyle(int code, TStylePool& pool = GetStylePool());
// Counts the first entry with that colour (or code) for a column that took it from a file or a
// copy rather than from the pool; false when it is outside the pool.
bool CountColumnColour(COLORREF colour, TColourPool& pool = GetColourPool());
bool CountPointStyle(int code, TStylePool& pool = GetStylePool());
// Every count to 0, as when the experiment's content is dropped.
void ResetColumnPools();
