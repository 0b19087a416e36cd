/*
 * Holds the fixed 40-entry column palette and the two usage-count pools. Acquire picks an entry
 * with LeastUsed, counts it and returns its colour or code. Release and Count look the entry up by
 * value, so they use the first match and ignore values outside the pool. The counts decide what is
 * handed out next, so each counted entry must be released once.
 */
#include "quenvar/model/data/column_palette.h"

#include <algorithm>

namespace {

// Builds an entry from three colour channels and the string id of the colour's name.
constexpr PaletteEntry Entry(int red, int green, int blue, unsigned nameId) {
  return PaletteEntry{platform::RGB(red, green, blue), nameId};
}

constexpr std::array<PaletteEntry, kPaletteSize> kPalette = {
    Entry(0, 0, 0, 9900),       Entry(153, 51, 0, 9901),    Entry(51, 51, 0, 9902),     Entry(0, 51, 0, 9903),
    Entry(0, 51, 102, 9904),    Entry(0, 0, 128, 9905),     Entry(51, 51, 153, 9906),   Entry(51, 51, 51, 9907),
    Entry(128, 0, 0, 9908),     Entry(255, 102, 0, 9909),   Entry(128, 128, 0, 9910),   Entry(0, 128, 0, 9911),
    Entry(0, 128, 128, 9912),   Entry(0, 0, 255, 9913),     Entry(102, 102, 153, 9914), Entry(128, 128, 128, 9915),
    Entry(255, 0, 0, 9916),     Entry(255, 153, 0, 9917),   Entry(153, 204, 0, 9918),   Entry(51, 153, 102, 9919),
    Entry(51, 204, 204, 9920),  Entry(51, 102, 255, 9921),  Entry(128, 0, 128, 9922),   Entry(153, 153, 153, 9923),
    Entry(255, 0, 255, 9924),   Entry(255, 204, 0, 9925),   Entry(255, 255, 0, 9926),   Entry(0, 255, 0, 9927),
    Entry(0, 255, 255, 9928),   Entry(0, 204, 255, 9929),   Entry(153, 51, 102, 9930),  Entry(192, 192, 192, 9931),
    Entry(255, 153, 204, 9932), Entry(255, 204, 153, 9933), Entry(255, 255, 153, 9934), Entry(204, 255, 204, 9935),
    Entry(204, 255, 255, 9936), Entry(153, 204, 255, 9937), Entry(204, 153, 255, 9938), Entry(255, 255, 255, 9939),
};

// The index to hand out next: the first count of 0, else 1, else 2; else 0.
template <class Counts>
std::size_t LeastUsed(const Counts& counts) {
  // The search stops at level 2: when every entry is used three or more times, entry 0 is reused.
  // For example, counts {1,0,2} give index 1, and {1,2,1} give index 0 at level 1.
  for (int level = 0; level <= 2; ++level) {
    const auto it = std::find(counts.begin(), counts.end(), level);
    if (it != counts.end()) return static_cast<std::size_t>(it - counts.begin());
  }
  return 0;
}

std::size_t ColourIndex(COLORREF colour) {
  for (std::size_t i = 0; i < kPalette.size(); ++i)
    if (kPalette[i].Colour == colour) return i;
  // "Not found" is the palette size (40), which callers treat as outside the pool because it is
  // not below the Counts size.
  return kPalette.size();
}

std::size_t StyleIndex(const TStylePool& pool, int code) {
  // Returns Codes.size() when the code is absent, which callers reject the same way.
  return static_cast<std::size_t>(std::find(pool.Codes.begin(), pool.Codes.end(), code) - pool.Codes.begin());
}

}  // namespace

const std::array<PaletteEntry, kPaletteSize>& ColumnPalette() {
  return kPalette;
}

TColourPool& GetColourPool() {
  static TColourPool pool;
  return pool;
}

TStylePool& GetStylePool() {
  // Built once by the lambda, so Counts always starts with one zero per code.
  static TStylePool pool = [] {
    TStylePool p;
    p.Codes = {3, 11, 2, 10, 5, 15, 4, 14, 12, 16, 6, 9, 13};
    p.Counts.assign(p.Codes.size(), 0);
    return p;
  }();
  return pool;
}

COLORREF AcquireColumnColour(TColourPool& pool) {
  const std::size_t i = LeastUsed(pool.Counts);
  ++pool.Counts[i];
  return kPalette[i].Colour;
}

int AcquirePointStyle(TStylePool& pool) {
  // The guard is needed because LeastUsed returns 0 even for an empty list, and Counts[0] would
  // not exist.
  if (pool.Codes.empty()) return 0;
  const std::size_t i = LeastUsed(pool.Counts);
  ++pool.Counts[i];
  return pool.Codes[i];
}

void ReleaseColumnColour(COLORREF colour, TColourPool& pool) {
  const std::size_t i = ColourIndex(colour);
  // A count never goes below 0, so an extra release changes nothing.
  if (i < pool.Counts.size() && pool.Counts[i] >= 1) --pool.Counts[i];
}

void ReleasePointStyle(int code, TStylePool& pool) {
  const std::size_t i = StyleIndex(pool, code);
  if (i < pool.Counts.size() && pool.Counts[i] >= 1) --pool.Counts[i];
}

bool CountColumnColour(COLORREF colour, TColourPool& pool) {
  const std::size_t i = ColourIndex(colour);
  if (i >= pool.Counts.size()) return false;
  ++pool.Counts[i];
  return true;
}

bool CountPointStyle(int code, TStylePool& pool) {
  const std::size_t i = StyleIndex(pool, code);
  if (i >= pool.Counts.size()) return false;
  ++pool.Counts[i];
  return true;
}

void ResetColumnPools() {
  // Only the counts are zeroed; the style codes and their order stay.
  GetColourPool().Counts.fill(0);
  auto& styles = GetStylePool();
  std::fill(styles.Counts.begin(), styles.Counts.end(), 0);
}
