/*
 * Draws the action boxes on each entry, works out which box a left-button release hits, and posts
 * the result to the parent page. Each box rectangle is computed afresh from the entry's rectangle
 * whenever it is drawn or tested. On the sensor bar only the selected entry reacts, and a sensor
 * column's option box opens a popup menu of its ranges before anything is posted. A release that
 * ends a double click on a box is ignored, so the box acts once.
 */
#include "quenvar/acquisition/ui/sensor_list_box.h"

#include <vector>

#include "platform/ui/menu.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_column.h"

using namespace platform;

namespace {

constexpr int kBox = 18;      // the boxes' size
constexpr int kBoxShift = 6;  // boxes stand this far in from the entry's right edge, above or below
constexpr int kBoxInset = 5;  // of the plus and the cross
// Popup command ids for ranges: range index i uses 100 + i, so at most 11 ranges are offered.
constexpr int kFirstRangeCommand = 100;
constexpr int kLastRangeCommand = 110;

Rect Shifted(Rect r, int dx, int dy) {
  return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

CSensListBox::CSensListBox(UiWindow* parent, int id, bool sensorBar) : ListBoxEx(parent, id), sensorBar_(sensorBar) {}

int CSensListBox::AddSensorItem(const std::wstring& text, std::uintptr_t data, const FontDesc& font, int image,
                                bool optionButton) {
  // The option flag is stored as the item's tag, which HitTest and DrawItem read back.
  return AddItem(text, data, font, image, optionButton ? 1 : 0);
}

Rect CSensListBox::AddBox(int index) const {
  const Rect r = GetItemRect(index);
  const int centre = (r.top + r.bottom) / 2;
  // An 18-pixel square centred vertically at the right edge, then moved 6 left and 6 down.
  // Example: right 200, top 0, bottom 60 gives {182,21,200,39}, then {176,27,194,45}.
  return Shifted(Rect{r.right - kBox, centre - kBox / 2, r.right, centre + kBox / 2}, -kBoxShift, kBoxShift);
}

Rect CSensListBox::RemoveBox(int index) const {
  const Rect r = GetItemRect(index);
  return Shifted(Rect{r.right - kBox, r.top, r.right, r.top + kBox}, -kBoxShift, kBoxShift);
}

Rect CSensListBox::OptionBox(int index) const {
  const Rect r = GetItemRect(index);
  return Shifted(Rect{r.right - kBox, r.bottom - kBox, r.right, r.bottom}, -kBoxShift, -kBoxShift);
}

Rect CSensListBox::OptionArea(int index) const {
  const Rect box = OptionBox(index);
  const Rect r = GetItemRect(index);
  // Runs from 36 pixels left of the entry's right edge to the edge, at the option box's height, so
  // clicks just beside the box count too.
  return Rect{r.right - 2 * kBox, box.top, r.right, box.bottom};
}

int CSensListBox::HitTest(Point point, int* item) const {
  const int index = ItemFromPoint(point);
  if (item) *item = index;
  if (index < 0) return 0;
  if (!sensorBar_) return AddBox(index).Contains(point) ? kSensListAdd : 0;
  // On the sensor bar only the selected entry's boxes react, though every entry draws them.
  if (index != GetCurSel()) return 0;
  // Kit entries have no remove box; the tag alone decides whether the option area counts.
  const bool resistor = GetItemData(index) & kResistorEntry;
  if (!resistor && RemoveBox(index).Contains(point)) return kSensListRemove;
  if (GetItemTag(index) && OptionArea(index).Contains(point)) return kSensListOption;
  return 0;
}

void CSensListBox::DrawItem(DC& dc, const DrawItemInfo& item) {
  ListBoxEx::DrawItem(dc, item);
  // Boxes are drawn over the base item with a black pen and white fill; the old pen and brush are
  // put back at the end.
  const Pen oldPen = dc.SelectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  const Brush oldBrush = dc.SelectBrush(Brush::Solid(RGB(255, 255, 255)));
  if (!sensorBar_) {
    const Rect box = AddBox(item.index);
    dc.Rectangle(box);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    dc.MoveTo(box.left + kBoxInset, cy);
    dc.LineTo(box.right - kBoxInset, cy);
    dc.MoveTo(cx, box.top + kBoxInset);
    dc.LineTo(cx, box.bottom - kBoxInset);
  } else {
    if (!(GetItemData(item.index) & kResistorEntry)) {
      const Rect box = RemoveBox(item.index);
      dc.Rectangle(box);
      dc.MoveTo(box.left + kBoxInset, box.top + kBoxInset);
      dc.LineTo(box.right - kBoxInset, box.bottom - kBoxInset);
      dc.MoveTo(box.right - kBoxInset, box.top + kBoxInset);
      dc.LineTo(box.left + kBoxInset, box.bottom - kBoxInset);
    }
    if (GetItemTag(item.index)) {
      Rect box = OptionBox(item.index);
      dc.Rectangle(box);
      dc.SetTextColor(RGB(0, 0, 0));
      dc.SetBkMode(TRANSPARENT);
      dc.DrawText(L"...", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

void CSensListBox::OnLButtonUp(Point point) {
  // The release that ends a double click on a box belongs to the click that already acted.
  if (afterBoxDoubleClick_) {
    afterBoxDoubleClick_ = false;
    return;
  }
  int item = -1;
  const int hit = HitTest(point, &item);
  const Handle parent = GetParent() ? GetParent()->GetSafeHwnd() : 0;
  if (hit == kSensListAdd || hit == kSensListRemove) {
    // wParam is the item under the point and lParam the hit code, as WM_SENSLIST_BUTTON expects.
    PostMessage(parent, WM_SENSLIST_BUTTON, static_cast<WParam>(item), hit);
  } else if (hit == kSensListOption) {
    // The resistor kit has no range menu; -1 asks the page to open its value dialog.
    if (GetItemData(item) & kResistorEntry)
      PostMessage(parent, WM_SENSLIST_OPTION, static_cast<WParam>(item), -1);
    else
      OpenRangeMenu(item, point);
  }
}

bool CSensListBox::OnLButtonDblClk(Point point) {
  // A double click on a box is the box's click once, not also the list's double click.
  if (HitTest(point, nullptr) == 0) return true;
  afterBoxDoubleClick_ = true;
  return false;
}

void CSensListBox::OpenRangeMenu(int item, Point point) {
  const TVarColumn* column = FindVarColumn(static_cast<ObjectId>(GetItemData(item)));
  const SensorType* type = column ? FindSensorType(column->ColumnSensorHWID) : nullptr;
  // Sensors with fewer than two ranges get no menu, matching the option box shown only for them.
  if (!type || type->Ranges.size() < 2) return;
  std::vector<MenuItem> items;
  // Ranges past the eleventh are left out, keeping command ids within 100 to 110.
  for (std::size_t i = 0; i < type->Ranges.size() && kFirstRangeCommand + i <= kLastRangeCommand; ++i) {
    const SensorRange& range = type->Ranges[i];
    MenuItem entry;
    entry.id = static_cast<unsigned>(kFirstRangeCommand + i);
    entry.text = range.RangeText + (range.Unit.empty() ? std::wstring() : L"\t" + range.Unit);
    entry.checked = static_cast<int>(i) == column->ColumnSensorScale;
    items.push_back(std::move(entry));
  }
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command; dismissing the
  // menu returns 0, which the check below rejects.
  const unsigned chosen = TrackPopupMenu(items, TPM_LEFTALIGN | TPM_RETURNCMD, ClientToScreen(point), nullptr);
  if (chosen >= kFirstRangeCommand && chosen <= kLastRangeCommand && GetParent())
    PostMessage(GetParent()->GetSafeHwnd(), WM_SENSLIST_OPTION, static_cast<WParam>(item),
                static_cast<LParam>(chosen - kFirstRangeCommand));
}
