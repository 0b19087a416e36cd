/*
 * Gives the combo boxes one shared tip window. Shared counts the CTTComboBox objects alive: the
 * first creates the TipWindowImpl and the last deletes it. OnWidgetEvent watches the dropped
 * list's viewport and container, the line edit and the combo itself, and calls ShowTip or HideTip.
 * ShowTip places the label over the text's area and starts a timer whose WM_TIMER reaches the tip
 * window, which then hides the label. shownItem remembers the list row the tip belongs to, so
 * moving within that row leaves the tip alone. Disabled rows live in the flags of a
 * QStandardItemModel, and clicks on them are swallowed.
 */
#include "platform/ui/tip_combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/core/timers.h"
#include "platform/ui/dc.h"

namespace platform {
namespace {

constexpr TimerId kHideTimer = 1;
constexpr unsigned kTipMs = 9000;

// The one tip window: a frameless label above everything, never taking the focus.
class TipWindowImpl : public UiWindow {
 public:
  TipWindowImpl() {
    auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    // Transparent for the mouse, so the list beneath still gets the moves and clicks that decide
    // what the tip shows.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(MakeFont(SystemFont(SystemFontKind::Status)));
    label->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid black; }")
            .arg(ToQColor(GetSysColor(COLOR_INFOBK)).name(), ToQColor(GetSysColor(COLOR_INFOTEXT)).name()));
    AttachWidget(label);
  }
  QLabel* Label() const { return static_cast<QLabel*>(Widget()); }
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override {
    if (message == WM_TIMER && wParam == kHideTimer) {
      KillTimer(GetSafeHwnd(), kHideTimer);
      Hide();
      return 0;
    }
    return UiWindow::WindowProc(message, wParam, lParam);
  }
  void Hide() {
    if (Label()) Label()->hide();
    // Forgetting the row makes the next move onto it show the tip again.
    shownItem = -1;
  }
  int shownItem = -1;
};

struct Shared {
  TipWindowImpl* tip = nullptr;
  int users = 0;
};
Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

CTTComboBox::CTTComboBox(UiWindow* parent, int id, bool editable, bool sorted)
    : ComboBoxControl(parent, id, editable, sorted) {
  auto& s = shared();
  // The first combo creates the tip window, and each combo adds itself to the count the destructor
  // lowers.
  if (!s.tip) s.tip = new TipWindowImpl;
  ++s.users;
  QComboBox* c = Combo();
  // A standard model, so that items can be disabled.
  c->setModel(new QStandardItemModel(c));
  c->setMouseTracking(true);
  QAbstractItemView* view = c->view();
  view->setMouseTracking(true);
  view->viewport()->setMouseTracking(true);
  WatchEvents(view->viewport());
  // The list's parent widget is the popup that appears when the list drops; the Show handler below
  // moves it.
  if (QWidget* container = view->parentWidget()) WatchEvents(container);
  view_ = view;
  if (c->lineEdit()) {
    c->lineEdit()->setMouseTracking(true);
    WatchEvents(c->lineEdit());
  }
}

CTTComboBox::~CTTComboBox() {
  auto& s = shared();
  // Only the last combo deletes the window; the others just hide it, since the tip may be showing
  // for the combo that is going away.
  if (--s.users == 0) {
    delete s.tip;
    s.tip = nullptr;
  } else if (s.tip) {
    s.tip->Hide();
  }
}

std::unique_ptr<Control> CTTComboBox::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CTTComboBox>(parent, t.id, t.Has("dropdown"), t.Has("sort"));
}

void CTTComboBox::SetItemTip(int index, const std::wstring& tip) {
  // Removing the entry sends the row back to its own text, which shows only when it doesn't fit.
  if (tip.empty())
    tipTable_.erase(index);
  else
    tipTable_[index] = tip;
}

std::wstring CTTComboBox::ItemTip(int index) const {
  const auto entry = tipTable_.find(index);
  return entry == tipTable_.end() ? std::wstring() : entry->second;
}

