/*
 * Gives the three online-resource lists their right-click menus and gives the file list its
 * per-row button. A right click on a list's view part is caught in OnWidgetEvent and sent to
 * OnContextMenu. That method selects the row under the pointer and tracks a pop-up from menu 184
 * or 181, with some commands dropped or greyed. The panel and the course list send the chosen
 * command to the dialog as WM_COMMAND. The file list posts it as WM_FILELIST_MENU_COMMAND. Each
 * file row keeps its path in rows_ and finds its entry through lookup_ on every draw, label and
 * hit test, so ButtonIn's geometry serves both painting and clicking.
 */
#include "quenvar/fileclient/ui/file_client_lists.h"

#include <QContextMenuEvent>
#include <QListWidget>

#include <algorithm>

#include "platform/core/string_table.h"
#include "platform/ui/menu.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Pop-up 0 of this menu belongs to the server panel and pop-up 1 to the course list.
constexpr int kServerMenu = 184;
constexpr int kFileMenu = 181;
constexpr int kIconTitleFont = 2;  // of the shared fonts
// The narrowest the button's label area gets, and the room added to the widest label text.
constexpr int kUsualLabelWidth = 48;
constexpr int kLabelPadding = 8;

// Pop-up `index` of a menu resource, without the commands `drop`; empty when it is missing.
std::vector<MenuItem> Popup(int menu, std::size_t index, std::initializer_list<unsigned> drop = {}) {
  const auto items = LoadMenuResource(menu);
  // A missing resource or a menu with too few pop-ups yields an empty item list.
  if (!items || items->size() <= index) return {};
  std::vector<MenuItem> popup = (*items)[index].children;
  popup.erase(
      std::remove_if(popup.begin(), popup.end(),
                     [&](const MenuItem& m) { return std::find(drop.begin(), drop.end(), m.id) != drop.end(); }),
      popup.end());
  return popup;
}

MenuItem* FindCommand(std::vector<MenuItem>& items, unsigned id) {
  for (MenuItem& m : items)
    if (m.id == id) return &m;
  return nullptr;
}

// Shows a pop-up and hands the chosen command to `window` as a menu command.
void TrackFor(const std::vector<MenuItem>& items, Point screen, MessageWindow* window) {
  // With TPM_RETURNCMD the chosen id comes back as the result, and 0 means the menu was dismissed,
  // so nothing is sent then.
  const unsigned chosen = TrackPopupMenu(items, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen, nullptr);
  if (chosen != 0 && window) SendMessage(window->GetSafeHwnd(), WM_COMMAND, MakeWParam(chosen, 0), 0);
}

// The point of a context-menu event on a list's view part, in screen coordinates.
bool ContextMenuAt(QObject* watched, QEvent* event, QListWidget* list, Point* screen) {
  // Only events on the viewport count, so clicks on the list's frame fall through to the base
  // handler.
  if (!list || watched != list->viewport() || event->type() != QEvent::ContextMenu) return false;
  const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
  *screen = Point{at.x(), at.y()};
  return true;
}

Point ViewportPoint(QListWidget* list, Point screen) {
  const QPoint p = list->viewport()->mapFromGlobal(QPoint(screen.x, screen.y));
  return Point{p.x(), p.y()};
}

}  // namespace

int DownloadPercent(std::int64_t localSize, std::int64_t size) {
  // A size of 0 or less returns 0 rather than dividing by zero.
  if (size <= 0) return 0;
  // For example, 5242880 of 10485760 bytes gives 50. A local size above the file's size clamps to
  // 100.
  return static_cast<int>(std::clamp<std::int64_t>(localSize * 100 / size, 0, 100));
}

CMenuTaskPanel::CMenuTaskPanel(UiWindow* parent, int id) : TaskPanelControl(parent, id) {}

void CMenuTaskPanel::OnContextMenu(Point screen) {
  const int item = ItemFromPoint(ScreenToItemArea(screen));
  // ClickItem selects the item as a person would, so the dialog hears the choice. Greyed items and
  // the one already chosen are left alone.
  if (item >= 0 && IsItemEnabled(item) && item != GetSelectedItem()) ClickItem(item);
  const std::vector<MenuItem> menu =
      item < 0 ? Popup(kServerMenu, 0, {ID_ONLINE_SERVER_PROPERTY, ID_ONLINE_REMOVE_SERVER}) : Popup(kServerMenu, 0);
  // menuItem_ is set only while the menu tracks. TrackFor uses SendMessage, so the dialog runs the
  // command, and reads ItemOfMenu, before this resets it to -1.
  menuItem_ = item;
  TrackFor(menu, screen, GetParent());
  menuItem_ = -1;
}

