/*
 * Wraps Qt's push button, check box, radio button and group box in one Control whose kind picks
 * the widget. A click becomes a BN_CLICKED notification, and the check state is translated between
 * Qt's states and BST_* values. Radio buttons are not left to Qt's automatic exclusion. A click
 * checks the radio itself and then unchecks the other radios of its group among the parent's
 * children, so the starts set with SetGroupStart decide where groups lie. WindowProc sends
 * BM_GETCHECK, BM_SETCHECK and BM_CLICK to the same methods a caller would use directly.
 */
#include "platform/ui/button_control.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "platform/ui/control_text.h"

namespace platform {

using control_text::Q;

// Only the Button, Check and Radio kinds look at the template's flags; Group and every other kind
// give 0.
unsigned ButtonStyle(const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Button:
      return t.Has("default") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    case ControlKind::Check:
      return t.Has("tristate") ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    case ControlKind::Radio:
      return BS_AUTORADIOBUTTON;
    default:
      return 0;
  }
}

ButtonControl::ButtonControl(UiWindow* parent, int id, ControlKind kind) : Control(parent, id) {
  SetKind(kind);
  QWidget* pw = parent ? parent->Widget() : nullptr;
  QAbstractButton* b = nullptr;
  switch (kind) {
    case ControlKind::Check:
      b = new QCheckBox(pw);
      break;
    case ControlKind::Radio: {
      auto* r = new QRadioButton(pw);
      r->setAutoExclusive(false);  // the group is ours: see UncheckGroupSiblings
      b = r;
      break;
    }
    case ControlKind::Group: {
      auto* g = new QGroupBox(pw);
      // The group box lets mouse events through to what lies beneath it, and it returns before the
      // clicked connection below, so it never notifies.
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      AttachWidget(g);
      return;
    }
    default: {
      auto* p = new QPushButton(pw);
      // Without this, a push button in a dialog would become the default while it has focus; only
      // SetDefault makes one the default.
      p->setAutoDefault(false);
      b = p;
      break;
    }
  }
  AttachWidget(b);
  // The button is the connection's context, so the connection goes away with the widget. A radio
  // is checked before BN_CLICKED goes out, so a handler that asks for the check state already sees
  // it checked.
  QObject::connect(b, &QAbstractButton::clicked, b, [this] {
    if (Kind() == ControlKind::Radio) {
      // A click on a checked radio that is not auto-exclusive would uncheck it; this keeps a
      // clicked radio checked.
      if (auto* bt = Button()) bt->setChecked(true);
      UncheckGroupSiblings();
    }
    Notify(BN_CLICKED);
  });
}

std::wstring ButtonControl::GetWindowText() const {
  if (auto* g = qobject_cast<QGroupBox*>(Widget())) return g->title().toStdWString();
  return Control::GetWindowText();
}

void ButtonControl::SetWindowText(const std::wstring& text) {
  if (auto* g = qobject_cast<QGroupBox*>(Widget()))
    g->setTitle(Q(text));
  else
    Control::SetWindowText(text);
}

void ButtonControl::SetImage(const QImage& image) {
  QAbstractButton* b = Button();
  if (!b) return;
  b->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  // The icon size is the image's size divided by its device pixel ratio, so a 32×32 image at ratio
  // 2 shows at 16×16; a null image resets the size.
  b->setIconSize(image.isNull() ? QSize() : image.deviceIndependentSize().toSize());
}

QAbstractButton* ButtonControl::Button() const {
  return qobject_cast<QAbstractButton*>(Widget());
}

int ButtonControl::GetCheck() const {
  auto* cb = qobject_cast<QCheckBox*>(Widget());
  if (cb) {
    switch (cb->checkState()) {
      case Qt::Checked:
        return BST_CHECKED;
      case Qt::PartiallyChecked:
        return BST_INDETERMINATE;
      default:
        return BST_UNCHECKED;
    }
  }
  auto* b = Button();
  return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void ButtonControl::SetCheck(int state) {
  if (auto* cb = qobject_cast<QCheckBox*>(Widget())) {
    // Tristate is switched on only when the indeterminate state is asked for; a check box not made
    // tristate by a caller stays two-state.
    if (state == BST_INDETERMINATE) cb->setTristate(true);
    cb->setCheckState(state == BST_CHECKED         ? Qt::Checked
                      : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                   : Qt::Unchecked);
    return;
  }
  // A button that is not checkable, such as a plain push button, ignores the call.
  if (auto* b = Button(); b && b->isCheckable()) b->setChecked(state == BST_CHECKED);
}

void ButtonControl::Click() {
  // A disabled button ignores Click, so a BM_CLICK sent to it neither checks it nor notifies.
  if (auto* b = Button(); b && b->isEnabled()) b->click();
}

void ButtonControl::SetDefault(bool on) {
  if (auto* p = qobject_cast<QPushButton*>(Widget())) {
    p->setDefault(on);
    // Both flags change together, so turning default off also stops the button from becoming the
    // default when it gets focus.
    p->setAutoDefault(on);
  }
}

void ButtonControl::UncheckGroupSiblings() {
  MessageWindow* parent = GetParent();
  if (!parent) return;
  const auto& all = parent->Children();
  auto self = std::find(all.begin(), all.end(), this);
  // A control not found among its parent's children leaves every other radio as it is.
  if (self == all.end()) return;
  auto isRadio = [](MessageWindow* w) {
    auto* b = dynamic_cast<ButtonControl*>(w);
    return b && b->Kind() == ControlKind::Radio ? b : nullptr;
  };
  // The group runs from the radio marked as a group start to the next one, or to a non-radio.
  auto first = self;
  while (first != all.begin() && !isRadio(*first)->IsGroupStart() && isRadio(*(first - 1))) --first;
  // Example: with children A(start), B, C, D(start), E, all radios, a click on C walks back to A,
  // then unchecks A and B and stops at D, the next group start.
  for (auto it = first; it != all.end(); ++it) {
    ButtonControl* b = isRadio(*it);
    if (!b || (it != first && b->IsGroupStart())) break;
    if (b != this) b->SetCheck(BST_UNCHECKED);
  }
}

// BM_GETCHECK answers the BST_* state, BM_SETCHECK takes the state from wParam and BM_CLICK
// clicks, both answering 0; any other message goes to Control.
LResult ButtonControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case BM_GETCHECK:
      return GetCheck();
    case BM_SETCHECK:
      SetCheck(static_cast<int>(wParam));
      return 0;
    case BM_CLICK:
      Click();
      return 0;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
