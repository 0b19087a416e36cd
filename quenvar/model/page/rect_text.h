#pragma once
// Rectangles as four numbers in one text, separated by single blanks: "0 0 315.5 240".
#include <string>

#include "quenvar/model/object/element_fields.h"

struct RectF {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RectF& a, const RectF& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const RectF& a, const RectF& b) { return !(a == b); }
};

struct RectI {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RectI& a, const RectI& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const RectI& a, const RectI& b) { return !(a == b); }
};

// Each value as a double with six significant digits (DoubleToStr).
std::string RectFToStr(const RectF& rect);
// The first four pieces; one that is missing or reads as no number (or lies beyond a float)
// gives 0, so a damaged text never puts an infinity into a layout. Pieces after the fourth are
// ignored.
RectF StrToRectF(const std::string& text);
std::string RectToStr(const RectI& rect);
// The first four pieces as decimal integers, 0 for a missing piece or one without a number.
RectI StrToRect(const std::string& text);

// Rectangles in field tables.
template <>
struct TextForm<RectF> {
  static std::string Write(const RectF& rect) { return RectFToStr(rect); }
  static void Read(const std::string& text, RectF& rect) { rect = StrToRectF(text); }
};
template <>
struct TextForm<RectI> {
  static std::string Write(const RectI& rect) { return RectToStr(rect); }
  static void Read(const std::string& text, RectI& rect) { rect = StrToRect(text); }
};
