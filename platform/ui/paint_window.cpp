/*
 * Backs a PaintWindow with a Qt widget that shows one retained image. EnsurePainted reallocates
 * the image when the widget's size changes and runs OnPaint only while the dirty flag is set;
 * GetDC draws over the same image and asks for a screen update when its context ends. Qt's mouse,
 * wheel, key, size and context-menu events are resent to the window as the matching messages.
 */
#include "platform/ui/paint_window.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "platform/ui/controls.h"

namespace platform {

// The Qt widget behind a PaintWindow. It reads and sets the window's private picture and dirty
// flag directly through friendship.
class PaintSurface : public QWidget {
 public:
  PaintSurface(QWidget* parent, PaintWindow* owner) : QWidget(parent), owner_(owner) {
    // The image covers the whole widget, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    owner_->EnsurePainted();
    QPainter p(this);
    p.drawImage(0, 0, owner_->picture_);
  }
  void resizeEvent(QResizeEvent*) override {
    // Marked dirty before WM_SIZE goes out, so the next paint redraws at the new size even if the
    // handler draws nothing.
    owner_->dirty_ = true;
    SendMessage(owner_->GetSafeHwnd(), WM_SIZE, 0, MakeLParam(width(), height()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) Mouse(e, WM_LBUTTONDBLCLK);
  }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
  // The vertical delta is cut to 16 bits for the high word of wParam, and the position is in
  // screen coordinates, unlike the mouse messages.
  void wheelEvent(QWheelEvent* e) override {
    WidgetDispatch scope;
    const QPoint g = e->globalPosition().toPoint();
    SendMessage(
        owner_->GetSafeHwnd(), WM_MOUSEWHEEL,
        MakeWParam(MouseKeys(e->buttons(), e->modifiers()), static_cast<unsigned>(e->angleDelta().y() & 0xFFFF)),
        MakeLParam(g.x(), g.y()));
  }
  // Also what a child control (a chart) leaves to its parent.
  void contextMenuEvent(QContextMenuEvent* e) override {
    WidgetDispatch scope;
    SendMessage(owner_->GetSafeHwnd(), WM_CONTEXTMENU, owner_->GetSafeHwnd(),
                MakeLParam(e->globalPos().x(), e->globalPos().y()));
  }
  void keyPressEvent(QKeyEvent* e) override {
    WidgetDispatch scope;
    if (const int vk = VirtualKeyFromQt(e->key()))
      SendMessage(owner_->GetSafeHwnd(), WM_KEYDOWN, static_cast<WParam>(vk), 0);
  }

 private:
  void Mouse(QMouseEvent* e, unsigned message) {
    WidgetDispatch scope;
    const QPoint p = e->position().toPoint();
    // Mouse messages carry positions relative to the widget, together with the button and modifier
    // state.
    SendMessage(owner_->GetSafeHwnd(), message, MouseKeys(e->buttons(), e->modifiers()), MakeLParam(p.x(), p.y()));
  }
  PaintWindow* owner_;
};

PaintWindow::PaintWindow(UiWindow* parent, int id) : UiWindow(parent) {
  SetDlgCtrlID(id);
  AttachWidget(new PaintSurface(parent ? parent->Widget() : nullptr, this));
}

PaintWindow::~PaintWindow() = default;

void PaintWindow::EnsurePainted() {
  QWidget* w = Widget();
  if (!w) return;
  // Clamped to at least 1 by 1, so a widget of zero size still has an image to draw into.
  const QSize size(std::max(1, w->width()), std::max(1, w->height()));
  if (picture_.size() != size) {
    // A new image has no drawing on it, so a full paint is forced.
    picture_ = QImage(size, QImage::Format_RGB32);
    dirty_ = true;
  }
  // Without Invalidate or a resize, later paints only copy the retained image, which keeps what a
  // GetDC context drew.
  if (!dirty_) return;
  dirty_ = false;
  DC dc(&picture_);
  dc.SelectFont(w->font());
  OnPaint(dc);
}

void PaintWindow::OnPaint(DC& dc) {
  dc.FillSolidRect(GetClientRect(), GetSysColor(COLOR_WINDOW));
}

// Any pending full paint runs first, so what this context draws lands on top of it rather than
// being wiped by it.
std::unique_ptr<DC> PaintWindow::GetDC() {
  EnsurePainted();
  auto dc = std::make_unique<DC>(&picture_);
  if (QWidget* w = Widget()) dc->SelectFont(w->font());
  dc->OnEnd([this] {
    if (QWidget* w = Widget()) w->update();
  });
  return dc;
}

void PaintWindow::Invalidate() {
  dirty_ = true;
  if (QWidget* w = Widget()) w->update();
}

// Paints synchronously, unlike Invalidate, which only schedules an update.
void PaintWindow::UpdateWindow() {
  EnsurePainted();
  if (QWidget* w = Widget()) w->repaint();
}

const QImage& PaintWindow::Picture() {
  EnsurePainted();
  return picture_;
}

}  // namespace platform
