#include "quenvar/shell/main_frame.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/command_bar_sheet.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/ui/collect_upgrade_dlg.h"
#include "quenvar/acquisition/ui/connect_collector_dlg.h"
#include "quenvar/experiments/ui/fixed_view.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "quenvar/fileclient/ui/file_client_dlg.h"
#include "quenvar/fileclient/ui/online_files_host.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/page/shared_fonts.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/recent_files.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/ruva_option_dlg.h"
#include "quenvar/shell/ruva_view.h"
#include "quenvar/shell/splash_about.h"
#include "quenvar/shell/user_dialog.h"
#include "quenvar/shell/user_settings.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// The station as the online resources see it: the user settings, the frame's experiment, and an
// open that waits until the dialog has gone.
class FrameOnlineHost : public IOnlineFilesHost {
 public:
  explicit FrameOnlineHost(const CRuvaDoc& doc) : doc_(doc) {}

  int UserRole() const override {
    return UserSettings::Instance().UserType == UserSettings::Teacher ? Teacher : Student;
  }
  std::wstring UserName() const override { return UserSettings::Instance().UserName; }
  bool EditUser(MessageWindow* parent) override { return CUserXDlg(parent).DoModal() == IDOK; }
  std::wstring DocumentPath() const override { return doc_.GetPathName(); }
  std::wstring DocumentTitle() const override { return doc_.GetTitle(); }
  bool OpenDocument(const std::wstring& path) override {
    toOpen = path;
    return true;
  }

  std::wstring toOpen;

 private:
  const CRuvaDoc& doc_;
};

constexpr unsigned IDR_MAINFRAME = 128;
constexpr int IDD_CUSTOMIZE = 900;

constexpr TimerId kListenTimer = 1;   // 100 ms once: listen to the experiment
constexpr TimerId kPollTimer = 2;     // 10 ms: the resource-server connections' notices
constexpr TimerId kConnectTimer = 3;  // 500 ms once: the connection dialog
constexpr int kMinWidth = 1016;
constexpr int kMinHeight = 620;
constexpr int kSpecialMode = 3;
// Frees the special-experiment host the frame let go of.
constexpr unsigned kWmReleaseHost = WM_APP + 0x52;

const wchar_t kSection[] = L"MainFrame";
const wchar_t kCommandBars[] = L"CommandBars";  // the profile section of the bars' layout
const char kStandardToolBar[] = "standard";

// The program's pictures of its commands, in "commands/".
const std::map<unsigned, const char*>& CommandPictures() {
  static const std::map<unsigned, const char*> pictures = {
      {ID_FILE_NEW, "new"},
      {ID_FILE_OPEN, "open"},
      {ID_FILE_SAVE, "save"},
      {ID_AUTO_DETECT_SENSORS, "auto_detect"},
      {ID_OPTIONS, "options"},
      {ID_ZERO, "zero"},
      {ID_CALIBRATE, "calibrate"},
      {ID_START_COLLECTION, "start_collection"},
      {ID_STOP_COLLECTION, "stop_collection"},
      {ID_RECORD_DATA, "record_data"},
      {ID_INSERT_GRAPH, "insert_graph"},
      {ID_INSERT_METER, "insert_meter"},
      {ID_INSERT_TABLE, "insert_table"},
      {ID_AUTOSCALE, "autoscale"},
      {ID_LINEAR_FIT, "linear_fit"},
      {ID_CURVE_FIT, "curve_fit"},
      {ID_ONLINE_FILES, "online_files"},
      {ID_ADD_CALLOUT, "add_callout"},
      {ID_ADD_PAGE, "add_page"},
      {ID_AUTO_ARRANGE, "auto_arrange"},
      {ID_DELETE_PAGE, "delete_page"},
      {ID_EXAMINE, "examine"},
      {ID_EXPORT_PICTURE, "export_picture"},
      {ID_INTEGRAL, "integral"},
      {ID_REPLAY, "replay"},
      {ID_SHOW_GUIDE_PAGE, "show_guide"},
      {ID_GRAPH_STATISTICS, "statistics"},
      {ID_TANGENT, "tangent"},
      {ID_ZOOM_IN, "zoom_in"},
      {ID_ZOOM_OUT, "zoom_out"},
  };
  return pictures;
}

