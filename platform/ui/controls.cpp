#include "platform/ui/controls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QValidator>

#include <algorithm>
#include <cwchar>
#include <functional>

#include "platform/ui/display.h"
#include "platform/ui/ip_address_control.h"
#include "platform/ui/numeric_edit.h"

namespace platform {
namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kTreeIdRole = Qt::UserRole + 1;

QString Q(const std::wstring& s) {
  return QString::fromStdWString(s);
}

const wchar_t* TextArg(LParam l) {
  return l ? reinterpret_cast<const wchar_t*>(l) : L"";
}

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

int SortedInsertPlace(const std::function<QString(int)>& textAt, int count, const QString& text) {
  int i = 0;
  while (i < count && QString::compare(textAt(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// The first index after `after` (wrapping round) whose item satisfies `match`, or -1.
int CyclicFind(int count, int after, const std::function<bool(int)>& match) {
  for (int k = 1; k <= count; ++k) {
    const int i = ((after + k) % count + count) % count;
    if (match(i)) return i;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
Control::Control(UiWindow* parent, int id) : UiWindow(parent) {
  SetDlgCtrlID(id);
}

void Control::Notify(unsigned code) {
  if (!IsQuiet()) NotifyParent(code);
}

// ---------------------------------------------------------------------------------------------
StaticControl::StaticControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Static);
  auto* label = new QLabel(parent ? parent->Widget() : nullptr);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextFormat(Qt::PlainText);
  AttachWidget(label);
}

QLabel* StaticControl::Label() const {
  return static_cast<QLabel*>(Widget());
}
std::wstring StaticControl::GetWindowText() const {
  return Label() ? Label()->text().toStdWString() : std::wstring();
}
void StaticControl::SetWindowText(const std::wstring& text) {
  // A windows line end is one line break on the label.
  if (Label()) Label()->setText(Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
void StaticControl::SetAlignment(bool center, bool right) {
  if (!Label()) return;
  Qt::Alignment h = center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
  Label()->setAlignment(h | (Label()->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
}
void StaticControl::SetWordWrap(bool on) {
  if (!Label()) return;
  Label()->setWordWrap(on);
  Label()->setAlignment((Label()->alignment() & Qt::AlignHorizontal_Mask) | (on ? Qt::AlignTop : Qt::AlignVCenter));
}

// ---------------------------------------------------------------------------------------------
unsigned ButtonStyle(const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Button:
      return t.Has("default") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    case ControlKind::Check:
      return t.Has("tristate") ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    case ControlKind::Radio:
      return BS_AUTORADIOBUTTON;
    default:
      return 0;
  }
}

ButtonControl::ButtonControl(UiWindow* parent, int id, ControlKind kind) : Control(parent, id) {
  SetKind(kind);
  QWidget* pw = parent ? parent->Widget() : nullptr;
  QAbstractButton* b = nullptr;
  switch (kind) {
    case ControlKind::Check:
      b = new QCheckBox(pw);
      break;
    case ControlKind::Radio: {
      auto* r = new QRadioButton(pw);
      r->setAutoExclusive(false);  // the group is ours: see UncheckGroupSiblings
      b = r;
      break;
    }
    case ControlKind::Group: {
      auto* g = new QGroupBox(pw);
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      AttachWidget(g);
      return;
    }
    default: {
      auto* p = new QPushButton(pw);
      p->setAutoDefault(false);
      b = p;
      break;
    }
  }
  AttachWidget(b);
  QObject::connect(b, &QAbstractButton::clicked, b, [this] {
    if (Kind() == ControlKind::Radio) {
      if (auto* bt = Button()) bt->setChecked(true);
      UncheckGroupSiblings();
    }
    Notify(BN_CLICKED);
  });
}

std::wstring ButtonControl::GetWindowText() const {
  if (auto* g = qobject_cast<QGroupBox*>(Widget())) return g->title().toStdWString();
  return Control::GetWindowText();
}

void ButtonControl::SetWindowText(const std::wstring& text) {
  if (auto* g = qobject_cast<QGroupBox*>(Widget()))
    g->setTitle(Q(text));
  else
    Control::SetWindowText(text);
}

void ButtonControl::SetImage(const QImage& image) {
  QAbstractButton* b = Button();
  if (!b) return;
  b->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  b->setIconSize(image.isNull() ? QSize() : image.deviceIndependentSize().toSize());
}

QAbstractButton* ButtonControl::Button() const {
  return qobject_cast<QAbstractButton*>(Widget());
}

int ButtonControl::GetCheck() const {
  auto* cb = qobject_cast<QCheckBox*>(Widget());
  if (cb) {
    switch (cb->checkState()) {
      case Qt::Checked:
        return BST_CHECKED;
      case Qt::PartiallyChecked:
        return BST_INDETERMINATE;
      default:
        return BST_UNCHECKED;
    }
  }
  auto* b = Button();
  return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void ButtonControl::SetCheck(int state) {
  if (auto* cb = qobject_cast<QCheckBox*>(Widget())) {
    if (state == BST_INDETERMINATE) cb->setTristate(true);
    cb->setCheckState(state == BST_CHECKED         ? Qt::Checked
                      : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                   : Qt::Unchecked);
    return;
  }
  if (auto* b = Button(); b && b->isCheckable()) b->setChecked(state == BST_CHECKED);
}

void ButtonControl::Click() {
  if (auto* b = Button(); b && b->isEnabled()) b->click();
}

void ButtonControl::SetDefault(bool on) {
  if (auto* p = qobject_cast<QPushButton*>(Widget())) {
    p->setDefault(on);
    p->setAutoDefault(on);
  }
}

void ButtonControl::UncheckGroupSiblings() {
  MessageWindow* parent = GetParent();
  if (!parent) return;
  const auto& all = parent->Children();
  auto self = std::find(all.begin(), all.end(), this);
  if (self == all.end()) return;
  auto isRadio = [](MessageWindow* w) {
    auto* b = dynamic_cast<ButtonControl*>(w);
    return b && b->Kind() == ControlKind::Radio ? b : nullptr;
  };
  // The group runs from the radio marked as a group start to the next one, or to a non-radio.
  auto first = self;
  while (first != all.begin() && !isRadio(*first)->IsGroupStart() && isRadio(*(first - 1))) --first;
  for (auto it = first; it != all.end(); ++it) {
    ButtonControl* b = isRadio(*it);
    if (!b || (it != first && b->IsGroupStart())) break;
    if (b != this) b->SetCheck(BST_UNCHECKED);
  }
}

LResult ButtonControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case BM_GETCHECK:
      return GetCheck();
    case BM_SETCHECK:
      SetCheck(static_cast<int>(wParam));
      return 0;
    case BM_CLICK:
      Click();
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
EditControl::EditControl(UiWindow* parent, int id, bool multiline) : Control(parent, id) {
  SetKind(ControlKind::Edit);
  QWidget* pw = parent ? parent->Widget() : nullptr;
  if (multiline) {
    multi_ = new QPlainTextEdit(pw);
    multi_->setTabChangesFocus(true);
    AttachWidget(multi_);
    QObject::connect(multi_, &QPlainTextEdit::textChanged, multi_, [this] { NotifyParent(EN_CHANGE); });
  } else {
    line_ = new QLineEdit(pw);
    AttachWidget(line_);
    QObject::connect(line_, &QLineEdit::textChanged, line_, [this] { NotifyParent(EN_CHANGE); });
  }
}

std::wstring EditControl::GetWindowText() const {
  if (line_) return line_->text().toStdWString();
  if (multi_) return multi_->toPlainText().toStdWString();
  return {};
}

void EditControl::SetWindowText(const std::wstring& text) {
  if (line_) {
    if (line_->text() == Q(text)) {
      NotifyParent(EN_CHANGE);  // windows reports a set text even when it is the same
      return;
    }
    // The character filter is for what a person puts in; a text set by the program stands.
    const QValidator* filter = line_->validator();
    line_->setValidator(nullptr);
    line_->setText(Q(text));
    line_->setValidator(filter);
  } else if (multi_) {
    multi_->setPlainText(Q(text));
  }
}

void EditControl::SetSel(int start, int end) {
  const int length = static_cast<int>(GetWindowText().size());
  if (start < 0) {
    if (line_) line_->deselect();
    if (multi_) {
      QTextCursor c = multi_->textCursor();
      c.clearSelection();
      multi_->setTextCursor(c);
    }
    return;
  }
  if (end < 0 || end > length) end = length;
  start = std::min(start, length);
  if (line_) {
    line_->setSelection(start, end - start);
  } else if (multi_) {
    QTextCursor c = multi_->textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
  }
}

void EditControl::GetSel(int* start, int* end) const {
  int s = 0, e = 0;
  if (line_) {
    if (line_->hasSelectedText()) {
      s = line_->selectionStart();
      e = line_->selectionEnd();
    } else {
      s = e = line_->cursorPosition();
    }
  } else if (multi_) {
    const QTextCursor c = multi_->textCursor();
    s = c.selectionStart();
    e = c.selectionEnd();
  }
  if (start) *start = s;
  if (end) *end = e;
}

void EditControl::ReplaceSel(const std::wstring& text) {
  if (line_) line_->insert(Q(text));
  if (multi_) multi_->insertPlainText(Q(text));
}

void EditControl::SetReadOnly(bool on) {
  if (line_) line_->setReadOnly(on);
  if (multi_) multi_->setReadOnly(on);
}
bool EditControl::IsReadOnly() const {
  return line_ ? line_->isReadOnly() : multi_ && multi_->isReadOnly();
}
void EditControl::LimitText(int characters) {
  if (line_) line_->setMaxLength(characters > 0 ? characters : 32767);
}
void EditControl::ScrollCaret() {
  // A line edit keeps its caret in view by itself.
  if (multi_) multi_->ensureCursorVisible();
}
void EditControl::SetAlignment(bool center, bool right) {
  const Qt::Alignment h = center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
  if (line_) line_->setAlignment(h | Qt::AlignVCenter);
}
void EditControl::SetPassword(bool on) {
  if (line_) line_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

// Runs what is inserted through the edit's character filter, dropping what it refuses.
class EditControl::CharacterFilter : public QValidator {
 public:
  CharacterFilter(EditControl* owner, QObject* parent) : QValidator(parent), owner_(owner) {}
  State validate(QString& text, int& position) const override {
    QString kept;
    int keptBefore = position;
    for (int i = 0; i < text.size(); ++i) {
      if (owner_->OnChar(static_cast<wchar_t>(text.at(i).unicode())))
        kept += text.at(i);
      else if (i < position)
        --keptBefore;
    }
    text = kept;
    position = keptBefore;
    return Acceptable;
  }

 private:
  EditControl* owner_;
};

void EditControl::FilterInsertedText() {
  if (!line_) return;
  line_->setValidator(new CharacterFilter(this, line_));
  // The widget may outlive the control until Qt deletes it; the filter goes with the control.
  OnDestroyed([line = QPointer<QLineEdit>(line_)](Handle) {
    if (line) line->setValidator(nullptr);
  });
}

bool EditControl::OnChar(wchar_t) {
  return true;
}
void EditControl::OnKeyDown(int) {}

bool EditControl::OnWidgetEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      OnKeyDown(VirtualKeyFromQt(key->key()));
      if (IsDestroyed()) return true;
      const int k = key->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab ||
          k == Qt::Key_Backtab || k == Qt::Key_Delete)
        return false;
      // Control with a letter types the letter's control character (3 copy, 22 paste, 24 cut).
      std::wstring chars;
      if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier) && k >= Qt::Key_A &&
          k <= Qt::Key_Z)
        chars.push_back(static_cast<wchar_t>(k - Qt::Key_A + 1));
      else if (k == Qt::Key_Backspace)
        chars.push_back(L'\b');
      else
        chars = key->text().toStdWString();
      for (wchar_t ch : chars)
        if (ch != 0x7F && !OnChar(ch)) return true;
      return false;
    }
    case QEvent::FocusIn:
      if (watched == Widget()) NotifyParent(EN_SETFOCUS);
      return false;
    case QEvent::FocusOut:
      if (watched == Widget()) NotifyParent(EN_KILLFOCUS);
      return false;
    default:
      return false;
  }
}

LResult EditControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case EM_SETSEL:
      SetSel(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_GETSEL: {
      int s = 0, e = 0;
      GetSel(&s, &e);
      if (wParam) *reinterpret_cast<unsigned*>(wParam) = static_cast<unsigned>(s);
      if (lParam) *reinterpret_cast<unsigned*>(lParam) = static_cast<unsigned>(e);
      return static_cast<LResult>(MakeWParam(static_cast<unsigned>(s), static_cast<unsigned>(e)));
    }
    case EM_REPLACESEL:
      ReplaceSel(TextArg(lParam));
      return 0;
    case EM_SETREADONLY:
      SetReadOnly(wParam != 0);
      return 1;
    case EM_LIMITTEXT:
      LimitText(static_cast<int>(wParam));
      return 0;
    case EM_SCROLLCARET:
      ScrollCaret();
      return 1;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// The combo reports its list opening and closing.
class ComboWidget : public QComboBox {
 public:
  ComboWidget(QWidget* parent, ComboBoxControl* owner) : QComboBox(parent), owner_(owner) {}
  void showPopup() override {
    if (owner_) {
      WidgetDispatch scope;
      owner_->Notify(CBN_DROPDOWN);
      if (owner_) owner_->OnDropDown();  // the parent may have destroyed the combo on the notice
    }
    if (!owner_) return;
    QComboBox::showPopup();
    dropped_ = true;
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (!dropped_) return;
    dropped_ = false;
    if (owner_) {
      WidgetDispatch scope;
      owner_->OnCloseUp();
      if (owner_) owner_->Notify(CBN_CLOSEUP);
    }
  }
  bool dropped_ = false;
  ComboBoxControl* owner_;  // null once the control is going
};

ComboBoxControl::ComboBoxControl(UiWindow* parent, int id, bool editable, bool sorted)
    : Control(parent, id), sorted_(sorted) {
  SetKind(ControlKind::Combo);
  auto* combo = new ComboWidget(parent ? parent->Widget() : nullptr, this);
  combo->setEditable(editable);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(12);
  AttachWidget(combo);
  if (ListItemHeight() > 0) SetItemHeight(ListItemHeight());
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, self = GetSafeHwnd()] {
    Notify(CBN_SELCHANGE);
    if (IsWindow(self)) Notify(CBN_SELENDOK);  // unless the parent destroyed the combo on the first
  });
  if (editable) QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [this] { Notify(CBN_EDITCHANGE); });
}

ComboBoxControl::~ComboBoxControl() {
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
  if (c->isEditable()) c->setEditText(Q(text));
}

int ComboBoxControl::AddString(const std::wstring& text) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  Quiet q(this);
  int index = c->count();
  if (sorted_) index = SortedInsertPlace([c](int i) { return c->itemText(i); }, c->count(), Q(text));
  const int sel = c->currentIndex();
  c->insertItem(index, Q(text));
  if (sel < 0) c->setCurrentIndex(-1);  // a new item never selects itself
  return index;
}

int ComboBoxControl::InsertString(int index, const std::wstring& text) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  if (index < 0 || index > c->count()) index = c->count();
  Quiet q(this);
  const int sel = c->currentIndex();
  c->insertItem(index, Q(text));
  if (sel < 0) c->setCurrentIndex(-1);
  return index;
}

