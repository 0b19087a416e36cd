#include "platform/ui/frame_window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <optional>

#include "platform/ui/input.h"

namespace platform {

namespace {

QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, r.Width(), r.Height());
}

Rect FromQRect(const QRect& r) {
  return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The screen that holds the middle of a rectangle, else the primary one.
QScreen* ScreenOf(const QRect& r) {
  if (QScreen* screen = QGuiApplication::screenAt(r.center())) return screen;
  return QGuiApplication::primaryScreen();
}

// The keys are the window's (keys_): a bar's action holding one too would make Qt leave the key
// to neither. A menu shows its command's key; a tool bar's tip names it already.
void LeaveKeysToWindow(QWidget* bar) {
  for (QAction* a : bar->findChildren<QAction*>()) {
    if (a->shortcut().isEmpty()) continue;
    if (!qobject_cast<QToolBar*>(a->parent()))
      a->setText(a->text() + QLatin1Char('\t') + a->shortcut().toString(QKeySequence::NativeText));
    a->setShortcut(QKeySequence());
  }
}

}  // namespace

class FrameWindow::MainWidget : public QMainWindow {
 public:
  explicit MainWidget(FrameWindow* owner) : owner_(owner) {
    // The tool bars follow their commands whenever the program has nothing else to do.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (owner_) owner_->UpdateControlBars();
      });
  }
  // The window is gone; the widget may still see events until Qt deletes it.
  void Forget() { owner_ = nullptr; }

  // The borders the window manager puts around the window; none before it has framed it.
  QMargins Margins() const { return windowHandle() ? windowHandle()->frameMargins() : QMargins(); }

  // Places the frame (borders included) on the available screen, and keeps the smallest size
  // within it. Until the window shows in its frame, the place waits to be fitted again.
  void PlaceFrame(const QRect& wanted) {
    if (!windowHandle()) create();  // a platform that knows its borders at once tells them now
    const QMargins m = Margins();
    const QScreen* screen = ScreenOf(wanted);
    QRect frame = wanted;
    if (screen) {
      const QRect area = screen->availableGeometry();
      setMinimumSize(minimumTrack_.boundedTo(area.size().shrunkBy(m)));
      frame.setSize(frame.size().expandedTo(minimumSize().grownBy(m)));
      frame = ToQRect(FitInside(FromQRect(frame), FromQRect(area)));
    }
    const QRect client = frame.marginsRemoved(m);
    if (!framed_) {
      pending_ = wanted;
      move(frame.topLeft());  // before the frame exists, a move places the frame's corner
      resize(client.size());
      placedSize_ = size();
    } else if (client != geometry()) {
      setGeometry(client);
    }
  }

  void SetMinimumTrack(const QSize& size) {
    minimumTrack_ = size;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    setMinimumSize(screen ? size.boundedTo(screen->availableGeometry().size().shrunkBy(Margins())) : size);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The window's WM_CLOSE decides, and destroys it when it agrees; one already gone has nothing
    // left to ask.
    Send(WM_CLOSE, 0, 0);
    e->setAccepted(owner_ == nullptr);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    FitWhenFramed(false);
    SendSize();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    FitWhenFramed(false);
    Send(WM_MOVE, 0, MakeLParam(x(), y()));
  }
  void paintEvent(QPaintEvent* e) override {
    QMainWindow::paintEvent(e);
    // Shown on the screen: whatever frames it has done so (a window without a window manager
    // has no borders). The place is fitted outside the painting.
    if (!framed_ && pending_)
      QMetaObject::invokeMethod(
          this, [this] { FitWhenFramed(true); }, Qt::QueuedConnection);
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) SendSize();
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!Files(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (!Files(e->mimeData()).empty()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    const std::vector<std::wstring> files = Files(e->mimeData());
    if (files.empty() || !owner_) return;
    e->acceptProposedAction();
    WidgetDispatch scope;
    owner_->OnDropFiles(files);
  }

 private:
  void Send(unsigned message, WParam wParam, LParam lParam) {
    if (!owner_) return;
    WidgetDispatch scope;
    SendMessage(owner_->GetSafeHwnd(), message, wParam, lParam);
  }
  void SendSize() {
    const unsigned type = isMaximized() ? SIZE_MAXIMIZED : isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
    Send(WM_SIZE, type, MakeLParam(width(), height()));
  }
  // Once the window manager's borders are known (or the window shows without any), the place
  // asked for before is fitted with them, once.
  void FitWhenFramed(bool shown) {
    if (framed_ || !isVisible() || (!shown && Margins().isNull())) return;
    framed_ = true;
    if (!pending_) return;
    const QRect wanted = *pending_;
    pending_.reset();
    if (isMaximized() || isFullScreen()) return;
    // A size the program set since then stands; its frame is only kept on the screen.
    PlaceFrame(size() == placedSize_ ? wanted : frameGeometry());
  }
  static std::vector<std::wstring> Files(const QMimeData* data) {
    std::vector<std::wstring> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdWString());
    return files;
  }

  FrameWindow* owner_;
  QSize minimumTrack_{0, 0};
  bool framed_ = false;           // the window shows in its frame: its borders are known
  std::optional<QRect> pending_;  // a place asked for before that
  QSize placedSize_;              // the size it gave the window
};

FrameWindow::FrameWindow() : UiWindow(nullptr) {
  auto* widget = new MainWidget(this);
  AttachWidget(widget);
  OnDestroyed([widget = QPointer<MainWidget>(widget)](Handle) {
    if (widget) widget->Forget();
  });
}

FrameWindow::~FrameWindow() = default;

