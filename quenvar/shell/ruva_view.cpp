/*
 * Implements the main view by binding handlers at construction and reacting to window and document
 * messages. The constructor registers every command and update handler, then joins the document's
 * views; OnInitialUpdate makes the page bar, sensor status bar, guidance view and, when the
 * profile says so, the replay bar, each at most once and dropped again if its Create fails.
 * Broadcasts arrive as WM_BROADCAST: BC_PAGES keeps pages_ one-to-one with the model's pane views,
 * BC_CURRENT_PAGE moves shown_, and both end in Layout. OnDestroy does its teardown once, from
 * WM_DESTROY or the destructor, whichever comes first.
 */
#include "quenvar/shell/ruva_view.h"

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/collector.h"
#include "quenvar/acquisition/collector_discovery.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/calibration_dlg.h"
#include "quenvar/acquisition/ui/sensor_status_bar.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/panes/pane_base.h"
#include "quenvar/shell/guidance_view.h"
#include "quenvar/shell/page_bar.h"
#include "quenvar/shell/playback_bar.h"
#include "quenvar/shell/report_dialog.h"
#include "quenvar/shell/ruva_option_dlg.h"
#include "quenvar/shell/splash_about.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Id of the one-shot start-up timer; WindowProc kills it on its first tick.
constexpr TimerId kStartTimer = 1;
constexpr int kStartDelayMs = 500;
// Remembers whether the replay bar was open: OnDestroy writes 1 or 0, and OnInitialUpdate reopens
// the bar when it reads non-zero.
const wchar_t kReplayBarOpen[] = L"view_playback_bar";  // in section UI

// Which pane a pane command goes to, whether it waits for an idle document, and whether it is
// offered without its pane (it then does nothing).
struct PaneCommand {
  unsigned id;
  int kind;
  // When set, the pane is looked up only while no collection runs, so during one the command falls
  // back to `always`.
  bool idleOnly;
  // The enabled state used when no target pane is found; false disables the command then.
  bool always;
};

// Every entry is bound by BindPaneCommands; each idleOnly entry here has always false, so those
// commands are disabled while collecting as well as without their pane.
constexpr PaneCommand kPaneCommands[] = {
    {ID_GRAPH_OPTIONS, OT_GRAPHPANE, false, true},    {ID_LINEAR_FIT, OT_GRAPHPANE, true, false},
    {ID_CURVE_FIT, OT_GRAPHPANE, true, false},        {ID_ZOOM_IN, OT_GRAPHPANE, false, true},
    {ID_ZOOM_OUT, OT_GRAPHPANE, false, true},         {ID_AUTOSCALE, OT_GRAPHPANE, false, true},
    {ID_EXPORT_PICTURE, OT_GRAPHPANE, false, true},   {ID_INTEGRAL, OT_GRAPHPANE, true, false},
    {ID_EXAMINE, OT_GRAPHPANE, true, false},          {ID_TANGENT, OT_GRAPHPANE, true, false},
    {ID_GRAPH_STATISTICS, OT_GRAPHPANE, true, false}, {ID_ADD_CALLOUT, OT_GRAPHPANE, true, false},
    {ID_TABLE_OPTIONS, OT_TABLEPANE, false, true},    {ID_EXPORT_EXCEL, OT_TABLEPANE, false, true},
    {ID_TABLE_COPY, OT_TABLEPANE, false, false},      {ID_TABLE_PASTE, OT_TABLEPANE, false, false},
    {ID_TABLE_CUT, OT_TABLEPANE, false, false},       {ID_INSERT_CELLS, OT_TABLEPANE, false, false},
    {ID_DELETE_CELLS, OT_TABLEPANE, false, false},    {ID_CLEAR_CELLS, OT_TABLEPANE, false, false},
    {ID_SORT_ASCENDING, OT_TABLEPANE, true, false},   {ID_SORT_DESCENDING, OT_TABLEPANE, true, false},
    {ID_TABLE_STATISTICS, OT_TABLEPANE, true, false}, {ID_METER_OPTIONS, OT_DIALPANE, false, true},
};

}  // namespace

// Handlers are bound before the view joins the document; doc_ is used by the destructor and by
// every handler, so the document has to outlive the view.
CRuvaView::CRuvaView(UiWindow* parent, CRuvaDoc* doc) : PaintWindow(parent), doc_(doc) {
  BindCommands();
  BindPaneCommands();
  doc_->AddView(this);
}

