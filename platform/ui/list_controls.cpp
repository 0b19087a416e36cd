/*
 * Wraps QComboBox and QListWidget as controls that answer the windows-style CB_ and LB_ messages.
 * Each WindowProc decodes wParam and lParam and forwards them to a typed method. Each method
 * fetches the Qt widget afresh through Combo() or List() and first handles the case where it is
 * absent. Changes made by code run inside a Quiet scope, while the signals connected in the
 * constructors turn a person's actions into CBN_ and LBN_ notifications. Sorted controls choose
 * where to insert with a case-insensitive scan, searches wrap round from a given index, and item
 * data is kept as a 64-bit integer under kItemDataRole.
 */
#include "platform/ui/list_controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cwchar>
#include <functional>

#include "platform/ui/control_text.h"
#include "platform/ui/display.h"

namespace platform {
namespace {

using control_text::kItemDataRole;
using control_text::Q;
using control_text::TextArg;

// Copies text into the caller's wchar_t buffer, adds a terminating zero and answers the count
// without it; a null buffer answers -1. A bounded copy takes at most size - 1 characters, so size
// 6 with "abcdefgh" gives "abcde" and answers 5.
LResult CopyOut(const std::wstring& text, WParam size, LParam buffer, bool unbounded) {
  if (!buffer) return -1;
  auto* out = reinterpret_cast<wchar_t*>(buffer);
  // CB_GETLBTEXT and LB_GETTEXT trust the caller's buffer to hold the text as the windows code
  // does after asking for the length; WM_GETTEXT-style calls pass a size.
  const std::size_t n = unbounded ? text.size() : std::min<std::size_t>(text.size(), size ? size - 1 : 0);
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
  return static_cast<LResult>(n);
}

// Scans linearly for the first item that sorts after text, ignoring case. Equal items are passed
// over, so a duplicate goes after the existing ones: items "apple", "Banana", "cherry" with
// "banana" give 2.
int SortedInsertPlace(const std::function<QString(int)>& textAt, int count, const QString& text) {
  int i = 0;
  while (i < count && QString::compare(textAt(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// The first index after `after` (wrapping round) whose item satisfies `match`, or -1.
int CyclicFind(int count, int after, const std::function<bool(int)>& match) {
  // With count 0 the loop never runs and -1 comes back without any modulo. With 4 items and after
  // 2 the order is 3, 0, 1, 2, and after -1 gives 0 to 3. The double modulo keeps negative
  // starting points in range.
  for (int k = 1; k <= count; ++k) {
    const int i = ((after + k) % count + count) % count;
    if (match(i)) return i;
  }
  return -1;
}

}  // namespace

// The combo reports its list opening and closing.
class ComboWidget : public QComboBox {
 public:
  ComboWidget(QWidget* parent, ComboBoxControl* owner) : QComboBox(parent), owner_(owner) {}
  // CBN_DROPDOWN and OnDropDown run before the popup opens, so items added in response appear in
  // it.
  void showPopup() override {
    if (owner_) {
      WidgetDispatch scope;
      owner_->Notify(CBN_DROPDOWN);
      if (owner_) owner_->OnDropDown();  // the parent may have destroyed the combo on the notice
    }
    // The control's destructor clears owner_ if it was destroyed during the notifications, and the
    // popup then stays closed.
    if (!owner_) return;
    QComboBox::showPopup();
    dropped_ = true;
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    // hidePopup also runs when this widget opened no popup, for example through
    // ShowDropDown(false). dropped_ keeps CBN_CLOSEUP from being sent then.
    if (!dropped_) return;
    dropped_ = false;
    if (owner_) {
      WidgetDispatch scope;
      // Closing mirrors opening in reverse: the virtual hook runs first, then the notice.
      owner_->OnCloseUp();
      if (owner_) owner_->Notify(CBN_CLOSEUP);
    }
  }
  // True from a successful showPopup until the next hidePopup. GetDroppedState reports it.
  bool dropped_ = false;
  ComboBoxControl* owner_;  // null once the control is going
};

ComboBoxControl::ComboBoxControl(UiWindow* parent, int id, bool editable, bool sorted)
    : Control(parent, id), sorted_(sorted) {
  SetKind(ControlKind::Combo);
  // The widget is parented to the parent's widget, or is top-level when there is no parent.
  auto* combo = new ComboWidget(parent ? parent->Widget() : nullptr, this);
  combo->setEditable(editable);
  // NoInsert keeps typed text in an editable combo from ever becoming an item.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(12);
  AttachWidget(combo);
  // A positive ListItemHeight is applied at creation, and other values leave Qt's default.
  if (ListItemHeight() > 0) SetItemHeight(ListItemHeight());
  // activated is emitted only for a choice a person makes, so setCurrentIndex from code sends
  // nothing. self is captured so the combo's survival can be checked after the first notice.
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, self = GetSafeHwnd()] {
    Notify(CBN_SELCHANGE);
    if (IsWindow(self)) Notify(CBN_SELENDOK);  // unless the parent destroyed the combo on the first
  });
  if (editable) QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] { Notify(CBN_EDITCHANGE); });
}

ComboBoxControl::~ComboBoxControl() {
  // Clears the widget's back pointer so popup handlers that run later skip the notifications.
  if (auto* c = dynamic_cast<ComboWidget*>(Combo())) c->owner_ = nullptr;
}

QComboBox* ComboBoxControl::Combo() const {
  return qobject_cast<QComboBox*>(Widget());
}

std::wstring ComboBoxControl::GetWindowText() const {
  return Combo() ? Combo()->currentText().toStdWString() : std::wstring();
}

void ComboBoxControl::SetWindowText(const std::wstring& text) {
  QComboBox* c = Combo();
  if (!c) return;
  // A non-editable combo ignores the text.
  if (c->isEditable()) c->setEditText(Q(text));
}

int ComboBoxControl::AddString(const std::wstring& text) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  Quiet q(this);
  int index = c->count();
  // A sorted combo ignores the end position and inserts at the case-insensitive place.
  if (sorted_) index = SortedInsertPlace([c](int i) { return c->itemText(i); }, c->count(), Q(text));
  const int sel = c->currentIndex();
  c->insertItem(index, Q(text));
  if (sel < 0) c->setCurrentIndex(-1);  // a new item never selects itself
  return index;
}

