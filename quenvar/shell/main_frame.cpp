#include "quenvar/shell/main_frame.h"

#include <QCoreApplication>
#include <QMainWindow>

#include "platform/core/string_table.h"
#include "quenvar/shell/ruva_app.h"
#include "quenvar/shell/ruva_doc.h"

using namespace platform;

namespace {
constexpr unsigned IDS_APP_TITLE = 57344;
}  // namespace

CMainFrame::CMainFrame(CRuvaApp* app, CRuvaDoc* doc) : app_(app), doc_(doc) {}

CMainFrame::~CMainFrame() {
  if (doc_) doc_->TitleChanged = nullptr;
}

bool CMainFrame::Create() {
  if (!MainWindow()) return false;
  MainWindow()->resize(1016, 620);
  doc_->TitleChanged = [this] { OnUpdateFrameTitle(); };
  OnUpdateFrameTitle();
  return true;
}

void CMainFrame::OnUpdateFrameTitle() {
  const std::wstring program = LoadString(IDS_APP_TITLE);
  SetWindowText(doc_->GetTitle().empty() ? program : doc_->GetTitle() + L" - " + program);
}

std::vector<CommandTarget*> CMainFrame::RouteAfter() const {
  return {doc_, app_};
}

LResult CMainFrame::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      QCoreApplication::quit();
      return 0;
    default:
      return FrameWindow::WindowProc(message, wParam, lParam);
  }
}

void CMainFrame::OnClose() {
  if (!doc_->SaveModified()) {
    app_->m_bRestart = 0;  // the program stays: a language change waits for the next close
    return;
  }
  DestroyWindow();
}

void CMainFrame::OnDropFiles(const std::vector<std::wstring>& paths) {
  if (!paths.empty()) app_->OpenDocumentFile(paths.front());
}