// OnDestroy is guarded by destroyed_, so after a WM_DESTROY this call only leaves the document.
CRuvaView::~CRuvaView() {
  OnDestroy();
  doc_->RemoveView(this);
}

// The selected page's model, not its window; it may be null, and every caller checks for that.
TPaneView* CRuvaView::CurrentPage() const {
  return doc_->GetSelectedPaneView();
}

void CRuvaView::BindCommands() {
  // The Data Collection command is the sensor status bar's Options button.
  OnCommand(ID_DATA_COLLECTION, [this] {
    // With the status bar present its Options button's handler runs; without it the options dialog
    // opens straight on the collection page.
    if (statusBar_)
      statusBar_->OnOptions();
    else
      CRuvaOptionXDlg::RunForCommand(ID_DATA_COLLECTION, this);
  });
  OnCommand(ID_CALIBRATE, [this] { CalibrateOrZero(false); });
  OnCommand(ID_ZERO, [this] { CalibrateOrZero(true); });
  // Calibrate and zero are offered only while the document is idle and has a time column.
  for (unsigned id : {ID_CALIBRATE, ID_ZERO})
    OnUpdateCommand(
        id, [this](CommandUI& ui) { ui.Enable(doc_->CollectState == CollectState::Idle && doc_->HasTimeColumn()); });

  // Each insert command with the pane kind it adds; the kind is copied into both lambdas so they
  // do not refer to the loop variable.
  const struct {
    unsigned id;
    int kind;
  } inserts[] = {{ID_INSERT_GRAPH, OT_GRAPHPANE}, {ID_INSERT_METER, OT_DIALPANE}, {ID_INSERT_TABLE, OT_TABLEPANE}};
  for (const auto& insert : inserts) {
    const int kind = insert.kind;
    OnCommand(insert.id, [this, kind] {
      if (TPaneView* page = CurrentPage()) page->InsertPane(kind, true);
    });
    OnUpdateCommand(insert.id, [this, kind](CommandUI& ui) {
      const TPaneView* page = CurrentPage();
      // An insert stays enabled while the current page holds fewer than kMaxPanesPerKind panes of
      // that kind.
      ui.Enable(page && page->PaneCount(kind) < kMaxPanesPerKind);
    });
  }
  // Arranges the panes to the whole client size rather than PageArea, then marks the document
  // modified.
  OnCommand(ID_AUTO_ARRANGE, [this] {
    TPaneView* page = CurrentPage();
    if (!page) return;
    const Rect client = GetClientRect();
    page->Arrange(client.Width(), client.Height(), true);
    doc_->SetModifiedFlag(true);
  });
  OnCommand(ID_DELETE_PANE, [this] {
    TPaneView* page = CurrentPage();
    const TPane* focused = page ? page->FocusedPane() : nullptr;
    // Only the focused pane is removed, by its ID; with no page or no focus nothing happens.
    if (focused) page->RemovePane(focused->ID);
  });
  OnCommand(ID_CLONE_PANE, [] {});
  OnCommand(ID_GUIDE_EDIT, [] {});
  OnCommand(ID_GUIDE_COPY, [this] {
    // Nothing reaches the clipboard when the guidance text is empty.
    if (!doc_->Document.GuidanceText.empty()) CopyTextToClipboard(doc_->Document.GuidanceText);
  });
  OnCommand(ID_GUIDE_IMPORT, [this] {
    if (guidance_) guidance_->Import();
  });
  OnCommand(ID_GUIDE_EXPORT, [this] {
    if (guidance_) guidance_->Export();
  });
  // Guidance commands need the guidance view, the guidance page selected and an idle document.
  for (unsigned id : {ID_GUIDE_EDIT, ID_GUIDE_IMPORT, ID_GUIDE_EXPORT, ID_GUIDE_COPY})
    OnUpdateCommand(id, [this](CommandUI& ui) {
      ui.Enable(guidance_ && doc_->Document.SelectedGuidance && doc_->CollectState == CollectState::Idle);
    });
  OnCommand(ID_SHOW_GUIDE_PAGE, [this] {
    // Already on the guidance page: nothing is published.
    if (doc_->Document.SelectedGuidance) return;
    doc_->Document.SelectedGuidance = true;
    PublishChange(&doc_->Document, BC_CURRENT_PAGE);
  });
  OnCommand(ID_ADD_PAGE, [this] {
    if (pageBar_) pageBar_->OnAddPage();
  });
  OnUpdateCommand(ID_ADD_PAGE, [this](CommandUI& ui) {
    // Adding is capped at kMaxPaneViews pages, the same count as the Show Page command range
    // below.
    ui.Enable(pageBar_ && static_cast<int>(doc_->Document.PaneViews.size()) < kMaxPaneViews);
  });
  OnCommand(ID_DELETE_PAGE, [this] {
    if (pageBar_) pageBar_->OnDeletePage();
  });
  // A page cannot be deleted while the guidance page is shown.
  OnUpdateCommand(ID_DELETE_PAGE, [this](CommandUI& ui) { ui.Enable(pageBar_ && !doc_->Document.SelectedGuidance); });
  OnCommand(ID_EXPORT_REPORT, [this] {
    // The report dialog gets the document title and one picture per graph across all pages, hidden
    // ones included.
    CRulerRichEditCtrlXDlg report(this, doc_->GetTitle(), GraphPictures());
    report.DoModal();
  });
  OnUpdateCommand(ID_EXPORT_REPORT, [this](CommandUI& ui) { ui.Enable(doc_->CollectState == CollectState::Idle); });
  // Toggles the replay bar; closing it stops a running replay first.
  OnCommand(ID_REPLAY, [this] {
    if (replay_)
      CloseReplayBar();
    else
      OpenReplayBar();
  });
  OnUpdateCommand(ID_REPLAY, [this](CommandUI& ui) {
    // Replay is unavailable during collection but stays checked while the bar is open.
    ui.Enable(doc_->CollectState != CollectState::Collecting);
    ui.SetCheck(replay_ != nullptr);
  });
  OnUpdateCommand(ID_SHOW_GUIDE_PAGE, [this](CommandUI& ui) { ui.SetCheck(doc_->Document.SelectedGuidance); });
  // Show Page commands form one contiguous id range: ID_SHOW_PAGE1 + 2 shows the page at index 2,
  // and ShowPage ignores an index past the existing pages.
  OnCommandRange(ID_SHOW_PAGE1, ID_SHOW_PAGE1 + kMaxPaneViews - 1,
                 [this](unsigned id) { ShowPage(static_cast<int>(id - ID_SHOW_PAGE1)); });
  // Each Show Page id is enabled only while its page exists, and checked only for the selected
  // page when the guidance page is not shown.
  for (int i = 0; i < kMaxPaneViews; ++i)
    OnUpdateCommand(ID_SHOW_PAGE1 + static_cast<unsigned>(i), [this, i](CommandUI& ui) {
      ui.Enable(i < static_cast<int>(doc_->Document.PaneViews.size()));
      ui.SetCheck(i == doc_->Document.SelectedViewIndex && !doc_->Document.SelectedGuidance);
    });
}

