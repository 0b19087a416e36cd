#pragma once
// The replay bar (dialog 757), a child of the main view above its bottom edge: plays a recorded
// data set back in its own time. While it plays (collection state 2, which keeps collections
// from starting), every column of the set shows only the rows whose time has been reached, and
// the panes of every page follow; every 250 ms the elapsed time grows by the speed (1.5 raised to
// -12 .. 12, chosen on the scroll bar or typed) times a quarter second. "Repeat" starts again at
// the end. Deleting the set or its columns stops the replay first; the bar holds the set and its
// time column by id, so a column destroyed meanwhile is never touched. GUI thread only.
#include <array>
#include <functional>

#include "platform/ui/dialog_bar.h"
#include "quenvar/shell/ruva_doc.h"

// Posted by the bar's "Close" to its parent, which stops and destroys the bar.
constexpr unsigned WM_PLAYBACK_CLOSE = platform::WM_USER + 3101;

class CPlaybackBar : public platform::DialogBar {
 public:
  enum : int {
    IDD = 757,
    IDC_DATA_SET = 1038,
    IDC_SPEED = 1039,
    IDC_SPEED_BAR = 1040,
    IDC_GO = 1041,
    IDC_CLOSE = 1042,
    IDC_REPEAT = 1045,
    IDC_SLOW = 1133,
    IDC_FAST = 1134,
  };
  static constexpr int kSpeedSteps = 25;  // 1.5 to the powers -12 .. 12; step 12 is 1
  static constexpr int kStepMs = 250;

  CPlaybackBar(platform::UiWindow* parent, CRuvaDoc* doc);
  ~CPlaybackBar() override;

  // "Go": replays the selected data set from its first row; refused with strings 233 and 234 or
  // 235 when the set has no time column or no rows.
  void Start();
  // Ends a replay: every row shown again, the collection state back to 0.
  void Stop();
  // The set's columns read up to `row`; the panes of every page are told.
  void ShowRow(int row);

  bool Replaying() const { return replaying_; }
  double Speed() const { return speed_; }
  int ShownRow() const { return shownRow_; }
  static double SpeedOf(int step);
  // The highest step whose speed is at most `speed`; 0 when none is.
  static int SpeedIndex(double speed);

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnScroll(bool vertical, unsigned code, int pos, platform::Control* bar) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  void FillDataSets();
  void EnableControls();
  void SetSpeedStep(int step);
  void OnSpeedTyped();
  void OnTimer();
  void OnBroadcast(const TBroadcastMsg& msg);
  TVarSet* ReplayedSet() const;
  // The rows of the time column, whatever the replay shows.
  int TimeRows() const;

  CRuvaDoc* doc_;
  bool replaying_ = false;
  ObjectId setId_ = 0;
  ObjectId timeColumnId_ = 0;
  double speed_ = 1.0;
  double elapsed_ = 0;
  int shownRow_ = 0;
  bool updating_ = false;  // the program writes the speed field
  ListeningWindow document_;
  ListeningWindow set_;  // while replaying
};
