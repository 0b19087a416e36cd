#pragma once
// The main view: the frame's client area. It holds one page window (CPaneView) per page of the
// experiment, in page order, and shows the current page's window, or the guidance page, in the
// area the bars leave (the page bar on the left, the sensor status bar at the bottom, the replay
// bar above it). It follows the document: BC_PAGES rebuilds the page
// windows, BC_CURRENT_PAGE switches the page shown. It handles the page commands (show a page,
// insert a pane, arrange, delete the focused pane, calibrate and zero) and routes each pane
// command to the active pane of its kind on the current page, also while the guidance page hides
// that page. Half a second after its start it
// checks that the user may open the collectors' serial devices. It is the panes' host
// (IPaneHost): their context menus' commands come to it. GUI thread only.
#include <memory>
#include <vector>

#include <QImage>

#include "platform/ui/command.h"
#include "platform/ui/paint_window.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/shell/ruva_doc.h"

class CGuidanceView;
class CheckCollectorDriverThread;
class CPlaybackBar;
class CSensorStatusBar;
class CViewToolWnd;
class CPaneBase;
class CPaneView;
class TVarColumn;

class CRuvaView : public platform::PaintWindow, public platform::CommandTarget, public IRuvaDocView, public IPaneHost {
 public:
  CRuvaView(platform::UiWindow* parent, CRuvaDoc* doc);
  ~CRuvaView() override;

  // After the document got its content: listens to the experiment, makes the guidance view,
  // lays out, and starts the half-second timer of the device check.
  void OnInitialUpdate();
  // New and Open: the guidance is shown anew and the page windows rebuilt.
  void OnUpdate() override;
  // One page window per page: surplus windows go, missing ones are made, each is rebuilt.
  void RebuildPages();
  // Places the bars, then the shown page's window or the guidance view.
  void Layout();
  // What the bars leave for the page on show.
  platform::Rect PageArea() const;
  // A picture of every graph, in page order and in each page's pane order (the report's).
  std::vector<QImage> GraphPictures();

  // The window of the page shown; null when the shown index is past the page windows.
  CPaneView* GetCurrentPageWindow() const;
  const std::vector<std::unique_ptr<CPaneView>>& PageWindows() const { return pages_; }
  int ShownIndex() const { return shown_; }
  CGuidanceView* GuidanceView() const { return guidance_.get(); }
  CViewToolWnd* PageBar() const { return pageBar_.get(); }
  CPlaybackBar* ReplayBar() const { return replay_.get(); }
  CSensorStatusBar* StatusBar() const { return statusBar_.get(); }
  // The replay bar opens above the bottom edge; closing it ends a replay first.
  void OpenReplayBar();
  void CloseReplayBar();

  // Zero (`zero`) or calibrate the sensor column of the focused meter: a column that can be
  // zeroed is zeroed on its channel, anything else goes to the calibration dialog.
  void CalibrateOrZero(bool zero);
  // The sensor column of the focused meter when it is bound and its range can be calibrated.
  TVarColumn* CalibrationColumn() const;

  // What the panes ask of the view (their host from the initial update on).
  void ShowDataOptions(ObjectId setOrColumnId) override;
  void PostToGraphPanes(ObjectId columnId, int firstRow, int lastRow) override;
  void PostToTablePanes(int firstRow, int lastRow) override;
  platform::CommandTarget* CommandTarget() override { return this; }
  std::wstring DocumentTitle() override { return doc_->GetTitle(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  void BindCommands();
  void BindPaneCommands();
  TPaneView* CurrentPage() const;
  void ShowPage(int index);
  void OnBroadcast(const TBroadcastMsg& msg);
  void OnDestroy();

  CRuvaDoc* doc_;
  std::vector<std::unique_ptr<CPaneView>> pages_;
  int shown_ = -1;
  std::unique_ptr<CGuidanceView> guidance_;
  std::unique_ptr<CViewToolWnd> pageBar_;
  std::unique_ptr<CSensorStatusBar> statusBar_;
  std::unique_ptr<CPlaybackBar> replay_;  // while open
  std::unique_ptr<CheckCollectorDriverThread> driverCheck_;
  ListeningWindow listening_;  // of the experiment
  bool destroyed_ = false;
};