void CRuvaView::BindPaneCommands() {
  for (const PaneCommand& command : kPaneCommands) {
    // Looks the target up afresh on every call, so it follows the current page and its active
    // pane; null for an idle-only command while collecting, or when no page window is shown.
    const auto pane = [this, command]() -> CPaneBase* {
      if (command.idleOnly && doc_->CollectState != CollectState::Idle) return nullptr;
      // The guidance page hides the current page, whose panes still take the commands.
      const CPaneView* page = GetCurrentPageWindow();
      if (!page) return nullptr;
      // The kind picks the active pane of that kind; any kind other than graph or table is taken
      // as a meter.
      return command.kind == OT_GRAPHPANE   ? page->GetActiveGraphPane()
             : command.kind == OT_TABLEPANE ? page->GetActiveTablePane()
                                            : page->GetActiveDialPane();
    };
    OnCommand(command.id, [pane, command] {
      // The pane runs the command by its id; without a target the command is dropped.
      if (CPaneBase* target = pane()) target->Execute(command.id);
    });
    // The pane decides the rest (a table that cannot be edited, a check mark); a pane kind that
    // does not handle the command leaves it disabled.
    OnUpdateCommand(command.id, [pane, command](CommandUI& ui) {
      CPaneBase* target = pane();
      if (!target) {
        ui.Enable(command.always);
        return;
      }
      const CommandUI state = target->QueryState(command.id);
      ui.Enable(state.enabled);
      ui.SetCheck(state.checked);
    });
  }
}

