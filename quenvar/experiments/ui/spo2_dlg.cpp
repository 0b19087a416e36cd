/*
 * Draws the pulse oximeter's screen on a black canvas: each sensor packet is fed to the shared
 * oximeter stream. Every frame the stream completes pushes a wave sample into the ring and draws
 * that step and the strength bar at once through one device context; the read-outs are redrawn
 * only on frames flagged as a read-out turn. A full repaint rebuilds everything from the layout,
 * the ring and the latest values. All rectangles and the value font come from LayOut.
 */
#include "quenvar/experiments/ui/spo2_dlg.h"

#include <algorithm>

#include <QImage>

#include "platform/core/string_table.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBeat = 0x00FF00;
constexpr ColorRef kDimBlock = 0x232323;
constexpr ColorRef kPulseColour = 0x7AFF5A;
constexpr ColorRef kSpO2Colour = 0xCDA834;
constexpr int kNormalFont = 0;  // of the shared fonts
constexpr int kValueHeight = -80;
constexpr int kBarStrip = 68;
constexpr int kMargin = 16;
constexpr int kPlotInset = 40;   // more at the top and bottom of the wave's plot
constexpr int kBeatInset = 120;  // a beat's mark keeps this far from the plot's top and bottom
constexpr int kFullScale = 100;  // the wave sample that fills the plot's height
constexpr int kCursorWidth = 6;
constexpr int kBlocks = 16;
constexpr int kBlockGap = 8;
constexpr int kBarInset = 56;
constexpr int kValueIndent = 64;
constexpr int kValueCell = 112;
constexpr int kReadoutGap = 2;  // the cleared rectangle's gap to the panel's edges

// Only the low seven bits are height: on a plot 200 high with bottom 400, sample 50 gives 400 - 50
// * 200 / 100 = 300; samples above 100 reach past the plot's top.
int WaveY(const Rect& plot, std::uint8_t sample) {
  return plot.bottom - (sample & 0x7F) * plot.Height() / kFullScale;
}

// The high bit marks a beat, but the ring's blank value never counts as one.
bool IsBeat(std::uint8_t sample) {
  return (sample & 0x80) && sample != PlethRing::kBlank;
}

}  // namespace

// Example: client 0,0,800,600 gives bottom 552 and dy 184, panels 245 wide from x 555, the wave
// from 0 to 487 and the bar from 487 to 555; dy rounds down, so a few pixels above the buttons may
// stay unused.
CSpO2XDlg::Layout CSpO2XDlg::LayoutFor(const Rect& client) {
  Layout l;
  const int top = client.top, bottom = client.bottom - kButtonBand;
  const int dy = (bottom - top) / 3;
  const int width = 4 * dy / 3;
  const int panelsLeft = client.right - width;
  l.pulse = Rect{panelsLeft, top, client.right, top + dy};
  l.spo2 = Rect{panelsLeft, top + dy, client.right, top + 2 * dy};
  l.temperature = Rect{panelsLeft, top + 2 * dy, client.right, top + 3 * dy};
  l.wave = Rect{client.left, top, panelsLeft - kBarStrip, bottom};
  l.bar = Rect{l.wave.right, top, panelsLeft, top + 3 * dy};
  l.ringSize = PlethRing::SizeFor(l.wave.Width());
  return l;
}

CSpO2XDlg::CSpO2XDlg(MessageWindow* parent) : CFixedXDlg(IDD, parent) {
  SetBackgroundColor(kBlack);
  SetTextColor(kWhite);
  // Filled from the no-value members so Readouts() has its three entries before any frame.
  readouts_ = {PulseText(pulse_), SpO2Text(spo2_), TemperatureText(temperature_)};
}

CSpO2XDlg::~CSpO2XDlg() {
  DestroyWindowNow();
}

bool CSpO2XDlg::OnInitDialog() {
  if (auto* box = Item<ButtonControl>(IDC_REFRESH)) box->SetCheck(BST_CHECKED);
  screen_ = std::make_unique<CExperimentCanvas>(this, [this](DC& dc) { PaintScreen(dc); });
  screen_->ShowWindow(SW_SHOW);
  // Runs after screen_ exists, so the canvas is moved and invalidated; LayOut returns before that
  // while screen_ is null.
  LayOut(GetClientRect());
  return true;
}

