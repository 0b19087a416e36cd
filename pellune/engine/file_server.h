#pragma once
// Pellune's server engine: serves a store of courses and experiment files to Quenvar's clients.
//
// Three ports: requests on `port` (answered one at a time, in the order they come), notices of
// every change on `port`+1, and `port`+2, bound by a socket that carries nothing (clients look
// for it). A server thread owns every socket, the course tree and the open transfers; the owner
// only starts and stops it.
//
// Everything a peer sends is bounded before it is looked at: frame sizes, frame counts, the
// request's XML (size and nesting), names and paths (they reach the disk only through the
// store), chunk shapes and file sizes. A request that breaks the framing is still answered once,
// with ERR_ACK (or an upload_ack that stored nothing), so a REQ peer is never left waiting. What a
// peer can make ZeroMQ hold for it (a message that never ends, subscriptions) has a budget per
// peer and per port, and a peer beyond it is cut off (PeerGuard); notices go out from a thread of
// their own, so that nothing peers send to the notice port holds up a request, and that thread
// lets new subscribers in no faster than it gets through what they send (NoticePublisher).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/wake_event.h"
#include "shared/fileshare/server_list.h"

struct TServerOptions {
  std::string bindAddress = "*";  // an IPv4 address, or "*" for every interface
  int ioThreads = 4;
  // Transfers a peer abandons (a download stopped midway, an upload cut short) are closed after
  // this long without a chunk; an abandoned upload leaves nothing.
  std::uint64_t idleCloseMs = 60000;
  // An upload never makes a file this large or larger: the store's scan would not list it.
  std::int64_t maxFileSize = 512LL << 20;
};

// What the server has seen, readable from any thread while it runs.
struct TServerStats {
  std::atomic<std::uint64_t> requests{0};          // requests answered, refusals included
  std::atomic<std::uint64_t> errAcks{0};           // answered with ERR_ACK
  std::atomic<std::uint64_t> refused{0};           // downloads and uploads refused, bad courses and files
  std::atomic<std::uint64_t> unframed{0};          // messages without a REQ envelope, dropped
  std::atomic<std::uint64_t> dropped{0};           // answers to peers gone or not reading, dropped
  std::atomic<std::uint64_t> peersDropped{0};      // connections cut for what they made the server hold
  std::atomic<std::uint64_t> notices{0};           // notices published
  std::atomic<std::uint64_t> openReads{0};         // files open for downloads now
  std::atomic<std::uint64_t> openWrites{0};        // uploads in progress now
  std::atomic<std::uint64_t> treeFiles{0};         // files the last load of the tree listed
  std::atomic<std::uint64_t> tempFilesRemoved{0};  // left over by an earlier run, at the last load
  std::atomic<bool> serving{false};                // the server thread is in its loop
};

class TFileServer : public TServer {
 public:
  TFileServer();
  ~TFileServer() override;
  TFileServer(const TFileServer&) = delete;
  TFileServer& operator=(const TFileServer&) = delete;

  // Copies the settings, makes the storage folder when it is missing and binds the three ports;
  // true when the server runs. False, with nothing left bound or running, when the folder cannot
  // be made or opened, a port is taken or the settings cannot be served (LastError says which).
  bool Start(const TServer& settings, const std::string& dataFolder, const TServerOptions& options = {});
  // Ends the server thread after the request it serves, closes every socket and transfer (an
  // unfinished upload leaves nothing) and frees the ports; false when it was not running.
  bool Stop();
  bool IsRunning() const { return thread_.joinable(); }

  const std::string& StoragePath() const { return storagePath_; }
  const std::string& LastError() const { return lastError_; }
  const TServerStats& Stats() const { return stats_; }

 private:
  struct Engine;
  void Finish();

  std::string storagePath_;
  std::string lastError_;
  void* context_ = nullptr;
  std::unique_ptr<Engine> engine_;
  platform::WakeEvent stop_;
  std::thread thread_;
  TServerStats stats_;
};

// The storage folder of a server: its root path (below `dataFolder` unless it is absolute; "\"
// read as "/") and its label below that.
std::string StoragePathOf(const TServer& settings, const std::string& dataFolder);
