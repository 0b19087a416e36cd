#pragma once
// "Experiment Options" (dialog 726): a task panel of three pages (sensor selection, collection
// options, data browser) on the left and the chosen page over the place holder 1239. It opens
// on the page and object it closed on last time (profile UI/VodOption_Type and
// UI/VodOption_SelItemData), unless its opener chose another, and asks before it leaves a page
// with unsaved changes. GUI thread only.
//
// A page is a child dialog behind COptionsPage; MakeOptionsPage makes the page of a type. A type
// without a page shows an empty area.
#include <array>
#include <memory>

#include "platform/ui/dialog.h"
#include "quenvar/model/object/object_ids.h"

namespace platform {
class TaskPanelControl;
}
class CVarTreeOptionXDlg;

// The page types, also the task panel's item ids.
enum OptionsPageType : int { kSensorPage = 0, kCollectPage = 1, kVarTreePage = 2, kOptionsPageCount = 3 };

// One page of the options dialog.
class COptionsPage {
 public:
  virtual ~COptionsPage() = default;
  // The page's child dialog, created once by the options dialog over its place holder.
  virtual platform::Dialog& Window() = 0;
  // Before every show: the page loads what it shows (`objectId`: the data browser's data set or
  // column, 0 for the first).
  virtual void Prepare(ObjectId objectId) { (void)objectId; }
  // After every show.
  virtual void Shown() {}
  // The steps of the question before the page is left: whether it holds unsaved changes, saving
  // them (false: the page stays), dropping them.
  virtual bool IsModified() = 0;
  virtual bool Save() = 0;
  virtual void Discard() = 0;
};

// The page of `type` for `dialog` (a child of it, not yet created); null for a type without one.
std::unique_ptr<COptionsPage> MakeOptionsPage(int type, platform::MessageWindow* dialog);

class CRuvaOptionXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 726,
    IDC_TASK_PANEL = 1000,
    IDC_PAGE_PLACE = 1239,
    IDC_TASK_PANEL_PLACE = 1252,
    IDT_PAGE = 1,
  };

  // Reads the stored page and object; the opener may set both before DoModal.
  explicit CRuvaOptionXDlg(platform::MessageWindow* parent = nullptr);
  ~CRuvaOptionXDlg() override;

  // The dialog as the frame's commands open it: Options keeps the stored page, Set Up Sensors
  // opens the sensor page, Data Collection the collection page, Data Browser the data browser.
  static int RunForCommand(unsigned commandId, platform::MessageWindow* parent = nullptr);
  // The data browser with this data set or column selected (the table pane's request).
  static int RunOnDataBrowser(ObjectId objectId, platform::MessageWindow* parent = nullptr);

  int pageType = kSensorPage;
  ObjectId objectId = 0;

  void ShowSensorPage() { ShowPage(kSensorPage, 0); }
  void ShowCollectPage() { ShowPage(kCollectPage, 0); }
  void ShowVarTreePage(ObjectId object) { ShowPage(kVarTreePage, object); }
  // Hides the other pages, makes the wanted one once (over the place holder) and shows it.
  void ShowPage(int type, ObjectId object);
  // True when the current page may be left (see COptionsPage).
  bool ConfirmLeave();

  int CurrentPage() const { return currentPage_; }
  COptionsPage* Page(int type) const;
  // The data browser, once made.
  CVarTreeOptionXDlg* VarTreePage() const;
  platform::TaskPanelControl* TaskPanel() const { return taskPanel_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Enter ends the dialog as Close does.
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;
  platform::LResult OnNotify(const platform::NotifyHeader& header, bool* handled) override;

 private:
  void OnPageTimer();
  void StoreChoice();

  int currentPage_ = kSensorPage;
  std::array<std::unique_ptr<COptionsPage>, kOptionsPageCount> pages_;
  platform::TaskPanelControl* taskPanel_ = nullptr;  // adopted by the dialog
};