int ComboBoxControl::InsertString(int index, const std::wstring& text) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  // Any out-of-range index, -1 included, appends.
  if (index < 0 || index > c->count()) index = c->count();
  Quiet q(this);
  const int sel = c->currentIndex();
  c->insertItem(index, Q(text));
  // Same guard as in AddString: an empty selection stays empty after the insert.
  if (sel < 0) c->setCurrentIndex(-1);
  return index;
}

int ComboBoxControl::DeleteString(int index) {
  QComboBox* c = Combo();
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  Quiet q(this);
  c->removeItem(index);
  // Answers the number of items left.
  return c->count();
}

void ComboBoxControl::ResetContent() {
  Quiet q(this);
  if (QComboBox* c = Combo()) c->clear();
}

int ComboBoxControl::GetCount() const {
  return Combo() ? Combo()->count() : 0;
}

int ComboBoxControl::GetCurSel() const {
  return Combo() && Combo()->currentIndex() >= 0 ? Combo()->currentIndex() : CB_ERR;
}

int ComboBoxControl::SetCurSel(int index) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  Quiet q(this);
  // An out-of-range index, -1 included, clears the selection and answers CB_ERR.
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(index);
  return index;
}

std::wstring ComboBoxControl::GetLBText(int index) const {
  QComboBox* c = Combo();
  return c && index >= 0 && index < c->count() ? c->itemText(index).toStdWString() : std::wstring();
}

bool ComboBoxControl::SetItemData(int index, std::uintptr_t data) {
  QComboBox* c = Combo();
  if (!c || index < 0 || index >= c->count()) return false;
  // Stored as qulonglong so the full uintptr_t comes back unchanged.
  c->setItemData(index, QVariant::fromValue<qulonglong>(data), kItemDataRole);
  return true;
}

std::uintptr_t ComboBoxControl::GetItemData(int index) const {
  QComboBox* c = Combo();
  // A bad index answers CB_ERR cast to unsigned, which matches item data that holds that same
  // value.
  if (!c || index < 0 || index >= c->count()) return static_cast<std::uintptr_t>(CB_ERR);
  return static_cast<std::uintptr_t>(c->itemData(index, kItemDataRole).toULongLong());
}

int ComboBoxControl::FindStringExact(int after, const std::wstring& text) const {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  // Matches the exact text, ignoring case, and wraps round after the index.
  return CyclicFind(c->count(), after,
                    [&](int i) { return QString::compare(c->itemText(i), Q(text), Qt::CaseInsensitive) == 0; });
}