void CRuvaView::ShowPage(int index) {
  // An index outside the pages changes nothing.
  if (index < 0 || index >= static_cast<int>(doc_->Document.PaneViews.size())) return;
  doc_->Document.SelectedViewIndex = index;
  doc_->Document.SelectedGuidance = false;
  // Only the model changes here; hiding the old window, moving shown_ and laying out happen in
  // OnBroadcast on BC_CURRENT_PAGE.
  PublishChange(&doc_->Document, BC_CURRENT_PAGE);
}

void CRuvaView::OnInitialUpdate() {
  // Listening starts once, so a repeated initial update does not listen twice.
  if (!listening_.Listening()) listening_.Listen(GetSafeHwnd(), &doc_->Document);
  // From here on the panes' requests (ShowDataOptions, PostToGraphPanes, PostToTablePanes) come to
  // this view.
  SetPaneHost(this);
  if (!pageBar_) {
    pageBar_ = std::make_unique<CViewToolWnd>(this, doc_);
    // A bar that fails to create is dropped, and PageArea and Layout then leave its space to the
    // page.
    if (!pageBar_->Create(GetClientRect().Height())) pageBar_.reset();
  }
  if (!statusBar_) {
    statusBar_ = std::make_unique<CSensorStatusBar>(this, doc_);
    // The status bar's Options button opens the options dialog on the collection page, parented to
    // the bar.
    statusBar_->SetOptionsDialog([](MessageWindow* bar) { CRuvaOptionXDlg::RunForCommand(ID_DATA_COLLECTION, bar); });
    if (statusBar_->Create(GetClientRect().Width()))
      statusBar_->ApplyTheme();
    else
      statusBar_.reset();
  }
  if (!guidance_) {
    guidance_ = std::make_unique<CGuidanceView>(this, doc_, this);
    // Made hidden; Layout shows it only while the guidance page is selected.
    guidance_->ShowWindow(SW_HIDE);
    guidance_->Reload();
  }
  // Reopens the replay bar when it was open as the last view went down.
  if (GetProfileInt(L"UI", kReplayBarOpen, 0) != 0 && !replay_) OpenReplayBar();
  Layout();
  // One-shot: its first tick closes the splash and starts the driver check.
  SetTimer(GetSafeHwnd(), kStartTimer, kStartDelayMs);
}

void CRuvaView::OnUpdate() {
  if (guidance_) guidance_->Reload();
  if (statusBar_) {
    // The sensor buttons are rebuilt for the new document before the page windows follow.
    statusBar_->RebuildSensorButtons();
    statusBar_->RefreshControls();
  }
  RebuildPages();
}

void CRuvaView::RebuildPages() {
  const auto& models = doc_->Document.PaneViews;
  // Growing adds null slots, filled below with hidden windows; shrinking destroys the trailing
  // windows.
  pages_.resize(models.size());  // surplus windows go, new places start empty
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (!pages_[i]) {
      pages_[i] = std::make_unique<CPaneView>(this);
      pages_[i]->ShowWindow(SW_HIDE);
    }
    // Every window, old or new, rebuilds its panes from its model.
    pages_[i]->BuildPanes(models[i], true);
  }
  // Nothing to switch when the same page stays shown; otherwise the old window hides and Layout
  // shows the new one or the guidance view.
  if (shown_ == doc_->Document.SelectedViewIndex && !doc_->Document.SelectedGuidance) return;
  // shown_ may be -1 or beyond a shrunk vector, whose windows are already gone, hence the range
  // check before hiding.
  if (shown_ >= 0 && shown_ < static_cast<int>(pages_.size()))
    pages_[static_cast<std::size_t>(shown_)]->ShowWindow(SW_HIDE);
  shown_ = doc_->Document.SelectedViewIndex;
  Layout();
}

CPaneView* CRuvaView::GetCurrentPageWindow() const {
  // Null while shown_ is -1, before the first switch, or past the page windows.
  return shown_ >= 0 && shown_ < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(shown_)].get()
                                                                 : nullptr;
}

