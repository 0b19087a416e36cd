/*
 * Converts rectangles to and from text of four blank-separated numbers, with one splitter shared
 * by the float and integer forms.
 */
#include "quenvar/model/page/rect_text.h"

#include <cmath>
#include <limits>
#include <vector>

#include "quenvar/model/text/text_conversion.h"

namespace {

// The first four blank-separated pieces; the empty text gives none (it does not throw).
std::vector<std::string> FourPieces(const std::string& text) {
  std::vector<std::string> pieces;
  // SplitString throws on empty text, so empty text skips the split and is only padded; repeated
  // blanks give empty pieces, which read as 0.
  if (!text.empty()) pieces = SplitString(text, " ", "");
  // Pads missing pieces with empty strings and drops any after the fourth: "1 2" gives "1", "2",
  // "", "".
  pieces.resize(4);
  return pieces;
}

float PieceToFloat(const std::string& piece) {
  const double value = StrToDouble(piece);
  // StrToDouble gives 1e308 when there is no number, which lies beyond a float, so that case also
  // yields 0 here.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(value);
}

}  // namespace

std::string RectFToStr(const RectF& rect) {
  return DoubleToStr(rect.left) + ' ' + DoubleToStr(rect.top) + ' ' + DoubleToStr(rect.right) + ' ' +
         DoubleToStr(rect.bottom);
}

RectF StrToRectF(const std::string& text) {
  const auto p = FourPieces(text);
  return RectF{PieceToFloat(p[0]), PieceToFloat(p[1]), PieceToFloat(p[2]), PieceToFloat(p[3])};
}

std::string RectToStr(const RectI& rect) {
  return IntToText(rect.left) + ' ' + IntToText(rect.top) + ' ' + IntToText(rect.right) + ' ' + IntToText(rect.bottom);
}

RectI StrToRect(const std::string& text) {
  const auto p = FourPieces(text);
  return RectI{TextToInt(p[0]), TextToInt(p[1]), TextToInt(p[2]), TextToInt(p[3])};
}
