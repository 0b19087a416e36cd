/*
 * Implements the shared dialog helpers: text measuring through a scratch DC, font fitting that
 * measures at 16 pixels and lets FitTextBox scale the result, item lookups by item data, and
 * number reading through one replaceable reader that ReadEditDouble and CheckNumberEdit both go
 * through.
 */
#include "platform/ui/window_helpers.h"

#include "platform/core/number_scan.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/image.h"

namespace platform {
namespace {

constexpr double kNoValue = 1e308;

// The core scanner: classic locale always, only the plain decimal forms (no hex, inf or nan).
double DefaultReader(const std::wstring& text) {
  double v = 0;
  const ScanStatus status = ScanDouble(ToUtf8(text), v);
  return status == ScanStatus::Ok || status == ScanStatus::Underflow ? v : kNoValue;
}

NumberReader g_reader = &DefaultReader;

}  // namespace

Size StringExtent(const FontDesc& font, unsigned stringId) {
  return StringExtent(font, LoadString(stringId));
}

Size StringExtent(const FontDesc& font, const std::wstring& text) {
  DC dc;
  dc.SelectFont(font);
  Rect r{0, 0, 1024, 768};
  // With DT_CALCRECT nothing is drawn: r is rewritten to the text's extent, which becomes the
  // answer.
  dc.DrawText(text, &r, DT_CALCRECT);
  return Size{r.Width(), r.Height()};
}

bool FitTextBox(Size text, Rect* rect, int* fontHeight) {
  const int tw = text.cx, th = text.cy;
  if (tw <= 0 || th <= 0) return false;
  const int rw = rect->Width(), rh = rect->Height();
  // Cross-multiplying in 64 bits compares the two aspect ratios without division or overflow.
  // Example: text 100 x 20 into 200 x 100 gives 10000 > 4000, so the width is tighter, h = 40, top
  // moves down 30 and the height becomes -200*16/100 = -32.
  if (static_cast<long long>(tw) * rh > static_cast<long long>(th) * rw) {
    const int h = static_cast<int>(static_cast<long long>(th) * rw / tw);
    rect->top = rect->top + (rh - h) / 2;
    rect->bottom = rect->top + h;
    *fontHeight = ((rect->left - rect->right) * 16) / tw;
  } else {
    const int w = static_cast<int>(static_cast<long long>(tw) * rh / th);
    rect->left = rect->left + (rw - w) / 2;
    rect->right = rect->left + w;
    *fontHeight = ((rect->top - rect->bottom) * 16) / th;
  }
  return true;
}

void FitFontToRect(DC& dc, Rect* rect, FontDesc* font, const std::wstring& text) {
  if (!rect || !font) return;
  FontDesc measuring = *font;
  measuring.height = -16;
  // The caller's font is selected back before returning, so the DC is left as it came.
  const FontDesc old = dc.SelectFont(measuring);
  Rect r{0, 0, 0, 0};
  dc.DrawText(text, &r, DT_CALCRECT | DT_CENTER);
  dc.SelectFont(old);
  int height = 0;
  if (text.empty() || !FitTextBox(Size{r.Width(), r.Height()}, rect, &height)) return;
  font->height = height;
}

int ComboIndexByData(const ComboBoxControl& combo, std::uintptr_t data) {
  for (int i = combo.GetCount() - 1; i >= 0; --i)
    if (combo.GetItemData(i) == data) return i;
  return -1;
}

TreeItem TreeItemByData(const TreeControl& tree, std::uintptr_t data, TreeItem start) {
  for (TreeItem child = tree.GetChildItem(start == 0 ? TVI_ROOT : start); child;
       child = tree.GetNextSiblingItem(child)) {
    if (tree.GetItemData(child) == data) return child;
    // Depth-first: a child's whole subtree is searched before its next sibling.
    if (TreeItem below = TreeItemByData(tree, data, child)) return below;
  }
  return 0;
}

// Example: "a;b;" adds "a", "b" and an empty item, and answers 3.
int FillComboFromString(ComboBoxControl& combo, unsigned stringId) {
  const std::wstring text = LoadString(stringId);
  if (text.empty()) return 0;
  int pieces = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(L';', from);
    combo.AddString(text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
    ++pieces;
    if (at == std::wstring::npos) break;
    from = at + 1;
  }
  return pieces;
}

void SetNumberReader(NumberReader reader) {
  // A null reader restores the default rather than leaving ReadNumber without one.
  g_reader = reader ? reader : &DefaultReader;
}

double ReadNumber(const std::wstring& text) {
  return g_reader(text);
}

double ReadEditDouble(Handle window) {
  if (!IsWindow(window)) return kNoValue;
  return ReadNumber(GetWindowText(window));
}

bool CheckNumberEdit(EditControl& edit) {
  if (ReadNumber(edit.GetWindowText()) != kNoValue) return true;
  edit.SetFocus();
  edit.SetSel(0, -1);
  edit.ScrollCaret();
  return false;
}

int CopyTextToClipboard(const std::string& text) {
  return SetClipboardText(FromUtf8(text)) ? 1 : 0;
}

}  // namespace platform
