#pragma once
// One settable value of Dravik's window (an output voltage, a current limit, a ramp's start or
// end): caption, scroll bar, an edit that takes only number characters, unit, minimum and
// maximum labels, and an OK button that shows while the edit has the focus. The window has three
// and labels them by mode.
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"

// An edit that takes digits, "." and backspace only, typed or pasted; the usual editing keys
// (select all, copy, cut, paste, undo, redo) work. Leaving the edit checks the text
// (ApplyTypedValue).
class CValueEdit : public platform::EditControl {
 public:
  CValueEdit(platform::UiWindow* parent, int id);
  // For Dialog::UseControl on the template's edit.
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

 protected:
  bool OnChar(wchar_t ch) override;
};

struct TValueGroup {
  platform::StaticControl* caption = nullptr;
  platform::ScrollBarControl* scrollBar = nullptr;
  CValueEdit* edit = nullptr;
  platform::StaticControl* unitLabel = nullptr;
  platform::StaticControl* minLabel = nullptr;
  platform::StaticControl* maxLabel = nullptr;
  platform::ButtonControl* okButton = nullptr;
  int step = 1;  // value units per scroll position
  int minimum = 0;
  int maximum = 20;
  double value = 10.0;

  // Holds the value within the limits (a limit itself is kept; not a number gives the minimum),
  // stores it and shows it in the edit and on the scroll bar. Sending it is the window's part.
  void SetValue(double v);
  // The scroll position of the value: the whole part of value / step.
  int ScrollPosition() const;
};

// Whoever owns the groups: sets a group's value, shows it and sends it where the mode says, and
// tells the person the range of a group whose typed value was refused.
class ValueGroupOwner {
 public:
  virtual ~ValueGroupOwner() = default;
  virtual void SetGroupValue(double value, int group) = 0;
  virtual void OnValueRefused(int group) = 0;
};

// Shows or hides the caption to the maximum label; hiding also hides the OK button, which
// otherwise shows only while the edit has the focus.
void ShowGroup(bool show, TValueGroup& group);

// A number text as the edit allows it: digits with at most one point, "-" anywhere, "E" or "e"
// only followed by "+"; at least one digit.
bool IsNumberText(const std::wstring& text);
// The number a classic-locale stream reads from the text (0 when it reads none).
double TextToNumber(const std::wstring& text);
// The number when the text is a number text and a stream reads the whole of it: "1e+" or "5-"
// pass IsNumberText but are no numbers, and must not reach the supply as 0 V or 5 V.
bool ReadNumberText(const std::wstring& text, double* value);
// "%.1f" when the value has a fraction, else "%d": 10 -> "10", 12.5 -> "12.5".
std::wstring NumberToText(double value);

// Leaving the edit of group `index`: hides the OK button, and gives the typed number to the
// owner. A text that is no number, or a number outside the group's range, puts the group's value
// back into the edit; for a number outside the range the owner tells the range (a student who
// types 50 for a 20 V supply must not get 20 V unasked).
void ApplyTypedValue(TValueGroup& group, int index, ValueGroupOwner& owner);