// The standard tool bar; 0 is a separator.
constexpr unsigned kToolBar[] = {ID_FILE_NEW,
                                 ID_FILE_OPEN,
                                 ID_ONLINE_FILES,
                                 ID_FILE_SAVE,
                                 0,
                                 ID_AUTO_DETECT_SENSORS,
                                 ID_OPTIONS,
                                 0,
                                 ID_INSERT_GRAPH,
                                 ID_INSERT_METER,
                                 ID_INSERT_TABLE,
                                 0,
                                 ID_ZERO,
                                 ID_CALIBRATE,
                                 0,
                                 ID_START_COLLECTION,
                                 ID_RECORD_DATA,
                                 0,
                                 ID_AUTOSCALE,
                                 ID_LINEAR_FIT,
                                 ID_CURVE_FIT};
// The buttons that show their caption beside the icon.
constexpr unsigned kCaptioned[] = {ID_START_COLLECTION, ID_RECORD_DATA,         ID_CALIBRATE, ID_ZERO,
                                   ID_OPTIONS,          ID_AUTO_DETECT_SENSORS, ID_CURVE_FIT, ID_ONLINE_FILES};

// The first page of the help in the interface's language (English when that language has none);
// when there is none, the page of the interface's language that was looked for, and `found` false.
std::string HelpPage(bool* found) {
  const std::string help = JoinPath(JoinPath(ProgramFolder(), "Utils"), "help");
  std::vector<std::string> pages;
  for (const char* language : {LanguageCode(CurrentLanguage()), "en"}) {
    pages.push_back(JoinPath(JoinPath(help, language), "index.html"));
    if (QFileInfo::exists(QString::fromStdString(pages.back()))) {
      *found = true;
      return pages.back();
    }
  }
  *found = false;
  return pages.front();
}

}  // namespace

CMainFrame::CMainFrame(CRuvaApp* app, CRuvaDoc* doc) : app_(app), doc_(doc) {
  BindCommands();
}

CMainFrame::~CMainFrame() {
  if (doc_) doc_->TitleChanged = nullptr;
  DestroyWindow();  // the view and the host go while the frame is whole
}

bool CMainFrame::Create() {
  QMainWindow* window = MainWindow();
  if (!window) return false;
  SetMinTrackSize(Size{kMinWidth, kMinHeight});
  PlaceFromProfile();
  CreateBars();
  view_ = std::make_unique<CRuvaView>(this, doc_);
  SetCentralWindow(view_.get());
  CSensorDataSource::GetInstance().Create(this);
  SetTimer(GetSafeHwnd(), kListenTimer, 100);
  if (GetProfileInt(L"UI", L"ConnectDlgAutoShow", 1) != 0) SetTimer(GetSafeHwnd(), kConnectTimer, 500);
  TFileClientManager::Instance().LoadServerList();
  serversLoaded_ = true;
  SetTimer(GetSafeHwnd(), kPollTimer, 10);
  doc_->TitleChanged = [this] { OnUpdateFrameTitle(); };
  OnUpdateFrameTitle();
  return true;
}

void CMainFrame::PlaceFromProfile() {
  Rect place{0, 0, 800, 570};
  const std::string stored = ToUtf8(GetProfileString(kSection, L"NormalPosition", L"0,0,800,570"));
  Rect read;
  if (std::sscanf(stored.c_str(), "%d,%d,%d,%d", &read.left, &read.top, &read.right, &read.bottom) == 4) {
    // Only a place that shows more than 100 by 100 pixels of the window on the screens is taken.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    const QRect shown = QRect(read.left, read.top, read.Width(), read.Height()).intersected(desktop);
    if (shown.width() > 100 && shown.height() > 100) place = read;
  }
  SetNormalRect(place);  // the whole frame on the screen, title bar included
}

void CMainFrame::CreateBars() {
  for (const auto& [id, name] : CommandPictures()) icons_[id] = LoadIconResource(std::string("commands/") + name);

  const std::vector<MenuItem> menu = LoadMenuResource(IDR_MAINFRAME).value_or(std::vector<MenuItem>{});
  CommandCatalog catalog = CommandCatalog::FromMenu(menu);
  for (const auto& [id, icon] : icons_) catalog.SetIcon(id, icon);
  // Chinese is offered in the tablet layout only, where it is stored to come back as Vietnamese.
  if (!TabletLayout()) catalog.hidden.insert(ID_LANGUAGE_CHINESE);
  defaultBars_.menuBar = menu;
  CommandBar tools{kStandardToolBar, LoadString(kStringStandardToolbar), {}};
  for (unsigned id : kToolBar) {
    MenuItem button = catalog.Item(id);
    button.separator = id == 0;
    tools.items.push_back(button);
  }
  defaultBars_.toolBars = {tools};
  SetCommandCatalog(std::move(catalog));
  ApplyCommandBars(LoadCommandBars(kCommandBars, Catalog(), defaultBars_));
}

