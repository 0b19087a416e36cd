/*
 * Maps each cursor kind to Qt's matching built-in shape, falling back to the arrow.
 */
#include "platform/ui/cursor.h"

#include <QCursor>

namespace platform {

QCursor ToQCursor(CursorKind kind) {
  switch (kind) {
    case CursorKind::Hand:
      return QCursor(Qt::PointingHandCursor);
    case CursorKind::OpenHand:
      return QCursor(Qt::OpenHandCursor);
    case CursorKind::ClosedHand:
      return QCursor(Qt::ClosedHandCursor);
    case CursorKind::Cross:
      return QCursor(Qt::CrossCursor);
    case CursorKind::SizeWE:
      return QCursor(Qt::SizeHorCursor);
    case CursorKind::SizeNS:
      return QCursor(Qt::SizeVerCursor);
    case CursorKind::IBeam:
      return QCursor(Qt::IBeamCursor);
    case CursorKind::SizeAll:
      return QCursor(Qt::SizeAllCursor);
    // Arrow, and any value not listed, end at the arrow cursor below.
    case CursorKind::Arrow:
      break;
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace platform
