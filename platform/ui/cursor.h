#pragma once
// Mouse cursors by kind: the system's arrow and hand, and the shapes that stand for the program's
// own cursor resources (panning hands, the marking cross, axis stretching, in-place editing,
// moving a box).
class QCursor;

namespace platform {

enum class CursorKind {
  Arrow,
  Hand,        // pointing hand
  OpenHand,    // ready to pan
  ClosedHand,  // panning
  Cross,       // marking a range
  SizeWE,      // stretching along x
  SizeNS,      // stretching along y
  IBeam,       // editing a value in place
  SizeAll,     // moving a box
};

QCursor ToQCursor(CursorKind kind);

}  // namespace platform
