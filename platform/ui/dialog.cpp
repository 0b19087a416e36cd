/*
 * Runs template-built dialogs on Qt: Build loads the template, makes a DialogWidget and one
 * Control per template entry placed in dialog units, and DoModal, Create or CreateChild then show
 * it. The widget turns Escape, Enter, the close box and right clicks into messages sent to the
 * dialog's own handle, so WindowProc routes them to OnCommand, OnOK, OnCancel and the bound
 * handlers. The flags creating_ and closing_ drop WM_COMMAND and WM_NOTIFY while controls are
 * being made or destroyed. EndDialog records the result and ends exec or hides the widget; DoModal
 * then destroys the window, and since built_ stays set a dialog object is built only once.
 */
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/dc.h"
#include "platform/ui/display.h"
#include "platform/ui/input.h"

namespace platform {
namespace {

// Escape and the close box go to the dialog's OnCancel; the dialog alone ends itself.
class DialogWidget : public QDialog {
 public:
  // Keeps a pointer to the dialog without owning it; key and close events go back to it through
  // SendMessage on its handle.
  explicit DialogWidget(QWidget* owner, Dialog* dialog) : QDialog(owner), dialog_(dialog) {}
  // Qt's reject (Escape) and accept do not close the widget themselves: both become a BN_CLICKED
  // command, so the dialog's OnCancel or OnOK decides whether EndDialog runs.
  void reject() override { SendMessage(dialog_->GetSafeHwnd(), WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); }
  void accept() override { SendMessage(dialog_->GetSafeHwnd(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Ignored so Qt never closes the widget on its own; WM_CLOSE reaches WindowProc, which calls
    // OnCancel.
    e->ignore();
    SendMessage(dialog_->GetSafeHwnd(), WM_CLOSE);
  }
  // A right click on the dialog itself (controls keep their own menus): WM_CONTEXTMENU with the
  // screen point, where a dialog offers what the window menu holds elsewhere.
  void contextMenuEvent(QContextMenuEvent* e) override {
    SendMessage(dialog_->GetSafeHwnd(), WM_CONTEXTMENU, dialog_->GetSafeHwnd(),
                MakeLParam(e->globalPos().x(), e->globalPos().y()));
  }
  // Enter presses the default button; a dialog window without one hears IDOK all the same.
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Only a top-level dialog without a visible default button takes Enter here; otherwise
    // QDialog's own key handling gets it.
    if (enter && isWindow() && !HasDefaultButton()) {
      SendMessage(dialog_->GetSafeHwnd(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  bool HasDefaultButton() const {
    // A hidden default button does not count, so Enter then still reaches IDOK.
    for (const QPushButton* b : findChildren<QPushButton*>())
      if (b->isDefault() && b->isVisible()) return true;
    return false;
  }
  Dialog* dialog_;
};

}  // namespace

Dialog::Dialog(int templateId, MessageWindow* parent) : UiWindow(parent), templateId_(templateId) {}

Dialog::~Dialog() {
  // Set first so that notifications the controls send while they are destroyed are dropped by
  // WindowProc; the controls go before the window that holds their widgets.
  closing_ = true;
  controls_.clear();
  DestroyWindowNow();
}

QFont Dialog::DialogFont() {
  QFont f = QApplication::font();
  // A pixel size rather than a point size, so the dialog-unit bases computed from this font in
  // Build change only with the tablet switch.
  f.setPixelSize(TabletLayout() ? 18 : 13);
  return f;
}

Rect Dialog::MapDialogRect(int x, int y, int width, int height) const {
  // Horizontal units are quarters and vertical units eighths of the font's base width and height,
  // rounded to nearest: with baseX 6 and baseY 13, x 10 maps to (60+2)/4 = 15 and y 8 to (104+4)/8
  // = 13. Right and bottom are mapped from x+width and y+height, so rounding does not add up along
  // a row of controls.
  auto mx = [this](int v) { return (v * baseX_ + 2) / 4; };
  auto my = [this](int v) { return (v * baseY_ + 4) / 8; };
  return Rect{mx(x), my(y), mx(x + width), my(y + height)};
}

void Dialog::NextDlgCtrl() {
  QWidget* w = Widget();
  if (!w) return;
  QWidget* from = QApplication::focusWidget();
  // With the focus outside this dialog, or nowhere, the walk starts at the dialog itself.
  if (!from || !w->isAncestorOf(from)) from = w;
  // Walks Qt's focus chain once around and stops where it started; if no later widget qualifies,
  // the focus stays where it was.
  for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
    // Skips widgets of other windows, hidden or disabled ones, and those that Tab cannot focus.
    if (next != w && w->isAncestorOf(next) && next->isVisibleTo(w) && next->isEnabled() &&
        (next->focusPolicy() & Qt::TabFocus)) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void Dialog::SetClientSize(int width, int height) {
  // A fixed size, so the user cannot resize the dialog.
  if (QWidget* w = Widget()) w->setFixedSize(width, height);
}

void Dialog::UseControl(int id, ControlMaker make) {
  makers_[id] = std::move(make);
}

void Dialog::Bind(int id, unsigned code, std::function<void()> handler) {
  handlers_[{id, code}] = std::move(handler);
}

void Dialog::BindNotify(int id, int code, std::function<LResult(const NotifyHeader&)> handler) {
  notifyHandlers_[{id, code}] = std::move(handler);
}

Control* Dialog::GetDlgItem(int id) const {
  for (const auto& c : controls_)  // an entry is null while the controls go
    if (c && c->GetDlgCtrlID() == id && !c->IsDestroyed()) return c.get();
  return nullptr;
}

void Dialog::SetBackgroundColor(ColorRef colour) {
  background_ = colour;
  if (QWidget* w = Widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    w->setPalette(p);
    // Without auto-fill the widget does not paint the Window colour at all.
    w->setAutoFillBackground(true);
  }
}

void Dialog::SetTextColor(ColorRef colour) {
  text_ = colour;
  if (QWidget* w = Widget()) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, ToQColor(colour));
    w->setPalette(p);
  }
}

void Dialog::Place(Control* c, const ControlTemplate& t) {
  QWidget* w = c->Widget();
  Rect r = MapDialogRect(t.x, t.y, t.width, t.height);
  // A combo's template height includes its dropped list; the closed combo is one line high.
  if (t.kind == ControlKind::Combo) {
    // In the tablet layout the closed combo is at least 25 pixels high; otherwise its own size
    // hint decides.
    const int h = std::max(w->sizeHint().height(), TabletLayout() ? 25 : 0);
    r.bottom = r.top + h;
  }
  w->setGeometry(r.left, r.top, r.Width(), r.Height());
  w->setFont(DialogFont());
  // Check and radio indicators grow to the font's pixel size (18 in the tablet layout) so that
  // they match the larger text.
  if (TabletLayout() && (t.kind == ControlKind::Check || t.kind == ControlKind::Radio)) {
    const int size = DialogFont().pixelSize();
    w->setStyleSheet(QStringLiteral("::indicator { width: %1px; height: %1px; }").arg(size));
    // Under a style sheet the label no longer takes the text colour from the dialog.
    if (text_) {
      QPalette p = w->palette();
      p.setColor(QPalette::WindowText, ToQColor(*text_));
      w->setPalette(p);
    }
  }
  // These flags are applied after geometry and font, so a hidden control already has its place
  // when it is shown later.
  if (t.Has("hidden")) w->hide();
  if (t.Has("disabled")) w->setEnabled(false);
}

bool Dialog::Build(QWidget* ownerWidget, bool child) {
  // A second call fails here, including the one that a repeated DoModal makes after the window was
  // destroyed.
  if (built_ || IsDestroyed()) return false;
  std::string error;
  auto t = LoadDialogTemplate(templateId_, &error);
  if (!t) {
    // The template error is only logged; callers see just false.
    qWarning("dialog %d: %s", templateId_, error.c_str());
    return false;
  }
  template_ = std::move(*t);
  built_ = true;

  auto* w = new DialogWidget(ownerWidget, this);
  if (child) w->setWindowFlags(Qt::Widget);
  const QFont font = DialogFont();
  w->setFont(font);
  const QFontMetrics fm(font);
  // The average advance of the 52 letters, rounded: an advance of 338 pixels gives (338+26)/52 =
  // 7.
  baseX_ = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
  baseY_ = fm.height();
  AttachWidget(w);
  SetWindowText(TemplateText(template_.captionId, template_.caption));
  const Rect size = MapDialogRect(0, 0, template_.width, template_.height);
  w->setFixedSize(size.Width(), size.Height());
  // Colours set before Build were only stored; they are applied now that the widget exists.
  if (background_) SetBackgroundColor(*background_);
  if (text_) SetTextColor(*text_);

  // Set while the controls are made, so their set-up WM_COMMAND and WM_NOTIFY messages reach no
  // handler.
  creating_ = true;
  for (const ControlTemplate& ct : template_.controls) {
    auto maker = makers_.find(ct.id);
    // A maker registered with UseControl takes precedence over the kind's default control; a null
    // result leaves that entry out, so GetDlgItem answers null for its id.
    std::unique_ptr<Control> c = maker != makers_.end() ? maker->second(this, ct) : CreateControl(this, ct);
    if (!c) continue;
    c->SetWindowText(TemplateText(ct.textId, ct.text));
    Place(c.get(), ct);
    c->PreSubclassWindow();
    controls_.push_back(std::move(c));
  }
  creating_ = false;
  // When OnInitDialog answers true, the focus goes to the first shown, enabled and focusable
  // control in template order.
  if (OnInitDialog()) {
    for (const auto& c : controls_) {
      QWidget* cw = c->Widget();
      if (cw && !cw->isHidden() && cw->isEnabled() && cw->focusPolicy() != Qt::NoFocus) {
        cw->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  return true;
}

int Dialog::DoModal() {
  // A dialog may end already in OnInitDialog (nothing to show): it then never waits.
  modal_ = true;
  ended_ = false;
  result_ = IDCANCEL;
  if (!Build(nullptr, false)) {
    // -1 when the template cannot be loaded or when the object was built before.
    modal_ = false;
    return -1;
  }
  auto* w = static_cast<QDialog*>(Widget());
  // With the hook on, nothing blocks: the dialog is recorded and shown, and the next queued modal
  // action runs against its handle; if that action does not end it, the result is IDCANCEL.
  if (dialoghook::Enabled()) {
    dialoghook::Record(ShownDialog{"dialog", GetWindowText(), std::to_wstring(templateId_), 0, {}});
    if (!ended_) {
      w->show();
      if (dialoghook::ModalAction action = dialoghook::TakeModalAction()) action(GetSafeHwnd());
    }
    if (!ended_) result_ = IDCANCEL;
  } else if (!ended_) {
    w->setModal(true);
    // exec blocks in a nested event loop until EndDialog calls done().
    w->exec();
  }
  modal_ = false;
  const int result = result_;
  // The window is torn down the same way as in the destructor, after the result has been taken.
  closing_ = true;
  controls_.clear();
  DestroyWindowNow();
  return result;
}

bool Dialog::Create(UiWindow* parent) {
  if (!Build(parent ? parent->Widget() : nullptr, false)) return false;
  Widget()->show();
  return true;
}

bool Dialog::CreateChild(UiWindow* parent, const Rect& place) {
  if (!parent || !parent->Widget() || !Build(parent->Widget(), true)) return false;
  QWidget* w = Widget();
  // Build fixed the size to the template; these limits are lifted so that `place` decides the
  // size.
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->setGeometry(place.left, place.top, place.Width(), place.Height());
  w->show();
  return true;
}

void Dialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  auto* w = qobject_cast<QDialog*>(Widget());
  // Without a widget the result is recorded, but nothing is hidden and no end notice is sent.
  if (!w) return;
  // done() ends the exec loop in DoModal; a modeless, child or hooked dialog is only hidden.
  if (modal_ && !dialoghook::Enabled())
    w->done(result);
  else
    w->hide();
  if (onEnd_) onEnd_(result);
}

bool Dialog::OnCommand(int id, unsigned code) {
  // Only clicks of IDOK and IDCANCEL are taken here; everything else goes to the handlers bound
  // with Bind.
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

LResult Dialog::OnNotify(const NotifyHeader&, bool* handled) {
  *handled = false;
  return 0;
}

LResult Dialog::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_COMMAND: {
      // Commands during control creation or teardown are dropped. OnCommand is tried first, so a
      // handler bound to an IDOK or IDCANCEL click never runs.
      if (creating_ || closing_) return 0;
      const int id = static_cast<int>(LoWord(wParam));
      const unsigned code = HiWord(wParam);
      if (OnCommand(id, code)) return 0;
      auto h = handlers_.find({id, code});
      if (h != handlers_.end()) {
        auto handler = h->second;  // the handler may rebind
        handler();
      }
      return 0;
    }
    case WM_NOTIFY: {
      if (!lParam || creating_ || closing_) return 0;
      // lParam carries the address of the sender's NotifyHeader.
      const auto& header = *reinterpret_cast<const NotifyHeader*>(lParam);
      bool handled = false;
      const LResult r = OnNotify(header, &handled);
      if (handled) return r;
      // Bound handlers are looked up by the header's sender id and code, and only when OnNotify
      // left handled false.
      auto h = notifyHandlers_.find({static_cast<int>(header.idFrom), header.code});
      if (h != notifyHandlers_.end()) {
        auto handler = h->second;
        return handler(header);
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      auto* bar = dynamic_cast<Control*>(FromHandle(static_cast<Handle>(lParam)));
      // The position is the high word read as signed, so 0xFFFF becomes -1; the bar is null when
      // the handle in lParam names no Control.
      OnScroll(message == WM_VSCROLL, LoWord(wParam), static_cast<short>(HiWord(wParam)), bar);
      return 0;
    }
    case WM_CLOSE:
      // The close box ends up in OnCancel, just as Escape does.
      OnCancel();
      return 0;
    default:
      return UiWindow::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