QMainWindow* FrameWindow::MainWindow() const {
  return static_cast<QMainWindow*>(Widget());
}

void FrameWindow::SetMenu(const std::vector<MenuItem>& items) {
  QMainWindow* w = MainWindow();
  if (!w) return;
  auto* bar = new QMenuBar(w);
  BuildMenuBar(bar, items, this);
  w->setMenuBar(bar);  // deletes the bar before
  bar->setVisible(barsVisible_);
}

// Eats the tool bar buttons' tips while they are switched off.
class FrameWindow::TipFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ToolTip; }
};

void FrameWindow::SetCommandCatalog(CommandCatalog catalog) {
  catalog_ = std::move(catalog);
  QMainWindow* w = MainWindow();
  if (!w) return;
  for (QAction* key : keys_) delete key;
  keys_.clear();
  for (const CommandInfo& c : catalog_.commands) {
    if (c.key.empty() || catalog_.hidden.count(c.id)) continue;
    auto* key = new QAction(w);
    key->setShortcut(QKeySequence(QString::fromStdString(c.key)));
    key->setEnabled(barsVisible_);
    const unsigned id = c.id;
    QObject::connect(key, &QAction::triggered, key, [this, id] {
      WidgetDispatch scope;
      if (QueryState(id).enabled) Execute(id);
    });
    w->addAction(key);
    keys_.push_back(key);
  }
}

void FrameWindow::ApplyCommandBars(const CommandBarLayout& layout) {
  QMainWindow* w = MainWindow();
  if (!w) return;
  commandBars_ = layout;
  SetMenu(catalog_.Shown(layout.menuBar));
  LeaveKeysToWindow(w->menuBar());
  // The old bars may be running the command that applies this layout: they go when it is over.
  for (QToolBar* bar : toolBars_) {
    w->removeToolBar(bar);
    bar->deleteLater();
  }
  toolBars_.clear();
  if (!tipFilter_) tipFilter_ = new TipFilter(w);
  const int icon = layout.options.largeIcons ? iconSize_ * 4 / 3 : iconSize_;
  for (const CommandBar& b : layout.toolBars) {
    QToolBar* bar = w->addToolBar(QString::fromStdWString(b.title));
    bar->setObjectName(QString::fromStdString(b.key));
    bar->setMovable(false);
    bar->setIconSize(QSize(icon, icon));
    BuildToolBar(bar, catalog_.Shown(b.items), this, layout.options.keysInTips);
    LeaveKeysToWindow(bar);
    if (!layout.options.showTips)
      for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a)) button->installEventFilter(tipFilter_);
    bar->setVisible(barsVisible_);
    toolBars_.push_back(bar);
  }
  std::vector<QWidget*> bars(toolBars_.begin(), toolBars_.end());
  bars.push_back(w->menuBar());
  for (QWidget* bar : bars)
    for (QAction* a : bar->findChildren<QAction*>())
      if (const CommandInfo* c = catalog_.Find(CommandIdOf(a)))
        if (!c->icon.isNull()) a->setIcon(c->icon);
  OnCommandBarsBuilt();
}

QAction* FrameWindow::ToolAction(unsigned id) const {
  for (QToolBar* bar : toolBars_)
    for (QAction* a : bar->actions())
      if (CommandIdOf(a) == id) return a;
  return nullptr;
}

void FrameWindow::ShowControlBars(bool show) {
  barsVisible_ = show;
  QMainWindow* w = MainWindow();
  if (!w) return;
  if (QMenuBar* bar = w->menuBar()) bar->setVisible(show);
  for (QToolBar* bar : toolBars_) bar->setVisible(show);
  for (QAction* key : keys_) key->setEnabled(show);
}

bool FrameWindow::ControlBarsVisible() const {
  return barsVisible_;
}

void FrameWindow::SetCentralWindow(UiWindow* window) {
  QMainWindow* w = MainWindow();
  if (!w || !window || !window->Widget()) return;
  if (w->centralWidget() == window->Widget()) return;
  if (QWidget* old = w->takeCentralWidget()) old->hide();  // still a child of the frame
  window->SetParent(this);
  w->setCentralWidget(window->Widget());
  window->Widget()->show();
}

Rect FrameWindow::GetNormalRect() const {
  auto* w = static_cast<MainWidget*>(MainWindow());
  if (!w) return {};
  const QRect g = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  return FromQRect(g.marginsAdded(w->Margins()));
}

void FrameWindow::SetNormalRect(const Rect& r) {
  if (auto* w = static_cast<MainWidget*>(MainWindow())) w->PlaceFrame(ToQRect(r));
}

bool FrameWindow::IsMaximized() const {
  QMainWindow* w = MainWindow();
  return w && w->isMaximized();
}

void FrameWindow::ShowMaximized() {
  if (QMainWindow* w = MainWindow()) w->showMaximized();
}

void FrameWindow::SetMinTrackSize(Size size) {
  // A small screen must still hold the whole window.
  if (auto* w = static_cast<MainWidget*>(MainWindow())) w->SetMinimumTrack(QSize(size.cx, size.cy));
}

void FrameWindow::DragAcceptFiles(bool accept) {
  if (QMainWindow* w = MainWindow()) w->setAcceptDrops(accept);
}

void FrameWindow::UpdateControlBars() {
  for (QToolBar* bar : toolBars_) UpdateCommandUI(bar, this);
}

LResult FrameWindow::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_CLOSE) {
    DestroyWindow();
    return 0;
  }
  return UiWindow::WindowProc(message, wParam, lParam);
}

}  // namespace platform
