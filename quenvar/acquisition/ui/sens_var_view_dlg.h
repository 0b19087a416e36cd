#pragma once
// The sensor selection page (dialog 727) of the experiment options dialog. On the left the sensor
// bar: one entry per sensor column of the default data set (where it reads from, its sensor and
// range, the cell constant of a conductivity electrode, its name) and one per collector input
// carrying the programmable resistor kit; on the right every sensor a person may add. Adding,
// removing and the options of an entry go to the document at once: there is no Save step. While
// sensors are detected automatically, or a collection or replay runs, the page refuses to change
// them. It follows the document, the default data set and each listed column. GUI thread only.
#include <map>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/ui/dialog.h"
#include "quenvar/acquisition/ui/sensor_list_box.h"
#include "quenvar/model/object/broadcast.h"

class CCollectionDoc;

// One picture per sensor id (index id - 1) for the sensor lists.
std::vector<QImage> SensorImages();

class CSensVarViewXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 727,
    IDC_SENSOR_BAR = 1287,
    IDC_CANDIDATES = 1288,
    IDC_AUTO_DETECT = 1289,
    IDC_REMOVE_ALL = 1284,
  };

  explicit CSensVarViewXDlg(platform::MessageWindow* parent = nullptr);

  CSensListBox* SensorBar() const;
  CSensListBox* Candidates() const;

  // The sensor bar from the document's sensor columns and the collectors' resistor kits; the
  // entry selected before stays selected while it is listed.
  void FillSensorBar();
  // The check box follows the document's automatic detection; both rest while collecting.
  void UpdateAutoDetectControls();

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Enter and Escape belong to the options dialog.
  void OnOK() override {}
  void OnCancel() override {}
  bool OnCommand(int id, unsigned code) override;

 private:
  // Refused with its message while sensors are detected automatically or a collection or replay
  // runs; else null.
  CCollectionDoc* DocumentToChange(unsigned collectingMessage);
  void AddSelected();
  void RemoveSelected();
  void RemoveAll();
  void OnAutoDetect();
  void OnOption(int item, int option);
  void ShowError(const std::wstring& error);
  void OnBroadcast(const TBroadcastMsg& msg);

  std::uintptr_t remembered_ = 0;  // the item data of the entry selected before the last refill
  ListeningWindow document_;
  ListeningWindow defaultSet_;
  std::map<ObjectId, std::unique_ptr<ListeningWindow>> listed_;
};
