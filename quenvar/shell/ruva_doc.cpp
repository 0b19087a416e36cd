/*
 * Implements the document's file side on top of the model held in Document. New, Open and Save
 * each clear, load or write the experiment, keep the collection engine's sensor columns in step,
 * then update the path, title and modified flag, and New and Open also notify the registered
 * views. SetPathName also records the file in the recent list and derives the title from it, and
 * each title change runs TitleChanged. Save As and Save while untitled go through DoSave's file
 * dialog. SaveModified is the check the application runs before content is dropped.
 */
#include "quenvar/shell/ruva_doc.h"

#include <algorithm>

#include "platform/core/string_table.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/model/data/column_palette.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/recent_files.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Returns newline-separated piece `index`, counted from 0. For "a\nb\n\nd", index 3 gives "d",
// while index 2 gives an empty piece, so `english` is returned. Too few pieces also returns
// `english`.
std::wstring TemplatePiece(std::size_t index, const wchar_t* english) {
  const std::wstring text = LoadString(kStringDocTemplate);
  std::size_t start = 0;
  for (std::size_t i = 0; i < index && start != std::wstring::npos; ++i) {
    start = text.find(L'\n', start);
    if (start != std::wstring::npos) ++start;
  }
  if (start == std::wstring::npos) return english;
  const std::wstring piece = text.substr(start, text.find(L'\n', start) - start);
  return piece.empty() ? std::wstring(english) : piece;
}

std::wstring FileNameOf(const std::wstring& path) {
  // Only '/' counts as a separator: "/data/run.ruva" gives "run.ruva", and a path without '/' is
  // returned whole.
  const std::size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

const wchar_t CRuvaDoc::kFileExtension[] = L"ruva";

CRuvaDoc* CurrentRuvaDoc() {
  // Null when there is no current document or it is not a CRuvaDoc.
  return dynamic_cast<CRuvaDoc*>(g_pCurrentDoc);
}

std::wstring TitleWithoutExtension(const std::wstring& title) {
  // When there is no '.', rfind gives npos and the whole title is kept: "a.b.ruva" gives "a.b",
  // and "run" stays "run".
  return title.substr(0, title.rfind(L'.'));
}

CRuvaDoc::CRuvaDoc() {
  BindCommands();
}

CRuvaDoc::~CRuvaDoc() = default;

void CRuvaDoc::BindCommands() {
  // New and Open are the application's; their enables are the document's.
  OnUpdateCommand(ID_FILE_NEW, [this](CommandUI& ui) { ui.Enable(CollectState == CollectState::Idle); });
  OnUpdateCommand(ID_FILE_OPEN, [this](CommandUI& ui) { ui.Enable(CollectState == CollectState::Idle); });
  OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  OnUpdateCommand(ID_FILE_SAVE,
                  [this](CommandUI& ui) { ui.Enable(IsModified() && CollectState == CollectState::Idle); });
  OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(std::wstring()); });
  OnUpdateCommand(ID_FILE_SAVE_AS, [this](CommandUI& ui) { ui.Enable(CollectState == CollectState::Idle); });
}

void CRuvaDoc::SetPathName(const std::wstring& path) {
  path_ = path;
  // Every path set here, including after each save, goes to the recent list.
  RecentFileList::Instance().Add(path);
  SetTitle(FileNameOf(path));
}

void CRuvaDoc::SetTitle(const std::wstring& title) {
  title_ = title;
  if (TitleChanged) TitleChanged();
}

std::wstring CRuvaDoc::FileFilter() {
  // Names are matched by case here, so the extension is offered in the cases files come in.
  return TemplatePiece(3, L"Quenvar Files (*.ruva)") + L"|*.ruva;*.Ruva;*.RUVA||";
}

void CRuvaDoc::DeleteContents() {
  ResetColumnPools();
  m_bAutoDetect = false;
  // The pools and automatic detection are reset even when there is nothing to clear. An empty
  // experiment skips the engine and Clear.
  if (Document.VarSets.empty()) return;
  if (ICollectionEngine* engine = CollectionEngine()) engine->UnbindSensorColumns();
  Document.Clear();
}

