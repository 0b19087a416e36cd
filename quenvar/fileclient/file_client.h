#pragma once
// One connection of Quenvar to a resource server: a client thread that speaks the protocol to the
// server, and the GUI side that sends it requests and turns what it sends back into the state of
// the connection, its copy of the course tree and window messages.
//
// The GUI thread and the client thread meet only on an in-process pair. The client thread keeps
// every transfer's state itself and takes from the server only what it can check: a reply must
// answer the request in flight (name, path and chunk index), a chunk must be the size it says and
// fit the file's size in the tree, and a file appears under its name only once all its bytes are
// there. Nothing is ever written outside recvfiles/<label>, and no local file is read but the one
// the user chose to upload. A reply that never comes is given up after a time-out: the request
// socket is made anew, the request fails and the server is asked for its description again.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/messages.h"
#include "platform/core/wake_event.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/server_list.h"

// Window messages to the window that listens; wparam is the connection's id.
enum : unsigned {
  WM_FILECLIENT_LIST_CHANGED = platform::WM_USER + 0x100,   // lparam 0
  WM_FILECLIENT_SERVER_INFO = platform::WM_USER + 0x101,    // lparam 0
  WM_FILECLIENT_CONNECT_STATE = platform::WM_USER + 0x102,  // lparam 1 connected, 0 not
  WM_FILECLIENT_ERROR = platform::WM_USER + 0x103,          // lparam the error code
  WM_FILECLIENT_SERVER_ADDED = platform::WM_USER + 0x104,   // sent by the manager
  WM_FILECLIENT_SERVER_REMOVED = platform::WM_USER + 0x105,
  WM_FILECLIENT_DOWNLOAD = platform::WM_USER + 0x106,  // lparam the TFileItem, to compare only
};

// The states of a file entry (TFileItem::state).
enum : int { kFileNotDownloaded = 0, kFileQueued = 1, kFileDownloading = 2, kFileDownloaded = 3 };

// upload_nty's states (uploadState).
enum : int {
  kUploadRunning = 1,
  kUploadDone = 2,
  kUploadReadFailed = 3,
  kUploadServerFailed = 4,
  kUploadNotSent = 5,  // another upload of this connection runs
};

struct TFileClientOptions {
  std::string dataFolder;                        // recvfiles/ lies below; empty: the user's data folder
  int replyTimeoutMs = 15000;                    // a reply later than this is given up
  int handshakeTimeoutMs = 5000;                 // what Start waits for the client thread
  int noticeQueue = 1000;                        // notices that may wait for the GUI before the thread waits
  std::int64_t maxFileSize = (512LL << 20) - 1;  // larger files are never downloaded
  std::size_t maxTreeEntries = 100000;           // folders and files of one server's tree
};

struct TReceivedDir;

class TFileClient {
 public:
  // `context` is the ZeroMQ context of the client manager; it must outlive the connection.
  // Connections of one context need distinct ids: the ids name their in-process endpoints.
  TFileClient(void* context, int id, TFileClientOptions options = {});
  ~TFileClient();  // stops
  TFileClient(const TFileClient&) = delete;
  TFileClient& operator=(const TFileClient&) = delete;

  // Starts the client thread for `entry`; true when it answered. False, with nothing left
  // running, when the address or port cannot be used, the pair cannot be bound or the thread did
  // not answer within the handshake time-out.
  bool Start(const TServer& entry);
  // Ends the client thread (a transfer under way leaves nothing behind); false when not started.
  bool Stop();
  bool IsStarted() const { return uiPair_ != nullptr; }

  // Requests to the client thread; true when the text went to the pair.
  // The tree as it changed since `time` (root.time; empty: all of it), and in that second.
  bool SendDirReq(const std::wstring& time);
  bool SendAddCourse(const std::wstring& name);
  bool SendDelCourse(const std::wstring& name);
  bool SendDeleteFile(const std::wstring& path);
  // Queues a file the tree lists; false for a path it does not list or a file too large.
  bool SendAddDownload(const std::wstring& path);
  // Uploads a local file to a path on the server; resets uploadState to 0 when sent, and from
  // then on only this upload's notices set uploadState and uploadPercent.
  bool SendStartUpload(const std::wstring& localPath, const std::wstring& serverPath);

  // recvfiles/<label> below the data folder; empty while the server's label is unknown.
  std::wstring LocalFolder() const;
  // Takes the notices waiting on the pair, at most `max`, and handles each; how many it took.
  std::size_t DrainNotifications(std::size_t max = 1000);
  void HandleNotification(std::string_view text);

  // The entry as Start took it, with the name and label the server reported since.
  TServer Server() const;

  const int id;
  int connected = 0;
  TDirNode root;
  platform::Handle notifyWindow = 0;
  int uploadState = 0;
  int uploadPercent = 0;
  std::uint32_t lastDoneTick = 0;

 private:
  friend class TClientThread;

  void Post(unsigned message, platform::LParam lParam) const;
  bool SendToThread(const std::string& text);
  void OnDownloadNty(std::string_view text);
  void OnDirAck(std::string_view text);
  void OnDirRead(TReceivedDir& received);
  void OnServerInfo(std::string_view text);

  void* context_;
  const TFileClientOptions options_;
  mutable std::mutex serverLock_;  // the label is replaced here while the client thread reads it
  TServer server_;
  void* uiPair_ = nullptr;
  std::thread thread_;
  platform::WakeEvent stop_;
  bool doneSeen_ = false;  // a completion was posted: lastDoneTick holds its time
  int uploadSerial_ = 0;   // the number of the latest upload asked for
  // The tree's folders and files after its last merge, for the client thread's reading of the
  // next reply: it takes no more than the tree has room for.
  std::atomic<std::size_t> treeEntries_{0};
};

// Reads one socket-monitor event (two frames); its code, or -1 when a receive failed.
int ReadMonitorEvent(void* monitor);
