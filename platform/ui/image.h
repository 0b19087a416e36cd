#pragma once
// Pictures: files in PNG, BMP or JPEG, window captures, and the text clipboard.
#include <string>

#include <QImage>

#include "platform/core/messages.h"

class QWidget;

namespace platform {

// Reads a picture by its content (PNG, BMP, JPEG); a null image when unreadable.
QImage LoadImageFile(const std::string& path);
// Writes by the extension, without regard to case: .png, .bmp, .jpg or .jpeg. False for any other
// extension or a failed write (the old file is left whole).
bool SaveImageFile(const QImage& image, const std::string& path);

// The client area of a window as a picture of its size; false (and a null image) for a dead
// handle or an empty window.
bool CaptureWindow(QImage* image, Handle window);
bool CaptureWidget(QImage* image, QWidget* widget);

bool SetClipboardText(const std::wstring& text);
std::wstring GetClipboardText();

}  // namespace platform
