/*
 * Wraps a platform image loaded from a resource or a file and reports its size in logical pixels,
 * dividing by the image's device pixel ratio. It draws the image whole, as one slice of a grid set
 * by SetStrip, or as one slice stretched in three parts. Every draw goes through DrawImageInRect,
 * which does nothing while no image is loaded.
 */
#include "shared/bitmap/gdip_bitmap.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/image.h"

using platform::DC;
using platform::Rect;
using platform::Size;

bool CGdipBitmap::LoadPngResource(const std::string& name) {
  return LoadPngResource(name, platform::ScreenPixelRatio());
}

bool CGdipBitmap::LoadPngResource(const std::string& name, double pixelRatio) {
  image_ = platform::LoadImageResource(name, pixelRatio);
  return IsLoaded();
}

bool CGdipBitmap::LoadImageFile(const std::string& path) {
  image_ = platform::LoadImageFile(path);
  return IsLoaded();
}

int CGdipBitmap::Width() const {
  // lround rounds the logical size, so a 64-pixel-wide image at ratio 2 reports 32, and a
  // 33-pixel-wide one reports 17.
  return IsLoaded() ? static_cast<int>(std::lround(image_.width() / image_.devicePixelRatio())) : 0;
}

int CGdipBitmap::Height() const {
  return IsLoaded() ? static_cast<int>(std::lround(image_.height() / image_.devicePixelRatio())) : 0;
}

platform::ColorRef CGdipBitmap::GetPixel(int x, int y) const {
  // Bounds are checked in logical pixels and give 0 outside. Inside, the point is scaled and
  // truncated to a physical pixel, so (3, 5) at ratio 2 reads pixel (6, 10).
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const qreal ratio = image_.devicePixelRatio();
  return platform::FromQColor(image_.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
}

void CGdipBitmap::SetStrip(int rows, int columns) {
  // The floor of 1 keeps the divisions in SliceSize from dividing by zero.
  rows_ = std::max(1, rows);
  columns_ = std::max(1, columns);
}

Size CGdipBitmap::SliceSize() const {
  // Integer division drops the remainder: 100 pixels across 3 columns gives slices 33 wide, and
  // the last pixel column belongs to no slice.
  return Size{Width() / columns_, Height() / rows_};
}

Rect CGdipBitmap::SliceRect(int index) const {
  const Size s = SliceSize();
  // Indices run row by row, so with 4 columns index 6 is column 2 of row 1.
  const int left = (index % columns_) * s.cx;
  const int top = (index / columns_) * s.cy;
  return Rect{left, top, left + s.cx, top + s.cy};
}

void CGdipBitmap::Draw(DC& dc, int x, int y) const {
  DrawImageInRect(dc, Rect{x, y, x + Width(), y + Height()}, Rect{0, 0, Width(), Height()});
}

void CGdipBitmap::DrawImageInRect(DC& dc, const Rect& dest, const Rect& source) const {
  if (IsLoaded()) dc.DrawImage(image_, dest, source);
}

void CGdipBitmap::DrawSlice(DC& dc, int index, const Rect& dest) const {
  DrawImageInRect(dc, dest, SliceRect(index));
}

void CGdipBitmap::DrawThreePart(DC& dc, bool horizontal, int index, const Rect& dest) const {
  const Rect s = SliceRect(index);
  if (horizontal) {
    // The slice is split into thirds; the ends keep their width and the middle is stretched. end
    // is capped at half the destination so the two ends never overlap. Example: a 30-wide slice
    // gives part 10, and a 16-wide destination gives end 8, which squeezes each end and leaves the
    // middle zero wide.
    const int part = s.Width() / 3;
    const int end = std::min(part, dest.Width() / 2);
    DrawImageInRect(dc, Rect{dest.left, dest.top, dest.left + end, dest.bottom},
                    Rect{s.left, s.top, s.left + part, s.bottom});
    DrawImageInRect(dc, Rect{dest.left + end, dest.top, dest.right - end, dest.bottom},
                    Rect{s.left + part, s.top, s.right - part, s.bottom});
    DrawImageInRect(dc, Rect{dest.right - end, dest.top, dest.right, dest.bottom},
                    Rect{s.right - part, s.top, s.right, s.bottom});
  } else {
    // The same split is applied to heights, with the top and bottom thirds kept and the middle
    // stretched.
    const int part = s.Height() / 3;
    const int end = std::min(part, dest.Height() / 2);
    DrawImageInRect(dc, Rect{dest.left, dest.top, dest.right, dest.top + end},
                    Rect{s.left, s.top, s.right, s.top + part});
    DrawImageInRect(dc, Rect{dest.left, dest.top + end, dest.right, dest.bottom - end},
                    Rect{s.left, s.top + part, s.right, s.bottom - part});
    DrawImageInRect(dc, Rect{dest.left, dest.bottom - end, dest.right, dest.bottom},
                    Rect{s.left, s.bottom - part, s.right, s.bottom});
  }
}
