/*
 * Ties each UiWindow, a message window with a handle, to the Qt widget that shows it. AttachWidget
 * stores the window's handle as a widget property and installs a WidgetEventHook, which passes the
 * widget's events to OnWidgetEvent; UiWindowFromWidget walks up the widget parents to read the
 * handle back. g_dispatchDepth counts the widget events and parent notifications under way. While
 * any of them runs, a destroyed window's widget and hook are freed with deleteLater instead of at
 * once, so no widget is deleted beneath its own event or signal. The free functions at the end
 * find the UiWindow for a handle and call its method, or send it the message.
 */
#include "platform/ui/ui_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <cwchar>

#include "platform/core/text.h"
#include "platform/ui/dc.h"

namespace platform {

namespace {
const char* const kHandleProperty = "platformHandle";
int g_dispatchDepth = 0;
}  // namespace

// Scopes nest: each one raises the depth and its destructor lowers it.
WidgetDispatch::WidgetDispatch() {
  ++g_dispatchDepth;
}
WidgetDispatch::~WidgetDispatch() {
  --g_dispatchDepth;
}
bool WidgetDispatch::Active() {
  return g_dispatchDepth > 0;
}

class WidgetEventHook : public QObject {
 public:
  explicit WidgetEventHook(UiWindow* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A detached hook lets the event go on to the widget unchanged.
    if (!owner_) return false;
    WidgetDispatch scope;
    return owner_->OnWidgetEvent(watched, event);
  }
  // The window is gone; its widget and the parts it watched may still see events until they go.
  void Detach() { owner_ = nullptr; }

 private:
  UiWindow* owner_;
};

struct UiWindow::Impl {
  // QPointer turns null by itself when Qt deletes the widget, for example along with its parent
  // widget, so Widget() never answers a freed widget.
  QPointer<QWidget> widget;
  WidgetEventHook* hook = nullptr;
  bool dying = false;  // the object is being deleted: its widget can go at once
};

UiWindow::UiWindow(MessageWindow* parent) : MessageWindow(parent), impl_(new Impl) {
  impl_->hook = new WidgetEventHook(this);
  // The lambda captures the Impl pointer, not this, and uses only Impl, which the destructor frees
  // last.
  OnDestroyed([impl = impl_](Handle) {
    impl->hook->Detach();
    // The window is gone: so is its widget (and the widgets of its children with it).
    // Destroyed from one of its own signals, the widget must outlive the signal: delete it later.
    if (QWidget* w = impl->widget) {
      impl->widget = nullptr;
      w->removeEventFilter(impl->hook);
      // Nor may its signals reach the slots of a window that is gone (or about to be freed).
      w->blockSignals(true);
      for (QObject* part : w->findChildren<QObject*>()) part->blockSignals(true);
      // With the handle property cleared, UiWindowFromWidget skips this widget and goes on to an
      // ancestor.
      w->setProperty(kHandleProperty, QVariant());
      w->hide();
      // The widget is deleted at once only when the object itself is going and no widget event or
      // notification is under way; otherwise Qt deletes it from the event loop.
      if (impl->dying && !WidgetDispatch::Active())
        delete w;
      else
        w->deleteLater();
    }
  });
}

UiWindow::~UiWindow() {
  // Set first, so the destroy callback run by DestroyWindow may delete the widget at once.
  impl_->dying = true;
  DestroyWindow();
  delete impl_->widget;  // already gone or handed to deleteLater by DestroyWindow
  impl_->hook->Detach();
  if (WidgetDispatch::Active())
    impl_->hook->deleteLater();  // may be filtering the event under way
  else
    delete impl_->hook;
  delete impl_;
}

void UiWindow::DestroyWindowNow() {
  impl_->dying = true;
  DestroyWindow();
}

QWidget* UiWindow::Widget() const {
  return impl_->widget;
}

void UiWindow::SetParent(MessageWindow* parent) {
  MessageWindow::SetParent(parent);
  QWidget* w = Widget();
  // The widget follows only when the base class took the new parent. A parent that is not a
  // UiWindow leaves the widget with no parent widget.
  if (!w || GetParent() != parent) return;
  auto* ui = dynamic_cast<UiWindow*>(parent);
  QWidget* newParent = ui ? ui->Widget() : nullptr;
  if (w->parentWidget() == newParent) return;
  // isHidden reports the window's own shown state even while an ancestor is hidden, so that state
  // survives the move.
  const bool shown = !w->isHidden();
  const QRect place = w->geometry();
  w->setParent(newParent);  // hides the widget
  w->setGeometry(place);
  w->setVisible(shown);
}

void UiWindow::AttachWidget(QWidget* widget) {
  impl_->widget = widget;
  // The handle goes in as an unsigned 64-bit property, so UiWindowFromWidget can find the window
  // from this widget or any widget beneath it.
  widget->setProperty(kHandleProperty, static_cast<qulonglong>(GetSafeHwnd()));
  widget->installEventFilter(impl_->hook);
}

void UiWindow::WatchEvents(QObject* part) {
  part->installEventFilter(impl_->hook);
}

bool UiWindow::OnWidgetEvent(QObject*, QEvent*) {
  return false;
}

std::wstring UiWindow::GetWindowText() const {
  QWidget* w = Widget();
  if (!w) return {};
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdWString();
  // Any other widget answers an empty text here; StaticControl overrides this to read its label.
  if (w->isWindow() || w->inherits("QDialog")) return w->windowTitle().toStdWString();
  return {};
}

void UiWindow::SetWindowText(const std::wstring& text) {
  QWidget* w = Widget();
  if (!w) return;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(QString::fromStdWString(text));
    return;
  }
  w->setWindowTitle(QString::fromStdWString(text));
}

