/*
 * Wraps Qt widgets as the program's label, link and frame controls. Each constructor makes its
 * widget a child of the parent's widget, or a top-level widget when there is no parent, and hands
 * it to AttachWidget, after which Widget() and Label() reach it. The link builds on the label and
 * adds a click and Space handler that reports STN_CLICKED through Notify.
 */
#include "platform/ui/static_controls.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "platform/ui/control_text.h"

namespace platform {

using control_text::Q;

StaticControl::StaticControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Static);
  auto* label = new QLabel(parent ? parent->Widget() : nullptr);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text, so any markup in a caption shows as typed instead of being formatted.
  label->setTextFormat(Qt::PlainText);
  AttachWidget(label);
}

QLabel* StaticControl::Label() const {
  return static_cast<QLabel*>(Widget());
}
std::wstring StaticControl::GetWindowText() const {
  return Label() ? Label()->text().toStdWString() : std::wstring();
}
void StaticControl::SetWindowText(const std::wstring& text) {
  // A windows line end is one line break on the label.
  if (Label()) Label()->setText(Q(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
void StaticControl::SetAlignment(bool center, bool right) {
  if (!Label()) return;
  // Centre wins when both flags are set. Wrapped text sits at the top and a single line is centred
  // vertically, the same rule SetWordWrap follows.
  Qt::Alignment h = center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
  Label()->setAlignment(h | (Label()->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
}
void StaticControl::SetWordWrap(bool on) {
  if (!Label()) return;
  Label()->setWordWrap(on);
  // Only the vertical bit is swapped and SetAlignment's horizontal bits are kept, so the two calls
  // may come in either order.
  Label()->setAlignment((Label()->alignment() & Qt::AlignHorizontal_Mask) | (on ? Qt::AlignTop : Qt::AlignVCenter));
}

HyperLinkControl::HyperLinkControl(UiWindow* parent, int id) : StaticControl(parent, id) {
  QLabel* label = Label();
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  // Tab focus lets the keyboard reach the link, which the Space handler below needs.
  label->setFocusPolicy(Qt::TabFocus);
}

bool HyperLinkControl::OnWidgetEvent(QObject* watched, QEvent* event) {
  // A font set later (the dialog's) keeps the underline.
  if (watched == Widget() && event->type() == QEvent::FontChange && !Label()->font().underline()) {
    QFont font = Label()->font();
    font.setUnderline(true);
    Label()->setFont(font);
  }
  if (watched == Widget() && IsWindowEnabled()) {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release outside the label, after the person dragged off, is not a click. Returning true
      // stops the label from handling the event further.
      if (mouse->button() == Qt::LeftButton && Widget()->rect().contains(mouse->position().toPoint())) {
        Notify(STN_CLICKED);
        return true;
      }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      Notify(STN_CLICKED);
      return true;
    }
  }
  return StaticControl::OnWidgetEvent(watched, event);
}

FrameControl::FrameControl(UiWindow* parent, int id, bool border) : Control(parent, id) {
  SetKind(ControlKind::Frame);
  auto* frame = new QFrame(parent ? parent->Widget() : nullptr);
  if (border) frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  AttachWidget(frame);
}

}  // namespace platform
