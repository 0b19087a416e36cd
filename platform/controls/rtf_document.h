#pragma once
// How pictures travel in a QTextDocument between the RTF reader, the writer and the control.
// A picture is an image resource named in its QTextImageFormat; the format also carries the
// encoded bytes (PNG or JPEG), so writing the text again never re-encodes a picture.
#include <QByteArray>
#include <QImage>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace platform::rtf {

inline constexpr int kPictureBytesProperty = QTextFormat::UserProperty + 0x5254;
inline constexpr int kPictureIsJpegProperty = QTextFormat::UserProperty + 0x5255;

// Inserts `image` at the cursor, shown at `size` pixels (the image's own size when empty).
// `encoded` holds the picture as PNG, or as JPEG when `isJpeg`; empty means encode as PNG now.
void InsertPicture(QTextCursor& cursor, const QImage& image, QSize size, QByteArray encoded = QByteArray(),
                   bool isJpeg = false);

// Inserts a picture that many places show, such as the box standing for an undecodable
// picture: the document holds one image and one encoding for all of them, so a hostile file
// full of tiny pictures cannot make it hold one image each.
// The caller adds the image once (`addResource` on its first use in the document).
void InsertSharedPicture(QTextCursor& cursor, const QString& name, const QImage& image, QSize size,
                         const QByteArray& png, bool addResource);
QByteArray EncodePng(const QImage& image);

}  // namespace platform::rtf