void CTTComboBox::SetItemDisabled(int index, bool disabled) {
  auto* model = qobject_cast<QStandardItemModel*>(Combo()->model());
  if (!model || index < 0 || index >= model->rowCount()) return;
  QStandardItem* item = model->item(index);
  Qt::ItemFlags f = item->flags();
  // A disabled row is made unselectable as well as greyed, so the view cannot make it current.
  item->setFlags(disabled ? (f & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable))
                          : (f | Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

bool CTTComboBox::IsItemDisabled(int index) const {
  auto* model = qobject_cast<QStandardItemModel*>(Combo()->model());
  if (!model || index < 0 || index >= model->rowCount()) return false;
  return !(model->item(index)->flags() & Qt::ItemIsEnabled);
}

bool CTTComboBox::TipVisible() {
  auto* tip = shared().tip;
  return tip && tip->Label() && tip->Label()->isVisible();
}

std::wstring CTTComboBox::TipText() {
  auto* tip = shared().tip;
  return tip && tip->Label() ? tip->Label()->text().toStdWString() : std::wstring();
}

Handle CTTComboBox::TipWindow() {
  return shared().tip ? shared().tip->GetSafeHwnd() : 0;
}

int CTTComboBox::ShownItem() {
  return shared().tip ? shared().tip->shownItem : -1;
}

void CTTComboBox::HideTip() {
  if (auto* tip = shared().tip) {
    KillTimer(tip->GetSafeHwnd(), kHideTimer);
    tip->Hide();
  }
}

void CTTComboBox::ShowTip(QWidget* part, const QRect& area, const std::wstring& text, bool fromTable) {
  auto* tip = shared().tip;
  if (!tip || !tip->Label()) return;
  QLabel* label = tip->Label();
  const QString s = QString::fromStdWString(text);
  const int width = label->fontMetrics().horizontalAdvance(s);
  // Text without a table entry that fits its area needs no tip: text 80 pixels wide in a 100-pixel
  // area hides it, while a table tip shows even when it is short.
  if ((!fromTable && width <= area.width()) || s.isEmpty()) {
    HideTip();
    return;
  }
  // The tip covers the area grown by 2 pixels on each side and widens to hold the text. Example: a
  // 100x16 area and text 150 wide give a 104x20 rectangle and a label 158 wide and at least 20
  // high.
  const QRect grown = area.adjusted(-2, -2, 2, 2);
  const QPoint topLeft = part->mapToGlobal(grown.topLeft());
  label->setText(s);
  label->setGeometry(topLeft.x(), topLeft.y(), std::max(grown.width(), width + 8),
                     std::max(grown.height(), label->fontMetrics().height() + 4));
  label->show();
  label->raise();
  // Each show restarts the hide timer, so the tip stays up 9 s from its latest show.
  SetTimer(tip->GetSafeHwnd(), kHideTimer, kTipMs);
}

void CTTComboBox::OnCloseUp() {
  HideTip();
}

bool CTTComboBox::OnWidgetEvent(QObject* watched, QEvent* event) {
  QComboBox* c = Combo();
  if (!c) return false;
  // Not c->view(): asked while the combo builds its list, it would build another.
  QAbstractItemView* view = view_;
  auto* tip = shared().tip;

  // The dropped list: placed by the alignment when it is wider than the combo.
  if (view && watched == view->parentWidget() && event->type() == QEvent::Show && alignment_ != AlignLeft) {
    auto* container = view->parentWidget();
    const int extra = container->width() - c->width();
    if (extra > 0) container->move(container->x() - (alignment_ == AlignRight ? extra : extra / 2), container->y());
    return false;
  }

  if (view && watched == view->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        if (!tips_) return false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = view->indexAt(p);
        // A point below the last row, or outside the viewport, has no row, so the tip goes.
        if (!index.isValid() || !view->viewport()->rect().contains(p)) {
          HideTip();
          return false;
        }
        // The same row with its tip already up is left alone, so the timer is not restarted on
        // every move.
        if (tip && index.row() == tip->shownItem && TipVisible()) return false;
        auto entry = tipTable_.find(index.row());
        const bool fromTable = entry != tipTable_.end();
        const std::wstring text = fromTable ? entry->second : c->itemText(index.row()).toStdWString();
        ShowTip(view->viewport(), view->visualRect(index), text, fromTable);
        // The row is recorded only when ShowTip really showed the tip; -1 when the text fitted and
        // the tip was hidden.
        if (tip) tip->shownItem = TipVisible() ? index.row() : -1;
        return false;
      }
      case QEvent::Leave:
        HideTip();
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        return index.isValid() && IsItemDisabled(index.row());  // swallowed on a disabled item
      }
      default:
        return false;
    }
  }

  const bool onEdit = c->lineEdit() && watched == c->lineEdit();
  if (watched == Widget() || onEdit) {
    switch (event->type()) {
      case QEvent::ToolTip: {  // the mouse rests on the combo
        // True in both cases, so Qt's own tooltip never appears over the combo.
        if (!tips_) return true;
        if (onEdit) {
          ShowTip(c->lineEdit(), c->lineEdit()->rect(), c->lineEdit()->text().toStdWString(), false);
          return true;
        }
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const QRect button = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, c);
        // The closed combo's text area: the rect inset by 2 pixels, less the width of the arrow
        // button.
        QRect area = c->rect().adjusted(2, 2, -2, -2);
        area.setRight(area.right() - button.width());
        const int sel = c->currentIndex();
        auto entry = tipTable_.find(sel);
        // currentIndex is -1 when nothing is selected; the table is used only for a real row.
        const bool fromTable = sel >= 0 && entry != tipTable_.end();
        ShowTip(c, area, fromTable ? entry->second : c->currentText().toStdWString(), fromTable);
        return true;
      }
      case QEvent::Leave:
        HideTip();
        return false;
      case QEvent::MouseButtonPress:
        // The tip is hidden before the base handler runs, which may drop the list.
        if (TipVisible()) HideTip();
        return ComboBoxControl::OnWidgetEvent(watched, event);
      default:
        return ComboBoxControl::OnWidgetEvent(watched, event);
    }
  }
  return ComboBoxControl::OnWidgetEvent(watched, event);
}

}  // namespace platform
