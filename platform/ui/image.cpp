/*
 * Loads and saves pictures, finds the program's pictures and icons in a stored folder, grabs
 * widgets as images, and moves text through the clipboard. Saving by path picks a format from the
 * extension and hands off to the format overload, which writes through a QSaveFile so the target
 * is replaced only on commit. LoadImageResource and LoadIconResource build every path from the
 * folder kept by SetImageFolder, so it must be set before either can find a file. CaptureWindow
 * resolves a handle to its UiWindow and then reuses CaptureWidget.
 */
#include "platform/ui/image.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include "platform/ui/ui_window.h"

namespace platform {

QImage LoadImageFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  // The content decides the format, so a PNG saved under a .jpg name still loads; a failed read
  // gives a null QImage.
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

bool SaveImageFile(const QImage& image, const std::string& path) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  // The extension is compared lowercased, so "Shot.PNG" writes PNG; an unknown or missing
  // extension returns false before any file is opened.
  if (suffix == "png") return SaveImageFile(image, path, ImageFormat::Png);
  if (suffix == "bmp") return SaveImageFile(image, path, ImageFormat::Bmp);
  if (suffix == "jpg" || suffix == "jpeg") return SaveImageFile(image, path, ImageFormat::Jpeg);
  return false;
}

bool SaveImageFile(const QImage& image, const std::string& path, ImageFormat kind) {
  if (image.isNull()) return false;
  const QByteArray format = kind == ImageFormat::Png ? "PNG" : kind == ImageFormat::Bmp ? "BMP" : "JPEG";
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format);
  // 92 is the fixed JPEG quality; the other formats get no quality setting.
  if (format == "JPEG") writer.setQuality(92);
  // JPEG and BMP have no alpha: flatten onto white as the windows code's pictures are.
  QImage out = image;
  // Example: a half-transparent red pixel saved as BMP becomes pink, painted over white; PNG keeps
  // its alpha.
  if (format != "PNG" && image.hasAlphaChannel()) {
    out = QImage(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, image);
  }
  // cancelWriting drops the temporary file so the existing target stays as it was; commit then
  // reports whether replacing the target succeeded.
  if (!writer.write(out)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

namespace {
// Holds the folder shared by SetImageFolder, ImageFolder and ImagePath; it starts empty.
std::string& ImageFolderSetting() {
  static std::string folder;
  return folder;
}
QString ImagePath(const std::string& name, const char* suffix) {
  return QString::fromStdString(ImageFolderSetting() + "/" + name) + QLatin1String(suffix);
}
}  // namespace

void SetImageFolder(const std::string& folder) {
  ImageFolderSetting() = folder;
}

std::string ImageFolder() {
  return ImageFolderSetting();
}

double ScreenPixelRatio() {
  // Without a QGuiApplication there is no screen to ask, so 1.0 is assumed.
  return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QImage LoadImageResource(const std::string& name, double pixelRatio) {
  if (pixelRatio >= 1.5) {
    const QString dense = ImagePath(name, "@2x.png");
    if (QFileInfo::exists(dense)) {
      QImage image = LoadImageFile(dense.toStdString());
      if (!image.isNull()) {
        // Ratio 2 halves the logical size, so a 32x32 @2x file takes the same 16x16 logical space
        // as the plain one.
        image.setDevicePixelRatio(2.0);
        return image;
      }
    }
  }
  // Reached for low ratios and also when the @2x file is missing or fails to decode.
  return LoadImageFile(ImagePath(name, ".png").toStdString());
}

QIcon LoadIconResource(const std::string& name) {
  QIcon icon;
  // Each variant that exists is added and QIcon picks among them by size; with no files the icon
  // stays null.
  for (const char* suffix : {".png", "@2x.png", "_16.png", "_16@2x.png"}) {
    const QString path = ImagePath(name, suffix);
    if (QFileInfo::exists(path)) icon.addFile(path);
  }
  return icon;
}

bool CaptureWidget(QImage* image, QWidget* widget) {
  if (!image) return false;
  *image = QImage();
  if (!widget || widget->width() <= 0 || widget->height() <= 0) return false;
  *image = widget->grab().toImage();
  return !image->isNull();
}

bool CaptureWindow(QImage* image, Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) {
    if (image) *image = QImage();
    return false;
  }
  return CaptureWidget(image, w->Widget());
}

bool SetClipboardText(const std::wstring& text) {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(QString::fromStdWString(text));
  // Success is judged by reading the text back.
  return clipboard->text() == QString::fromStdWString(text);
}

std::wstring GetClipboardText() {
  QClipboard* clipboard = QApplication::clipboard();
  return clipboard ? clipboard->text().toStdWString() : std::wstring();
}

}  // namespace platform