int ComboBoxControl::DeleteString(int index) {
  QComboBox* c = Combo();
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  Quiet q(this);
  c->removeItem(index);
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
  c->setItemData(index, QVariant::fromValue<qulonglong>(data), kItemDataRole);
  return true;
}

std::uintptr_t ComboBoxControl::GetItemData(int index) const {
  QComboBox* c = Combo();
  if (!c || index < 0 || index >= c->count()) return static_cast<std::uintptr_t>(CB_ERR);
  return static_cast<std::uintptr_t>(c->itemData(index, kItemDataRole).toULongLong());
}

int ComboBoxControl::FindStringExact(int after, const std::wstring& text) const {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  return CyclicFind(c->count(), after,
                    [&](int i) { return QString::compare(c->itemText(i), Q(text), Qt::CaseInsensitive) == 0; });
}

int ComboBoxControl::SelectString(int after, const std::wstring& prefix) {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  const int i =
      CyclicFind(c->count(), after, [&](int k) { return c->itemText(k).startsWith(Q(prefix), Qt::CaseInsensitive); });
  return i < 0 ? CB_ERR : SetCurSel(i);
}

void ComboBoxControl::SetItemHeight(int pixels) {
  QComboBox* c = Combo();
  if (!c || pixels <= 0) return;
  c->view()->setStyleSheet(QString("QAbstractItemView::item { min-height: %1px; }").arg(pixels));
  c->setProperty("itemHeight", pixels);
}