Rect CRuvaView::PageArea() const {
  // Example: an 800 by 600 client with a 120-wide page bar, a 24-high status bar and a 30-high
  // replay bar leaves left 120 and bottom 546.
  Rect area = GetClientRect();
  if (pageBar_) area.left += pageBar_->BarWidth();
  if (statusBar_) area.bottom -= statusBar_->BarHeight();
  if (replay_) area.bottom -= replay_->BarHeight();
  return area;
}

void CRuvaView::Layout() {
  // The bars take their places; the rest is the page's.
  const Rect client = GetClientRect();
  const Rect area = PageArea();
  if (pageBar_) {
    // The page bar spans the full client height left of the page area.
    pageBar_->MoveWindow(Rect{client.left, client.top, area.left, client.bottom});
    pageBar_->ShowWindow(SW_SHOW);
  }
  if (statusBar_) {
    // The status bar sits on the bottom edge, right of the page bar.
    statusBar_->MoveWindow(Rect{area.left, client.bottom - statusBar_->BarHeight(), area.right, client.bottom});
    statusBar_->ShowWindow(SW_SHOW);
  }
  if (replay_) {
    // The replay bar fills the strip between the page area and the status bar; in the PageArea
    // example it spans 546 to 576.
    replay_->MoveWindow(Rect{area.left, area.bottom, area.right, area.bottom + replay_->BarHeight()});
    replay_->ShowWindow(SW_SHOW);
  }
  const bool guidance = doc_->Document.SelectedGuidance;
  CPaneView* page = GetCurrentPageWindow();
  // The page window takes the area only when the guidance page is not selected.
  if (page && !guidance) {
    page->MoveWindow(area);
    page->ShowWindow(SW_SHOW);
  }
  if (guidance_) {
    guidance_->MoveWindow(area);
    guidance_->ShowWindow(guidance ? SW_SHOW : SW_HIDE);
    // On the guidance page the page window is hidden so the guidance view alone covers the area.
    if (guidance && page) page->ShowWindow(SW_HIDE);
  }
}

std::vector<QImage> CRuvaView::GraphPictures() {
  std::vector<QImage> pictures;
  const Rect area = PageArea();
  for (const auto& page : pages_) {
    if (!page) continue;
    // A page not on show is laid out at the size it would have, so its graphs draw as they show.
    if (!page->IsWindowVisible()) page->MoveWindow(area);
    for (CPaneBase* pane : page->PaneWindows(OT_GRAPHPANE)) {
      auto* graph = dynamic_cast<CGraphPane*>(pane);
      QImage picture;
      // Graphs that fail to render, and panes that are not CGraphPane, add no picture.
      if (graph && graph->RenderToBitmap(&picture)) pictures.push_back(std::move(picture));
    }
  }
  return pictures;
}

void CRuvaView::OpenReplayBar() {
  // A second open keeps the existing bar.
  if (replay_) return;
  replay_ = std::make_unique<CPlaybackBar>(this, doc_);
  // A bar that fails to create is dropped; Layout runs either way.
  if (!replay_->Create(GetClientRect().Width())) replay_.reset();
  Layout();
}

void CRuvaView::CloseReplayBar() {
  if (!replay_) return;
  // The replay is stopped before the bar is destroyed.
  replay_->Stop();
  replay_.reset();
  Layout();
}

void CRuvaView::ShowDataOptions(ObjectId setOrColumnId) {
  // Opens modally on the data browser with the given data set or column selected.
  CRuvaOptionXDlg::RunOnDataBrowser(setOrColumnId, this);
}

void CRuvaView::PostToGraphPanes(ObjectId columnId, int firstRow, int lastRow) {
  // Only the current page's panes are told; other page windows are not.
  if (CPaneView* page = GetCurrentPageWindow()) page->PostToGraphPanes(columnId, firstRow, lastRow);
}

void CRuvaView::PostToTablePanes(int firstRow, int lastRow) {
  if (CPaneView* page = GetCurrentPageWindow()) page->PostToTablePanes(firstRow, lastRow);
}

