/*
 * A push button whose icon is a swatch of the current colour. Clicking it runs Choose, which asks
 * either the dialog hook or Qt's colour dialog. Only a colour that differs from the current one
 * updates the swatch and sends CPN_SELENDOK to the parent. Colours are kept as 0x00BBGGRR with the
 * top byte masked off.
 */
#include "platform/ui/colour_picker.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <string>

#include "platform/core/dialog_hook.h"
#include "platform/ui/dc.h"

namespace platform {

CColourPicker::CColourPicker(UiWindow* parent, int id) : Control(parent, id) {
  SetKind(ControlKind::Button);
  auto* button = new QPushButton(parent ? parent->Widget() : nullptr);
  button->setAutoDefault(false);
  AttachWidget(button);
  QObject::connect(button, &QPushButton::clicked, button, [this] { Choose(); });
  ShowColour();
}

std::unique_ptr<Control> CColourPicker::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CColourPicker>(parent, t.id);
}

void CColourPicker::SetColour(ColorRef colour) {
  // Masking keeps the three colour bytes alone, so 0xFF112233 is stored as 0x112233 and compares
  // equal to it in Choose.
  colour_ = colour & 0xFFFFFF;
  ShowColour();
}

void CColourPicker::ShowColour() {
  auto* button = static_cast<QPushButton*>(Widget());
  if (!button) return;
  // The swatch takes the button's face, with a thin frame so white shows on white.
  const QSize size(48, 14);
  QPixmap swatch(size);
  swatch.fill(ToQColor(colour_));
  QPainter p(&swatch);
  p.setPen(QColor(96, 96, 96));
  p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  p.end();
  button->setIcon(QIcon(swatch));
  button->setIconSize(size);
}

bool CColourPicker::Choose() {
  ColorRef chosen = colour_;
  if (dialoghook::Enabled()) {
    // The hook is shown the current colour in decimal, and if no answer is queued it gets
    // IDCANCEL, which changes nothing.
    const DialogAnswer answer = dialoghook::Take(ShownDialog{"colour", {}, std::to_wstring(colour_), 0, {}}, IDCANCEL);
    if (answer.result != IDOK) return false;
    try {
      // Base 0 lets stoul read decimal or 0x hexadecimal text; text that is not a number throws
      // and counts as a cancel.
      chosen = static_cast<ColorRef>(std::stoul(answer.text, nullptr, 0)) & 0xFFFFFF;
    } catch (const std::exception&) {
      return false;
    }
  } else {
    const QColor c = QColorDialog::getColor(ToQColor(colour_), Widget());
    // An invalid colour is what the dialog returns when the person cancels.
    if (!c.isValid()) return false;
    chosen = FromQColor(c) & 0xFFFFFF;
  }
  if (chosen == colour_) return false;
  SetColour(chosen);
  NotifyParent(CPN_SELENDOK);
  return true;
}

}  // namespace platform