int ComboBoxControl::GetItemHeight() const {
  QComboBox* c = Combo();
  if (!c) return CB_ERR;
  const QVariant v = c->property("itemHeight");
  return v.isValid() ? v.toInt() : c->fontMetrics().height() + 2;
}

void ComboBoxControl::ShowDropDown(bool show) {
  if (QComboBox* c = Combo()) show ? c->showPopup() : c->hidePopup();
}

bool ComboBoxControl::GetDroppedState() const {
  auto* c = dynamic_cast<ComboWidget*>(Combo());
  return c && c->dropped_;
}

LResult ComboBoxControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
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
      return index >= 0 && index < GetCount() ? static_cast<LResult>(GetLBText(index).size()) : CB_ERR;
    case CB_GETLBTEXT:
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
      return 1;
    case CB_GETDROPPEDSTATE:
      return GetDroppedState() ? 1 : 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
ListBoxControl::ListBoxControl(UiWindow* parent, int id, bool sorted) : Control(parent, id), sorted_(sorted) {
  SetKind(ControlKind::List);
  auto* list = new QListWidget(parent ? parent->Widget() : nullptr);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  AttachWidget(list);
  WatchEvents(list->viewport());
  if (ListItemHeight() > 0) SetItemHeight(ListItemHeight());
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
  return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
}

