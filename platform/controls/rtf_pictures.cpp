/*
 * Decodes the pictures an RTF file embeds into QImages and decides the size they take in the text.
 * PNG and JPEG go straight to Qt's readers. A packed DIB gets a 14-byte BMP file header in front
 * and is read as BMP, and metafiles are walked record by record for the first DIB they hold. Every
 * decode goes through ReadChecked, which checks the claimed size against the limits before any
 * pixels are allocated. Any other kind, or any failure, comes back as a null image.
 */
#include "platform/controls/rtf_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace platform::rtf {

namespace {

std::uint32_t U32(std::string_view b, size_t at) {
  // Little-endian reads; past the end they answer 0, so a truncated header fails the checks that
  // follow instead of reading past the data.
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

QImage ReadChecked(std::string_view bytes, const char* format) {
  // fromRawData wraps the bytes without copying; they outlive the reader because it ends within
  // this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // size() reads only the header, so an oversized or unknown size is refused before read()
  // allocates anything.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
      qint64(size.width()) * size.height() > kMaxPicturePixels)
    return QImage();
  QImage image;
  if (!reader.read(&image)) return QImage();
  return image;
}

// The bitmap of the first record that draws one: StretchDIB, DIBStretchBlt, DIBBitBlt.
QImage WmfBitmap(std::string_view wmf) {
  size_t at = 0;
  // A placeable header puts 22 bytes before the standard header.
  if (U32(wmf, 0) == 0x9AC6CDD7u) at = 22;  // placeable header
  // The header's length in 16-bit words sits at offset 2; fewer than 9 words cannot be a header.
  const std::uint16_t headerWords = U16(wmf, at + 2);
  if (headerWords < 9) return QImage();
  at += headerWords * 2u;
  while (at + 6 <= wmf.size()) {
    // Each record starts with its length in words and its function; a length under 3 or a zero
    // function ends the walk.
    const std::uint64_t words = U32(wmf, at);
    const std::uint16_t function = U16(wmf, at + 4);
    if (words < 3 || function == 0) break;
    // A record claiming more than the data holds is cut at the data's end.
    const std::uint64_t end = std::min<std::uint64_t>(at + words * 2, wmf.size());
    size_t dib = 0;
    // For these three functions the DIB starts at a fixed distance past the 6-byte record head.
    if (function == 0x0F43) dib = at + 6 + 22;
    if (function == 0x0B41) dib = at + 6 + 20;
    if (function == 0x0940) dib = at + 6 + 16;
    if (dib && dib < end) {
      QImage image = DibToImage(wmf.substr(dib, end - dib));
      if (!image.isNull()) return image;
    }
    // end is at least at + 6, so each step moves forward and the walk ends.
    at = static_cast<size_t>(end);
  }
  return QImage();
}

// The bitmap of the first StretchDIBits or BitBlt record of an enhanced metafile.
QImage EmfBitmap(std::string_view emf) {
  size_t at = 0;
  while (at + 8 <= emf.size()) {
    const std::uint32_t type = U32(emf, at);
    const std::uint64_t size = U32(emf, at + 4);
    // A record must be at least 8 bytes and lie wholly inside the data, else the walk stops.
    if (size < 8 || at + size > emf.size()) break;
    std::string_view record = emf.substr(at, size);
    size_t offsets = 0;
    // Where the record keeps four 32-bit fields in turn: bitmap-info offset and size, then bits
    // offset and size, all from the record's start.
    if (type == 0x51) offsets = 48;
    if (type == 0x4C) offsets = 84;
    if (offsets) {
      const std::uint64_t offBmi = U32(record, offsets), cbBmi = U32(record, offsets + 4);
      const std::uint64_t offBits = U32(record, offsets + 8), cbBits = U32(record, offsets + 12);
      if (cbBmi && offBmi + cbBmi <= record.size() && offBits + cbBits <= record.size()) {
        // The two pieces are joined into one packed DIB: header and colours first, then the bits.
        std::string dib(record.substr(offBmi, cbBmi));
        dib.append(record.substr(offBits, cbBits));
        QImage image = DibToImage(dib);
        if (!image.isNull()) return image;
      }
    }
    if (type == 14) break;  // EMR_EOF
    at += size;
  }
  return QImage();
}

}  // namespace

