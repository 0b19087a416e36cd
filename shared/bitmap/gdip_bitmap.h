#pragma once
// A picture loaded from the program's compiled-in PNG images or from a file, with the layout of a
// button strip (the image cut into equal slices, one per button state) and the look of an image
// button drawn from it. Splash and About boxes, the page bar and Dravik's window draw with it.
//
// Sizes are logical pixels: a picture loaded in its twice-as-dense form on a dense screen measures
// the same as its plain form. Anything that cannot be read leaves the bitmap empty, and an empty
// bitmap draws nothing.
#include <cstdint>
#include <string>

#include <QImage>

#include "platform/ui/dc.h"

class CGdipBitmap {
 public:
  enum StretchMode {
    kStretchNone = 0,        // the slice drawn at its own size
    kStretchVertical = 3,    // three parts, the middle one stretched over the height
    kStretchHorizontal = 4,  // three parts, the middle one stretched over the width
  };
  enum TextLayout {
    kTextNone = 0,
    kTextBelow = 1,  // (any value not listed) one line at the image's bottom
    kTextRightOfImage = 2,
    kTextCentred = 3,
    kTextLeft = 4,  // left over the image
    kTextVertical = 5,
  };
  // Slice indices of the button states; a checked button adds kChecked.
  enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3, kChecked = 4 };

  CGdipBitmap() = default;
  virtual ~CGdipBitmap() = default;
  CGdipBitmap(const CGdipBitmap&) = default;
  CGdipBitmap& operator=(const CGdipBitmap&) = default;

  // The program's picture `name` (platform::LoadImageResource: "pagebar/page" is
  // ":/quenvar/images/pagebar/page.png", or its @2x form on a dense screen). Any earlier picture
  // goes first; false, and the bitmap empty, when the picture is missing or not an image.
  bool LoadPngResource(const std::string& name);
  bool LoadPngResource(const std::string& name, double pixelRatio);
  // The same from a file (PNG, BMP or JPEG, by content).
  bool LoadImageFile(const std::string& path);
  void Release() { image_ = QImage(); }

  bool IsLoaded() const { return !image_.isNull(); }
  const QImage& Image() const { return image_; }
  int Width() const;  // logical pixels, 0 when empty
  int Height() const;
  // The colour of a pixel (logical coordinates); 0 outside or when empty.
  platform::ColorRef GetPixel(int x, int y) const;

  // Strip layout: rows and columns of slices (1 and 4 by default).
  void SetStrip(int rows, int columns);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The image's size over the columns and rows (whole division).
  platform::Size SliceSize() const;
  // The slice of a state index: column index mod columns, row index div columns.
  platform::Rect SliceRect(int index) const;

  int stretchMode = kStretchNone;
  bool autoSize = true;                        // a button takes the size of one slice
  std::uint32_t hoverBackColor = 0xFF000000u;  // ARGB
  std::uint32_t pressedHoverBackColor = 0xFF000000u;
  platform::ColorRef textColor = platform::kSysColorFlag | platform::COLOR_BTNTEXT;
  platform::ColorRef hoverTextColor = platform::kSysColorFlag | platform::COLOR_BTNTEXT;
  platform::ColorRef pressedTextColor = platform::kSysColorFlag | platform::COLOR_BTNTEXT;
  platform::ColorRef disabledTextColor = platform::kSysColorFlag | platform::COLOR_GRAYTEXT;
  int pressNotify = 0;  // 1: the button tells its parent of presses and releases
  int textLayout = kTextCentred;

  // The whole picture at its own size with its top-left corner at (x, y).
  void Draw(platform::DC& dc, int x, int y) const;
  // A part of the picture (logical pixels) scaled into `dest`.
  void DrawImageInRect(platform::DC& dc, const platform::Rect& dest, const platform::Rect& source) const;
  // Slice `index` scaled into `dest`.
  void DrawSlice(platform::DC& dc, int index, const platform::Rect& dest) const;
  // Slice `index` cut into three equal parts across (`horizontal`) or down: the end parts at their
  // own length at the two ends of `dest`, the middle one stretched over the rest.
  void DrawThreePart(platform::DC& dc, bool horizontal, int index, const platform::Rect& dest) const;

 private:
  QImage image_;
  int rows_ = 1;
  int columns_ = 4;
};
