#pragma once
// Pictures: files in PNG, BMP or JPEG, the program's compiled-in pictures and icons, window
// captures, and the text clipboard.
#include <string>

#include <QIcon>
#include <QImage>

#include "platform/core/messages.h"

class QWidget;

namespace platform {

// Reads a picture by its content (PNG, BMP, JPEG); a null image when unreadable.
QImage LoadImageFile(const std::string& path);
// Writes by the extension, without regard to case: .png, .bmp, .jpg or .jpeg. False for any other
// extension or a failed write (the old file is left whole).
bool SaveImageFile(const QImage& image, const std::string& path);
// Writes in the given format whatever the path's extension.
enum class ImageFormat { Png, Bmp, Jpeg };
bool SaveImageFile(const QImage& image, const std::string& path, ImageFormat format);

// The folder of the program's pictures; UseProgramResources makes it ":/<program>/images".
void SetImageFolder(const std::string& folder);
std::string ImageFolder();
// Device pixels per logical pixel of the screen: 1 on a plain screen, 2 on a dense one.
double ScreenPixelRatio();
// The picture "<ImageFolder()>/<name>.png" ("commands/save" names a file in a sub-folder). Where
// `pixelRatio` is 1.5 or more and a "<name>@2x.png" exists, that one, marked with device pixel
// ratio 2: either form measures the same in logical pixels. A null image when missing or
// unreadable.
QImage LoadImageResource(const std::string& name, double pixelRatio = ScreenPixelRatio());
// An icon with every size the folder has of it: "<name>.png" and "<name>_16.png", each with its
// "@2x" form. A null icon when there is none.
QIcon LoadIconResource(const std::string& name);

// The client area of a window as a picture of its size; false (and a null image) for a dead
// handle or an empty window.
bool CaptureWindow(QImage* image, Handle window);
bool CaptureWidget(QImage* image, QWidget* widget);

bool SetClipboardText(const std::wstring& text);
std::wstring GetClipboardText();

}  // namespace platform
