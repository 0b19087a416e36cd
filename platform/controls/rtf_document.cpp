/*
 * Puts pictures into a QTextDocument as image resources that a QTextImageFormat names; the format
 * also carries the encoded bytes and a JPEG flag in user properties. InsertPicture gives each
 * picture a fresh name and a resource of its own, while InsertSharedPicture reuses a name the
 * caller chose and adds the resource only when asked.
 */
#include "platform/controls/rtf_document.h"

#include <QBuffer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <atomic>

namespace platform::rtf {

namespace {

void InsertNamed(QTextCursor& cursor, const QString& name, const QImage& image, QSize size, const QByteArray& encoded,
                 bool isJpeg) {
  // An empty size means the image's own: a 200×100 image shows at 200×100 pixels.
  if (size.isEmpty()) size = image.size();
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(size.width());
  format.setHeight(size.height());
  format.setProperty(kPictureBytesProperty, encoded);
  if (isJpeg) format.setProperty(kPictureIsJpegProperty, true);
  cursor.insertImage(format);
}

}  // namespace

QByteArray EncodePng(const QImage& image) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return encoded;
}

void InsertPicture(QTextCursor& cursor, const QImage& image, QSize size, QByteArray encoded, bool isJpeg) {
  // Shared across all documents and threads, so each "picture-N" name is new in the process and no
  // two pictures share a resource by accident.
  static std::atomic<int> counter{0};
  QTextDocument* document = cursor.document();
  if (!document || image.isNull()) return;
  if (encoded.isEmpty()) {
    encoded = EncodePng(image);
    // Freshly encoded bytes are PNG, whatever flag the caller passed.
    isJpeg = false;
  }
  const QString name = QStringLiteral("picture-%1").arg(++counter);
  document->addResource(QTextDocument::ImageResource, QUrl(name), image);
  InsertNamed(cursor, name, image, size, encoded, isJpeg);
}

void InsertSharedPicture(QTextCursor& cursor, const QString& name, const QImage& image, QSize size,
                         const QByteArray& png, bool addResource) {
  QTextDocument* document = cursor.document();
  if (!document || image.isNull()) return;
  // Without the resource, the format points at the image the document already holds under this
  // name.
  if (addResource) document->addResource(QTextDocument::ImageResource, QUrl(name), image);
  InsertNamed(cursor, name, image, size, png, false);
}

}  // namespace platform::rtf
