/*
 * Runs the program's start and exit around one document and one main frame. CRuvaApp owns both and
 * creates them in InitInstance, after the process-wide services (language, names, sensors, log,
 * settings, buffer pool, recent files) are set up. Commands reach it through bindings made at
 * construction: New, Open, the recent-file range and the language items, which lead to
 * OpenDocumentFile or OnLanguage. A language change stores the choice, sets m_bRestart and closes
 * the frame; ExitInstance then saves what is kept, frees the pool and hands the restart its
 * arguments. An idle hook on the event dispatcher moves keyboard focus to the graph or table under
 * the mouse.
 */
#include "quenvar/shell/ruva_app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMainWindow>

#include "platform/controls/chart_control.h"
#include "platform/controls/spreadsheet.h"
#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/log/logger.h"
#include "quenvar/model/page/screen_metrics.h"
#include "quenvar/model/page/shared_fonts.h"
#include "quenvar/model/text/default_names.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/recent_files.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/shell/ruva_view.h"
#include "quenvar/shell/splash_about.h"
#include "quenvar/shell/user_settings.h"
#include "quenvar/string_ids.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/language/ui_language.h"

using namespace platform;

// Set by the constructor. The destructor clears it only while it still points at that instance, so
// destroying an older application never nulls a newer one.
CRuvaApp* theApp = nullptr;

namespace {

constexpr int IDC_CHART_VALUE_EDITOR = 1230;  // the chart overlay's value editor
// The transfer buffer pool of the resource-server connections' uploads.
constexpr int kTransferBlocks = 20;
// InitInstance reserves kTransferBlocks blocks of this size once, and ExitInstance frees them.
constexpr int kTransferBlockSize = 327680;

// Returns `fallback` when nothing is stored. The update handlers pass an empty fallback, so with
// nothing stored no language item matches.
std::wstring StoredLanguage(const std::wstring& fallback) {
  return GetProfileString(kLanguageSection, kLanguageKey, fallback);
}

// A file named on the command line, made absolute so the document's path stays true.
std::wstring FileArgument(const std::vector<std::string>& arguments) {
  // The first non-empty argument that does not start with '-' wins, and later ones are ignored. A
  // relative name such as "data/run.ruva" is resolved against the current directory. No such
  // argument gives an empty string.
  for (const std::string& a : arguments) {
    if (a.empty() || a[0] == '-') continue;
    return QFileInfo(QString::fromLocal8Bit(a.c_str())).absoluteFilePath().toStdWString();
  }
  return std::wstring();
}

}  // namespace

CRuvaApp::CRuvaApp() {
  theApp = this;
  BindCommands();
}

CRuvaApp::~CRuvaApp() {
  // Disconnecting first keeps OnIdle from running while members are being torn down.
  QObject::disconnect(idle_);
  frame_.reset();  // the windows go before the document they show
  document_.reset();
  if (theApp == this) theApp = nullptr;
}

void CRuvaApp::BindCommands() {
  OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  // The command id's offset from the first entry is the list index: ID_FILE_MRU_FILE1 + 2 opens
  // the third file, and an id past the list's current length does nothing.
  OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + RecentFileList::kSize - 1, [this](unsigned id) {
    const auto& files = RecentFileList::Instance().Files();
    const std::size_t i = id - ID_FILE_MRU_FILE1;
    // The path is copied before opening, because the open calls SetPathName, which adds to the
    // same recent list the reference points into.
    if (i < files.size()) OpenDocumentFile(std::wstring(files[i]));
  });
  const struct {
    unsigned id;
    Language language;
  } languages[] = {{ID_LANGUAGE_CHINESE, Language::Chinese},
                   {ID_LANGUAGE_ENGLISH, Language::English},
                   {ID_LANGUAGE_VIETNAMESE, Language::Vietnamese}};
  for (const auto& l : languages) {
    const std::wstring value = LanguageSettingOf(l.language);
    const bool chinese = l.language == Language::Chinese;
    // Each item captures its own setting value by copy, so every handler compares against its own
    // language.
    OnCommand(l.id, [this, value] { OnLanguage(value); });
    OnUpdateCommand(l.id, [value, chinese](CommandUI& ui) {
      // Chinese is stored only to come back as Vietnamese: its check shows only while stored.
      const bool stored = StoredLanguage(std::wstring()) == value;
      // Example: with Vietnamese stored, Vietnamese is checked and English is unchecked, while
      // Chinese's check is left as it was.
      if (stored || !chinese) ui.SetCheck(stored);
    });
  }
}

