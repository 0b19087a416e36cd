/*
 * Rejects typed characters according to a mode and, when the box serves as an in-place editor with
 * an owner, sends Enter and Escape to that owner and shows the shared in-place cursor.
 */
#include "platform/ui/numeric_edit.h"

#include <QEvent>
#include <QLineEdit>
#include <QWidget>

namespace platform {
namespace {
// One cursor shared by every in-place editor; a change made with SetInPlaceCursor shows at each
// editor's next Enter event.
QCursor& InPlaceCursor() {
  static QCursor cursor(Qt::IBeamCursor);
  return cursor;
}
}  // namespace

CInputMaskEdit::CInputMaskEdit(UiWindow* parent, int id, bool multiline) : EditControl(parent, id, multiline) {}

void CInputMaskEdit::SetInPlaceCursor(const QCursor& cursor) {
  InPlaceCursor() = cursor;
}

std::unique_ptr<Control> CInputMaskEdit::Make(UiWindow* parent, const ControlTemplate& t) {
  auto c = std::make_unique<CInputMaskEdit>(parent, t.id, t.Has("multiline"));
  c->SetReadOnly(t.Has("readonly"));
  c->SetAlignment(t.Has("center"), t.Has("right"));
  return c;
}

// Returns whether the character may be typed. With mode 1 even backspace is refused, and any mode
// other than 0 or 1 refuses everything.
bool CInputMaskEdit::OnChar(wchar_t ch) {
  const bool digit = ch >= L'0' && ch <= L'9';
  switch (mode) {
    case 0:
      return digit || ch == L'\b' || ch == L'-' || ch == L'.';
    case 1:
      return digit;
    default:
      return false;
  }
}

// Has no effect unless both inPlace and owner are set; Escape and Cancel discard the typed value,
// and Return takes it.
void CInputMaskEdit::OnKeyDown(int vk) {
  if (!inPlace || !owner) return;
  if (vk == VK_ESCAPE || vk == VK_CANCEL)
    owner->EndInPlaceEdit(false);
  else if (vk == VK_RETURN)
    owner->EndInPlaceEdit(true);
}

// The cursor is set again on every Enter, so changes to inPlace or to the shared cursor take
// effect; the event is always passed on to the base class.
bool CInputMaskEdit::OnWidgetEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter && watched == Widget()) {
    if (inPlace)
      Widget()->setCursor(InPlaceCursor());
    else
      Widget()->unsetCursor();
  }
  return EditControl::OnWidgetEvent(watched, event);
}

}  // namespace platform
