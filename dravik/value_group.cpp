/*
 * Keeps a value group's edit, scroll bar and stored value in step, and checks typed text in two
 * passes. IsNumberText screens the characters, then a classic-locale stream must read the whole
 * text to a finite number. ApplyTypedValue joins them: it hands an in-range number to the owner
 * and puts the stored value back otherwise.
 */
#include "dravik/value_group.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "platform/core/number_format.h"

CValueEdit::CValueEdit(platform::UiWindow* parent, int id) : EditControl(parent, id) {
  FilterInsertedText();
}

std::unique_ptr<platform::Control> CValueEdit::Make(platform::UiWindow* parent, const platform::ControlTemplate& t) {
  auto edit = std::make_unique<CValueEdit>(parent, t.id);
  edit->SetAlignment(t.Has("center"), t.Has("right"));
  return edit;
}

bool CValueEdit::OnChar(wchar_t ch) {
  // The control characters of select all, copy, paste, cut, redo and undo.
  constexpr wchar_t kEditingKeys[] = {1, 3, 22, 24, 25, 26};
  // Editing keys return true before the digit test; every other character except digits, '.' and
  // backspace returns false.
  for (wchar_t key : kEditingKeys)
    if (ch == key) return true;
  return (ch >= L'0' && ch <= L'9') || ch == L'.' || ch == L'\b';
}

void TValueGroup::SetValue(double v) {
  // Written as a negated test so that NaN, which compares false with everything, also lands on the
  // minimum.
  if (!(v >= minimum)) v = minimum;
  if (v > maximum) v = maximum;
  value = v;
  if (edit) edit->SetWindowText(NumberToText(value));
  if (scrollBar) scrollBar->SetScrollPos(ScrollPosition());
}

int TValueGroup::ScrollPosition() const {
  // 12.5 with step 2 gives 6; a step of 0 or less gives 0 rather than dividing.
  return step > 0 ? static_cast<int>(value / step) : 0;
}

void ShowGroup(bool show, TValueGroup& group) {
  const int command = show ? platform::SW_SHOW : platform::SW_HIDE;
  platform::Control* controls[] = {group.caption,   group.scrollBar, group.edit,
                                   group.unitLabel, group.minLabel,  group.maxLabel};
  for (platform::Control* c : controls)
    if (c) c->ShowWindow(command);
  if (!show && group.okButton) group.okButton->ShowWindow(platform::SW_HIDE);
}

bool IsNumberText(const std::wstring& text) {
  if (text.empty()) return false;
  int digits = 0, points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      ++digits;
    } else if (c == L'.') {
      ++points;
    } else if (c == L'E' || c == L'e') {
      // The exponent letter takes its '+' with it: "1e+5" passes, while "1e5" and "1e-5" are
      // refused.
      if (i + 1 >= text.size() || text[i + 1] != L'+') return false;
      ++i;
    } else if (c != L'-') {
      return false;
    }
  }
  return points <= 1 && digits >= 1;
}

namespace {

// Reads as a classic-locale wide stream does; `whole` tells whether it read the entire text.
double StreamNumber(const std::wstring& text, bool* whole) {
  std::wistringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  // "12.5" reads to the end; "5-" stops before the '-', so it is not whole.
  if (whole) *whole = !in.fail() && in.eof();
  return in.fail() ? 0 : v;
}

}  // namespace

double TextToNumber(const std::wstring& text) {
  return StreamNumber(text, nullptr);
}

bool ReadNumberText(const std::wstring& text, double* value) {
  if (!IsNumberText(text)) return false;
  bool whole = false;
  const double v = StreamNumber(text, &whole);
  if (!whole || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

std::wstring NumberToText(double value) {
  // Whole values below 1e15 in magnitude print through long long, where the cast stays in range;
  // fractions, larger values, infinities and NaN take one decimal.
  if (value != std::trunc(value) || !(std::fabs(value) < 1e15)) {
    const std::string s = platform::FormatNumber(value, platform::NumberNotation::Fixed, 1);
    return std::wstring(s.begin(), s.end());
  }
  return std::to_wstring(static_cast<long long>(value));
}

void ApplyTypedValue(TValueGroup& group, int index, ValueGroupOwner& owner) {
  if (group.okButton) group.okButton->ShowWindow(platform::SW_HIDE);
  if (!group.edit) return;
  double v = 0;
  const bool number = ReadNumberText(group.edit->GetWindowText(), &v);
  if (number && v >= group.minimum && v <= group.maximum) {
    owner.SetGroupValue(v, index);
    return;
  }
  // Any refused text is replaced by the stored value; only a readable number outside the range
  // reaches the owner's OnValueRefused.
  group.edit->SetWindowText(NumberToText(group.value));
  if (number) owner.OnValueRefused(index);
}
