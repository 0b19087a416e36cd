/*
 * Pairs a tree of data sets and columns with one option panel placed at IDC_PANEL_PLACE. A tree
 * selection change starts a one-shot timer, and the timer calls SelectItem. SelectItem asks about
 * unsaved edits and then shows the column panel or the data-set panel. Both panels are made on
 * first use, kept until WM_DESTROY, and edit copies (columnCopy_, setCopy_) owned by this dialog.
 * New, delete and the collect-state broadcast all go through the current document.
 */
#include "quenvar/shell/var_tree_option_dlg.h"

#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "quenvar/shell/var_option_dlg.h"
#include "quenvar/shell/var_set_option_dlg.h"
#include "quenvar/string_ids.h"

using platform::TreeItem;

namespace {
// Delay between a tree selection change and the panel switch it causes.
constexpr unsigned kShowPanelDelayMs = 150;

// A panel counts as present only while its window exists.
bool HasWindow(const platform::Dialog* panel) {
  return panel && !panel->IsDestroyed();
}

bool Shown(const platform::Dialog* panel) {
  return HasWindow(panel) && panel->IsWindowVisible();
}

std::wstring Quoted(const std::wstring& name) {
  return L"\"" + name + L"\"";
}

}  // namespace

CVarTreeOptionXDlg::CVarTreeOptionXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  SetBackgroundColor(platform::RGB(255, 255, 255));
  UseControl(IDC_TREE, &CVarSetListTree::Make);
}

CVarTreeOptionXDlg::~CVarTreeOptionXDlg() = default;

CVarSetListTree* CVarTreeOptionXDlg::Tree() const {
  return Item<CVarSetListTree>(IDC_TREE);
}

bool CVarTreeOptionXDlg::OnInitDialog() {
  // Registered for the document's broadcasts until WM_DESTROY removes it.
  if (TBroadcast* document = FindObject(kDocumentId)) TBroadcast::AddWindow(GetSafeHwnd(), document);
  return true;
}

platform::LResult CVarTreeOptionXDlg::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case WM_BROADCAST:
      // Only the collect-state bit matters here, and every broadcast is consumed without reaching
      // Dialog.
      if (reinterpret_cast<const TBroadcastMsg*>(wParam)->code & BC_COLLECT_STATE) UpdateEnabling();
      return 0;
    case platform::WM_TIMER:
      if (wParam != IDT_SHOW_PANEL) break;
      // The timer is killed first so it fires once per selection change.
      platform::KillTimer(GetSafeHwnd(), IDT_SHOW_PANEL);
      if (CVarSetListTree* tree = Tree()) {
        const TreeItem selected = tree->GetSelectedItem();
        // The switch happens only if the tree now holds a different, non-null item than the
        // current one.
        if (selected != currentItem_ && selected) SelectItem(tree->ObjectIdOf(selected));
      }
      return 0;
    case platform::WM_DESTROY:
      if (TBroadcast* document = FindObject(kDocumentId)) TBroadcast::RemoveWindow(GetSafeHwnd(), document);
      setPanel_.reset();
      columnPanel_.reset();
      break;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

platform::LResult CVarTreeOptionXDlg::OnNotify(const platform::NotifyHeader& header, bool* handled) {
  if (header.idFrom == IDC_TREE && header.code == platform::TVN_SELCHANGED) {
    *handled = true;
    const auto& change = static_cast<const platform::TreeNotify&>(header);
    // The panel is not switched here; the switch waits for IDT_SHOW_PANEL.
    if (change.itemNew != currentItem_) platform::SetTimer(GetSafeHwnd(), IDT_SHOW_PANEL, kShowPanelDelayMs);
    return 0;
  }
  return Dialog::OnNotify(header, handled);
}

void CVarTreeOptionXDlg::OnCancel() {
  // Escape is forwarded to the parent as a Cancel click; a parent that is not a UiWindow gets
  // nothing.
  if (const auto* owner = dynamic_cast<platform::UiWindow*>(GetParent()))
    platform::SendMessage(owner->GetSafeHwnd(), platform::WM_COMMAND,
                          platform::MakeWParam(platform::IDCANCEL, platform::BN_CLICKED), 0);
}

void CVarTreeOptionXDlg::SelectItem(ObjectId objectId) {
  CVarSetListTree* tree = Tree();
  if (!tree) return;
  const TreeItem target =
      objectId ? platform::TreeItemByData(*tree, objectId, platform::TVI_ROOT) : tree->GetRootItem();
  if (target == currentItem_) return;
  // Refusing to leave puts the tree's selection back on the current item, and the current item
  // stays.
  if (currentItem_ && !ConfirmLeave()) {
    tree->SelectItem(currentItem_);
    return;
  }
  if (target) {
    tree->SelectItem(target);
    const ObjectId id = tree->ObjectIdOf(target);
    if (const TBroadcast* object = FindObject(id)) {
      // Only columns and data sets switch the panel; any other object just becomes current while
      // the shown panel stays.
      if (object->Type == OT_VARCOLUMN) ShowColumnPanel(id);
      if (object->Type == OT_VARSET) ShowDataSetPanel(id);
    }
  }
  currentItem_ = target;
  currentObject_ = target ? tree->ObjectIdOf(target) : 0;
}

