#pragma once
// What the file-share benchmarks stand on: a bare REP socket that answers every request with
// 64 KiB, and the server engine on a store in a temporary folder holding one file of random bytes.
// Loopback only.
#include <fcntl.h>
#include <unistd.h>
#include <zmq.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "pellune/engine/file_server.h"
#include "shared/fileshare/fileshare_msg.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace bench_support {

inline std::string Endpoint(int port) {
  return "tcp://127.0.0.1:" + std::to_string(port);
}

// A REP socket answering every request with 64 KiB, on a thread of its own.
class BareServer {
 public:
  BareServer() : context_(zmq_ctx_new()) {
    socket_ = zmq_socket(context_, ZMQ_REP);
    for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
      const int port = FreePortBase();
      if (zmq_bind(socket_, Endpoint(port).c_str()) == 0) port_ = port;
    }
    thread_ = std::thread([this] {
      const std::string chunk(kChunkSize, 'x');
      char request[1024];
      while (zmq_recv(socket_, request, sizeof request, 0) >= 0) {
        if (zmq_send(socket_, chunk.data(), chunk.size(), 0) < 0) break;
      }
      const int linger = 0;
      zmq_setsockopt(socket_, ZMQ_LINGER, &linger, sizeof linger);
      zmq_close(socket_);
    });
  }
  ~BareServer() {
    zmq_ctx_shutdown(context_);  // the thread's receive ends with ETERM
    thread_.join();
    zmq_ctx_term(context_);
  }
  int Port() const { return port_; }

 private:
  void* context_;
  void* socket_;
  int port_ = 0;
  std::thread thread_;
};

// The engine serving `file` (a path below the store, "/" between names) of `size` random bytes.
struct EngineOnStore {
  EngineOnStore(const std::string& file, std::size_t size) {
    char folder[] = "/tmp/fileshare-bench-XXXXXX";
    base = ::mkdtemp(folder);
    settings.label = L"B1";
    settings.name = L"Bench";
    settings.rootpath = L"serverfiles";
    const std::filesystem::path path = std::filesystem::path(StoragePathOf(settings, base)) / file;
    std::filesystem::create_directories(path.parent_path());
    std::mt19937 random(1);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
    TServerOptions options;
    options.bindAddress = "127.0.0.1";
    for (int attempt = 0; attempt < 20 && !server.IsRunning(); ++attempt) {
      settings.port = FreePortBase();
      server.Start(settings, base, options);
    }
    if (!server.IsRunning()) std::abort();
  }
  ~EngineOnStore() {
    server.Stop();
    std::filesystem::remove_all(base);
  }

  std::string base;
  TServer settings;
  TFileServer server;
};

}  // namespace bench_support
