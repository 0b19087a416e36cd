#include "quenvar/fileclient/file_client_manager.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/window.h"
#include "quenvar/model/log/logger.h"

TFileClientManager& TFileClientManager::Instance() {
  // Never destroyed: the frame stops the connections and ends the context while the program
  // still stands, and nothing of it may run during static destruction.
  static TFileClientManager* const instance = new TFileClientManager;
  return *instance;
}

TFileClientManager::TFileClientManager(TFileClientManagerOptions options) : options_(std::move(options)) {}

TFileClientManager::~TFileClientManager() {
  EndContext();
}

std::string TFileClientManager::DataFolder() const {
  return options_.dataFolder.empty() ? platform::UserDataFolder() : options_.dataFolder;
}

std::string TFileClientManager::ListPath() const {
  return platform::JoinPath(platform::JoinPath(DataFolder(), "recvfiles"), "ServerList.kvo");
}

void TFileClientManager::Log(const std::string& text) const {
  if (options_.log) {
    options_.log(text);
  } else {
    QUENVAR_LOG_WARN("%s", text.c_str());
  }
}

TFileClientManager::Slot TFileClientManager::MakeSlot(int id, const TServer& entry) {
  // The context is made by the first connection that needs it.
  if (!context_) context_ = std::make_unique<TZmqContext>();
  TFileClientOptions client = options_.client;
  client.dataFolder = DataFolder();
  Slot slot{std::make_unique<TFileClient>(context_->Get(), id, client), entry};
  slot.client->notifyWindow = notifyWindow_;
  // A connection that cannot start keeps its slot and is saved all the same.
  slot.client->Start(entry);
  return slot;
}

bool TFileClientManager::LoadServerList() {
  StopAll();
  const std::string path = ListPath();
  std::vector<TServer> list;
  if (!::LoadServerList(list, Utf8ToWide(path), false)) {
    struct stat st {};
    // A list saved with no servers is an empty file; anything else that does not read is damaged.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) {
      const std::string aside = path + ".bad";
      const bool kept = std::rename(path.c_str(), aside.c_str()) == 0;
      Log("The saved list of servers " + path + " cannot be read; no server is started" +
          (kept ? " and the file is kept as " + aside + "." : "."));
    }
    return false;
  }
  if (list.size() > options_.maxLoaded) {
    Log("The saved list of servers " + path + " holds " + std::to_string(list.size()) + " servers; only the first " +
        std::to_string(options_.maxLoaded) + " are started, and the others are left out of the list.");
    list.resize(options_.maxLoaded);
  }
  for (std::size_t i = 0; i < list.size(); ++i) slots_.push_back(MakeSlot(static_cast<int>(i), list[i]));
  return true;
}

bool TFileClientManager::SaveServerList() const {
  std::vector<TServer> list;
  for (const Slot& slot : slots_) {
    if (slot.client) list.push_back(slot.client->IsStarted() ? slot.client->Server() : slot.entry);
  }
  // A server added before the first download must not be lost for want of the folder.
  if (!platform::MakeFolders(platform::JoinPath(DataFolder(), "recvfiles"))) return false;
  return ::SaveServerList(list, Utf8ToWide(ListPath()));
}

void TFileClientManager::PollAll() {
  for (Slot& slot : slots_) {
    if (slot.client && slot.client->IsStarted()) slot.client->DrainNotifications();
  }
}

void TFileClientManager::SetNotifyWindow(platform::Handle window) {
  notifyWindow_ = window;
  for (Slot& slot : slots_) {
    if (slot.client) slot.client->notifyWindow = window;
  }
}

int TFileClientManager::AddClient(const TServer& entry) {
  std::size_t id = 0;
  while (id < slots_.size() && slots_[id].client) ++id;
  if (id >= kMaxUserServers) return -1;
  Slot slot = MakeSlot(static_cast<int>(id), entry);
  if (id == slots_.size()) {
    slots_.push_back(std::move(slot));
  } else {
    slots_[id] = std::move(slot);
  }
  SaveServerList();
  if (notifyWindow_ != 0) platform::SendMessage(notifyWindow_, WM_FILECLIENT_SERVER_ADDED, id, 0);
  return static_cast<int>(id);
}

void TFileClientManager::RemoveClient(int id) {
  if (id < 0 || static_cast<std::size_t>(id) >= slots_.size() || !slots_[id].client) return;
  std::unique_ptr<TFileClient> client = std::move(slots_[id].client);
  client->Stop();
  while (!slots_.empty() && !slots_.back().client) slots_.pop_back();
  SaveServerList();
  if (notifyWindow_ != 0) platform::SendMessage(notifyWindow_, WM_FILECLIENT_SERVER_REMOVED, id, 0);
}

void TFileClientManager::StopAll() {
  for (Slot& slot : slots_) {
    if (slot.client) slot.client->Stop();
  }
  slots_.clear();
}

void TFileClientManager::EndContext() {
  // Ending a context waits for every socket of it to close: the connections go first.
  StopAll();
  context_.reset();
}

TFileClient* TFileClientManager::GetClient(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= slots_.size()) return nullptr;
  return slots_[id].client.get();
}
