#pragma once
// The standard controls, found in a dialog by id. Each answers its typed calls and the usual
// control messages (SendMessage to its handle), and tells its parent what a person did through
// the usual notifications: WM_COMMAND with the control id and code, WM_NOTIFY, WM_HSCROLL.
//
// Notifications follow the windows rules: EN_CHANGE for every change of an edit's text, also a
// programmatic one; BN_CLICKED, CBN_SELCHANGE, CBN_SELENDOK, LBN_SELCHANGE and TCN_SELCHANGE only
// for what a person (or BM_CLICK) did; TVN_SELCHANGED and LVN_ITEMCHANGED for every change.
//
// One header per family; this one holds them all, and the maker of a template's controls.
#include <memory>

#include "platform/ui/button_control.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/edit_control.h"
#include "platform/ui/input.h"
#include "platform/ui/item_view_controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/static_controls.h"
#include "platform/ui/tab_control.h"

namespace platform {

// Makes the control a template line names, as a child of `parent`.
std::unique_ptr<Control> CreateControl(UiWindow* parent, const ControlTemplate& t);

}  // namespace platform
