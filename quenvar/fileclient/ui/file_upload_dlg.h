#pragma once
// The upload of the open experiment into a course (dialog 764): 150 ms after it opens the request
// goes to the connection, then every 500 ms the dialog shows how far the upload is and ends when
// it is done, refused (the connection is busy), failed (the file could not be read, the server
// could not write it), the connection went, or ten minutes passed. The upload itself does not
// stop with the dialog. GUI thread only.
#include <string>

#include "platform/ui/dialog.h"

class TFileClient;

class CFileUploadXDlg : public platform::Dialog {
 public:
  enum { IDD = 764, IDC_PROGRESS = 1095, IDC_SOURCE = 1096, IDC_DESTINATION = 1097, IDC_PERCENT = 1098 };
  enum : platform::TimerId { IDT_UPLOAD_POLL = 1, IDT_UPLOAD_START = 2, IDT_UPLOAD_TIMEOUT = 3 };
  enum : unsigned { kPollMs = 500, kStartMs = 150, kTimeoutMs = 600000 };

  // `client` may be null: the dialog then ends at once.
  CFileUploadXDlg(TFileClient* client, std::wstring source, std::wstring destination,
                  platform::MessageWindow* parent = nullptr);

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;

 private:
  void OnTimer(platform::TimerId id);
  void OnPoll();
  // Ends the dialog, then tells why (0: nothing to tell).
  void End(unsigned message);

  TFileClient* client_;
  std::wstring source_;
  std::wstring destination_;
};

// Shows a path in a label, shortened in its middle to the label's width; the whole path is its tip.
void SetPathText(platform::Dialog& dialog, int id, const std::wstring& path);