void UiWindow::EnableWindow(bool enable) {
  if (QWidget* w = Widget()) w->setEnabled(enable);
}
bool UiWindow::IsWindowEnabled() const {
  QWidget* w = Widget();
  return w && w->isEnabled();
}

void UiWindow::ShowWindow(int command) {
  if (QWidget* w = Widget()) w->setVisible(command != SW_HIDE);
}
bool UiWindow::IsWindowVisible() const {
  QWidget* w = Widget();
  // isHidden looks only at the window itself, so a window inside a hidden parent still counts as
  // visible.
  return w && !w->isHidden();
}

void UiWindow::MoveWindow(const Rect& r) {
  if (QWidget* w = Widget()) w->setGeometry(r.left, r.top, r.Width(), r.Height());
}

Rect UiWindow::GetRectInParent() const {
  QWidget* w = Widget();
  if (!w) return {};
  const QRect g = w->geometry();
  // Right and bottom are exclusive: a widget 10 wide at x 5 gives left 5 and right 15.
  return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

Rect UiWindow::GetWindowRect() const {
  QWidget* w = Widget();
  if (!w) return {};
  const QPoint p = w->mapToGlobal(QPoint(0, 0));
  return Rect{p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
}

Rect UiWindow::GetClientRect() const {
  QWidget* w = Widget();
  return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

Point UiWindow::ClientToScreen(Point p) const {
  QWidget* w = Widget();
  if (!w) return p;
  const QPoint q = w->mapToGlobal(QPoint(p.x, p.y));
  return Point{q.x(), q.y()};
}

Point UiWindow::ScreenToClient(Point p) const {
  QWidget* w = Widget();
  if (!w) return p;
  const QPoint q = w->mapFromGlobal(QPoint(p.x, p.y));
  return Point{q.x(), q.y()};
}

void UiWindow::PlaceInside(QWidget* host) {
  if (QWidget* w = Widget()) {
    // Moved under the host and hidden, so it shows only when the caller chooses to show it.
    w->setParent(host);
    w->hide();
  }
}

void UiWindow::SetFont(const FontDesc& font) {
  if (QWidget* w = Widget()) w->setFont(MakeFont(font));
}

void UiWindow::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

bool UiWindow::HasFocus() const {
  QWidget* w = Widget();
  if (!w) return false;
  QWidget* f = QApplication::focusWidget();
  // The focus must be on this widget or inside it, and be the widget itself, its focus proxy, or a
  // widget that no other UiWindow owns; a focused child control with its own UiWindow does not
  // count as focus here.
  return f && (f == w || w->isAncestorOf(f)) &&
         (f == w || w->focusProxy() == f || !UiWindowFromWidget(f) || UiWindowFromWidget(f) == this);
}

void UiWindow::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

LResult UiWindow::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SETTEXT:
      // A null text pointer sets an empty text; the answer is 1 either way.
      SetWindowText(lParam ? std::wstring(reinterpret_cast<const wchar_t*>(lParam)) : std::wstring());
      return 1;
    case WM_GETTEXT: {
      // wParam is the buffer size in characters, terminator included. Example: "Hello" into a
      // 4-character buffer copies "Hel", ends it with a null and answers 3.
      if (wParam == 0 || !lParam) return 0;
      const std::wstring text = GetWindowText();
      const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      std::wmemcpy(out, text.data(), n);
      out[n] = L'\0';
      return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LResult>(GetWindowText().size());
    case WM_ENABLE:
      EnableWindow(wParam != 0);
      return 0;
    case WM_SHOWWINDOW:
      ShowWindow(wParam ? SW_SHOW : SW_HIDE);
      return 0;
    case WM_SETFOCUS:
      SetFocus();
      return 0;
    default:
      return MessageWindow::WindowProc(message, wParam, lParam);
  }
}

void UiWindow::NotifyParent(unsigned code) {
  // Under a dispatch scope, so if the parent destroys this window while handling the notification,
  // its widget is freed later and not during this call.
  WidgetDispatch scope;
  // wParam packs the control id with the code, and lParam carries this window's handle.
  if (MessageWindow* p = GetParent())
    SendMessage(p->GetSafeHwnd(), WM_COMMAND, MakeWParam(static_cast<unsigned>(id_), code),
                static_cast<LParam>(GetSafeHwnd()));
}

LResult UiWindow::NotifyParent(NotifyHeader& header) {
  WidgetDispatch scope;
  header.hwndFrom = GetSafeHwnd();
  header.idFrom = static_cast<std::uintptr_t>(id_);
  MessageWindow* p = GetParent();
  // Answers the parent's result, or 0 when there is no parent.
  return p ? SendMessage(p->GetSafeHwnd(), WM_NOTIFY, static_cast<WParam>(id_), reinterpret_cast<LParam>(&header)) : 0;
}

UiWindow* UiWindowFromHandle(Handle h) {
  return dynamic_cast<UiWindow*>(FromHandle(h));
}

UiWindow* UiWindowFromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kHandleProperty);
    // The widget itself or its nearest ancestor that carries a handle decides which window owns
    // it.
    if (v.isValid()) return UiWindowFromHandle(static_cast<Handle>(v.toULongLong()));
  }
  return nullptr;
}

