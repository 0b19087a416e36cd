/*
 * Implements the options dialog, where a task panel chooses among three pages: sensors, collection
 * options and the data browser. Each page is wrapped in a COptionsPage adapter, so the dialog can
 * ask any of them whether it holds unsaved edits and save or discard them. Pages are created the
 * first time they are shown and kept after that. A panel selection only starts a short timer; when
 * the timer fires, the dialog confirms leaving the current page and then switches. The page shown,
 * and for the browser the selected object, are written to the profile when the window is destroyed
 * and read back by the constructor.
 */
#include "quenvar/shell/ruva_option_dlg.h"

#include <cstdint>
#include <vector>

#include <QWidget>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "platform/ui/task_panel.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/ui/collect_option_dlg.h"
#include "quenvar/acquisition/ui/sens_var_view_dlg.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/var_tree_option_dlg.h"
#include "quenvar/string_ids.h"

namespace {

constexpr wchar_t kSection[] = L"UI";
constexpr wchar_t kTypeKey[] = L"VodOption_Type";
constexpr wchar_t kObjectKey[] = L"VodOption_SelItemData";
// Both arrays are indexed by page type, so entry i names and pictures page type i; the task panel
// items use the type as both id and image index.
constexpr unsigned kPageNames[kOptionsPageCount] = {kStringSensorsPage, kStringCollectionPage, kStringBrowserPage};
constexpr const char* kPageImages[kOptionsPageCount] = {"options/sensors", "options/collection",
                                                        "options/data_browser"};
constexpr int kIconPixels = 32;
// A task panel placeholder narrower than this is hidden.
constexpr int kNarrowestTaskPanel = 21;
constexpr unsigned kPageDelayMs = 100;

// The data browser as a page of the dialog.
class CVarTreePage : public COptionsPage {
 public:
  explicit CVarTreePage(platform::MessageWindow* dialog) : page_(dialog) {}
  platform::Dialog& Window() override { return page_; }
  // The browser reselects the given object each time it is shown, and refreshes its enabling once
  // visible.
  void Prepare(ObjectId objectId) override { page_.SelectItem(objectId); }
  void Shown() override { page_.UpdateEnabling(); }
  bool IsModified() override { return !page_.IsUnmodified(); }
  bool Save() override { return page_.SaveShownPanel(); }
  void Discard() override { page_.DiscardEdits(); }

 private:
  CVarTreeOptionXDlg page_;
};

// The sensor selection page: every change goes to the document at once.
class CSensorPage : public COptionsPage {
 public:
  explicit CSensorPage(platform::MessageWindow* dialog) : page_(dialog) {}
  platform::Dialog& Window() override { return page_; }
  // Changes apply at once, so this page never reports edits and leaving it never asks.
  bool IsModified() override { return false; }
  bool Save() override { return true; }
  void Discard() override {}

 private:
  CSensVarViewXDlg page_;
};

// The collection options page: it edits a copy of the document's options.
class CCollectPage : public COptionsPage {
 public:
  explicit CCollectPage(platform::MessageWindow* dialog) : page_(dialog) {}
  platform::Dialog& Window() override { return page_; }
  // Both showing and discarding run the page's OnCancel.
  void Prepare(ObjectId) override { page_.OnCancel(); }
  bool IsModified() override {
    const CCollectionDoc* doc = CurrentCollectionDoc();
    // A hidden page or a missing document counts as unmodified. Otherwise the controls are read
    // into `edited` and compared with the document's options.
    if (!doc || !page_.IsWindowVisible()) return false;
    page_.ReadControls(false);
    return !page_.edited.Equals(doc->Document.CollectionOption);
  }
  bool Save() override { return page_.Save(); }
  void Discard() override { page_.OnCancel(); }

 private:
  CCollectOptionXDlg page_;
};

// The stored object id: 4 bytes, least significant first; anything shorter is no object.
ObjectId ReadStoredObject() {
  std::vector<std::uint8_t> bytes;
  if (!platform::GetProfileBinary(kSection, kObjectKey, bytes) || bytes.size() < 4) return 0;
  // Example: the bytes {0x01, 0x02, 0x00, 0x00} give 0x0201 = 513. Bytes past the fourth are
  // ignored, and a missing or shorter value gives 0.
  return static_cast<ObjectId>(bytes[0]) | static_cast<ObjectId>(bytes[1]) << 8 |
         static_cast<ObjectId>(bytes[2]) << 16 | static_cast<ObjectId>(bytes[3]) << 24;
}

void WriteStoredObject(ObjectId id) {
  // The inverse of ReadStoredObject: 513 is written as {0x01, 0x02, 0x00, 0x00}.
  platform::WriteProfileBinary(kSection, kObjectKey,
                               {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)});
}

}  // namespace