int ListBoxControl::SetCurSel(int index) {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  Quiet q(this);
  if (index < 0 || index >= l->count()) {
    l->setCurrentRow(-1);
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
  const QModelIndex i = l->indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

void ListBoxControl::SetTopIndex(int index) {
  QListWidget* l = List();
  if (l && index >= 0 && index < l->count()) l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
}

int ListBoxControl::FindString(int after, const std::wstring& prefix) const {
  QListWidget* l = List();
  if (!l) return LB_ERR;
  return CyclicFind(l->count(), after,
                    [&](int i) { return l->item(i)->text().startsWith(Q(prefix), Qt::CaseInsensitive); });
}

void ListBoxControl::SetItemHeight(int pixels) {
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
      return static_cast<LResult>(GetItemData(index));
    case LB_GETTOPINDEX:
      return GetTopIndex();
    case LB_SETTOPINDEX:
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

// ---------------------------------------------------------------------------------------------
namespace {
unsigned ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
      return SB_THUMBTRACK;
    default:
      return SB_ENDSCROLL;
  }
}

// Tells the control's parent of a scroll; false when the control did not outlive the notice (a
// parent may destroy it on any notice), and then nothing more of it may be used. By handle, so a
// notice that comes late finds a control that went in the meantime gone.
bool SendScroll(Handle control, bool vertical, unsigned code, int pos) {
  MessageWindow* window = FromHandle(control);
  if (!window) return false;
  {
    WidgetDispatch scope;
    if (MessageWindow* p = window->GetParent())
      SendMessage(p->GetSafeHwnd(), vertical ? WM_VSCROLL : WM_HSCROLL, MakeWParam(code, static_cast<unsigned>(pos)),
                  static_cast<LParam>(control));
  }
  return IsWindow(control);
}

// A step or a thumb's release, then the end of the scroll while the control stands.
void SendScrollAndEnd(Handle control, bool vertical, unsigned code, int pos, int endPos) {
  if (SendScroll(control, vertical, code, pos)) SendScroll(control, vertical, SB_ENDSCROLL, endPos);
}
}  // namespace

ScrollBarControl::ScrollBarControl(UiWindow* parent, int id, bool vertical) : Control(parent, id) {
  SetKind(vertical ? ControlKind::VScroll : ControlKind::HScroll);
  auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
  bar->setRange(0, 100);
  bar->setPageStep(1);  // as a windows scroll bar with no page set: the smallest thumb
  AttachWidget(bar);
  const Handle self = GetSafeHwnd();
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [self, vertical, bar](int action) {
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // The parent decides where a line or page click leads.
    bar->setSliderPosition(bar->value());
    SendScrollAndEnd(self, vertical, ScrollCode(action), bar->value(), 0);
  });
  QObject::connect(bar, &QAbstractSlider::sliderMoved, bar,
                   [self, vertical](int pos) { SendScroll(self, vertical, SB_THUMBTRACK, pos); });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [self, vertical, bar] {
    SendScrollAndEnd(self, vertical, SB_THUMBPOSITION, bar->sliderPosition(), 0);
  });
}

