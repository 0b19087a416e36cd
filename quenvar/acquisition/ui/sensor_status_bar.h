#pragma once
// The sensor status bar (dialog 724) along the bottom of the main view. On the left one button
// per column of the default data set and per live sensor that has no column yet (a click makes
// its column, a drag takes the column to a pane); on the right either the collection setup (the
// record mode, the rate and duration lists by record mode, the trigger column, Options) or, once
// the collector's environment unit has reported, its reading with the acceleration indicator; a
// small button switches between the two. It follows the document, the default data set, the
// collection state and the collectors (the engine tells it while at most one collector is up).
// GUI thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/dialog_bar.h"
#include "quenvar/acquisition/ui/sensor_var_button.h"
#include "quenvar/model/document/collection_option.h"

class CCollectionDoc;
class TVarColumn;

class CSensorStatusBar : public platform::DialogBar, public SensorButtonHost {
 public:
  enum : int {
    IDD = 724,
    IDC_MODE_LABEL = 1234,
    IDC_TRIGGER_LABEL = 1235,
    IDC_COLUMN_LABEL = 1236,
    IDC_RATE = 1317,
    IDC_DURATION = 1233,
    IDC_OPTIONS = 32788,
    IDC_ENVIRONMENT = 1135,
    IDC_ACCELERATION = 1136,
    IDC_SWITCH = 1134,
    IDC_FIRST_SENSOR_BUTTON = 45678,
    IDC_LAST_SENSOR_BUTTON = 45778,
    IDT_ENVIRONMENT = 1,
  };
  static constexpr unsigned kEnvironmentMs = 1000;

  CSensorStatusBar(platform::UiWindow* parent, CCollectionDoc* doc);
  ~CSensorStatusBar() override;

  // The theme's background for the bar, its labels and the indicator.
  void ApplyTheme();

  // What the Options button (and the Data Collection command) opens: the options dialog on the
  // collection page, with the bar as its parent.
  void SetOptionsDialog(std::function<void(platform::MessageWindow* parent)> run) { runOptions_ = std::move(run); }
  void OnOptions();

  // SensorButtonHost: the buttons from the collectors, channels and columns now; placing them.
  void RebuildSensorButtons() override;
  void LayoutControls() override;
  // The right-hand controls for the display shown and the record mode.
  void RefreshControls();
  // The environment reading's text now.
  void UpdateEnvironmentText();

  const std::vector<std::unique_ptr<CSensorVarBtn>>& SensorButtons() const { return buttons_; }
  bool SetupShown() const { return setupShown_; }
  const std::vector<platform::Control*>& ShownControls() const { return shown_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  // The button at `position` (made when it is the next one) for a sensor and a column.
  void TakeButton(std::size_t position, int sensorId, const TVarColumn* column);
  void OnSensorButton(int position);
  void OnRateChosen();
  void OnDurationChosen();
  // MaxDuration from the duration list into `options`, which go to the document.
  void OnDurationChosen(TCollectionOption options);
  void OnSwitch();
  void OnTimer();
  void OnBroadcast(const TBroadcastMsg& msg);
  void EnableLists();
  // Places the environment reading at its own width on one line, or, when the other right-hand
  // controls leave less room, wrapped onto lines of about equal length within the room.
  void FitEnvironmentText(int room);
  // Listens to the document's default data set (a new document brings a new one).
  void FollowDefaultSet();
  platform::ComboBoxControl* Combo(int id) const;

  CCollectionDoc* doc_;
  std::vector<std::unique_ptr<CSensorVarBtn>> buttons_;
  std::vector<std::unique_ptr<CSensorVarBtn>> retired_;  // deleted once the rebuild's message is done
  std::vector<platform::Control*> shown_;
  bool setupShown_ = true;
  bool environmentSized_ = false;
  int environmentWidth_ = 0;  // the reading's own width: the sizing line's, or a longer text's
  int environmentLineHeight_ = 0;
  platform::ColorRef background_;
  std::function<void(platform::MessageWindow*)> runOptions_;
  ListeningWindow document_;
  ListeningWindow defaultSet_;
};