bool CRuvaApp::InitInstance(const std::vector<std::string>& arguments) {
  // The tablet flag is mirrored into the global g_bPadMode for code that has no application
  // pointer.
  m_bPadMode = TabletLayout() ? 1 : 0;
  g_bPadMode = m_bPadMode != 0;
  SelectUiLanguage();
  ShowSplash();
  LoadDefaultNames();
  SetIconTitleFontSource(IconTitleFontDescription);
  GetSensorSet();
  logStarted_ = StartQuenvarLog();
  UserSettings::Instance().Load();
  // The pool is ready before the frame exists, because the frame's connections lend blocks from
  // it.
  TBufferPool::Instance().Init(kTransferBlocks, kTransferBlockSize);
  RecentFileList::Instance().Load();

  document_ = std::make_unique<CRuvaDoc>();
  frame_ = std::make_unique<CMainFrame>(this, document_.get());
  // The frame takes a raw pointer to the document, which is why the destructor resets the frame
  // first.
  if (!frame_->Create()) return false;
  // A file that cannot be opened leaves a new document, and the program goes on with it.
  for (const std::string& a : arguments)
    if (!a.empty() && a[0] == '-') options_.push_back(a);
  const std::wstring file = FileArgument(arguments);
  if (file.empty())
    document_->OnNewDocument();
  else
    document_->OnOpenDocument(file);
  // The view's first update runs after the document was filled, so it shows the opened or new
  // content.
  frame_->GetView()->OnInitialUpdate();

  // Only a stored ShowState of 2 maximizes the frame; any other value, or none, shows it normally.
  const bool maximized = GetProfileInt(L"MainFrame", L"ShowState", 0) == 2;
  if (maximized)
    frame_->ShowMaximized();
  else
    frame_->ShowWindow(SW_SHOW);
  frame_->DragAcceptFiles(true);
  // aboutToBlock fires each time the event loop is about to wait. Without a dispatcher there is no
  // idle hook. The stored connection lets both ExitInstance and the destructor undo it.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    idle_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { OnIdle(); });
  return true;
}

void CRuvaApp::OnIdle() {
  const QPoint at = QCursor::pos();
  // The initial -1 position makes the first pass run; after that, a cursor that has not moved
  // costs nothing. The position is recorded before the window checks, so a still cursor over
  // another window is not looked at again.
  if (at.x() == idleX_ && at.y() == idleY_) return;
  idleX_ = at.x();
  idleY_ = at.y();
  QWidget* under = QApplication::widgetAt(at);
  if (!under || !frame_ || under->window() != frame_->MainWindow()) return;
  // The nearest chart or spreadsheet ancestor decides, and the walk stops there.
  for (QWidget* w = under; w; w = w->parentWidget()) {
    if (auto* chart = dynamic_cast<ChartControl*>(w)) {
      for (MessageWindow* child : chart->Children()) {
        auto* editor = dynamic_cast<UiWindow*>(child);
        // A visible value editor means typing is going into it, so focus is left alone.
        if (editor && editor->GetDlgCtrlID() == IDC_CHART_VALUE_EDITOR && editor->IsWindowVisible()) return;
      }
      auto* pane = dynamic_cast<UiWindow*>(chart->GetParent());
      if (pane && !pane->HasFocus()) pane->SetFocus();
      return;
    }
    if (auto* sheet = dynamic_cast<SpreadsheetControl*>(w)) {
      if (!sheet->GetEditMode() && !sheet->hasFocus()) sheet->setFocus();
      return;
    }
  }
}

int CRuvaApp::ExitInstance() {
  QObject::disconnect(idle_);
  CloseSplash();
  frame_.reset();
  // The restart runs once this exit work is done, so the new program reads what is saved here. It
  // opens the experiment that was open, wherever it came from, as far as it has a file.
  RequestRestart(m_bRestart != 0);
  if (m_bRestart) {
    std::vector<std::string> arguments = options_;
    // The document outlives the frame reset above, so its path can still be read here. An untitled
    // document adds no file argument.
    if (document_ && !document_->GetPathName().empty()) arguments.push_back(ToUtf8(document_->GetPathName()));
    SetRestartArguments(arguments);
  }
  UserSettings::Instance().Save();
  RecentFileList::Instance().Save();
  // The connections stopped with the frame, so no block is still lent.
  TBufferPool::Instance().Free();
  if (logStarted_) StopQuenvarLog();
  logStarted_ = false;
  return 0;
}

void CRuvaApp::SelectUiLanguage() {
  InitUiLanguage(LanguageSet::EnglishVietnamese);
}

// Passing `value` as the fallback makes a missing stored setting count as already chosen.
void CRuvaApp::OnLanguage(const std::wstring& value) {
  if (StoredLanguage(value) == value) return;
  if (AfxMessageBox(kStringAskLanguageSwitch, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  WriteProfileString(kLanguageSection, kLanguageKey, value);
  m_bRestart = 1;
  // Posting queues the close for after this handler returns. The frame's own close path then runs,
  // including its save question.
  if (frame_) PostMessage(frame_->GetSafeHwnd(), WM_CLOSE);
}

// The order is: refused while busy, then the save question (a cancel or a failed save stops here),
// then the open.
bool CRuvaApp::OpenDocumentFile(const std::wstring& path) {
  if (!document_ || path.empty()) return false;
  // Opening drops the experiment that a collection or a replay is filling or reading.
  if (document_->CollectState != CollectState::Idle) {
    AfxMessageBox(kStringBusyNoOpen, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!document_->SaveModified()) return false;
  return document_->OnOpenDocument(path);
}

void CRuvaApp::OnFileNew() {
  // These refusals are silent, because the document's update handlers already disable New and Open
  // while busy.
  if (!document_ || document_->CollectState != CollectState::Idle || !document_->SaveModified()) return;
  document_->OnNewDocument();
}

void CRuvaApp::OnFileOpen() {
  if (!document_ || document_->CollectState != CollectState::Idle) return;
  // OFN_FILEMUSTEXIST makes the dialog reject names of files that do not exist. The dialog has no
  // parent window when no frame exists.
  FileDialog dialog(true, CRuvaDoc::kFileExtension, std::wstring(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    CRuvaDoc::FileFilter(), frame_ ? frame_->GetSafeHwnd() : 0);
  if (dialog.DoModal() != IDOK) return;
  OpenDocumentFile(dialog.GetPathName());
}
