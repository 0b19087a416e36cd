/*
 * Draws a meter's digital value in two stages. The setters store text and mark the layout dirty.
 * Draw lays out when the rectangle changed or anything is dirty: it paints the background, title,
 * name and units into layer_ and fits the value font to the sample. Show then copies layer_, adds
 * the alarm mark and the value, and draws the copy. SetValue goes straight to Show, so a value set
 * before the first layout is kept and appears with the first Draw.
 */
#include "quenvar/panes/dial_value.h"

#include "platform/core/number_format.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/panes/alarm_mark.h"

using platform::DC;
using platform::Rect;

// The font family starts at the default face and the title uses the system GUI font.
CDialValue::CDialValue() : family_(DefaultFontFace), titleFont_(platform::SystemFont(platform::SystemFontKind::Gui)) {}

void CDialValue::SetTitle(int channel, const std::wstring& text) {
  title_ = channel >= 0 ? platform::FormatText(L"%s-CH%d", {text, channel + 1}) : text;
  dirty_ = true;
}

void CDialValue::SetNameUnits(const std::wstring& name, const std::wstring& units) {
  name_ = name;
  units_ = units.empty() ? std::wstring() : L"(" + units + L")";
  dirty_ = true;
}

void CDialValue::SetSample(const std::wstring& text) {
  sample_ = text;
  dirty_ = true;
}

void CDialValue::SetFont(const std::wstring& family, bool bold, bool italic) {
  family_ = family;
  bold_ = bold;
  italic_ = italic;
  dirty_ = true;
}

void CDialValue::Draw(DC& dc, const Rect& rect) {
  // A new rectangle forces a new layout, because layer_ is sized to it.
  if (!(rect == drawRect_)) {
    drawRect_ = rect;
    dirty_ = true;
  }
  // An empty rectangle draws nothing and leaves the layout dirty for a later Draw.
  if (rect.IsEmpty()) return;
  if (dirty_) Layout();
  Show(dc);
}

void CDialValue::Layout() {
  ++layouts_;
  const int w = drawRect_.Width(), h = drawRect_.Height();
  layer_ = QImage(w, h, QImage::Format_RGB32);
  DC dc(&layer_);
  const Rect local{0, 0, w, h};
  dc.FillSolidRect(local, BackColor);
  dc.SelectFont(titleFont_);
  // The height of a sample title reserves the top band, whether or not a title is set.
  const int titleHeight = dc.GetTextExtent(L"Trannet-CH1").cy;
  dc.SetBkMode(platform::TRANSPARENT);
  dc.SetTextColor(TextColor);
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  if (!title_.empty()) dc.TextOut(0, 0, title_);

  Rect work{0, titleHeight, w, h};
  // 5% margins on each side: a 200×120 area loses 10 px left and right and 6 px top and bottom.
  const int dx = work.Width() * 5 / 100, dy = work.Height() * 5 / 100;
  work = Rect{work.left + dx, work.top + dy, work.right - dx, work.bottom - dy};
  platform::FontDesc font;
  font.weight = bold_ ? platform::FW_BOLD : platform::FW_NORMAL;
  font.italic = italic_;
  font.pitchAndFamily = platform::FF_SWISS;
  font.faceName = family_;
  // The value font is sized so that the family line and the sample line together fit the work
  // area.
  platform::FitFontToRect(dc, &work, &font, family_ + L"\n" + sample_);
  valueFont_ = font;
  platform::FontDesc small = font;
  // Name and units use half the value font's height.
  small.height = font.height / 2;

  // The work area is split into quarters: the name in the top quarter, the value in the middle
  // half, the units in the bottom quarter.
  const int quarter = work.Height() / 4;
  dc.SelectFont(small);
  dc.SetTextColor(TextColor);
  dc.SetBkColor(BackColor);
  const unsigned centred = platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX;
  Rect nameBox{work.left, work.top, work.right, work.top + quarter};
  dc.DrawText(name_, &nameBox, centred);
  if (!units_.empty()) {
    Rect unitsBox{work.left, work.bottom - quarter, work.right, work.bottom};
    dc.DrawText(units_, &unitsBox, centred);
  }
  // Kept in the drawing's coordinates.
  valueRect_ = Rect{drawRect_.left + work.left, drawRect_.top + work.top + quarter, drawRect_.left + work.right,
                    drawRect_.top + work.top + 3 * work.Height() / 4};
  dirty_ = false;
}

void CDialValue::SetValue(DC& dc, const std::wstring& text, bool alarm) {
  if (text == value_ && alarm == alarm_) return;
  value_ = text;
  alarm_ = alarm;
  Show(dc);
}

void CDialValue::Show(DC& dc) {
  // Nothing shows before the first layout.
  if (layer_.isNull() || valueRect_.IsEmpty()) return;
  ++valueDraws_;
  // Drawing happens on a copy, so layer_ stays clean for the next value.
  QImage shown = layer_.copy();
  {
    DC buffer(&shown);
    buffer.SetBkMode(platform::TRANSPARENT);
    if (alarm_) DrawAlarmMark(buffer, Rect{0, 0, shown.width(), shown.height()});
    if (!value_.empty()) {
      buffer.SelectFont(valueFont_);
      buffer.SetBkColor(BackColor);
      buffer.SetTextColor(TextColor);
      // valueRect_ is turned back into the layer's own coordinates.
      Rect box{valueRect_.left - drawRect_.left, valueRect_.top - drawRect_.top, valueRect_.right - drawRect_.left,
               valueRect_.bottom - drawRect_.top};
      buffer.DrawText(value_, &box,
                      platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }
  }
  dc.DrawImage(shown, drawRect_);
}