int ScrollBarControl::StepPosition(unsigned code, int thumbPos) const {
  int min = 0, max = 0;
  GetScrollRange(&min, &max);
  const int now = GetScrollPos();
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
      return now > min ? now - 1 : now;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      return now < max ? now + 1 : now;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return thumbPos;
    default:
      return now;
  }
}

QScrollBar* ScrollBarControl::Bar() const {
  return qobject_cast<QScrollBar*>(Widget());
}
void ScrollBarControl::SetScrollRange(int min, int max) {
  if (Bar()) Bar()->setRange(min, std::max(min, max));
}
void ScrollBarControl::GetScrollRange(int* min, int* max) const {
  if (min) *min = Bar() ? Bar()->minimum() : 0;
  if (max) *max = Bar() ? Bar()->maximum() : 0;
}
int ScrollBarControl::SetScrollPos(int pos) {
  QScrollBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  b->setValue(pos);
  return old;
}
int ScrollBarControl::GetScrollPos() const {
  return Bar() ? Bar()->value() : 0;
}
void ScrollBarControl::SetPageSize(int page) {
  if (Bar() && page > 0) Bar()->setPageStep(page);
}

LResult ScrollBarControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case SBM_SETPOS:
      return SetScrollPos(static_cast<int>(wParam));
    case SBM_GETPOS:
      return GetScrollPos();
    case SBM_SETRANGE:
      SetScrollRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case SBM_GETRANGE:
      GetScrollRange(reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
SliderControl::SliderControl(UiWindow* parent, int id, bool vertical) : Control(parent, id) {
  SetKind(ControlKind::Slider);
  auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, parent ? parent->Widget() : nullptr);
  slider->setRange(0, 100);
  AttachWidget(slider);
  const Handle self = GetSafeHwnd();
  QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [self, vertical, slider](int action) {
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;
    // The slider moves itself; the parent hears of it once the new position holds, when the
    // control is still there by then.
    QMetaObject::invokeMethod(
        slider,
        [self, vertical, slider, action] {
          SendScrollAndEnd(self, vertical, ScrollCode(action), slider->value(), slider->value());
        },
        Qt::QueuedConnection);
  });
  QObject::connect(slider, &QAbstractSlider::sliderMoved, slider,
                   [self, vertical](int pos) { SendScroll(self, vertical, SB_THUMBTRACK, pos); });
  QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [self, vertical, slider] {
    SendScrollAndEnd(self, vertical, SB_THUMBPOSITION, slider->value(), slider->value());
  });
}

QSlider* SliderControl::Slider() const {
  return qobject_cast<QSlider*>(Widget());
}
void SliderControl::SetRange(int min, int max) {
  if (Slider()) Slider()->setRange(min, std::max(min, max));
}
int SliderControl::GetRangeMin() const {
  return Slider() ? Slider()->minimum() : 0;
}
int SliderControl::GetRangeMax() const {
  return Slider() ? Slider()->maximum() : 0;
}
void SliderControl::SetPos(int pos) {
  if (Slider()) Slider()->setValue(pos);
}
int SliderControl::GetPos() const {
  return Slider() ? Slider()->value() : 0;
}
void SliderControl::SetLineSize(int size) {
  if (Slider()) Slider()->setSingleStep(size);
}
void SliderControl::SetPageSize(int size) {
  if (Slider()) Slider()->setPageStep(size);
}
void SliderControl::SetTicFreq(int freq) {
  if (!Slider()) return;
  Slider()->setTickInterval(freq);
  Slider()->setTickPosition(freq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
}

LResult SliderControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case TBM_GETPOS:
      return GetPos();
    case TBM_SETPOS:
      SetPos(static_cast<int>(lParam));
      return 0;
    case TBM_GETRANGEMIN:
      return GetRangeMin();
    case TBM_GETRANGEMAX:
      return GetRangeMax();
    case TBM_SETRANGE:
      SetRange(static_cast<int>(LoWord(static_cast<std::uintptr_t>(lParam))),
               static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam))));
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
ProgressControl::ProgressControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Progress);
  auto* bar = new QProgressBar(parent ? parent->Widget() : nullptr);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  AttachWidget(bar);
}

