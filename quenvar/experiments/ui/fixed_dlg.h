#pragma once
// The base of every special-experiment dialog and the title label some of them draw.
//
// CFixedXDlg gives them all the same rules: Enter never closes one, Exit (and Escape) leaves the
// experiment only once no sensor column is bound to a channel and the user agrees, and button 3
// saves a picture of the dialog as PNG, JPEG or BMP by the file's extension. The raw blocks of
// the special sensor arrive through OnSensorPacket. The dialog never closes itself: leaving is
// the document's change of mode, on which the main frame takes the host away. GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/drawn_control.h"

class CFixedXDlg : public platform::Dialog {
 public:
  enum : int { IDC_CAPTURE = 3 };

  CFixedXDlg(int templateId, platform::MessageWindow* parent);

  // The special sensor the dialog serves; the host sets it right after construction.
  std::uint8_t SensorId() const { return sensorId_; }
  void SetSensorId(std::uint8_t id) { sensorId_ = id; }

  // One raw block of the sensor with its kind byte; the bytes are valid only during the call.
  virtual void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) {}

  // Saves the dialog's client area to a file the user names.
  void OnScreenCapture();

 protected:
  void OnOK() override {}
  // The exit rule.
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  std::uint8_t sensorId_ = 0;
};

// A title label: its text centred on one line over a fill colour, in a font its owner gives it;
// without a font it draws nothing.
class CTitleDrawStatic : public platform::DrawnControl {
 public:
  CTitleDrawStatic(platform::UiWindow* parent, int id);
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

  void SetTitleFont(const platform::FontDesc& font);
  bool HasFont() const { return font_.has_value(); }
  void SetFillColour(platform::ColorRef colour);

  // Draws `text` into `dc`, or at once into the label when `dc` is null; the window text stays,
  // but the label shows `text` until the next draw or text.
  void DrawTitle(platform::DC* dc, const std::wstring& text);
  // What the label shows now.
  const std::wstring& ShownText() const { return shown_ ? *shown_ : text_; }

  std::wstring GetWindowText() const override { return text_; }
  void SetWindowText(const std::wstring& text) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  std::optional<platform::FontDesc> font_;
  platform::ColorRef fill_ = 0xFFFFFF;
  std::wstring text_;
  std::optional<std::wstring> shown_;
};