std::unique_ptr<COptionsPage> MakeOptionsPage(int type, platform::MessageWindow* dialog) {
  switch (type) {
    case kSensorPage:
      return std::make_unique<CSensorPage>(dialog);
    case kCollectPage:
      return std::make_unique<CCollectPage>(dialog);
    case kVarTreePage:
      return std::make_unique<CVarTreePage>(dialog);
    default:
      // For an unknown type ShowPage leaves the slot empty and shows nothing.
      return nullptr;
  }
}

CRuvaOptionXDlg::CRuvaOptionXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  pageType = platform::GetProfileInt(kSection, kTypeKey, kSensorPage);
  // A stored type from another build or a hand-edited file shows the first page.
  if (pageType < 0 || pageType >= kOptionsPageCount) pageType = kSensorPage;
  // The object is read whatever the type, but OnInitDialog passes it on only when the browser page
  // opens.
  objectId = ReadStoredObject();
}

CRuvaOptionXDlg::~CRuvaOptionXDlg() = default;

int CRuvaOptionXDlg::RunForCommand(unsigned commandId, platform::MessageWindow* parent) {
  CRuvaOptionXDlg dlg(parent);
  // Each menu command overrides the stored page. The browser command also passes 0 instead of the
  // stored object, and any other command keeps both stored values.
  switch (commandId) {
    case ID_SET_UP_SENSORS:
      dlg.pageType = kSensorPage;
      break;
    case ID_DATA_COLLECTION:
      dlg.pageType = kCollectPage;
      break;
    case ID_DATA_BROWSER:
      dlg.pageType = kVarTreePage;
      dlg.objectId = 0;
      break;
    default:
      break;
  }
  return dlg.DoModal();
}

int CRuvaOptionXDlg::RunOnDataBrowser(ObjectId object, platform::MessageWindow* parent) {
  CRuvaOptionXDlg dlg(parent);
  dlg.pageType = kVarTreePage;
  dlg.objectId = object;
  return dlg.DoModal();
}

COptionsPage* CRuvaOptionXDlg::Page(int type) const {
  // Null for a type out of range, and also for a page not yet created.
  return type >= 0 && type < kOptionsPageCount ? pages_[type].get() : nullptr;
}

CVarTreeOptionXDlg* CRuvaOptionXDlg::VarTreePage() const {
  COptionsPage* page = Page(kVarTreePage);
  // Null until the browser page has been shown once.
  return page ? dynamic_cast<CVarTreeOptionXDlg*>(&page->Window()) : nullptr;
}

bool CRuvaOptionXDlg::OnInitDialog() {
  // The page placeholder stays hidden; only its rectangle is used, as the area every page is
  // created in.
  GetDlgItem(IDC_PAGE_PLACE)->ShowWindow(platform::SW_HIDE);
  const platform::Rect place = GetDlgItem(IDC_TASK_PANEL_PLACE)->GetRectInParent();
  taskPanel_ = new platform::TaskPanelControl(this, IDC_TASK_PANEL);
  Adopt(taskPanel_);
  taskPanel_->Widget()->setFont(DialogFont());
  taskPanel_->MoveWindow(place);
  taskPanel_->ShowWindow(place.Width() < kNarrowestTaskPanel ? platform::SW_HIDE : platform::SW_SHOW);
  std::vector<QImage> images;
  for (const char* name : kPageImages) images.push_back(platform::LoadImageResource(name));
  taskPanel_->SetImages(std::move(images), kIconPixels);
  const int group = taskPanel_->AddGroup(L"OptionTypes", false);
  for (int type = 0; type < kOptionsPageCount; ++type)
    taskPanel_->AddItem(group, type, type, platform::LoadString(kPageNames[type]));
  taskPanel_->SelectItem(pageType);
  // currentPage_ is set before the first show, so later leave checks ask this page.
  currentPage_ = pageType;
  ShowPage(pageType, pageType == kVarTreePage ? objectId : 0);
  return true;
}

