#pragma once
// The base of every special-experiment dialog and the title label some of them draw.
//
// CFixedXDlg gives them all the same rules: Enter never closes one, Exit (and Escape) leaves the
// experiment only once no sensor column is bound to a channel and the user agrees, and button 3
// saves a picture of the dialog as PNG, JPEG or BMP by the file's extension (PNG when the name has
// none). The raw blocks of the special sensor arrive through OnSensorPacket. The dialog never
// closes itself: leaving is the document's change of mode, on which the main frame takes the
// host away. GUI thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/controls/chart_control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drawn_control.h"
#include "platform/ui/paint_window.h"

class ChartOverlay;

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

  // The experiments' charts: over the place holder `placeId` (hidden), from Utils/graph.oc2, with
  // these ranges and titles, "y2" hidden on y's range, the shared bold font, white all over, and
  // held until ShowChart. Null without the place holder or the template.
  struct ChartAxes {
    double xMin, xMax;
    unsigned xTitle;
    double yMin, yMax;
    unsigned yTitle;
  };
  platform::ChartControl* MakeChart(int placeId, int chartId, const ChartAxes& axes);
  // A chart over the place holder `placeId` (hidden) from the Utils template `templateName`,
  // held; null without the place holder or the template.
  platform::ChartControl* PlaceChart(int placeId, int chartId, const char* templateName);
  // Shows the chart with `overlay` as its only interaction, and lets it paint.
  static void ShowChart(platform::ChartControl* chart, ChartOverlay& overlay);
  // Title labels in the shared bold font at 24 pixels, on white.
  void SetUpTitles(std::initializer_list<int> ids);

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

// An area an experiment draws itself: `paint` draws the whole picture, and a client DC (GetDC)
// adds to the picture in between, which stays until the next whole paint.
class CExperimentCanvas : public platform::PaintWindow {
 public:
  CExperimentCanvas(platform::UiWindow* parent, std::function<void(platform::DC&)> paint)
      : PaintWindow(parent), paint_(std::move(paint)) {}

 protected:
  void OnPaint(platform::DC& dc) override { paint_(dc); }

 private:
  std::function<void(platform::DC&)> paint_;
};
