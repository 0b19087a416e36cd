#pragma once
// The client thread of one connection and its transfer thread. Only file_client.cpp starts them.
//
// The thread owns the request socket and keeps every request's state itself: what is in flight,
// when it was sent, the file being downloaded (its path, its size in the tree, the next chunk),
// the upload (its source, destination and chunk) and what waits behind them. One request is in
// flight at a time; the others wait their turn, and downloads and uploads take turns chunk by
// chunk. A reply is taken only when it answers the request in flight.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quenvar/fileclient/server_relay.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/server_list.h"
#include "shared/fileshare/store_folder.h"

class TFileClient;
struct Frames;

class TClientThread {
 public:
  TClientThread(TFileClient& client, const TServer& entry);
  ~TClientThread();
  TClientThread(const TClientThread&) = delete;
  TClientThread& operator=(const TClientThread&) = delete;

  // The thread's body: answers Start's handshake, then serves until STOP_REQ, the client's stop
  // event or a failed socket, and ends with the transfer thread.
  void Run();

 private:
  enum class Request { None, Info, Dir, AddCourse, DelCourse, DeleteFile, Download, Upload };

  struct Control {
    Request kind;
    std::string text;
    std::wstring value;  // a course operation's name or path, for its failure
  };
  struct Queued {
    std::wstring path;
    std::int64_t size;
  };
  struct Download;
  struct Upload;

  bool OpenSockets();
  bool OpenRequestSocket();
  void CloseRequestSocket();
  void CloseSockets();
  void Serve();
  void RunTransfer(std::string endpoint);

  bool ReadRequests();
  void QueueControl(Request kind, const std::string& text);
  void AddDownload(const std::string& text);
  void StartUpload(const std::string& text);
  bool ForwardNotices();
  void ReadMonitor();

  // Sends what waits while nothing is in flight: the server's description when it is to be asked
  // again, the GUI's requests, then the next chunk of the upload or the download.
  void SendNext();
  bool SendRequest(Request kind, const std::string& text, const char* data = nullptr, std::size_t size = 0);
  bool OnReply();
  void OnDownloadAck(Frames& reply);
  void OnUploadAck(Frames& reply);
  // The request in flight gets no answer: the socket is made anew and the request fails.
  void GiveUp();
  void Fail(Request kind);

  bool BeginNextDownload();
  void FailDownload();
  bool ReadUploadChunk();
  void EndUpload(int state);

  bool ToGui(const std::string& text);
  // A tree reply, read, to the GUI thread.
  bool ToGuiRead(Frames& reply);
  bool Notice(const char* name, int errorcode, int value1, int value2, const std::wstring& value);

  TFileClient& client_;
  const int id_;
  void* const context_;
  std::string requestEndpoint_;
  std::string noticeEndpoint_;
  std::string transferEndpoint_;
  std::string host_;
  int port_;
  // Every socket to the server goes through it; it outlives them.
  ServerRelay relay_;

  void* gui_ = nullptr;
  void* transferPair_ = nullptr;
  void* request_ = nullptr;
  void* monitor_ = nullptr;
  void* notices_ = nullptr;
  int monitorGeneration_ = 0;
  bool running_ = true;

  Request inFlight_ = Request::None;
  std::wstring inFlightValue_;
  std::chrono::steady_clock::time_point deadline_;
  bool askInfo_ = false;
  std::deque<Control> control_;
  std::deque<Queued> queue_;
  std::unique_ptr<Download> download_;
  std::unique_ptr<Upload> upload_;
  bool uploadsTurn_ = false;
  std::vector<char> chunk_;  // the upload's chunk: this thread's own block
  std::thread transfer_;
};