QProgressBar* ProgressControl::Bar() const {
  return qobject_cast<QProgressBar*>(Widget());
}
void ProgressControl::SetRange(int min, int max) {
  if (Bar()) Bar()->setRange(min, std::max(min, max));
}
int ProgressControl::SetPos(int pos) {
  QProgressBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
  return old;
}
int ProgressControl::GetPos() const {
  return Bar() ? Bar()->value() : 0;
}
void ProgressControl::SetStep(int step) {
  step_ = step;
}
int ProgressControl::StepIt() {
  QProgressBar* b = Bar();
  if (!b) return 0;
  const int old = b->value();
  int next = old + step_;
  if (next > b->maximum()) next = b->minimum() + (next - b->maximum());
  b->setValue(std::clamp(next, b->minimum(), b->maximum()));
  return old;
}

LResult ProgressControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case PBM_SETRANGE: {
      const int old = MakeWParam(static_cast<unsigned>(Bar() ? Bar()->minimum() : 0),
                                 static_cast<unsigned>(Bar() ? Bar()->maximum() : 0));
      SetRange(static_cast<int>(LoWord(static_cast<std::uintptr_t>(lParam))),
               static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam))));
      return old;
    }
    case PBM_SETPOS:
      return SetPos(static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(GetPos() + static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case PBM_SETSTEP: {
      const int old = step_;
      SetStep(static_cast<int>(wParam));
      return old;
    }
    case PBM_STEPIT:
      return StepIt();
    case PBM_GETPOS:
      return GetPos();
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
TreeControl::TreeControl(UiWindow* parent, int id, bool checkBoxes) : Control(parent, id) {
  SetKind(ControlKind::Tree);
  auto* tree = new QTreeWidget(parent ? parent->Widget() : nullptr);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setProperty("checkBoxes", checkBoxes);
  AttachWidget(tree);
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
    TreeNotify n;
    n.code = TVN_SELCHANGED;
    n.itemOld = IdOf(before);
    n.itemNew = IdOf(now);
    NotifyParent(n);
  });
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this] {
    NotifyHeader n;
    n.code = NM_CLICK;
    NotifyParent(n);
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] {
    NotifyHeader n;
    n.code = NM_DBLCLK;
    NotifyParent(n);
  });
}

QTreeWidget* TreeControl::Tree() const {
  return qobject_cast<QTreeWidget*>(Widget());
}

TreeItem TreeControl::IdOf(const QTreeWidgetItem* item) const {
  return item ? static_cast<TreeItem>(item->data(0, kTreeIdRole).toULongLong()) : 0;
}

QTreeWidgetItem* TreeControl::ItemOf(TreeItem id) const {
  QTreeWidget* t = Tree();
  if (!t || id == 0 || id == TVI_ROOT) return nullptr;
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if (IdOf(*it) == id) return *it;
  return nullptr;
}

TreeItem TreeControl::InsertItem(const std::wstring& text, TreeItem parent, TreeItem after) {
  QTreeWidget* t = Tree();
  if (!t) return 0;
  QTreeWidgetItem* p = parent == TVI_ROOT || parent == 0 ? nullptr : ItemOf(parent);
  if (parent != TVI_ROOT && parent != 0 && !p) return 0;
  auto* item = new QTreeWidgetItem(QStringList(Q(text)));
  const TreeItem id = next_++;
  item->setData(0, kTreeIdRole, QVariant::fromValue<qulonglong>(id));
  item->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(0));
  if (t->property("checkBoxes").toBool()) item->setCheckState(0, Qt::Unchecked);
  const int count = p ? p->childCount() : t->topLevelItemCount();
  int index = count;
  if (after == TVI_FIRST) {
    index = 0;
  } else if (after != TVI_LAST) {
    if (QTreeWidgetItem* a = ItemOf(after)) index = (p ? p->indexOfChild(a) : t->indexOfTopLevelItem(a)) + 1;
  }
  if (p)
    p->insertChild(index, item);
  else
    t->insertTopLevelItem(index, item);
  return id;
}

bool TreeControl::DeleteItem(TreeItem id) {
  if (id == TVI_ROOT) {
    DeleteAllItems();
    return true;
  }
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  delete i;
  return true;
}

void TreeControl::DeleteAllItems() {
  if (QTreeWidget* t = Tree()) t->clear();
}

bool TreeControl::SetItemText(TreeItem id, const std::wstring& text) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setText(0, Q(text));
  return true;
}

std::wstring TreeControl::GetItemText(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i ? i->text(0).toStdWString() : std::wstring();
}

bool TreeControl::SetItemData(TreeItem id, std::uintptr_t data) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

std::uintptr_t TreeControl::GetItemData(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i ? static_cast<std::uintptr_t>(i->data(0, kItemDataRole).toULongLong()) : 0;
}

TreeItem TreeControl::GetRootItem() const {
  QTreeWidget* t = Tree();
  return t && t->topLevelItemCount() ? IdOf(t->topLevelItem(0)) : 0;
}

TreeItem TreeControl::GetChildItem(TreeItem id) const {
  if (id == TVI_ROOT || id == 0) return GetRootItem();
  QTreeWidgetItem* i = ItemOf(id);
  return i && i->childCount() ? IdOf(i->child(0)) : 0;
}