TVarColumn* CRuvaView::CalibrationColumn() const {
  const TPaneView* page = CurrentPage();
  // Null unless the focused pane of the selected page is a meter.
  const auto* meter = page ? dynamic_cast<const TDialPane*>(page->FocusedPane()) : nullptr;
  TVarColumn* column = meter ? FindVarColumn(meter->DialComunID) : nullptr;
  // The column must be a sensor column bound to a channel numbered 0 or more.
  if (!column || column->ColumnVarMode != CVM_SENSOR || column->ColumnSensorChannelNumber < 0) return nullptr;
  const SensorType* sensor = FindSensorType(column->ColumnSensorHWID);
  const SensorRange* range = sensor ? sensor->FindRange(column->ColumnSensorScale) : nullptr;
  // Only a range with a first calibration point qualifies; otherwise null, and CalibrateOrZero
  // opens the dialog with no column.
  return range && range->HasCalPoint1() ? column : nullptr;
}

void CRuvaView::CalibrateOrZero(bool zero) {
  TVarColumn* column = CalibrationColumn();
  ICollectionEngine* engine = CollectionEngine();
  // Zero with a qualifying column goes to the engine; calibrating, or zeroing without such a
  // column, opens the dialog.
  if (zero && column) {
    // Zeroed at once when the channel is active (and has a reading); never a dialog.
    if (engine) engine->ZeroChannel(column->ColumnSensorChannelNumber);
    return;
  }
  CCalibrationXDlg dialog(this);
  // Column id 0 when no column qualifies.
  dialog.columnId = column ? column->ID : 0;
  dialog.zero = zero;
  dialog.DoModal();
}

LResult CRuvaView::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SIZE:
      // Every resize lays the bars and the page out again.
      Layout();
      return 0;
    case WM_TIMER:
      if (wParam == kStartTimer) {
        // Killed on the first tick, so these start-up steps run only once.
        KillTimer(GetSafeHwnd(), kStartTimer);
        CloseSplash();
        // The driver check runs on its own thread, started with this window's handle.
        driverCheck_ = std::make_unique<CheckCollectorDriverThread>();
        driverCheck_->Start(GetSafeHwnd());
      }
      return 0;
    case WM_COLLECTOR_DRIVER_MISSING:
      // Tells the user the collectors' serial devices may not open, naming the serial device group
      // in the message.
      AfxMessageBox(LoadStringWith(kStringMayNotOpenCollectors, FromUtf8(SerialDeviceGroup())),
                    MB_OK | MB_ICONINFORMATION);
      return 0;
    case WM_BROADCAST:
      // wParam carries the address of the broadcast message, read here as a TBroadcastMsg.
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_PLAYBACK_CLOSE:
      // Closes the bar the same way the Replay command does.
      CloseReplayBar();
      return 0;
    case WM_DESTROY:
      // Teardown runs while the child windows still exist; the message then still goes on to the
      // base class.
      OnDestroy();
      break;
    default:
      break;
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CRuvaView::OnBroadcast(const TBroadcastMsg& msg) {
  // BC_PAGES is handled first, so a code carrying both switches pages over the rebuilt windows.
  if (msg.code & BC_PAGES) RebuildPages();
  if (msg.code & BC_CURRENT_PAGE) {
    // The old window hides before shown_ takes the new index; Layout then shows the new page or
    // the guidance view.
    if (CPaneView* page = GetCurrentPageWindow()) page->ShowWindow(SW_HIDE);
    shown_ = doc_->Document.SelectedViewIndex;
    Layout();
  }
}

void CRuvaView::OnDestroy() {
  if (destroyed_) return;
  // Set first, so the destructor's later call returns at once.
  destroyed_ = true;
  // A replay ends while the panes it caps are still there.
  WriteProfileInt(L"UI", kReplayBarOpen, replay_ ? 1 : 0);
  if (replay_) replay_->Stop();
  replay_.reset();
  // Listening stops before the page windows go, and the pane host is cleared only when it is still
  // this view.
  listening_.Stop();
  if (PaneHost() == this) SetPaneHost(nullptr);
  // Page windows, guidance view, bars and driver check are destroyed in this order.
  pages_.clear();
  guidance_.reset();
  pageBar_.reset();
  statusBar_.reset();
  driverCheck_.reset();
}

void CRuvaView::OnPaint(DC& dc) {
  // The client is filled with the experiment's view colour; bars and page windows cover most of
  // it.
  dc.FillSolidRect(GetClientRect(), doc_->Document.ClrViewBackground);
}