bool CRuvaDoc::OnNewDocument() {
  DeleteContents();
  // The path is cleared directly, not through SetPathName, so the recent list is untouched. The
  // title is set below instead.
  path_.clear();
  Document.NewDocument();
  SetModifiedFlag(false);
  // Automatic detection is switched on before the engine rebuilds the sensor columns.
  m_bAutoDetect = true;
  // The engine exists once the main window does.
  if (ICollectionEngine* engine = CollectionEngine()) engine->RebuildSensorColumns();
  SetTitle(LoadString(kStringUntitled));
  UpdateAllViews();
  return true;
}

bool CRuvaDoc::OnOpenDocument(const std::wstring& path) {
  DeleteContents();
  m_bAutoDetect = false;
  if (!Document.LoadExperiment(path)) {
    AfxMessageBox(kStringIncompatibleFile, MB_OK | MB_ICONEXCLAMATION);
    // A failed load falls back to a fresh new document, so a half-loaded experiment never remains.
    // The result is still false.
    OnNewDocument();
    return false;
  }
  // Sensor columns are bound only after the loaded experiment is in place.
  if (ICollectionEngine* engine = CollectionEngine()) engine->BindSensorColumns();
  SetPathName(path);
  SetModifiedFlag(false);
  // Observers learn that the data sets, collection state and options all changed at once.
  PublishChange(&Document, BC_VARSETS | BC_COLLECT_STATE | BC_OPTIONS, 0, 1);
  UpdateAllViews();
  return true;
}

bool CRuvaDoc::OnSaveDocument(const std::wstring& path) {
  SaveRefusal why = SaveRefusal::None;
  if (!Document.SaveExperiment(path, &why)) {
    AfxMessageBox(why == SaveRefusal::AngleBrackets ? kStringNoAngleBrackets
                  : why == SaveRefusal::TooLarge    ? kStringTooLargeToSave
                                                    : kStringSaveFailed,
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The flag is cleared and the path updated only on success. A failed save leaves the path and
  // title as they were.
  SetModifiedFlag(false);
  SetPathName(path);
  return true;
}

bool CRuvaDoc::SaveModified() {
  if (!IsModified()) return true;
  std::wstring question = LoadString(kStringAskToSave);
  const std::size_t at = question.find(L"%1");
  // Only the first "%1" is replaced with the title.
  if (at != std::wstring::npos) question.replace(at, 2, title_);
  switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
      // Only a close asks while a collection runs: the file takes every row, so the recording
      // ends before it is written.
      if (CollectState == CollectState::Collecting) StopCollection();
      // This goes through DoFileSave, so an untitled document asks for a name, and a cancelled
      // file dialog returns false, which aborts the caller.
      return DoFileSave();
    case IDNO:
      return true;
    default:
      return false;
  }
}

bool CRuvaDoc::DoSave(const std::wstring& path) {
  std::wstring target = path;
  if (target.empty()) {
    std::wstring proposed = path_.empty() ? title_ : FileNameOf(path_);
    // Example: the untitled title "Untitled" becomes "Untitled.ruva"; a name already holding a '.'
    // is offered as it is.
    if (proposed.find(L'.') == std::wstring::npos) proposed += std::wstring(L".") + kFileExtension;
    FileDialog dialog(false, kFileExtension, proposed, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, FileFilter());
    if (dialog.DoModal() != IDOK) return false;
    target = dialog.GetPathName();
    // An empty path from the dialog counts as a cancel.
    if (target.empty()) return false;
  }
  return OnSaveDocument(target);
}

bool CRuvaDoc::DoFileSave() {
  return DoSave(path_);
}

void CRuvaDoc::AddView(IRuvaDocView* view) {
  // Null views and duplicates are ignored, so a view is never updated twice.
  if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CRuvaDoc::RemoveView(IRuvaDocView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void CRuvaDoc::UpdateAllViews() {
  // The loop runs over a copy, so a view may add or remove views in OnUpdate. Each view is checked
  // again before the call, so one removed during the loop is not called.
  const std::vector<IRuvaDocView*> views = views_;
  for (IRuvaDocView* view : views)
    if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->OnUpdate();
}
