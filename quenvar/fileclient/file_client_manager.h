#pragma once
// Quenvar's connections to resource servers and the saved list of them (recvfiles/ServerList.kvo
// below the data folder). The id of a connection is its slot: a removed connection leaves a hole
// that the next added one takes, and the list holds the occupied slots in order, so ids are
// renumbered without gaps at the next start. The main frame loads the list when it is made, has
// every connection's notices taken every 10 ms and, when it goes, saves the list, stops every
// connection and ends the ZeroMQ context, which every connection's sockets come from.
//
// The program has one manager (Instance); tests make as many as they like, each with a context
// of its own. GUI thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/fileclient/zmq_context.h"

// Servers a person may add; a longer saved list still loads (up to maxLoaded).
constexpr int kMaxUserServers = 10;

struct TFileClientManagerOptions {
  std::string dataFolder;     // the list and recvfiles/ lie below; empty: the user's data folder
  TFileClientOptions client;  // every connection's (its data folder is the one above)
  // Each connection costs two threads and about nine sockets, and a context has 1023: a list
  // edited by hand must not start more than this.
  std::size_t maxLoaded = 64;
  std::function<void(const std::string&)> log;  // empty: Quenvar's log
};

class TFileClientManager {
 public:
  // The program's manager, made on first use and never destroyed.
  static TFileClientManager& Instance();

  explicit TFileClientManager(TFileClientManagerOptions options = {});
  ~TFileClientManager();  // EndContext
  TFileClientManager(const TFileClientManager&) = delete;
  TFileClientManager& operator=(const TFileClientManager&) = delete;

  // Starts a connection for each saved server, in the list's order (ids 0, 1, ...), in place of
  // any running; false when there is no list or it cannot be read (a damaged one is logged and
  // kept aside as ServerList.kvo.bad).
  bool LoadServerList();
  // Writes the occupied slots' servers (with the names and labels they reported), making the
  // folder when needed; false when it could not be written, and the old list is then whole.
  bool SaveServerList() const;
  // Takes every connection's waiting notices.
  void PollAll();
  // The window that gets the connections' messages (null: none listens).
  void SetNotifyWindow(platform::Handle window);
  platform::Handle NotifyWindow() const { return notifyWindow_; }

  // Starts a connection in the first free slot; its id, or -1 when all ten are taken. Saves the
  // list and sends WM_FILECLIENT_SERVER_ADDED.
  int AddClient(const TServer& entry);
  // Stops and forgets a connection, saves the list and sends WM_FILECLIENT_SERVER_REMOVED; an id
  // of no connection does nothing.
  void RemoveClient(int id);
  // Stops and forgets every connection.
  void StopAll();
  // StopAll, then ends the context; the next connection makes a new one.
  void EndContext();

  // The connection in slot `id`; null for a hole or an id past the end.
  TFileClient* GetClient(int id) const;
  // Slots, holes included.
  std::size_t SlotCount() const { return slots_.size(); }
  bool HasContext() const { return context_ != nullptr; }
  std::string ListPath() const;

 private:
  struct Slot {
    std::unique_ptr<TFileClient> client;
    TServer entry;  // as given: what is saved while the connection could not start
  };

  std::string DataFolder() const;
  void Log(const std::string& text) const;
  Slot MakeSlot(int id, const TServer& entry);

  TFileClientManagerOptions options_;
  std::unique_ptr<TZmqContext> context_;
  std::vector<Slot> slots_;
  platform::Handle notifyWindow_ = 0;
};
