/*
 * Runs one upload as a timer-driven dialog. OnInitDialog shows the source and the server-prefixed
 * destination, then arms a short start timer and a long time-out timer. The start timer sends the
 * request once and, when it is accepted, arms the poll timer. Each poll reads the client's
 * connection, upload state and percent. Every exit through End kills all timers before closing and
 * shows a message only for a nonzero id.
 */
#include "quenvar/fileclient/ui/file_upload_dlg.h"

#include <QFontMetrics>
#include <QLabel>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/core/timers.h"
#include "platform/ui/message_box.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/string_ids.h"

using namespace platform;

CFileUploadXDlg::CFileUploadXDlg(TFileClient* client, std::wstring source, std::wstring destination,
                                 MessageWindow* parent)
    : Dialog(IDD, parent), client_(client), source_(std::move(source)), destination_(std::move(destination)) {}

// The width is read once, when called; the tooltip holds the full path.
void SetPathText(Dialog& dialog, int id, const std::wstring& path) {
  auto* label = dialog.Item<StaticControl>(id);
  if (!label) return;
  QLabel* widget = label->Label();
  const QString whole = QString::fromStdWString(path);
  widget->setToolTip(whole);
  widget->setText(QFontMetrics(widget->font()).elidedText(whole, Qt::ElideMiddle, widget->contentsRect().width()));
}

bool CFileUploadXDlg::OnInitDialog() {
  SetPathText(*this, IDC_SOURCE, source_);
  // With no client the source is still shown, then the dialog closes with Cancel before any timer
  // is set.
  if (!client_) {
    EndDialog(IDCANCEL);
    return true;
  }
  SetPathText(*this, IDC_DESTINATION, L"(" + client_->Server().name + L")" + destination_);
  if (auto* progress = Item<ProgressControl>(IDC_PROGRESS)) {
    progress->SetRange(0, 100);
    progress->SetPos(0);
  }
  SetTimer(GetSafeHwnd(), IDT_UPLOAD_START, kStartMs);
  SetTimer(GetSafeHwnd(), IDT_UPLOAD_TIMEOUT, kTimeoutMs);
  return true;
}

LResult CFileUploadXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_TIMER) {
    // Timer messages go to OnTimer and are not passed to the base procedure.
    OnTimer(static_cast<TimerId>(wParam));
    return 0;
  }
  // Destruction also kills the timers, covering closes that do not go through End, such as the
  // Cancel button.
  if (message == WM_DESTROY) KillAllTimers(GetSafeHwnd());
  return Dialog::WindowProc(message, wParam, lParam);
}

void CFileUploadXDlg::End(unsigned message) {
  KillAllTimers(GetSafeHwnd());
  EndDialog(IDCANCEL);
  if (message != 0) AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

void CFileUploadXDlg::OnTimer(TimerId id) {
  switch (id) {
    case IDT_UPLOAD_START:
      // The start timer is killed at once, so the request is sent only once.
      KillTimer(GetSafeHwnd(), IDT_UPLOAD_START);
      // A missing or not-connected client (connected other than 1) ends silently.
      if (!client_ || client_->connected != 1) {
        End(0);
      } else if (client_->SendStartUpload(source_, destination_)) {
        SetTimer(GetSafeHwnd(), IDT_UPLOAD_POLL, kPollMs);
      } else {
        End(kStringUploadNotSent);
      }
      break;
    case IDT_UPLOAD_POLL:
      OnPoll();
      break;
    case IDT_UPLOAD_TIMEOUT:
      End(kStringUploadTimedOut);
      break;
    default:
      break;
  }
}

void CFileUploadXDlg::OnPoll() {
  // The connection is checked before the upload state on every poll.
  if (client_->connected != 1) {
    End(kStringUploadDisconnected);
    return;
  }
  switch (client_->uploadState) {
    case kUploadRunning:
      SetDlgItemText(GetSafeHwnd(), IDC_PERCENT, FormatText(L"%d%%", {client_->uploadPercent}));
      if (auto* progress = Item<ProgressControl>(IDC_PROGRESS)) progress->SetPos(client_->uploadPercent);
      break;
    case kUploadDone:
      End(0);
      break;
    case kUploadReadFailed:
    case kUploadServerFailed:
      // A failed upload ends at once rather than at the time-out.
      End(kStringUploadError);
      break;
    case kUploadNotSent:
      End(kStringUploadBusy);
      break;
    // Any other state waits for the next poll or the time-out.
    default:
      break;
  }
}
