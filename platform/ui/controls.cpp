/*
 * Builds the standard control that a dialog template line names. The template's kind picks the
 * class, and flags tested with Has set its options right after construction. The caller gets the
 * control back as a plain Control.
 */
#include "platform/ui/controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QTreeWidget>

#include "platform/ui/ip_address_control.h"
#include "platform/ui/numeric_edit.h"

namespace platform {

std::unique_ptr<Control> CreateControl(UiWindow* parent, const ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static: {
      std::unique_ptr<StaticControl> c;
      // A "link" static becomes a HyperLinkControl. The shared set-up below is written once
      // through the StaticControl pointer.
      if (t.Has("link"))
        c = std::make_unique<HyperLinkControl>(parent, t.id);
      else
        c = std::make_unique<StaticControl>(parent, t.id);
      // A label one line high stays on its line, centred beside its edit.
      if (t.Has("nowrap") || t.height < 16) c->SetWordWrap(false);
      c->SetAlignment(t.Has("center"), t.Has("right"));
      if (t.Has("sunken")) c->Label()->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      return c;
    }
    case ControlKind::Edit: {
      // Number edits go wholly to CInputMaskEdit::Make with the full template, so none of the edit
      // options below apply to them.
      if (t.Has("number")) return CInputMaskEdit::Make(parent, t);
      auto c = std::make_unique<EditControl>(parent, t.id, t.Has("multiline"));
      c->SetReadOnly(t.Has("readonly"));
      c->SetAlignment(t.Has("center"), t.Has("right"));
      c->SetPassword(t.Has("password"));
      return c;
    }
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Group: {
      // Pushlike is passed in at construction; the other options are set on the made control.
      auto c = std::make_unique<ButtonControl>(parent, t.id, t.kind, t.Has("pushlike"));
      if (t.Has("default")) c->SetDefault(true);
      // Called with false too, so every button's group start is set explicitly rather than left at
      // its default.
      c->SetGroupStart(t.Has("group"));
      // qobject_cast gives null when the widget is not a QCheckBox, so "tristate" is ignored for
      // push buttons, radios and groups.
      if (auto* cb = qobject_cast<QCheckBox*>(c->Widget()); cb && t.Has("tristate")) cb->setTristate(true);
      return c;
    }
    case ControlKind::Combo:
      return std::make_unique<ComboBoxControl>(parent, t.id, t.Has("dropdown"), t.Has("sort"));
    case ControlKind::List:
      return std::make_unique<ListBoxControl>(parent, t.id, t.Has("sort"));
    case ControlKind::HScroll:
    case ControlKind::VScroll:
      // Both scroll kinds share one class; only the orientation differs.
      return std::make_unique<ScrollBarControl>(parent, t.id, t.kind == ControlKind::VScroll);
    case ControlKind::Slider:
      return std::make_unique<SliderControl>(parent, t.id, t.Has("vertical"));
    case ControlKind::Progress:
      return std::make_unique<ProgressControl>(parent, t.id);
    case ControlKind::Tree:
      return std::make_unique<TreeControl>(parent, t.id, t.Has("checkboxes"));
    case ControlKind::ListView: {
      auto c = std::make_unique<ListViewControl>(parent, t.id, t.Has("checkboxes"));
      if (t.Has("noheader")) c->List()->setHeaderHidden(true);
      return c;
    }
    case ControlKind::Tab:
      return std::make_unique<TabControl>(parent, t.id);
    case ControlKind::Frame:
      return std::make_unique<FrameControl>(parent, t.id, t.Has("border"));
    case ControlKind::IpAddress:
      return std::make_unique<IpAddressControl>(parent, t.id);
  }
  // Reached when t.kind matches none of the cases above; the caller then gets a null control.
  return nullptr;
}

}  // namespace platform
