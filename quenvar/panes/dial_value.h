#pragma once
// The digital value of a meter pane: a large number between the column's name above and its units
// below, the sensor channel at the top-left corner, and the red alarm mark. Background, title,
// name and units are drawn once into a cached layer whenever a setter or a new rectangle changes
// the layout; a new value is drawn over a copy of that layer.
#include <string>

#include <QImage>

#include "platform/ui/dc.h"

class CDialValue {
 public:
  CDialValue();

  // A channel index of 0 or more gives "<text>-CH<index + 1>"; a negative one the text itself.
  void SetTitle(int channel, const std::wstring& text);
  // The units are shown in parentheses; none shows nothing.
  void SetNameUnits(const std::wstring& name, const std::wstring& units);
  // The widest value expected: the number's font is fitted to it.
  void SetSample(const std::wstring& text);
  void SetFont(const std::wstring& family, bool bold, bool italic);

  // Lays out when needed, then shows the current value.
  void Draw(platform::DC& dc, const platform::Rect& rect);
  // Keeps the text and the alarm and shows them when the layout exists; the same text and alarm
  // again draw nothing.
  void SetValue(platform::DC& dc, const std::wstring& text, bool alarm);

  const std::wstring& Title() const { return title_; }
  const std::wstring& Name() const { return name_; }
  const std::wstring& Units() const { return units_; }
  const std::wstring& Sample() const { return sample_; }
  const std::wstring& ValueText() const { return value_; }
  bool Alarm() const { return alarm_; }
  const platform::Rect& ValueRect() const { return valueRect_; }
  int Layouts() const { return layouts_; }        // how often the cached layer was drawn
  int ValueDraws() const { return valueDraws_; }  // how often a value was drawn over it

  platform::ColorRef BackColor = 0xFFFFFF;
  platform::ColorRef TextColor = 0;

 private:
  void Layout();
  void Show(platform::DC& dc);

  std::wstring title_;
  std::wstring name_;
  std::wstring units_;
  std::wstring family_;
  bool bold_ = true;
  bool italic_ = false;
  std::wstring sample_;
  std::wstring value_;
  bool alarm_ = false;
  bool dirty_ = true;
  platform::FontDesc titleFont_;
  platform::FontDesc valueFont_;
  platform::Rect drawRect_;
  platform::Rect valueRect_;
  QImage layer_;  // background, title, name and units over drawRect_
  int layouts_ = 0;
  int valueDraws_ = 0;
};