int ComboBoxControl::SelectString(int after, const std::wstring& prefix) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  const int i =
      CyclicFind(c->count(), after, [&](int k) { return c->itemText(k).startsWith(Q(prefix), Qt::CaseInsensitive); });
  // The match is selected through SetCurSel, so the call answers its index.
  return i < 0 ? CB_ERR : SetCurSel(i);
}

void ComboBoxControl::SetItemHeight(int pixels) {
  QComboBox* c = Combo();
  if (!c || pixels <= 0) return;
  // The height becomes a style-sheet minimum on the popup view. It is also kept as a property
  // because GetItemHeight cannot read it back from the sheet.
  c->view()->setStyleSheet(QString("QAbstractItemView::item { min-height: %1px; }").arg(pixels));
  c->setProperty("itemHeight", pixels);
}

int ComboBoxControl::GetItemHeight() const {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  const QVariant v = c->property("itemHeight");
  // When no height was ever set, a font height of 13 gives 15.
  return v.isValid() ? v.toInt() : c->fontMetrics().height() + 2;
}

void ComboBoxControl::ShowDropDown(bool show) {
  // Goes through the ComboWidget overrides, so the drop-down and close-up notices are sent.
  if (QComboBox* c = Combo()) show ? c->showPopup() : c->hidePopup();
}

bool ComboBoxControl::GetDroppedState() const {
  auto* c = dynamic_cast<ComboWidget*>(Combo());
  return c && c->dropped_;
}

LResult ComboBoxControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  // wParam is read as signed, so a wParam of -1 (search from the start, or append) arrives as
  // index -1.
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case CB_ADDSTRING:
      return AddString(TextArg(lParam));
    case CB_INSERTSTRING:
      return InsertString(index, TextArg(lParam));
    case CB_DELETESTRING:
      return DeleteString(index);
    case CB_RESETCONTENT:
      ResetContent();
      return 0;
    case CB_GETCOUNT:
      return GetCount();
    case CB_GETCURSEL:
      return GetCurSel();
    case CB_SETCURSEL:
      return SetCurSel(index);
    case CB_GETLBTEXTLEN:
      // The length excludes the terminating zero.
      return index >= 0 && index < GetCount() ? static_cast<LResult>(GetLBText(index).size()) : CB_ERR;
    case CB_GETLBTEXT:
      // The copy is unbounded, so the caller's buffer must hold CB_GETLBTEXTLEN + 1 characters.
      return index >= 0 && index < GetCount() ? CopyOut(GetLBText(index), 0, lParam, true) : CB_ERR;
    case CB_SETITEMDATA:
      return SetItemData(index, static_cast<std::uintptr_t>(lParam)) ? 0 : CB_ERR;
    case CB_GETITEMDATA:
      return static_cast<LResult>(GetItemData(index));
    case CB_FINDSTRINGEXACT:
      return FindStringExact(index, TextArg(lParam));
    case CB_SELECTSTRING:
      return SelectString(index, TextArg(lParam));
    case CB_SETITEMHEIGHT:
      SetItemHeight(static_cast<int>(lParam));
      return 0;
    case CB_GETITEMHEIGHT:
      return GetItemHeight();
    case CB_SHOWDROPDOWN:
      ShowDropDown(wParam != 0);
      // Always answers 1.
      return 1;
    case CB_GETDROPPEDSTATE:
      return GetDroppedState() ? 1 : 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

ListBoxControl::ListBoxControl(UiWindow* parent, int id, bool sorted) : Control(parent, id), sorted_(sorted) {
  SetKind(ControlKind::List);
  auto* list = new QListWidget(parent ? parent->Widget() : nullptr);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  AttachWidget(list);
  // Watches the viewport, the object that ListBoxEx::OnWidgetEvent checks for among watched
  // events.
  WatchEvents(list->viewport());
  if (ListItemHeight() > 0) SetItemHeight(ListItemHeight());
  // Unlike the combo's activated, currentRowChanged also fires when code changes the row.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this] { Notify(LBN_SELCHANGE); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { Notify(LBN_DBLCLK); });
}

QListWidget* ListBoxControl::List() const {
  return qobject_cast<QListWidget*>(Widget());
}

int ListBoxControl::AddString(const std::wstring& text) {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  int index = l->count();
  // After finding the sorted place this hands over to InsertString, so clamping and Quiet happen
  // there once.
  if (sorted_) index = SortedInsertPlace([l](int i) { return l->item(i)->text(); }, l->count(), Q(text));
  return InsertString(index, text);
}