void CMainFrame::OnCommandBarsBuilt() {
  // The bars speak in one of the program's shared fonts.
  const QFont font = MakeFont(ToFontDesc(GetSharedFonts().Fonts[0]));
  QMenuBar* bar = MainWindow()->menuBar();
  bar->setFont(font);
  // The recent files go above Exit, in whatever menu holds it.
  for (QAction* action : bar->findChildren<QAction*>()) {
    if (CommandIdOf(action) != ID_APP_EXIT) continue;
    if (auto* file = qobject_cast<QMenu*>(action->parent()))
      QObject::connect(file, &QMenu::aboutToShow, file, [this, file, action] { ShowRecentFiles(file, action); });
  }
  toolBar_ = ToolBars().empty() ? nullptr : ToolBars().front();
  if (toolBar_) toolBar_->setFont(font);
  FitToolBar();
}

void CMainFrame::Customize() {
  const CommandBarSheetTexts texts{kStringCustomizeCommands, kStringCustomizeOptions, kStringAllCommands,
                                   kStringBuiltInMenus,      kStringNewMenu,          kStringMenuBar,
                                   kStringSeparator,         kStringResetCommandBars};
  CommandBarSheet sheet(IDD_CUSTOMIZE, this, Catalog(), CommandBars(), defaultBars_, texts,
                        [this](const CommandBarLayout& layout) { ApplyCommandBars(layout); });
  sheet.DoModal();
}

void CMainFrame::FitToolBar() {
  if (!toolBar_) return;
  // Captions beside their icons, first for the collection, as far as the window is wide enough;
  // the others show icons only (their captions stay in the tips), so no button goes out of sight.
  std::vector<QToolButton*> buttons;
  for (unsigned id : kCaptioned)
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(ToolAction(id)))) {
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      buttons.push_back(button);
    }
  for (QToolButton* button : buttons) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The bar's layout keeps its size hint until told: a style change alone leaves it stale.
    toolBar_->layout()->invalidate();
    if (toolBar_->sizeHint().width() > MainWindow()->width()) {
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
      return;
    }
  }
}

void CMainFrame::ShowRecentFiles(QMenu* menu, QAction* exit) {
  for (QAction* action : menu->actions())
    if (action->property("recentFile").isValid()) delete action;
  const std::vector<std::wstring>& files = RecentFileList::Instance().Files();
  if (files.empty()) return;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* action = new QAction(QString::number(i + 1) + QStringLiteral(" ") + QString::fromStdWString(files[i]), menu);
    action->setProperty("recentFile", true);
    const unsigned id = ID_FILE_MRU_FILE1 + static_cast<unsigned>(i);
    QObject::connect(action, &QAction::triggered, action, [this, id] { Execute(id); });
    menu->insertAction(exit, action);
  }
  auto* separator = new QAction(menu);
  separator->setSeparator(true);
  separator->setProperty("recentFile", true);
  menu->insertAction(exit, separator);
}

