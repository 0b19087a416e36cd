#pragma once
// Strips whose slices (or thirds of slices) are solid colours, so a test reads from one pixel
// which part of which slice was drawn.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "platform/ui/image.h"
#include "tests/support/test_support.h"

namespace bitmap_testing {

// A distinct colour for slice k (k < 8).
inline QColor SliceColour(int k) {
  static const QRgb colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x804000, 0x008080};
  return QColor(colours[k % 8]);
}

// A strip of columns x rows slices of w x h logical pixels, slice k in SliceColour(k), written as
// "<folder>/<name>.png", or with `dense` as the "@2x" form of twice the pixels. Answers the path.
inline std::string WriteStrip(const std::string& folder, const std::string& name, int columns, int rows, int w, int h,
                              bool dense = false) {
  const int k = dense ? 2 : 1;
  QImage image(columns * w * k, rows * h * k, QImage::Format_ARGB32);
  QPainter p(&image);
  for (int i = 0; i < columns * rows; ++i)
    p.fillRect(QRect((i % columns) * w * k, (i / columns) * h * k, w * k, h * k), SliceColour(i));
  p.end();
  const std::string path = folder + "/" + name + (dense ? "@2x.png" : ".png");
  platform::SaveImageFile(image, path);
  return path;
}

inline std::string WriteStrip(int columns, int rows, int w, int h) {
  return WriteStrip(testing_support::MakeTempFolder("strip"), "strip", columns, rows, w, h);
}

// One slice of 30 x 30 whose thirds across (horizontal) or down are red, green and blue.
inline std::string WriteThirds(bool horizontal) {
  QImage image(30, 30, QImage::Format_ARGB32);
  QPainter p(&image);
  const QColor parts[] = {Qt::red, Qt::green, Qt::blue};
  for (int i = 0; i < 3; ++i) p.fillRect(horizontal ? QRect(i * 10, 0, 10, 30) : QRect(0, i * 10, 30, 10), parts[i]);
  p.end();
  const std::string path = testing_support::MakeTempFolder("thirds") + (horizontal ? "/across.png" : "/down.png");
  platform::SaveImageFile(image, path);
  return path;
}

}  // namespace bitmap_testing