void CSpO2XDlg::LayOut(const Rect& client) {
  layout_ = LayoutFor(client);
  ring_.Resize(layout_.ringSize);
  // The read-outs' large font, smaller where a face's wide digits would come nearer the panels'
  // right edge than their captions' margin.
  valueFont_ = SharedFont(kNormalFont);
  valueFont_.height = kValueHeight;
  DC measure;
  measure.SelectFont(valueFont_);
  const int widest = std::max(measure.GetTextExtent(L"888").cx, measure.GetTextExtent(L"88.8").cx);
  const int room = layout_.pulse.Width() - kValueIndent - kMargin;
  // Example: room 165 and widest 200 give -80 * 165 / 200 = -66; the height stays negative and
  // shrinks in proportion, and no room at all keeps -80.
  if (widest > room && room > 0) valueFont_.height = kValueHeight * room / widest;
  if (!screen_) return;
  // max keeps the canvas's height from going negative when the client is shorter than the button
  // band.
  screen_->MoveWindow(Rect{client.left, client.top, client.right, std::max(client.top, client.bottom - kButtonBand)});
  screen_->Invalidate();
}

PaintWindow* CSpO2XDlg::ScreenWindow() const {
  return screen_.get();
}

const QImage& CSpO2XDlg::Picture() {
  static const QImage none;
  return screen_ ? screen_->Picture() : none;
}

bool CSpO2XDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_REFRESH && code == BN_CLICKED) {
    if (auto* box = Item<ButtonControl>(IDC_REFRESH)) refresh_ = box->GetCheck() == BST_CHECKED;
    return true;
  }
  return CFixedXDlg::OnCommand(id, code);
}

void CSpO2XDlg::OnSensorPacket(std::uint8_t, std::uint16_t byteCount, const std::uint8_t* bytes) {
  // With the box unchecked the bytes never reach the shared stream.
  if (!refresh_ || byteCount == 0) return;
  frames_.clear();
  if (OximeterStream::Shared().Feed(bytes, byteCount, frames_) == 0) return;
  // One context serves every frame of the block; without a screen the frames still update the
  // values but draw nothing.
  std::unique_ptr<DC> dc = screen_ ? screen_->GetDC() : nullptr;
  for (const OximeterStream::Frame& frame : frames_) OnFrame(frame, dc.get());
}

void CSpO2XDlg::OnFrame(const OximeterStream::Frame& frame, DC* dc) {
  const OximeterFrame& f = frame.values;
  const std::wstring status = OximeterStatusText(f);
  if (Control* label = GetDlgItem(IDC_STATUS); label && status != status_) {
    status_ = status;
    label->SetWindowText(status_);
  }
  ring_.Push(f.wave);
  if (dc) DrawWaveStep(*dc);
  pulse_ = f.pulse;
  spo2_ = f.spo2;
  barLevel_ = f.barLevel;
  temperature_ = f.temperature;
  if (dc) DrawStrengthBar(*dc);
  // The values change every frame, but the read-outs show them only on read-out turns.
  if (frame.readoutTurn && dc) DrawReadouts(*dc);
}

Rect CSpO2XDlg::PlotRect() const {
  Rect plot = layout_.wave.Inflated(-kMargin, -kMargin);
  plot.top += kPlotInset;
  plot.bottom -= kPlotInset;
  return plot;
}

// Two pixels per sample: index 10 draws from sample 9 at x - 2 to sample 10 at x = plot.left + 20,
// so index must be at least 1.
void CSpO2XDlg::DrawSegment(DC& dc, const Rect& plot, int index) {
  const std::uint8_t f = ring_.At(index), g = ring_.At(index - 1);
  const int x = plot.left + 2 * index;
  if (IsBeat(f)) {
    dc.SelectPen(Pen{PS_SOLID, 1, kBeat});
    dc.MoveTo(x, plot.top + kBeatInset);
    dc.LineTo(x, plot.bottom - kBeatInset);
  }
  dc.SelectPen(Pen{PS_SOLID, 1, kWhite});
  dc.MoveTo(x - 2, WaveY(plot, g));
  dc.LineTo(x, WaveY(plot, f));
}

void CSpO2XDlg::DrawWaveStep(DC& dc) {
  const Rect plot = PlotRect();
  // A wave area too small for a plot (a narrow window) draws nothing.
  if (plot.IsEmpty()) return;
  const int p = ring_.Position();
  const int cursorLeft = plot.left + 2 * p;
  const Rect cursor{cursorLeft, plot.top, std::min(cursorLeft + kCursorWidth, plot.right), plot.bottom};
  // Blanks the cursor band just ahead of the write position, a pixel wider and four taller,
  // erasing the older sweep there.
  dc.FillSolidRect(cursor.Inflated(1, 4), kBlack);
  // The newest sample sits at p - 1; at p 0 or 1 no segment is drawn, so the sweep's end is never
  // joined to its start.
  if (p >= 2) DrawSegment(dc, plot, p - 1);
}

