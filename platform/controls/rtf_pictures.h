#pragma once
// Pictures of rich text: PNG and JPEG blips, device-independent bitmaps, and the bitmap that a
// Windows metafile or enhanced metafile wraps. Everything else shows as a placeholder box.
#include <QImage>
#include <QSize>

#include <string>
#include <string_view>

namespace platform::rtf {

enum class PictureKind { Unknown, Png, Jpeg, Dib, Ddb, Wmf, Emf };

struct PictureData {
  PictureKind kind = PictureKind::Unknown;
  std::string bytes;
  int picw = 0, pich = 0;          // pixels for bitmaps, 0.01 mm for metafiles
  int goalw = 0, goalh = 0;        // twips
  int scalex = 100, scaley = 100;  // percent
};

// Pictures larger than this (in pixels) are not decoded: a hostile header must not allocate
// gigabytes.
inline constexpr qint64 kMaxPicturePixels = 25'000'000;
inline constexpr int kMaxPictureSide = 20'000;

// The picture as Qt can show it, or a null image.
QImage DecodePicture(const PictureData& picture);
// A packed DIB (header, colours, bits), as in a \dibitmap or inside a metafile.
QImage DibToImage(std::string_view dib);
// The size the picture takes in the text, in pixels at 96 dpi; `decoded` may be null.
QSize DisplaySize(const PictureData& picture, const QImage& decoded);
// A grey box that stands where a picture cannot be shown.
QImage PlaceholderPicture(QSize size);

}  // namespace platform::rtf
