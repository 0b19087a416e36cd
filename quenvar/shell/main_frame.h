#pragma once
// Quenvar's main window: the menu bar (menu 128) and the standard tool bar with the program's
// icons, as a person arranged them (Customize..., kept in the profile's CommandBars at close and
// taken back at the start), the main view in the client area, the placement kept between runs
// (MainFrame / ShowState and NormalPosition, the whole frame's; a stored place off the screens is
// ignored, and the frame always shows whole on the screen's available area), the collection
// commands, and the switch into special-experiment mode while the document's RecordMode is 3
// (view hidden, the host shown; the bars hidden too while the host holds an experiment, whose
// dialog has the way out) and back. It starts the saved resource servers' connections when made,
// takes their notices every 10 ms and stops them when it goes. Its caption follows the document's
// title; a close first asks to save the document; a file dropped on it is opened. Commands go to
// the view (and through it to the active pane), then to the document and the application. GUI
// thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "platform/ui/frame_window.h"
#include "quenvar/shell/ruva_doc.h"

class QToolBar;

class CFixedView;
class CRuvaApp;
class CRuvaView;

class CMainFrame : public platform::FrameWindow {
 public:
  CMainFrame(CRuvaApp* app, CRuvaDoc* doc);
  ~CMainFrame() override;

  // Builds the window: placement, bars, view and timers; false when it cannot be made.
  bool Create();
  // "<document title> - Quenvar", or the special experiment's title in that mode.
  void OnUpdateFrameTitle();

  CRuvaView* GetView() const { return view_.get(); }
  CFixedView* GetHost() const { return host_.get(); }

  // The tool bars follow their commands; the collection button shows Stop while collecting.
  void UpdateControlBars() override;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnDropFiles(const std::vector<std::wstring>& paths) override;
  void OnCommandBarsBuilt() override;
  std::vector<platform::CommandTarget*> RouteBefore() const override;
  std::vector<platform::CommandTarget*> RouteAfter() const override;

 private:
  void PlaceFromProfile();
  void CreateBars();
  void Customize();
  void FitToolBar();
  void ShowRecentFiles(QMenu* menu, QAction* before);
  void BindCommands();
  void OnStartCollection();
  // The online resources; a copy opened there becomes the experiment once the dialog has gone.
  void OnOnlineFiles();
  // Follows the document's RecordMode: special-experiment mode while it is 3.
  void SwitchMode();
  // The first sensor column that carries a sensor id: its experiment is the one shown.
  const TVarColumn* SpecialColumn() const;
  std::wstring SpecialTitle() const;
  void OnClose();
  void OnDestroy();

  CRuvaApp* app_;
  CRuvaDoc* doc_;
  std::unique_ptr<CRuvaView> view_;
  std::unique_ptr<CFixedView> host_;
  std::unique_ptr<CFixedView> retiredHost_;  // gone from the window, freed on the next message
  std::map<unsigned, QIcon> icons_;
  platform::CommandBarLayout defaultBars_;
  QToolBar* toolBar_ = nullptr;
  int lastSizeType_ = 0;
  bool closing_ = false;
  bool serversLoaded_ = false;  // the saved list of servers was read
  ListeningWindow listening_;   // of the experiment
};