int ListBoxControl::InsertString(int index, const std::wstring& text) {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  if (index < 0 || index > l->count()) index = l->count();
  Quiet q(this);
  l->insertItem(index, Q(text));
  return index;
}

int ListBoxControl::DeleteString(int index) {
  QListWidget* l = List();
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  Quiet q(this);
  // takeItem only detaches the item, and delete frees it.
  delete l->takeItem(index);
  return l->count();
}

void ListBoxControl::ResetContent() {
  Quiet q(this);
  if (QListWidget* l = List()) l->clear();
}

int ListBoxControl::GetCount() const {
  return List() ? List()->count() : 0;
}

int ListBoxControl::GetCurSel() const {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  const int row = l->currentRow();
  // A current row can exist without being selected, for example after clearSelection, and that
  // counts as no selection.
  return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
}

int ListBoxControl::SetCurSel(int index) {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  Quiet q(this);
  if (index < 0 || index >= l->count()) {
    l->setCurrentRow(-1);
    // Both are cleared, so GetCurSel afterwards finds neither a current row nor a selected item.
    l->clearSelection();
    return index == -1 ? LB_ERR : LB_ERR;
  }
  l->setCurrentRow(index);
  return index;
}

std::wstring ListBoxControl::GetText(int index) const {
  QListWidget* l = List();
  return l && index >= 0 && index < l->count() ? l->item(index)->text().toStdWString() : std::wstring();
}

bool ListBoxControl::SetItemData(int index, std::uintptr_t data) {
  QListWidget* l = List();
  if (!l || index < 0 || index >= l->count()) return false;
  l->item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

std::uintptr_t ListBoxControl::GetItemData(int index) const {
  QListWidget* l = List();
  if (!l || index < 0 || index >= l->count()) return static_cast<std::uintptr_t>(LB_ERR);
  return static_cast<std::uintptr_t>(l->item(index)->data(kItemDataRole).toULongLong());
}

int ListBoxControl::GetTopIndex() const {
  QListWidget* l = List();
  if (!l || l->count() == 0) return 0;
  // Probes a point just inside the viewport's top-left corner. An empty spot there answers 0.
  const QModelIndex i = l->indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

void ListBoxControl::SetTopIndex(int index) {
  QListWidget* l = List();
  // An out-of-range index is ignored.
  if (l && index >= 0 && index < l->count()) l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
}

int ListBoxControl::FindString(int after, const std::wstring& prefix) const {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  return CyclicFind(l->count(), after,
                    [&](int i) { return l->item(i)->text().startsWith(Q(prefix), Qt::CaseInsensitive); });
}

void ListBoxControl::SetItemHeight(int pixels) {
  // ListBoxEx clears this style sheet in its constructor, so its rows take their height from
  // MeasureItem.
  if (QListWidget* l = List(); l && pixels > 0)
    l->setStyleSheet(QString("QListWidget::item { min-height: %1px; }").arg(pixels));
}

LResult ListBoxControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
  switch (message) {
    case LB_ADDSTRING:
      return AddString(TextArg(lParam));
    case LB_INSERTSTRING:
      return InsertString(index, TextArg(lParam));
    case LB_DELETESTRING:
      return DeleteString(index);
    case LB_RESETCONTENT:
      ResetContent();
      return 0;
    case LB_GETCOUNT:
      return GetCount();
    case LB_GETCURSEL:
      return GetCurSel();
    case LB_SETCURSEL:
      return SetCurSel(index);
    case LB_GETTEXTLEN:
      return index >= 0 && index < GetCount() ? static_cast<LResult>(GetText(index).size()) : LB_ERR;
    case LB_GETTEXT:
      return index >= 0 && index < GetCount() ? CopyOut(GetText(index), 0, lParam, true) : LB_ERR;
    case LB_SETITEMDATA:
      return SetItemData(index, static_cast<std::uintptr_t>(lParam)) ? 0 : LB_ERR;
    case LB_GETITEMDATA:
      // A bad index answers LB_ERR cast to unsigned.
      return static_cast<LResult>(GetItemData(index));
    case LB_GETTOPINDEX:
      return GetTopIndex();
    case LB_SETTOPINDEX:
      // Always answers 0, whether or not the index was in range.
      SetTopIndex(index);
      return 0;
    case LB_FINDSTRING:
      return FindString(index, TextArg(lParam));
    case LB_SETITEMHEIGHT:
      SetItemHeight(static_cast<int>(lParam));
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
