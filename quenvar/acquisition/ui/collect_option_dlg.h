#pragma once
// The collection options page (dialog 755) of the experiment options dialog: the sampling rate,
// the record mode, the duration, oversampling, the condition of a conditional collection and the
// event sensor of an event-triggered one. It edits a copy of the document's collection options,
// offers what the sensors in use allow, and hands the copy to the document on Save; Save and
// Cancel are enabled only while the page differs from the document. It listens to the document:
// another writer of the options reloads it, a collection disables it. GUI thread only.
#include "platform/ui/dialog.h"
#include "quenvar/model/document/collection_option.h"
#include "quenvar/model/object/broadcast.h"

struct SamplingCapability;

class CCollectOptionXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 755,
    IDC_STATUS = 1316,
    IDC_RATE = 1317,
    IDC_RATE_BAR = 1320,
    IDC_MODE = 1318,
    IDC_DURATION = 1319,
    IDC_DURATION_BAR = 1128,
    IDC_OVERSAMPLING = 1326,
    IDC_CONDITION_COLUMN = 1328,
    IDC_CHANGED = 1132,
    IDC_GREATER = 1049,
    IDC_LESS = 1050,
    IDC_VALUE = 1330,
    IDC_UNITS = 1332,
    IDC_RECORD = 1341,
    IDC_START = 1339,
    IDC_STOP = 1340,
    IDC_TIP = 1327,
    IDC_TRIGGER_LABEL = 1333,
    IDC_TRIGGER = 1334,
    IDC_EVENT_ACTION_LABEL = 1335,
    IDC_EVENT_ACTION = 1336,
    IDC_SAVE = 1,
    IDC_CANCEL = 2,
  };

  explicit CCollectOptionXDlg(platform::MessageWindow* parent = nullptr);

  // The options the page edits; the host copies the document's into them before it shows the
  // page.
  TCollectionOption edited;

  // Every control from the edited options.
  void LoadControls();
  // The controls into the edited options; with `validate` a missing column or a threshold that
  // is no number is shown (and focused) first, and the answer is false.
  bool ReadControls(bool validate);
  // Save and Cancel enabled while the visible page differs from the document.
  void UpdateButtons();
  // Reads with validation and hands the options to the document; whether they were read.
  bool Save();
  // The document's options again.
  void OnCancel() override;
  // The groups of the record mode shown, and enabled while no collection runs.
  void ShowControls();

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override { Save(); }
  bool OnCommand(int id, unsigned code) override;
  void OnScroll(bool vertical, unsigned code, int pos, platform::Control* bar) override;

 private:
  platform::ComboBoxControl* Combo(int id) const;
  platform::ScrollBarControl* Bar(int id) const;
  bool Checked(int id) const;
  void Check(int id, bool on);
  void Show(std::initializer_list<int> ids, bool show);
  void Enable(int id, bool enable);
  void FillColumnList(int listId, bool eventsOnly, int selectedId);
  // The duration list for `rate` with `duration` selected, and its bar.
  void FillDurations(double duration, double rate);
  void OnModeChosen();
  void OnRateChosen();
  void OnDurationChosen();
  void OnConditionColumnChosen();
  // "Changed" records every changed row; a threshold starts or stops the collection.
  void ApplyJudgeRule();
  void OnBroadcast(const TBroadcastMsg& msg);

  bool saving_ = false;
  bool loading_ = false;  // the controls are being filled: their notices are no edits
  ListeningWindow document_;
};
