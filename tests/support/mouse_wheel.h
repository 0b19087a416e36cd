#pragma once
// The mouse wheel turned over a widget as a person turns it: one event of 120 (a notch) at a
// time, at the widget's middle.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace testing_support {

// `notches` above 0 turn the wheel up (away from the person), below 0 down.
inline void TurnWheel(QWidget* widget, int notches) {
  const QPointF at = QRectF(widget->rect()).center();
  for (int n = 0; n < std::abs(notches); ++n) {
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
  }
}

}  // namespace testing_support