platform::Rect CVarTreeOptionXDlg::PanelPlace() const {
  return GetDlgItem(IDC_PANEL_PLACE)->GetRectInParent();
}

void CVarTreeOptionXDlg::ShowColumnPanel(ObjectId columnId) {
  const TVarColumn* column = FindVarColumn(columnId);
  if (!column) return;
  // The copy is refilled from the document before the panel points at it, so switching columns
  // never carries edits across.
  columnCopy_.Assign(*column, true);
  if (!columnPanel_) {
    columnPanel_ = std::make_unique<CVarOptionXDlg>(this);
    columnPanel_->CreateChild(this, PanelPlace());
  }
  columnPanel_->editedColumn = &columnCopy_;
  columnPanel_->LoadFromColumn();
  columnPanel_->EnableWindow(true);
  columnPanel_->ShowWindow(platform::SW_SHOW);
  // Hiding and disabling the other panel keeps Shown true for just one panel, which IsUnmodified
  // and SaveShownPanel rely on.
  if (HasWindow(setPanel_.get())) {
    setPanel_->EnableWindow(false);
    setPanel_->ShowWindow(platform::SW_HIDE);
  }
}

void CVarTreeOptionXDlg::ShowDataSetPanel(ObjectId setId) {
  const auto* set = dynamic_cast<const TVarSet*>(FindObject(setId));
  if (!set) return;
  setCopy_.Assign(*set, true);
  if (!setPanel_) {
    setPanel_ = std::make_unique<CVarSetOptionXDlg>(this);
    setPanel_->CreateChild(this, PanelPlace());
  }
  setPanel_->editedSet = &setCopy_;
  setPanel_->LoadFromSet();
  setPanel_->EnableWindow(true);
  setPanel_->ShowWindow(platform::SW_SHOW);
  if (HasWindow(columnPanel_.get())) {
    columnPanel_->EnableWindow(false);
    columnPanel_->ShowWindow(platform::SW_HIDE);
  }
}

// Only the visible panel is asked; a hidden one keeps whatever it last loaded.
bool CVarTreeOptionXDlg::IsUnmodified() {
  if (Shown(setPanel_.get()) && !setPanel_->IsUnchanged()) return false;
  if (Shown(columnPanel_.get()) && !columnPanel_->IsUnchanged()) return false;
  return true;
}

bool CVarTreeOptionXDlg::SaveShownPanel() {
  // A save refused by a panel (a bad name or formula, or the document saying no) returns false, so
  // the caller stays on the current item.
  if (Shown(setPanel_.get()) && !setPanel_->Save()) return false;
  if (Shown(columnPanel_.get()) && !columnPanel_->Save()) return false;
  return true;
}

void CVarTreeOptionXDlg::DiscardEdits() {
  // Every existing panel reloads, shown or not, and enabling is then refreshed.
  if (HasWindow(setPanel_.get())) setPanel_->LoadFromSet();
  if (HasWindow(columnPanel_.get())) columnPanel_->CancelEdits();
  UpdateEnabling();
}