TreeItem TreeControl::GetNextSiblingItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return 0;
  QTreeWidgetItem* p = i->parent();
  QTreeWidget* t = Tree();
  const int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  const int count = p ? p->childCount() : t->topLevelItemCount();
  if (index + 1 >= count) return 0;
  return IdOf(p ? p->child(index + 1) : t->topLevelItem(index + 1));
}

TreeItem TreeControl::GetPrevSiblingItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return 0;
  QTreeWidgetItem* p = i->parent();
  QTreeWidget* t = Tree();
  const int index = p ? p->indexOfChild(i) : t->indexOfTopLevelItem(i);
  if (index <= 0) return 0;
  return IdOf(p ? p->child(index - 1) : t->topLevelItem(index - 1));
}

TreeItem TreeControl::GetParentItem(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i ? IdOf(i->parent()) : 0;
}

TreeItem TreeControl::GetSelectedItem() const {
  QTreeWidget* t = Tree();
  return t ? IdOf(t->currentItem()) : 0;
}

bool TreeControl::SelectItem(TreeItem id) {
  QTreeWidget* t = Tree();
  if (!t) return false;
  if (id == 0) {
    t->setCurrentItem(nullptr);
    return true;
  }
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  t->setCurrentItem(i);
  return true;
}

bool TreeControl::Expand(TreeItem id, bool expand) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setExpanded(expand);
  return true;
}

bool TreeControl::SetCheck(TreeItem id, bool checked) {
  QTreeWidgetItem* i = ItemOf(id);
  if (!i) return false;
  i->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool TreeControl::GetCheck(TreeItem id) const {
  QTreeWidgetItem* i = ItemOf(id);
  return i && i->checkState(0) == Qt::Checked;
}

int TreeControl::GetCount() const {
  QTreeWidget* t = Tree();
  int count = 0;
  if (t)
    for (QTreeWidgetItemIterator it(t); *it; ++it) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
ListViewControl::ListViewControl(UiWindow* parent, int id, bool checkBoxes) : Control(parent, id) {
  SetKind(ControlKind::ListView);
  auto* list = new QTreeWidget(parent ? parent->Widget() : nullptr);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setColumnCount(0);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setProperty("checkBoxes", checkBoxes);
  list->header()->setStretchLastSection(true);
  AttachWidget(list);
  QObject::connect(list, &QTreeWidget::currentItemChanged, list, [this, list](QTreeWidgetItem* now) {
    ListViewNotify n;
    n.code = LVN_ITEMCHANGED;
    n.item = now ? list->indexOfTopLevelItem(now) : -1;
    n.selected = now != nullptr;
    NotifyParent(n);
  });
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [this, list](QTreeWidgetItem* item, int column) {
    ListViewNotify n;
    n.code = NM_DBLCLK;
    n.item = list->indexOfTopLevelItem(item);
    n.subItem = column;
    NotifyParent(n);
  });
}

QTreeWidget* ListViewControl::List() const {
  return qobject_cast<QTreeWidget*>(Widget());
}

int ListViewControl::InsertColumn(int column, const std::wstring& heading, int width) {
  QTreeWidget* l = List();
  if (!l) return -1;
  QStringList labels;
  for (int i = 0; i < l->columnCount(); ++i) labels << l->headerItem()->text(i);
  column = std::clamp(column, 0, static_cast<int>(labels.size()));
  labels.insert(column, Q(heading));
  l->setColumnCount(static_cast<int>(labels.size()));
  l->setHeaderLabels(labels);
  l->setColumnWidth(column, width);
  return column;
}

int ListViewControl::InsertItem(int index, const std::wstring& text) {
  QTreeWidget* l = List();
  if (!l) return -1;
  if (index < 0 || index > l->topLevelItemCount()) index = l->topLevelItemCount();
  auto* item = new QTreeWidgetItem(QStringList(Q(text)));
  item->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(0));
  if (l->property("checkBoxes").toBool()) item->setCheckState(0, Qt::Unchecked);
  l->insertTopLevelItem(index, item);
  return index;
}

bool ListViewControl::SetItemText(int index, int subItem, const std::wstring& text) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount() || subItem < 0) return false;
  l->topLevelItem(index)->setText(subItem, Q(text));
  return true;
}

std::wstring ListViewControl::GetItemText(int index, int subItem) const {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return {};
  return l->topLevelItem(index)->text(subItem).toStdWString();
}

bool ListViewControl::SetItemData(int index, std::uintptr_t data) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  l->topLevelItem(index)->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

std::uintptr_t ListViewControl::GetItemData(int index) const {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return 0;
  return static_cast<std::uintptr_t>(l->topLevelItem(index)->data(0, kItemDataRole).toULongLong());
}

bool ListViewControl::DeleteItem(int index) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  delete l->takeTopLevelItem(index);
  return true;
}

void ListViewControl::DeleteAllItems() {
  if (QTreeWidget* l = List()) l->clear();
}

int ListViewControl::GetItemCount() const {
  return List() ? List()->topLevelItemCount() : 0;
}

int ListViewControl::GetSelectionMark() const {
  QTreeWidget* l = List();
  return l && l->currentItem() ? l->indexOfTopLevelItem(l->currentItem()) : -1;
}

