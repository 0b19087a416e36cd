/*
 * Gives DrawnControl a plain QWidget surface whose paint events wrap a QPainter in a DC and call
 * the owner's virtual OnPaint. Invalidate queues a repaint, while UpdateWindow repaints at once.
 */
#include "platform/ui/drawn_control.h"

#include <QPainter>
#include <QWidget>

namespace platform {

class DrawnControl::Surface : public QWidget {
 public:
  Surface(DrawnControl* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The painter lives only for this paint event, so OnPaint must not keep the DC beyond the
    // call.
    DC dc(&painter);
    WidgetDispatch scope;
    owner_->OnPaint(dc);
  }

 private:
  DrawnControl* owner_;
};

DrawnControl::DrawnControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Frame);
  AttachWidget(new Surface(this, parent ? parent->Widget() : nullptr));
}

void DrawnControl::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

void DrawnControl::UpdateWindow() {
  if (QWidget* w = Widget()) w->repaint();
}

void DrawnControl::OnPaint(DC& dc) {
  dc.FillSolidRect(GetClientRect(), GetSysColor(COLOR_WINDOW));
}

}  // namespace platform