void CMainFrame::BindCommands() {
  OnCommand(ID_START_COLLECTION, [this] { OnStartCollection(); });
  OnCommand(ID_STOP_COLLECTION, [this] { OnStartCollection(); });
  for (unsigned id : {ID_START_COLLECTION, ID_STOP_COLLECTION})
    OnUpdateCommand(id, [this](CommandUI& ui) {
      ui.Enable(doc_->CollectState != CollectState::Replaying && doc_->HasTimeColumn());
    });
  OnCommand(ID_RECORD_DATA, [] {
    if (ICollectionEngine* engine = CollectionEngine()) engine->KeepSample();
  });
  OnUpdateCommand(ID_RECORD_DATA, [this](CommandUI& ui) {
    ui.Enable(doc_->CollectState == CollectState::Collecting && doc_->Document.CollectionOption.RecordMode == 1);
  });
  OnCommand(ID_CLONE_COLLECTED_DATA, [this] { doc_->CloneCollectedData(); });
  OnCommand(ID_CLEAR_COLLECTED_DATA, [this] { doc_->ClearCollectedData(); });
  for (unsigned id : {ID_CLONE_COLLECTED_DATA, ID_CLEAR_COLLECTED_DATA})
    OnUpdateCommand(
        id, [this](CommandUI& ui) { ui.Enable(doc_->CollectState == CollectState::Idle && doc_->HasCollectedData()); });
  OnCommand(ID_AUTO_DETECT_SENSORS, [this] {
    if (!doc_->m_bAutoDetect)
      if (ICollectionEngine* engine = CollectionEngine()) engine->RebuildSensorColumns();
    doc_->m_bAutoDetect = !doc_->m_bAutoDetect;
  });
  OnUpdateCommand(ID_AUTO_DETECT_SENSORS, [this](CommandUI& ui) {
    ui.Enable(doc_->CollectState == CollectState::Idle);
    ui.SetCheck(doc_->m_bAutoDetect);
  });
  for (unsigned id : {ID_OPTIONS, ID_SET_UP_SENSORS, ID_DATA_COLLECTION, ID_DATA_BROWSER})
    OnCommand(id, [this, id] { CRuvaOptionXDlg::RunForCommand(id, this); });
  OnCommand(ID_CONNECT_COLLECTOR, [this] { CConnectCollectorDlg(CSensorDataSource::GetInstance(), this).DoModal(); });
  OnUpdateCommand(ID_CONNECT_COLLECTOR,
                  [this](CommandUI& ui) { ui.Enable(doc_->CollectState != CollectState::Collecting); });
  OnCommand(ID_UPGRADE_COLLECTOR, [this] { CCollectUpgradeXDlg(CSensorDataSource::GetInstance(), this).DoModal(); });
  OnCommand(ID_ONLINE_FILES, [this] { OnOnlineFiles(); });
  OnCommand(ID_APP_EXIT, [this] { PostMessage(GetSafeHwnd(), WM_CLOSE); });
  OnCommand(ID_APP_ABOUT, [this] { CSystemAboutXDlg(this).DoModal(); });
  OnCommand(ID_CUSTOMIZE, [this] { Customize(); });
  OnCommand(ID_HELP_CONTENTS, [] {
    bool found = false;
    const std::string page = HelpPage(&found);
    if (!found)
      AfxMessageBox(LoadStringWith(kStringNoHelpPage, FromUtf8(page)), MB_OK | MB_ICONEXCLAMATION);
    else if (!OpenWithDesktop(page))
      AfxMessageBox(LoadStringWith(kStringNoHelpOpener, FromUtf8(page)), MB_OK | MB_ICONEXCLAMATION);
  });
}

void CMainFrame::OnOnlineFiles() {
  FrameOnlineHost host(*doc_);
  CFileClientXDlg(TFileClientManager::Instance(), host, this).DoModal();
  // The copy opens as a file from outside does, asking first to save the experiment it replaces.
  if (!host.toOpen.empty()) app_->OpenDocumentFile(host.toOpen);
}

void CMainFrame::OnStartCollection() {
  if (doc_->CollectState == CollectState::Idle) {
    const std::wstring refused = doc_->StartCollection();
    if (!refused.empty()) AfxMessageBox(LoadString(kStringCannotStart) + refused, MB_OK | MB_ICONEXCLAMATION);
  } else if (doc_->CollectState == CollectState::Collecting) {
    doc_->StopCollection();
  }
}

void CMainFrame::UpdateControlBars() {
  FrameWindow::UpdateControlBars();
  QAction* collect = ToolAction(ID_START_COLLECTION);
  if (!collect) return;
  const unsigned shown = doc_->CollectState == CollectState::Collecting ? ID_STOP_COLLECTION : ID_START_COLLECTION;
  if (collect->property("shownCommand").toUInt() == shown) return;
  collect->setProperty("shownCommand", shown);
  collect->setText(QString::fromStdWString(LoadString(shown)));
  collect->setToolTip(collect->text());
  const auto icon = icons_.find(shown);
  if (icon != icons_.end()) collect->setIcon(icon->second);
}

std::vector<CommandTarget*> CMainFrame::RouteBefore() const {
  return {view_.get()};
}

std::vector<CommandTarget*> CMainFrame::RouteAfter() const {
  return {doc_, app_};
}

std::wstring CMainFrame::SpecialTitle() const {
  const TVarColumn* column = SpecialColumn();
  return (column ? column->VarObjectName : std::wstring()) + LoadString(kStringSpecialExperiment) + L" - " +
         LoadString(kStringAppTitle);
}

