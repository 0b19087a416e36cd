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

#include "platform/ui/input.h"

namespace platform {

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

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the window's WM_CLOSE decides, and destroys it when it agrees
    Send(WM_CLOSE, 0, 0);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    SendSize();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    Send(WM_MOVE, 0, MakeLParam(x(), y()));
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
  static std::vector<std::wstring> Files(const QMimeData* data) {
    std::vector<std::wstring> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdWString());
    return files;
  }

  FrameWindow* owner_;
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

QToolBar* FrameWindow::AddToolBar(const std::wstring& title, const std::vector<ToolButton>& buttons) {
  QMainWindow* w = MainWindow();
  if (!w) return nullptr;
  QToolBar* bar = w->addToolBar(QString::fromStdWString(title));
  bar->setObjectName(QString::fromStdWString(title));
  bar->setMovable(false);
  BuildToolBar(bar, buttons, this);
  bar->setVisible(barsVisible_);
  toolBars_.push_back(bar);
  return bar;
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
  QMainWindow* w = MainWindow();
  if (!w) return {};
  const QRect g = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void FrameWindow::SetNormalRect(const Rect& r) {
  if (QMainWindow* w = MainWindow()) w->setGeometry(r.left, r.top, r.Width(), r.Height());
}

bool FrameWindow::IsMaximized() const {
  QMainWindow* w = MainWindow();
  return w && w->isMaximized();
}

void FrameWindow::ShowMaximized() {
  if (QMainWindow* w = MainWindow()) w->showMaximized();
}

void FrameWindow::SetMinTrackSize(Size size) {
  QMainWindow* w = MainWindow();
  if (!w) return;
  // A small screen must still hold the whole window.
  if (const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size();
    size.cx = std::min(size.cx, room.width());
    size.cy = std::min(size.cy, room.height());
  }
  w->setMinimumSize(size.cx, size.cy);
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
