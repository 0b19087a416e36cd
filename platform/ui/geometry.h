#pragma once
// Rectangles, points, sizes and colours as the windows code uses them.
#include "platform/core/colour.h"

namespace platform {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size& o) const { return cx == o.cx && cy == o.cy; }
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Inflated(int dx, int dy) const { return Rect{left - dx, top - dy, right + dx, bottom + dy}; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// `r` moved, and where it is larger made smaller, so that it lies within `area`.
inline Rect FitInside(Rect r, const Rect& area) {
  const int width = r.Width() < area.Width() ? r.Width() : area.Width();
  const int height = r.Height() < area.Height() ? r.Height() : area.Height();
  int left = r.left, top = r.top;
  if (left + width > area.right) left = area.right - width;
  if (top + height > area.bottom) top = area.bottom - height;
  if (left < area.left) left = area.left;
  if (top < area.top) top = area.top;
  return Rect{left, top, left + width, top + height};
}

// A colour setting may name a system colour instead of a value: 0x80000000 | its COLOR_* index.
constexpr ColorRef kSysColorFlag = 0x80000000u;
constexpr bool IsSysColor(ColorRef c) {
  return (c & kSysColorFlag) != 0;
}
constexpr int SysColorIndex(ColorRef c) {
  return static_cast<int>(c & 0xFF);
}

}  // namespace platform
