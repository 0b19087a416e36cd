/*
 * Builds the texts, sizes and placement of the graph's result boxes, moves the X axis as samples
 * arrive, and names and picks the format of an exported picture. Each function works only from its
 * arguments and keeps no state; NextBoxOffset is the only one that reads a pane, through its
 * boxes.
 */
#include "quenvar/panes/graph_tools.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "platform/core/string_table.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

namespace {

// Formats a value in the column's decimals; when no column is given, as for a missing X column in
// StatisticsBoxText, FormatDoubleStr gets -1.
std::wstring In(const TVarColumn* column, double v) {
  return FormatDoubleStr(v, column ? column->VarObjectPrecisionDecimal : -1);
}

}  // namespace

platform::Size ResultBoxSize(const std::wstring& text) {
  const platform::Size size = platform::StringExtent(SharedFont(0), text);
  // The text's extent is padded by 40 across and 20 down, e.g. 100×16 gives a 140×36 box.
  return platform::Size{size.cx + 40, size.cy + 20};
}

int NextBoxOffset(const TGraphPane& pane) {
  // The last box in the list with a positive top sets the offset, as its top plus its bottom plus
  // 10: top 20 and bottom 60 give 90. Boxes at the top edge or above it are skipped.
  int offset = 20;
  for (const auto& box : pane.GraphBoxs)
    if (box->Rect.top > 0) offset = box->Rect.top + box->Rect.bottom + 10;
  return offset;
}

std::wstring IntegralBoxText(const TVarColumn& y, const TVarColumn* x, double area) {
  std::wstring text = platform::LoadString(kStringIntegralFor) + y.GetQualifiedName() + L"\n" +
                      platform::LoadString(kStringIntegral) + In(&y, area) + L" ";
  // The unit product appears only when an X column exists and both columns have units.
  if (x && !x->ColumnUnits.empty() && !y.ColumnUnits.empty())
    text += L"(" + y.ColumnUnits + L"*" + x->ColumnUnits + L")";
  return text;
}

std::wstring StatisticsBoxText(const TVarColumn& y, const TVarColumn* x, const CurveStatistics& s) {
  using platform::LoadString;
  // The minimum, maximum, sum and average use the Y column's decimals; the x positions use the X
  // column's, or -1 when `x` is null.
  return LoadString(kStringStatisticsFor) + y.GetQualifiedName() + L"\n" + LoadString(kStringMin) + In(&y, s.min) +
         LoadString(kStringAt) + In(x, s.xAtMin) + L" " + LoadString(kStringMax) + In(&y, s.max) +
         LoadString(kStringAt) + In(x, s.xAtMax) + L"\n" + LoadString(kStringSum) + In(&y, s.sum) + L" " +
         LoadString(kStringSamples) + std::to_wstring(s.count) + L" " + LoadString(kStringAverage) +
         In(&y, s.sum / s.count) + L" ";
}

ExamineTexts ExamineBoxTexts(const TVarColumn& x, const std::vector<const TVarColumn*>& ys, bool tangent) {
  // The widest a value can get: the column's maximum in its decimals.
  const auto widest = [](const TVarColumn& c) {
    // A column with negative decimals is measured with a fixed eight-decimal sample, not its
    // maximum.
    return c.VarObjectPrecisionDecimal < 0 ? std::wstring(L"0.00000000")
                                           : FormatDoubleStr(c.columnMax, c.VarObjectPrecisionDecimal);
  };
  ExamineTexts t;
  t.shown = x.VarObjectName + L": ----";
  t.measured = x.VarObjectName + L": " + widest(x);
  if (!x.ColumnUnits.empty()) {
    t.shown += L" (" + x.ColumnUnits + L")";
    t.measured += L" (" + x.ColumnUnits + L")";
  }
  for (const TVarColumn* y : ys) {
    if (!y) continue;
    std::wstring units = y->ColumnUnits.empty() ? std::wstring() : L" (" + y->ColumnUnits + L") ";
    t.shown += L"\n" + y->VarObjectName + L": ----" + units;
    t.measured += L"\n" + y->VarObjectName + L": " + widest(*y) + units;
    // With a tangent, each Y line gets a slope part: an unknown-slope text in `shown` and a sample
    // slope in `measured`. Slope units appear only when both columns have units, as "(Y/X)".
    if (!tangent) continue;
    std::wstring slopeUnits;
    if (!x.ColumnUnits.empty() && !y->ColumnUnits.empty())
      slopeUnits = L" (" + y->ColumnUnits + L"/" + x.ColumnUnits + L") ";
    t.shown += platform::LoadString(kStringSlopeUnknown) + slopeUnits;
    t.measured += platform::LoadString(kStringSlopeSample) + slopeUnits;
  }
  return t;
}

bool FollowSamples(int scaleType, int refreshRow, double x, double columnMin, AxisSpan* axis) {
  // Manual scaling never moves the axis.
  if (scaleType == 2) return false;
  const double min = axis->min, max = axis->max;
  if (refreshRow == 0) {
    *axis = AxisSpan{columnMin, columnMin + (max - min)};
    return true;
  }
  // A missing or non-finite sample leaves the axis unchanged.
  if (x == kNoValue || !std::isfinite(x)) return false;
  const double half = (max - min) * 0.5;
  if (scaleType == 1 && x > max) {
    // From-zero scaling keeps its minimum and stretches past the sample by an eighth of the span:
    // min 0, max 100, x 120 gives max 135.
    axis->max = x + (x - min) * 0.125;
    return true;
  }
  // Centred on the sample, whichever side it left by.
  if (x < min || (scaleType != 1 && x > max)) {
    *axis = AxisSpan{x - half, x + half};
    return true;
  }
  return false;
}

std::wstring ProposedPictureName(const std::wstring& documentTitle, const std::wstring& yTitle,
                                 const std::wstring& xTitle) {
  std::wstring name = documentTitle;
  const size_t dot = name.rfind(L'.');
  // A dot at position 0 is kept, so a title that starts with a dot is not emptied.
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  if (!yTitle.empty()) name += L"_" + yTitle;
  if (!xTitle.empty()) name += L"_" + xTitle;
  // Units such as "m/s" would make a folder of the name.
  for (wchar_t& c : name)
    if (std::wcschr(L"/\\:*?\"<>|", c) || c < 32) c = L'_';
  return name;
}

platform::ImageFormat PictureFormatFor(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  // The extension is taken from the file name only, so a dot in a folder name does not count.
  const std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind(L'.');
  // A name that starts with its only dot, such as ".png", has no extension and gets BMP.
  std::wstring ext = (dot == std::wstring::npos || dot == 0) ? std::wstring() : file.substr(dot + 1);
  // The extension is lowercased, so ".PNG" and ".Jpeg" match.
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (ext == L"jpg" || ext == L"jpeg") return platform::ImageFormat::Jpeg;
  if (ext == L"png") return platform::ImageFormat::Png;
  return platform::ImageFormat::Bmp;
}
