#pragma once
// Pulse oximetry: the finger-clip oximeter's pulse wave sweeping across a black screen with its
// beats marked, a signal-strength bar beside it, and large read-outs of pulse rate, SpO2 and
// temperature that change only every 51st frame so they can be read; a status line names the
// probe's troubles. The oximeter's bytes are put together into frames by the stream the dialogs
// share, so what one dialog leaves half-received the next one finishes. Each frame draws its step
// of the wave into the screen's retained picture, which every repaint shows again. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "quenvar/experiments/oximeter.h"
#include "quenvar/experiments/ui/fixed_dlg.h"

class QImage;

class CSpO2XDlg : public CFixedXDlg {
 public:
  enum : int { IDD = 752, IDC_REFRESH = 1241, IDC_STATUS = 1250 };
  static constexpr int kButtonBand = 48;  // pixels at the bottom, for the buttons

  // Where everything lies in the client area: the three read-out panels stacked at the right,
  // the wave area at the left, the strength bar's strip between them; and the wave's ring.
  struct Layout {
    platform::Rect pulse, spo2, temperature, wave, bar;
    int ringSize = 1;
  };
  static Layout LayoutFor(const platform::Rect& client);

  explicit CSpO2XDlg(platform::MessageWindow* parent);
  ~CSpO2XDlg() override;

  // Lays the screen out over `client` afresh, with an empty ring (set-up does it for the client
  // area; a font or a screen may leave that smaller than planned).
  void LayOut(const platform::Rect& client);
  const Layout& Places() const { return layout_; }

  int Pulse() const { return pulse_; }
  int SpO2() const { return spo2_; }
  int Temperature() const { return temperature_; }
  int BarLevel() const { return barLevel_; }
  const std::wstring& Status() const { return status_; }
  const PlethRing& Ring() const { return ring_; }
  bool Refreshing() const { return refresh_; }
  // What the pulse, SpO2 and temperature read-outs show.
  const std::vector<std::wstring>& Readouts() const { return readouts_; }
  // The black screen everything is drawn on (null before set-up), and its picture as it shows now.
  platform::PaintWindow* ScreenWindow() const;
  const QImage& Picture();

  void OnSensorPacket(std::uint8_t kindByte, std::uint16_t byteCount, const std::uint8_t* bytes) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void OnFrame(const OximeterStream::Frame& frame, platform::DC* dc);
  // The plot inside the wave area's margins.
  platform::Rect PlotRect() const;
  void DrawWaveStep(platform::DC& dc);
  void DrawWave(platform::DC& dc);
  void DrawSegment(platform::DC& dc, const platform::Rect& plot, int index);
  void DrawStrengthBar(platform::DC& dc);
  void DrawReadouts(platform::DC& dc);
  void PaintScreen(platform::DC& dc);

  int pulse_ = kNoPulse;
  int spo2_ = kNoSpO2;
  int barLevel_ = 0;
  int temperature_ = kNoTemperature;
  PlethRing ring_;
  std::wstring status_;
  bool refresh_ = true;
  Layout layout_;
  platform::FontDesc valueFont_;
  std::vector<std::wstring> readouts_;
  std::vector<OximeterStream::Frame> frames_;  // of the block at hand
  std::unique_ptr<CExperimentCanvas> screen_;  // the black screen above the buttons
};