bool CMenuTaskPanel::OnWidgetEvent(QObject* watched, QEvent* event) {
  Point screen;
  if (ContextMenuAt(watched, event, List(), &screen)) {
    OnContextMenu(screen);
    return true;
  }
  return TaskPanelControl::OnWidgetEvent(watched, event);
}

CPathListBox::CPathListBox(UiWindow* parent, int id) : ListBoxEx(parent, id) {}

std::unique_ptr<Control> CPathListBox::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CPathListBox>(parent, t.id);
}

void CPathListBox::OnContextMenu(Point screen) {
  // ItemFromPoint takes viewport coordinates, so the screen point is mapped first.
  const int row = ItemFromPoint(ViewportPoint(List(), screen));
  if (row >= 0 && row != GetCurSel()) {
    SetCurSel(row);
    Notify(LBN_SELCHANGE);
  }
  // Download All is always removed, and Delete Course only appears with a row under the pointer.
  TrackFor(row < 0 ? Popup(kServerMenu, 1, {ID_ONLINE_DELETE_COURSE, ID_ONLINE_DOWNLOAD_ALL})
                   : Popup(kServerMenu, 1, {ID_ONLINE_DOWNLOAD_ALL}),
           screen, GetParent());
}

bool CPathListBox::OnWidgetEvent(QObject* watched, QEvent* event) {
  Point screen;
  if (ContextMenuAt(watched, event, List(), &screen)) {
    OnContextMenu(screen);
    return true;
  }
  return ListBoxEx::OnWidgetEvent(watched, event);
}

CFileListBox::CFileListBox(UiWindow* parent, int id) : ListBoxEx(parent, id) {}

std::unique_ptr<Control> CFileListBox::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CFileListBox>(parent, t.id);
}

void CFileListBox::ClearRows() {
  ResetContent();
  rows_.clear();
}

int CFileListBox::AddFileRow(const std::wstring& text, const std::wstring& path, const TFileItem* entry,
                             const FontDesc& font) {
  const int row = AddItem(text, 0, font, kImageNotDownloaded);
  // rows_ grows only when AddItem succeeded, which keeps its indices in step with the list's rows.
  if (row >= 0) rows_.push_back(Row{path, entry});
  return row;
}

std::wstring CFileListBox::RowPath(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].path : std::wstring();
}

TFileItem* CFileListBox::Entry(int row) const {
  // Without a lookup every row counts as having no file, so it is drawn plainly and has no button
  // or menu.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !lookup_) return nullptr;
  return lookup_(rows_[row].path);
}

// The stored pointer is only compared, never dereferenced, so a freed entry cannot be read here.
int CFileListBox::FindRow(const TFileItem* entry) const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].added == entry) return static_cast<int>(row);
  return -1;
}

std::wstring CFileListBox::ButtonLabel(int row) const {
  const TFileItem* entry = Entry(row);
  if (!entry) return {};
  switch (entry->state) {
    case kFileDownloaded:
      return LoadString(kStringRowOpen);
    case kFileQueued:
      return LoadString(kStringRowWaiting);
    case kFileDownloading:
      return std::to_wstring(DownloadPercent(entry->localSize, entry->size)) + L"%";
    default:
      return LoadString(kStringRowDownload);
  }
}

int CFileListBox::ImageOf(int index) const {
  const TFileItem* entry = Entry(index);
  return entry && entry->state == kFileDownloaded ? kImageDownloaded : kImageNotDownloaded;
}

// The width is measured anew on each call in the icon-title font. A widest label of 55 pixels
// gives 63, and one of 30 gives the usual 48.
int CFileListBox::LabelWidth() const {
  DC measure;
  measure.SelectFont(SharedFont(kIconTitleFont));
  int widest = 0;
  for (const std::wstring& label : {LoadString(kStringRowOpen), LoadString(kStringRowWaiting),
                                    LoadString(kStringRowDownload), std::wstring(L"100%")})
    widest = std::max(widest, measure.GetTextExtent(label).cx);
  return std::max(kUsualLabelWidth, widest + kLabelPadding);
}

Rect CFileListBox::ButtonIn(const Rect& row) const {
  const int middle = (row.top + row.bottom) / 2;
  // With row.right 400 and a label width of 48, the button spans x 320 to 388, 24 pixels high
  // around the row's middle.
  return Rect{row.right - 32 - LabelWidth(), middle - 12, row.right - 12, middle + 12};
}

Rect CFileListBox::ButtonRect(int row) const {
  return Entry(row) ? ButtonIn(GetItemRect(row)) : Rect{};
}

Rect CFileListBox::DropDownRect(int row) const {
  Rect button = ButtonRect(row);
  if (button.IsEmpty()) return button;
  // In that example the drop-down part spans x 368 to 388, which is also where DrawItem puts the
  // separator and arrow.
  button.left = button.right - 20;
  return button;
}

