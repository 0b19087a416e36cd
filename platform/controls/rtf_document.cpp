#include "platform/controls/rtf_document.h"

#include <QBuffer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <atomic>

namespace platform::rtf {

void InsertPicture(QTextCursor& cursor, const QImage& image, QSize size, QByteArray encoded, bool isJpeg) {
  static std::atomic<int> counter{0};
  QTextDocument* document = cursor.document();
  if (!document || image.isNull()) return;
  if (encoded.isEmpty()) {
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    isJpeg = false;
  }
  const QString name = QStringLiteral("picture-%1").arg(++counter);
  document->addResource(QTextDocument::ImageResource, QUrl(name), image);
  if (size.isEmpty()) size = image.size();
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(size.width());
  format.setHeight(size.height());
  format.setProperty(kPictureBytesProperty, encoded);
  if (isJpeg) format.setProperty(kPictureIsJpegProperty, true);
  cursor.insertImage(format);
}

}  // namespace platform::rtf
