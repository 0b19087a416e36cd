#pragma once
// The two lists of the sensor selection page. Each entry shows a sensor's picture and lines of
// text; small boxes at its right edge act on it: the candidate list's entries have an add box,
// the sensor bar's a remove box and, where the sensor has options, an option box. A release of
// the left button on a box tells the page (WM_SENSLIST_BUTTON, WM_SENSLIST_OPTION); the option box
// of a sensor column opens its range menu first. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/list_box_ex.h"

// Posted to the list's parent: wParam the item, lParam kSensListAdd or kSensListRemove.
constexpr unsigned WM_SENSLIST_BUTTON = 1147;
// Posted to the list's parent: wParam the selected item, lParam a range index (0 to 10) or -1 for
// the programmable resistor's value.
constexpr unsigned WM_SENSLIST_OPTION = 1148;
enum : int { kSensListAdd = 1, kSensListRemove = 2, kSensListOption = 3 };

// A sensor-bar entry's item data for the programmable resistor on an input of a collector: bit 30
// set, the input (0 to 3) in bits 16 to 29, the collector's index in bits 0 to 15.
constexpr std::uintptr_t kResistorEntry = std::uintptr_t{1} << 30;
constexpr std::uintptr_t ResistorEntryData(int collector, int input) {
  return (static_cast<std::uintptr_t>(input) + 16384) * 65536 + static_cast<std::uintptr_t>(collector);
}
constexpr int ResistorCollector(std::uintptr_t data) {
  return static_cast<int>(data & 0xFFFF);
}
constexpr int ResistorInput(std::uintptr_t data) {
  return static_cast<int>((data >> 16) & 0x3FFF);
}

class CSensListBox : public platform::ListBoxEx {
 public:
  // `sensorBar`: the page's left list (remove and option boxes); else the candidates (add box).
  CSensListBox(platform::UiWindow* parent, int id, bool sensorBar);

  // An entry at the end drawn in the window-text colour on the window colour.
  int AddSensorItem(const std::wstring& text, std::uintptr_t data, const platform::FontDesc& font, int image,
                    bool optionButton);
  bool IsSensorBar() const { return sensorBar_; }

  // The boxes of an entry, in client coordinates; the option box reacts over twice its width.
  platform::Rect AddBox(int index) const;
  platform::Rect RemoveBox(int index) const;
  platform::Rect OptionBox(int index) const;
  platform::Rect OptionArea(int index) const;
  // What a release at `point` hits (0 nothing, or kSensListAdd/Remove/Option) and on which entry.
  int HitTest(platform::Point point, int* item) const;

 protected:
  void DrawItem(platform::DC& dc, const DrawItemInfo& item) override;
  void OnLButtonUp(platform::Point point) override;
  bool OnLButtonDblClk(platform::Point point) override;

 private:
  void OpenRangeMenu(int item, platform::Point point);

  bool sensorBar_;
  bool afterBoxDoubleClick_ = false;
};