void CRuvaOptionXDlg::ShowPage(int type, ObjectId object) {
  if (type < 0 || type >= kOptionsPageCount) return;
  // Only created pages whose windows still exist are hidden.
  for (int other = 0; other < kOptionsPageCount; ++other)
    if (other != type && pages_[other] && !pages_[other]->Window().IsDestroyed())
      pages_[other]->Window().ShowWindow(platform::SW_HIDE);
  if (!pages_[type]) {
    pages_[type] = MakeOptionsPage(type, this);
    if (!pages_[type]) return;
    pages_[type]->Window().CreateChild(this, GetDlgItem(IDC_PAGE_PLACE)->GetRectInParent());
  }
  // Prepare runs on every show, not only on creation, so the collection page reloads and the
  // browser reselects each time.
  pages_[type]->Prepare(object);
  pages_[type]->Window().ShowWindow(platform::SW_SHOW);
  pages_[type]->Shown();
}

bool CRuvaOptionXDlg::ConfirmLeave() {
  COptionsPage* page = Page(currentPage_);
  // A page that is missing or unmodified is left without asking.
  if (!page || !page->IsModified()) return true;
  switch (platform::AfxMessageBox(kStringSaveModifiedOptions, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
    case platform::IDYES:
      // A failed save keeps the current page in place.
      return page->Save();
    case platform::IDNO:
      page->Discard();
      return true;
    default:
      return false;
  }
}

void CRuvaOptionXDlg::OnPageTimer() {
  // The timer is killed first, so each armed timer switches at most once.
  platform::KillTimer(GetSafeHwnd(), IDT_PAGE);
  // The selection is read now, not taken from the notification, so the panel's latest selection is
  // the one used.
  const int chosen = taskPanel_ ? taskPanel_->GetSelectedItem() : -1;
  if (chosen < 0 || chosen == currentPage_) return;
  if (!ConfirmLeave()) {
    // A refusal puts the panel's selection back on the page still shown.
    taskPanel_->SelectItem(currentPage_);
    return;
  }
  currentPage_ = chosen;
  const CVarTreeOptionXDlg* browser = VarTreePage();
  // The browser's object comes from its own previous selection, or 0 when the browser was never
  // created, so returning to it restores what was selected.
  ShowPage(chosen, chosen == kVarTreePage && browser ? browser->GetSelectedObjectId() : 0);
}

void CRuvaOptionXDlg::OnOK() {
  if (ConfirmLeave()) EndDialog(platform::IDOK);
}

bool CRuvaOptionXDlg::OnCommand(int id, unsigned code) {
  // The Close button goes through OnOK, so closing also asks about unsaved edits.
  if (id == platform::IDCLOSE && code == platform::BN_CLICKED) {
    OnOK();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

platform::LResult CRuvaOptionXDlg::OnNotify(const platform::NotifyHeader& header, bool* handled) {
  if (header.idFrom == IDC_TASK_PANEL && header.code == platform::TPN_ITEMSELECTED) {
    *handled = true;
    // Selecting the page already shown arms no timer.
    if (static_cast<const platform::TaskPanelNotify&>(header).itemId != currentPage_)
      platform::SetTimer(GetSafeHwnd(), IDT_PAGE, kPageDelayMs);
    return 0;
  }
  return Dialog::OnNotify(header, handled);
}

void CRuvaOptionXDlg::StoreChoice() {
  pageType = currentPage_;
  platform::WriteProfileInt(kSection, kTypeKey, pageType);
  const CVarTreeOptionXDlg* browser = VarTreePage();
  // Only the browser page stores an object; any other page stores 0.
  objectId = currentPage_ == kVarTreePage && browser ? browser->GetSelectedObjectId() : 0;
  WriteStoredObject(objectId);
}

platform::LResult CRuvaOptionXDlg::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  if (message == platform::WM_TIMER && wParam == IDT_PAGE) {
    OnPageTimer();
    return 0;
  }
  // The choice is stored before the base class handles destruction, while the pages still exist.
  if (message == platform::WM_DESTROY) StoreChoice();
  return Dialog::WindowProc(message, wParam, lParam);
}