QImage DibToImage(std::string_view dib) {
  const std::uint32_t headerSize = U32(dib, 0);
  // Only these header lengths pass; the 12-byte header has 16-bit width, height and bit count.
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    return QImage();
  if (dib.size() < headerSize) return QImage();
  std::int64_t width, height;
  unsigned bitCount, compression = 0, colorsUsed = 0;
  if (headerSize == 12) {
    width = U16(dib, 4);
    height = U16(dib, 6);
    bitCount = U16(dib, 10);
  } else {
    width = static_cast<std::int32_t>(U32(dib, 4));
    height = static_cast<std::int32_t>(U32(dib, 8));
    bitCount = U16(dib, 14);
    compression = U32(dib, 16);
    colorsUsed = U32(dib, 32);
  }
  // A negative height only flips the row order, so just its size is checked.
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels)
    return QImage();
  // A palette never has more than 256 entries here, so the palette bytes below stay small.
  if (bitCount > 32 || colorsUsed > 256) return QImage();
  // With no count given, a bitmap of 8 bits or fewer has 2^bitCount colours and deeper ones none:
  // an 8-bit DIB with a 40-byte header has 256 × 4 = 1024 palette bytes.
  std::uint64_t colours = colorsUsed ? colorsUsed : (bitCount <= 8 ? 1u << bitCount : 0u);
  std::uint64_t paletteBytes = colours * (headerSize == 12 ? 3 : 4);
  // With a 40-byte header, compression 3 or 6 puts 12 or 16 more bytes between the header and the
  // bits.
  if (headerSize == 40 && (compression == 3 || compression == 6)) paletteBytes += compression == 3 ? 12 : 16;
  std::string file = "BM";
  PutU32(file, static_cast<std::uint32_t>(14 + dib.size()));
  PutU32(file, 0);
  // The offset of the bits in the file: 14 + 40 + 1024 = 1078 for the 8-bit example above.
  PutU32(file, static_cast<std::uint32_t>(14 + headerSize + paletteBytes));
  file.append(dib);
  return ReadChecked(file, "BMP");
}

QImage DecodePicture(const PictureData& picture) {
  switch (picture.kind) {
    case PictureKind::Png:
      return ReadChecked(picture.bytes, "PNG");
    case PictureKind::Jpeg:
      return ReadChecked(picture.bytes, "JPEG");
    case PictureKind::Dib:
      return DibToImage(picture.bytes);
    case PictureKind::Wmf:
      return WmfBitmap(picture.bytes);
    case PictureKind::Emf:
      return EmfBitmap(picture.bytes);
    default:
      return QImage();
  }
}

// Goal sizes are in twips, and 15 twips make a pixel at 96 dpi, so picwgoal 2880 gives 192 pixels.
// Metafile picw is in hundredths of a millimetre (2540 gives 96 pixels); bitmap picw is already
// pixels.
QSize DisplaySize(const PictureData& picture, const QImage& decoded) {
  // A scale of 0 or below counts as 100 percent; picscalex 50 turns 192 into 96.
  auto scaled = [](double px, int percent) { return px * (percent > 0 ? percent : 100) / 100.0; };
  double w = 0, h = 0;
  if (picture.goalw > 0 && picture.goalh > 0) {
    w = picture.goalw / 15.0;
    h = picture.goalh / 15.0;
  } else if (picture.picw > 0 && picture.pich > 0) {
    const bool metafile = picture.kind == PictureKind::Wmf || picture.kind == PictureKind::Emf;
    w = metafile ? picture.picw * 96.0 / 2540.0 : picture.picw;
    h = metafile ? picture.pich * 96.0 / 2540.0 : picture.pich;
  } else if (!decoded.isNull()) {
    w = decoded.width();
    h = decoded.height();
  } else {
    // With nothing to go by, a 32-pixel square.
    w = h = 32;
  }
  w = scaled(w, picture.scalex);
  h = scaled(h, picture.scaley);
  // A picture never takes more than a few screens, whatever its header claims.
  const int cw = std::clamp(static_cast<int>(w + 0.5), 1, 4000);
  const int ch = std::clamp(static_cast<int>(h + 0.5), 1, 4000);
  return QSize(cw, ch);
}

QImage PlaceholderPicture(QSize size) {
  // Between 8 and 1000 pixels a side, whatever is asked.
  size = size.boundedTo(QSize(1000, 1000)).expandedTo(QSize(8, 8));
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(235, 235, 235));
  QPainter painter(&image);
  painter.setPen(QColor(160, 160, 160));
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  // Grey fill, frame and both diagonals make a crossed box.
  painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
  painter.drawLine(0, size.height() - 1, size.width() - 1, 0);
  return image;
}

}  // namespace platform::rtf