bool ListViewControl::SetItemSelected(int index, bool selected) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  if (selected)
    l->setCurrentItem(l->topLevelItem(index));
  else
    l->topLevelItem(index)->setSelected(false);
  return true;
}

bool ListViewControl::IsItemSelected(int index) const {
  QTreeWidget* l = List();
  return l && index >= 0 && index < l->topLevelItemCount() && l->topLevelItem(index)->isSelected();
}

bool ListViewControl::SetCheck(int index, bool checked) {
  QTreeWidget* l = List();
  if (!l || index < 0 || index >= l->topLevelItemCount()) return false;
  l->topLevelItem(index)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool ListViewControl::GetCheck(int index) const {
  QTreeWidget* l = List();
  return l && index >= 0 && index < l->topLevelItemCount() && l->topLevelItem(index)->checkState(0) == Qt::Checked;
}

// ---------------------------------------------------------------------------------------------
TabControl::TabControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Tab);
  auto* tabs = new QTabBar(parent ? parent->Widget() : nullptr);
  tabs->setDrawBase(true);
  tabs->setExpanding(false);
  AttachWidget(tabs);
  QObject::connect(tabs, &QTabBar::currentChanged, tabs, [this] {
    if (IsQuiet()) return;
    NotifyHeader n;
    n.code = TCN_SELCHANGE;
    NotifyParent(n);
  });
}

QTabBar* TabControl::Tabs() const {
  return qobject_cast<QTabBar*>(Widget());
}
int TabControl::InsertItem(int index, const std::wstring& text) {
  QTabBar* t = Tabs();
  if (!t) return -1;
  Quiet q(this);
  return t->insertTab(index, Q(text));
}
int TabControl::GetItemCount() const {
  return Tabs() ? Tabs()->count() : 0;
}
int TabControl::GetCurSel() const {
  return Tabs() ? Tabs()->currentIndex() : -1;
}
int TabControl::SetCurSel(int index) {
  QTabBar* t = Tabs();
  if (!t || index < 0 || index >= t->count()) return -1;
  Quiet q(this);
  const int old = t->currentIndex();
  t->setCurrentIndex(index);
  return old;
}
bool TabControl::DeleteItem(int index) {
  QTabBar* t = Tabs();
  if (!t || index < 0 || index >= t->count()) return false;
  Quiet q(this);
  t->removeTab(index);
  return true;
}

// ---------------------------------------------------------------------------------------------
FrameControl::FrameControl(UiWindow* parent, int id, bool border) : Control(parent, id) {
  SetKind(ControlKind::Frame);
  auto* frame = new QFrame(parent ? parent->Widget() : nullptr);
  if (border) frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  AttachWidget(frame);
}

// ---------------------------------------------------------------------------------------------
std::unique_ptr<Control> CreateControl(UiWindow* parent, const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static: {
      auto c = std::make_unique<StaticControl>(parent, t.id);
      // A label one line high stays on its line, centred beside its edit.
      if (t.Has("nowrap") || t.height < 16) c->SetWordWrap(false);
      c->SetAlignment(t.Has("center"), t.Has("right"));
      if (t.Has("sunken")) c->Label()->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      return c;
    }
    case ControlKind::Edit: {
      if (t.Has("number")) return CInputMaskEdit::Make(parent, t);
      auto c = std::make_unique<EditControl>(parent, t.id, t.Has("multiline"));
      c->SetReadOnly(t.Has("readonly"));
      c->SetAlignment(t.Has("center"), t.Has("right"));
      c->SetPassword(t.Has("password"));
      return c;
    }
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Group: {
      auto c = std::make_unique<ButtonControl>(parent, t.id, t.kind);
      if (t.Has("default")) c->SetDefault(true);
      c->SetGroupStart(t.Has("group"));
      if (auto* cb = qobject_cast<QCheckBox*>(c->Widget()); cb && t.Has("tristate")) cb->setTristate(true);
      return c;
    }
    case ControlKind::Combo:
      return std::make_unique<ComboBoxControl>(parent, t.id, t.Has("dropdown"), t.Has("sort"));
    case ControlKind::List:
      return std::make_unique<ListBoxControl>(parent, t.id, t.Has("sort"));
    case ControlKind::HScroll:
    case ControlKind::VScroll:
      return std::make_unique<ScrollBarControl>(parent, t.id, t.kind == ControlKind::VScroll);
    case ControlKind::Slider:
      return std::make_unique<SliderControl>(parent, t.id, t.Has("vertical"));
    case ControlKind::Progress:
      return std::make_unique<ProgressControl>(parent, t.id);
    case ControlKind::Tree:
      return std::make_unique<TreeControl>(parent, t.id, t.Has("checkboxes"));
    case ControlKind::ListView: {
      auto c = std::make_unique<ListViewControl>(parent, t.id, t.Has("checkboxes"));
      if (t.Has("noheader")) c->List()->setHeaderHidden(true);
      return c;
    }
    case ControlKind::Tab:
      return std::make_unique<TabControl>(parent, t.id);
    case ControlKind::Frame:
      return std::make_unique<FrameControl>(parent, t.id, t.Has("border"));
    case ControlKind::IpAddress:
      return std::make_unique<IpAddressControl>(parent, t.id);
  }
  return nullptr;
}

}  // namespace platform
