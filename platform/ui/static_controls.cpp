#include "platform/ui/static_controls.h"

#include <QFrame>
#include <QLabel>

#include "platform/ui/control_text.h"

namespace platform {

using control_text::Q;

StaticControl::StaticControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Static);
  auto* label = new QLabel(parent ? parent->Widget() : nullptr);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
  Qt::Alignment h = center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
  Label()->setAlignment(h | (Label()->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
}
void StaticControl::SetWordWrap(bool on) {
  if (!Label()) return;
  Label()->setWordWrap(on);
  Label()->setAlignment((Label()->alignment() & Qt::AlignHorizontal_Mask) | (on ? Qt::AlignTop : Qt::AlignVCenter));
}

FrameControl::FrameControl(UiWindow* parent, int id, bool border) : Control(parent, id) {
  SetKind(ControlKind::Frame);
  auto* frame = new QFrame(parent ? parent->Widget() : nullptr);
  if (border) frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  AttachWidget(frame);
}

}  // namespace platform