void CSpO2XDlg::DrawWave(DC& dc) {
  const Rect plot = PlotRect();
  if (plot.IsEmpty()) return;
  // The newest sweep up to the write position; beyond it, what is left of the sweep before.
  const int last = ring_.Filled() == ring_.Size() ? ring_.Size() - 1 : ring_.Position() - 1;
  for (int i = 1; i <= last; ++i) DrawSegment(dc, plot, i);
  const int cursorLeft = plot.left + 2 * ring_.Position();
  const Rect cursor{cursorLeft, plot.top, std::min(cursorLeft + kCursorWidth, plot.right), plot.bottom};
  dc.FillSolidRect(cursor.Inflated(1, 4), kBlack);
}

void CSpO2XDlg::DrawStrengthBar(DC& dc) {
  Rect strip = layout_.bar.Inflated(-kMargin, -kBarInset);
  if (strip.IsEmpty()) return;
  // Example: a strip 472 high gives h = 480 / 16 = 30, so each block is 22 high with 8 between;
  // block 0 ends at the bottom and block 15 starts at the top.
  const int h = (strip.Height() + kBlockGap) / kBlocks;
  if (h <= kBlockGap) return;
  const int lit = StrengthBlocks(barLevel_);
  for (int k = 0; k < kBlocks; ++k) {
    const int top = strip.bottom - h + kBlockGap - k * h;
    dc.FillSolidRect(Rect{strip.left, top, strip.right, top + h - kBlockGap}, k < lit ? kWhite : kDimBlock);
  }
}

void CSpO2XDlg::DrawReadouts(DC& dc) {
  readouts_ = {PulseText(pulse_), SpO2Text(spo2_), TemperatureText(temperature_)};
  const Rect* panels[] = {&layout_.pulse, &layout_.spo2, &layout_.temperature};
  const ColorRef colours[] = {kPulseColour, kSpO2Colour, kWhite};
  const FontDesc oldFont = dc.SelectFont(valueFont_);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  for (int i = 0; i < 3; ++i) {
    const Rect& panel = *panels[i];
    const int x = panel.left + kValueIndent;
    const int y = panel.top + (panel.Height() - kValueCell) / 2 + kMargin;
    // Clears from the text's corner to the panel's edge so a shorter new value leaves nothing of
    // the old one.
    dc.FillSolidRect(Rect{x, y, panel.right - kReadoutGap, panel.bottom - kReadoutGap}, kBlack);
    dc.SetTextColor(colours[i]);
    dc.TextOut(x, y, readouts_[static_cast<std::size_t>(i)]);
  }
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
}

void CSpO2XDlg::PaintScreen(DC& dc) {
  dc.FillSolidRect(screen_->GetClientRect(), kBlack);
  const Layout& l = layout_;
  // A degenerate layout leaves the screen plain black.
  if (l.wave.IsEmpty()) return;
  dc.SelectPen(Pen{PS_SOLID, 1, kWhite});
  dc.MoveTo(l.wave.left, l.wave.bottom - 1);
  dc.LineTo(l.pulse.right, l.wave.bottom - 1);
  dc.MoveTo(l.bar.right, l.bar.top);
  dc.LineTo(l.bar.right, l.bar.bottom);
  for (const Rect* panel : {&l.pulse, &l.spo2}) {
    dc.MoveTo(panel->left, panel->bottom);
    dc.LineTo(panel->right, panel->bottom);
  }
  const FontDesc oldFont = dc.SelectFont(SharedFont(kNormalFont));
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(kBlack);
  dc.SetTextColor(kWhite);
  dc.TextOut(l.wave.left + kMargin, l.wave.top + kMargin, LoadString(kStringPulseWaveCaption));
  const std::pair<const Rect*, unsigned> captions[] = {
      {&l.pulse, kStringPulseCaption}, {&l.spo2, kStringSpO2Caption}, {&l.temperature, kStringTemperatureCaption}};
  for (const auto& [panel, text] : captions) dc.TextOut(panel->left + kMargin, panel->top + kMargin, LoadString(text));
  dc.SelectFont(oldFont);
  // Also refreshes readouts_ from the current values.
  DrawReadouts(dc);
  DrawStrengthBar(dc);
  // The retained picture keeps the wave between paints; a full paint draws it from the ring.
  DrawWave(dc);
}