bool CVarTreeOptionXDlg::ConfirmLeave() {
  if (IsUnmodified()) return true;
  // Yes leaves only if the save succeeds, No discards and leaves, and any other answer stays.
  switch (platform::AfxMessageBox(kStringSaveModifiedPanel, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
    case platform::IDYES:
      return SaveShownPanel();
    case platform::IDNO:
      DiscardEdits();
      return true;
    default:
      return false;
  }
}

ObjectId CVarTreeOptionXDlg::GetSelectedObjectId() const {
  const TBroadcast* object = FindObject(currentObject_);
  // The remembered object is returned only while it still exists as a data set or column;
  // otherwise 0.
  return object && (object->Type == OT_VARSET || object->Type == OT_VARCOLUMN) ? currentObject_ : 0;
}

void CVarTreeOptionXDlg::UpdateEnabling() {
  const bool idle = DocumentIdle();
  for (int id : {IDC_NEW_SET, IDC_NEW_COLUMN, IDC_DELETE}) GetDlgItem(id)->EnableWindow(idle);
  // The whole dialog, tree and panels included, is disabled while the document is not idle.
  EnableWindow(idle);
}

void CVarTreeOptionXDlg::OnNewSet() {
  if (!DocumentIdle() || !g_pCurrentDoc) return;
  const std::wstring error = g_pCurrentDoc->CloneDefaultVarSet();
  if (!error.empty()) platform::AfxMessageBox(error, platform::MB_ICONWARNING);
}

void CVarTreeOptionXDlg::OnNewColumn() {
  CVarSetListTree* tree = Tree();
  if (!DocumentIdle() || !g_pCurrentDoc || !tree) return;
  // The new column's panel replaces the shown one: unsaved edits there are asked about first.
  if (currentItem_ && !ConfirmLeave()) return;
  // The new column goes into the selected set, or into the selected column's set, or otherwise
  // into the default set.
  ObjectId setId = kDefaultVarSetId;
  if (const TBroadcast* object = FindObject(tree->ObjectIdOf(tree->GetSelectedItem()))) {
    if (object->Type == OT_VARSET) setId = object->ID;
    if (object->Type == OT_VARCOLUMN) setId = g_pCurrentDoc->GetVarSetIdOfColumn(object->ID);
  }
  ObjectId newId = 0;
  const std::wstring error = g_pCurrentDoc->AddEnteredColumn(setId, newId);
  if (!error.empty()) {
    platform::AfxMessageBox(error, platform::MB_ICONWARNING);
    return;
  }
  const TreeItem item = platform::TreeItemByData(*tree, newId, platform::TVI_ROOT);
  // Setting the current item before selecting it in the tree keeps the resulting TVN_SELCHANGED
  // from starting the panel timer.
  currentItem_ = item;
  currentObject_ = newId;
  tree->SelectItem(item);
  ShowColumnPanel(newId);
}

void CVarTreeOptionXDlg::SelectAfterDeletion(ObjectId objectId) {
  CVarSetListTree* tree = Tree();
  // The timer then shows the neighbour's panel. With the current item already cleared, SelectItem
  // skips the unsaved-edits question.
  tree->SelectItem(platform::TreeItemByData(*tree, objectId, platform::TVI_ROOT));
  platform::SetTimer(GetSafeHwnd(), IDT_SHOW_PANEL, kShowPanelDelayMs);
}

void CVarTreeOptionXDlg::OnDelete() {
  CVarSetListTree* tree = Tree();
  if (!DocumentIdle() || !g_pCurrentDoc || !tree) return;
  const TreeItem selected = tree->GetSelectedItem();
  if (!selected) return;
  const ObjectId id = tree->ObjectIdOf(selected);
  // The default data set can never be deleted.
  if (id == kDefaultVarSetId) {
    platform::AfxMessageBox(kStringDefaultSetStays, platform::MB_ICONWARNING);
    return;
  }
  TBroadcast* object = FindObject(id);
  if (!object) return;
  // Prefers the next sibling, then the previous one, and otherwise the default set. It is called
  // before the deletion, while the selected item still exists.
  const auto neighbour = [&] {
    if (const TreeItem next = tree->GetNextSiblingItem(selected)) return tree->ObjectIdOf(next);
    if (const TreeItem previous = tree->GetPrevSiblingItem(selected)) return tree->ObjectIdOf(previous);
    return kDefaultVarSetId;
  };
  // The current item is forgotten only when something is deleted: a refusal or a No keeps the
  // shown panel and its question.
  if (object->Type == OT_VARSET) {
    const std::wstring question = platform::LoadString(kStringDeleteSetBefore) +
                                  Quoted(static_cast<TVarSet*>(object)->VarObjectName) +
                                  platform::LoadString(kStringDeleteSetAfter);
    if (platform::AfxMessageBox(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return;
    const ObjectId next = neighbour();
    currentItem_ = 0;
    currentObject_ = 0;
    g_pCurrentDoc->DeleteVarSet(id);
    SelectAfterDeletion(next);
  } else if (object->Type == OT_VARCOLUMN) {
    const auto* column = static_cast<TVarColumn*>(object);
    // Time and sensor columns are refused before any question is asked.
    if (column->ColumnVarMode == CVM_TIME) {
      platform::AfxMessageBox(kStringTimeColumnStays, platform::MB_ICONWARNING);
      return;
    }
    if (column->ColumnVarMode == CVM_SENSOR) {
      platform::AfxMessageBox(kStringSensorColumnStays, platform::MB_ICONWARNING);
      return;
    }
    const std::wstring question = platform::LoadString(kStringDeleteColumnBefore) + Quoted(column->VarObjectName) +
                                  platform::LoadString(kStringDeleteColumnAfter);
    if (platform::AfxMessageBox(question, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) return;
    const ObjectId next = neighbour();
    currentItem_ = 0;
    currentObject_ = 0;
    g_pCurrentDoc->EraseVarColumn(id);
    SelectAfterDeletion(next);
  }
}

bool CVarTreeOptionXDlg::OnCommand(int id, unsigned code) {
  // Only button clicks are handled here; everything else goes to Dialog.
  if (code == platform::BN_CLICKED) {
    switch (id) {
      case IDC_NEW_SET:
        OnNewSet();
        return true;
      case IDC_NEW_COLUMN:
        OnNewColumn();
        return true;
      case IDC_DELETE:
        OnDelete();
        return true;
      default:
        break;
    }
  }
  return Dialog::OnCommand(id, code);
}