CFileListBox::Hit CFileListBox::HitTestButton(Point point) const {
  const int row = ItemFromPoint(point);
  if (row < 0 || !Entry(row)) return Hit{kHitNone, row};
  // The drop-down is tested first because it lies inside the button's rectangle.
  if (DropDownRect(row).Contains(point)) return Hit{kHitDropDown, row};
  if (ButtonRect(row).Contains(point)) return Hit{kHitButton, row};
  return Hit{kHitNone, row};
}

void CFileListBox::OnLButtonUp(Point point) {
  const Hit hit = HitTestButton(point);
  const Handle parent = GetParent() ? GetParent()->GetSafeHwnd() : 0;
  if (hit.part == kHitButton) {
    // Posting lets the dialog act after this mouse handling returns.
    PostMessage(parent, WM_FILELIST_ROW_BUTTON, static_cast<WParam>(hit.row), 1);
  } else if (hit.part == kHitDropDown) {
    ShowRowMenu(hit.row, point);
  }
}

void CFileListBox::OnContextMenu(Point screen) {
  const Point point = ViewportPoint(List(), screen);
  const int row = ItemFromPoint(point);
  // A right click below the last row shows no menu.
  if (row < 0) return;
  if (row != GetCurSel()) {
    SetCurSel(row);
    Notify(LBN_SELCHANGE);
  }
  ShowRowMenu(row, point);
}

void CFileListBox::ShowRowMenu(int row, Point point) {
  const TFileItem* entry = Entry(row);
  if (!entry) return;
  const bool downloaded = entry->state == kFileDownloaded;
  std::vector<MenuItem> menu = Popup(kFileMenu, downloaded ? 1 : 0);
  if (MenuItem* download = FindCommand(menu, ID_ONLINE_DOWNLOAD))
    download->disabled = entry->state != kFileNotDownloaded;
  if (MenuItem* remove = FindCommand(menu, ID_ONLINE_DELETE_FILE)) remove->disabled = !(teacher_ && teacher_());
  const QPoint at = List()->viewport()->mapToGlobal(QPoint(point.x, point.y));
  const unsigned chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, Point{at.x(), at.y()}, nullptr);
  // Only commands 32885 to 32890 reach the dialog, and the row sent is the current selection.
  if (chosen >= ID_ONLINE_OPEN_FOLDER && chosen <= ID_ONLINE_OPEN_FOLDER + 5 && GetParent())
    PostMessage(GetParent()->GetSafeHwnd(), WM_FILELIST_MENU_COMMAND, static_cast<WParam>(GetCurSel()), chosen);
}

void CFileListBox::DrawItem(DC& dc, const DrawItemInfo& info) {
  if (info.index < 0 || info.index >= GetCount()) return;
  const std::wstring label = ButtonLabel(info.index);
  // Rows without a file entry get the list's ordinary drawing and no button.
  if (label.empty()) {
    ListBoxEx::DrawItem(dc, info);
    return;
  }
  // The row as the list draws it, left of its button, on its colour the whole width.
  const Rect button = ButtonIn(info.rect);
  dc.FillSolidRect(info.rect, info.selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
  DrawItemInfo text = info;
  // The text is clipped 4 pixels short of the button. Its focus flag is cleared so the focus
  // rectangle is drawn once, over the full row, below.
  text.rect.right = button.left - 4;
  text.focused = false;
  ListBoxEx::DrawItem(dc, text);
  if (info.focused) dc.DrawFocusRect(info.rect);

  const int right = info.rect.right;
  const int middle = (info.rect.top + info.rect.bottom) / 2;
  const Pen oldPen = dc.SelectPen(Pen{PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)});
  const Brush oldBrush = dc.SelectBrush(Brush::Solid(GetSysColor(COLOR_BTNFACE)));
  dc.Rectangle(button);
  dc.SelectFont(SharedFont(kIconTitleFont));
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc.SetBkMode(TRANSPARENT);
  // The label is centred in the area left of the separator at right minus 32, not over the
  // drop-down part.
  Rect labelArea{button.left, button.top, right - 32, button.bottom};
  dc.DrawText(label, &labelArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc.SelectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  dc.SelectBrush(Brush::Solid(RGB(0, 0, 0)));
  dc.MoveTo(right - 32, middle - 10);
  dc.LineTo(right - 32, middle + 10);
  // A small downward triangle, centred at right minus 22, inside the drop-down part.
  dc.Polygon({Point{right - 26, middle - 2}, Point{right - 18, middle - 2}, Point{right - 22, middle + 2}});
  // Restoring the previous pen and brush leaves the device context as the list gave it.
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

bool CFileListBox::OnWidgetEvent(QObject* watched, QEvent* event) {
  Point screen;
  if (ContextMenuAt(watched, event, List(), &screen)) {
    OnContextMenu(screen);
    return true;
  }
  return ListBoxEx::OnWidgetEvent(watched, event);
}