Handle GetDlgItem(Handle dialog, int id) {
  MessageWindow* d = FromHandle(dialog);
  if (!d) return 0;
  // Answers the first UiWindow among the dialog's children with that id; 0 when the dialog or the
  // id is not found.
  for (MessageWindow* c : d->Children())
    if (auto* u = dynamic_cast<UiWindow*>(c); u && u->GetDlgCtrlID() == id) return u->GetSafeHwnd();
  return 0;
}

int GetDlgCtrlID(Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  return w ? w->GetDlgCtrlID() : 0;
}

bool SetWindowText(Handle window, const std::wstring& text) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) return false;
  // Sent as a message so a WindowProc override that handles WM_SETTEXT sees it; GetWindowText
  // below calls the method directly.
  SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
  return true;
}

std::wstring GetWindowText(Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  return w ? w->GetWindowText() : std::wstring();
}

bool SetDlgItemText(Handle dialog, int id, const std::wstring& text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

std::wstring GetDlgItemText(Handle dialog, int id) {
  return GetWindowText(GetDlgItem(dialog, id));
}

bool EnableWindow(Handle window, bool enable) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) return false;
  w->EnableWindow(enable);
  return true;
}

bool IsWindowEnabled(Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  return w && w->IsWindowEnabled();
}

bool ShowWindow(Handle window, int command) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) return false;
  w->ShowWindow(command);
  return true;
}

bool IsWindowVisible(Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  return w && w->IsWindowVisible();
}

bool MoveWindow(Handle window, const Rect& rect) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) return false;
  w->MoveWindow(rect);
  return true;
}

bool SetFocus(Handle window) {
  UiWindow* w = UiWindowFromHandle(window);
  if (!w) return false;
  w->SetFocus();
  return true;
}

Handle GetFocus() {
  // The focused widget is mapped to the window that owns it; 0 when no widget has the focus or no
  // window owns it.
  UiWindow* w = UiWindowFromWidget(QApplication::focusWidget());
  return w ? w->GetSafeHwnd() : 0;
}

bool ClickDlgButton(Handle dialog, int id) {
  const Handle b = GetDlgItem(dialog, id);
  if (!b) return false;
  // The button handles BM_CLICK itself; false only when the dialog has no item with that id.
  SendMessage(b, BM_CLICK);
  return true;
}

}  // namespace platform
