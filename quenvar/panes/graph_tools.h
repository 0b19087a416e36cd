#pragma once
// What the graph's tools say and where they put it, without a window: the texts of the integral,
// statistics and examine boxes, the size and stacking of result boxes, how the X axis follows
// arriving samples, and the name and format of an exported picture.
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/image.h"
#include "quenvar/model/numerics/curve_measures.h"

class TGraphPane;
class TVarColumn;

// A result box fits its text in the shared normal font, with 40 pixels across and 20 down.
platform::Size ResultBoxSize(const std::wstring& text);
// The top offset of a new result box: 20, or 10 below the lowest box counted from the top, so
// integral, statistics and examine boxes stack downwards.
int NextBoxOffset(const TGraphPane& pane);

// "Integral for: <set>:<column>", a line feed, "Integral: " and the area in the Y column's
// decimals, then "(Y units*X units)" when both columns have units.
std::wstring IntegralBoxText(const TVarColumn& y, const TVarColumn* x, double area);
// "Statistics for: <set>:<column>", the minimum and maximum with their x, the sum, the count and
// the average; y values in the Y column's decimals, x values in the X column's.
std::wstring StatisticsBoxText(const TVarColumn& y, const TVarColumn* x, const CurveStatistics& s);
// The examine box before the mouse reads a row: the columns' names with "----" (`shown`), and
// the same with each column's maximum in its decimals (`measured`), which sizes the box.
struct ExamineTexts {
  std::wstring shown, measured;
};
ExamineTexts ExamineBoxTexts(const TVarColumn& x, const std::vector<const TVarColumn*>& ys, bool tangent);

// The X axis while samples arrive (scale type 0 autoscale, 1 from 0, 2 manual). With a recorded
// row (`refreshRow` > 0, `x` its X value) type 0 centres the last sample once it leaves the axis,
// type 1 stretches the maximum by an eighth beyond it or centres one that fell below the
// minimum; at row 0 the axis keeps its width from the X column's minimum. False when the axis
// stays.
struct AxisSpan {
  double min = 0, max = 0;
};
bool FollowSamples(int scaleType, int refreshRow, double x, double columnMin, AxisSpan* axis);

// The proposed name of a graph's picture: the document's title without its extension, then
// "_<y axis title>" and "_<x axis title>" where not empty; characters a file name cannot hold
// become "_".
std::wstring ProposedPictureName(const std::wstring& documentTitle, const std::wstring& yTitle,
                                 const std::wstring& xTitle);
// JPEG for ".jpg" and ".jpeg", PNG for ".png", BMP for anything else (the file name's
// extension, in any case).
platform::ImageFormat PictureFormatFor(const std::wstring& path);