void CMainFrame::OnUpdateFrameTitle() {
  if (host_) {
    SetWindowText(SpecialTitle());
    return;
  }
  const std::wstring program = LoadString(kStringAppTitle);
  SetWindowText(doc_->GetTitle().empty() ? program : doc_->GetTitle() + L" - " + program);
}

const TVarColumn* CMainFrame::SpecialColumn() const {
  if (const TVarSet* set = doc_->DefaultVarSet())
    for (const TVarColumn* column : set->VarColumns)
      if (column->ColumnVarMode == CVM_SENSOR && column->ColumnSensorHWID != 0) return column;
  return nullptr;
}

void CMainFrame::SwitchMode() {
  if (doc_->Document.CollectionOption.RecordMode != kSpecialMode) {
    if (!host_) return;
    SetCentralWindow(view_.get());
    // The experiment's own Exit may have asked for this: its objects wait until it is through.
    host_->DestroyWindow();
    retiredHost_ = std::move(host_);
    PostMessage(GetSafeHwnd(), kWmReleaseHost);
    ShowControlBars(true);
    OnUpdateFrameTitle();
    return;
  }
  const TVarColumn* special = SpecialColumn();
  const int sensor = special ? special->ColumnSensorHWID : 0;
  // The experiment opens with the mode, or when another special sensor takes over; any other
  // options broadcast (a range chosen, the collection page saved) leaves a running one be.
  if (!host_) {
    host_ = std::make_unique<CFixedView>(this);
    SetCentralWindow(host_.get());
    host_->CreateExperimentDialog(sensor);
  } else if (sensor != 0 && sensor != host_->SensorId()) {
    host_->CreateExperimentDialog(sensor);
  }
  // An experiment's dialog carries the way out; a host without one leaves the menus and keys,
  // so New or Open can end the mode.
  ShowControlBars(!host_->HoldsExperiment());
  OnUpdateFrameTitle();
}

LResult CMainFrame::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kPollTimer) {
        TFileClientManager::Instance().PollAll();
      } else if (wParam == kListenTimer) {
        KillTimer(GetSafeHwnd(), kListenTimer);
        listening_.Listen(GetSafeHwnd(), &doc_->Document);
        SwitchMode();  // a document opened at the start may already ask for its experiment
      } else if (wParam == kConnectTimer) {
        KillTimer(GetSafeHwnd(), kConnectTimer);
        Execute(ID_CONNECT_COLLECTOR);
      }
      return 0;
    case WM_BROADCAST:
      if (reinterpret_cast<const TBroadcastMsg*>(wParam)->code & BC_OPTIONS) SwitchMode();
      return 0;
    case kWmReleaseHost:
      retiredHost_.reset();
      return 0;
    case WM_SIZE:
      lastSizeType_ = static_cast<int>(wParam);
      FitToolBar();
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return FrameWindow::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnClose() {
  // A second close while the first one asks to save (a key pressed twice) waits for that answer.
  if (closing_) return;
  closing_ = true;
  const bool saved = doc_->SaveModified();
  closing_ = false;
  if (!saved) {
    app_->m_bRestart = 0;  // the program stays: a language change waits for the next close
    return;
  }
  const Rect normal = GetNormalRect();
  WriteProfileInt(kSection, L"ShowState", lastSizeType_);
  WriteProfileString(kSection, L"NormalPosition",
                     std::to_wstring(normal.left) + L"," + std::to_wstring(normal.top) + L"," +
                         std::to_wstring(normal.right) + L"," + std::to_wstring(normal.bottom));
  SaveCommandBars(kCommandBars, CommandBars(), defaultBars_);
  DestroyWindow();
}

void CMainFrame::OnDestroy() {
  // Every connection's sockets are closed before their context ends, and both before the
  // program's static objects go. A frame that never read the list must not write over it.
  KillTimer(GetSafeHwnd(), kPollTimer);
  TFileClientManager& clients = TFileClientManager::Instance();
  if (serversLoaded_) clients.SaveServerList();
  clients.StopAll();
  clients.EndContext();
  // Its window went with the frame's children; the engine lets go of it here.
  CSensorDataSource::GetInstance().Destroy();
  listening_.Stop();
  host_.reset();
  retiredHost_.reset();
  EndEventLoop();
}

void CMainFrame::OnDropFiles(const std::vector<std::wstring>& paths) {
  if (!paths.empty()) app_->OpenDocumentFile(paths.front());
}
