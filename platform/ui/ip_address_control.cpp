/*
 * Builds the address control as a framed row of four three-character line edits joined by dot
 * labels, and keeps all state in those edits' text. Reads go through FieldValue, which turns blank
 * text into -1 and caps values at 255, so GetAddress, GetWindowText and the focus-out rewrite
 * agree on what a field holds. Field keys reach OnWidgetEvent through WatchEvents, registered
 * after AttachWidget; that handler and the textEdited hook move the caret between fields.
 * WindowProc maps the IPM_* messages onto the public methods.
 */
#include "platform/ui/ip_address_control.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace platform {

IpAddressControl::IpAddressControl(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::IpAddress);
  auto* frame = new QFrame(parent ? parent->Widget() : nullptr);
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  frame->setBackgroundRole(QPalette::Base);
  frame->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(0);
  // One validator, owned by the frame, serves all four fields and admits up to three digits, so
  // "256" can be typed and is capped when read.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), frame);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), frame);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(frame);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setValidator(digits);
    field->setMinimumWidth(1);
    layout->addWidget(field, 1);
    fields_[i] = field;
    // textChanged fires for typed and programmatic changes alike, so SetAddress sends EN_CHANGE
    // for each field whose text actually changes.
    QObject::connect(field, &QLineEdit::textChanged, field, [this] { NotifyParent(EN_CHANGE); });
    // A third digit typed at the end of a field moves on, as the windows control does.
    QObject::connect(field, &QLineEdit::textEdited, field, [this, i](const QString& text) {
      // textEdited fires only for user edits, so SetAddress never moves focus; the caret check
      // keeps a digit inserted mid-field from jumping on.
      if (i < 3 && text.size() == 3 && fields_[i]->cursorPosition() == 3) SetFieldFocus(i + 1);
    });
  }
  // The frame is the control's widget; the fields are watched separately so their key and focus
  // events reach OnWidgetEvent.
  AttachWidget(frame);
  for (QLineEdit* field : fields_) WatchEvents(field);
  // Focus given to the control lands in the first field.
  frame->setFocusProxy(fields_[0]);
}

int IpAddressControl::FieldOf(const QObject* object) const {
  for (int i = 0; i < 4; ++i)
    if (fields_[i] == object) return i;
  return -1;
}

int IpAddressControl::FieldValue(int index) const {
  const QString text = fields_[index]->text();
  if (text.isEmpty()) return -1;
  // Example: "999" reads as 255, "7" as 7.
  return std::min(text.toInt(), 255);
}

int IpAddressControl::GetAddress(std::uint32_t* address) const {
  std::uint32_t value = 0;
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = FieldValue(i);
    if (v >= 0) ++filled;
    // Blank fields shift in 0: fields 192, blank, 1, 2 give 0xC0000102 and a filled count of 3.
    value = (value << 8) | static_cast<std::uint32_t>(std::max(v, 0));
  }
  if (address) *address = value;
  return filled;
}

void IpAddressControl::SetAddress(std::uint32_t address) {
  // Field i takes the byte at shift 24 - 8i, so 0xC0A80001 fills 192, 168, 0, 1.
  for (int i = 0; i < 4; ++i) fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

void IpAddressControl::ClearAddress() {
  for (QLineEdit* field : fields_) field->clear();
}

bool IpAddressControl::IsBlank() const {
  return GetAddress(nullptr) == 0;
}

void IpAddressControl::SetFieldFocus(int field) {
  // Indices outside 0-3 are ignored.
  if (field < 0 || field > 3) return;
  fields_[field]->setFocus(Qt::OtherFocusReason);
  fields_[field]->selectAll();
}

std::wstring IpAddressControl::GetWindowText() const {
  std::wstring text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += L'.';
    const int v = FieldValue(i);
    if (v >= 0) text += std::to_wstring(v);
  }
  return text;
}

void IpAddressControl::SetWindowText(const std::wstring& text) {
  // Example: "10. 1..x" splits to "10", " 1", "", "x" and fills 10, 1, blank, blank; parts past
  // the fourth are ignored, "300" becomes 255 and a negative number leaves the field blank.
  const QStringList parts = QString::fromStdWString(text).split(QLatin1Char('.'));
  for (int i = 0; i < 4; ++i) {
    const QString part = i < parts.size() ? parts[i].trimmed() : QString();
    bool number = false;
    const int v = part.toInt(&number);
    fields_[i]->setText(number && v >= 0 ? QString::number(std::min(v, 255)) : QString());
  }
}

bool IpAddressControl::OnWidgetEvent(QObject* watched, QEvent* event) {
  const int i = FieldOf(watched);
  // Events from the frame itself go to the base class.
  if (i < 0) return Control::OnWidgetEvent(watched, event);
  if (event->type() == QEvent::FocusOut) {
    // A field left with more than 255 shows what it counts as.
    if (FieldValue(i) >= 0 && fields_[i]->text() != QString::number(FieldValue(i)))
      fields_[i]->setText(QString::number(FieldValue(i)));
    // Returning false lets the field still handle the focus change itself.
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit* field = fields_[i];
  const int at = field->cursorPosition();
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // The dot or space is always swallowed; it moves on only from a non-empty field with no
      // selection, so "." in an empty field does nothing.
      if (i < 3 && !field->text().isEmpty() && !field->hasSelectedText()) SetFieldFocus(i + 1);
      return true;
    case Qt::Key_Backspace:
      // Backspace at the start of a field with no selection jumps to the end of the previous field
      // without deleting anything.
      if (i > 0 && at == 0 && !field->hasSelectedText()) {
        fields_[i - 1]->setFocus(Qt::OtherFocusReason);
        fields_[i - 1]->end(false);
        return true;
      }
      return false;
    case Qt::Key_Left:
      if (i > 0 && at == 0) {
        fields_[i - 1]->setFocus(Qt::OtherFocusReason);
        fields_[i - 1]->end(false);
        return true;
      }
      return false;
    case Qt::Key_Right:
      // Right at the end of a field's text moves to the start of the next field.
      if (i < 3 && at == field->text().size()) {
        fields_[i + 1]->setFocus(Qt::OtherFocusReason);
        fields_[i + 1]->home(false);
        return true;
      }
      return false;
    default:
      return false;
  }
}

LResult IpAddressControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case IPM_CLEARADDRESS:
      ClearAddress();
      return 0;
    case IPM_SETADDRESS:
      SetAddress(static_cast<std::uint32_t>(lParam));
      return 1;
    case IPM_GETADDRESS:
      // The result is the count of filled fields; the address is written through lParam as a
      // pointer when it is non-null.
      return GetAddress(reinterpret_cast<std::uint32_t*>(lParam));
    case IPM_ISBLANK:
      return IsBlank() ? 1 : 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

std::wstring FormatIpAddress(std::uint32_t address) {
  // The first octet needs no mask since shifting by 24 leaves only eight bits.
  return std::to_wstring(address >> 24) + L'.' + std::to_wstring((address >> 16) & 0xFF) + L'.' +
         std::to_wstring((address >> 8) & 0xFF) + L'.' + std::to_wstring(address & 0xFF);
}

}  // namespace platform
