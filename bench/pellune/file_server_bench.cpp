// Downloads through the server engine against a bare request-reply loop of 64 KiB answers in the
// same process, over loopback: one client, and thirty at once. The clients are the same in both
// (the protocol's peer, reading every answer into memory), so the ratio is what the engine's
// request handling, file reading and chunk messages cost. A 64 MiB file in a temporary folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pellune/engine/file_server.h"
#include "shared/fileshare/fileshare_msg.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace {

constexpr std::size_t kFileSize = 64 << 20;
constexpr int kClients = 30;

std::string Endpoint(int port) {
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

// The same exchanges a download makes: a request the size of a download_req, a 64 KiB answer.
bool BareDownload(FileSharePeer& peer, std::string& bytes) {
  bytes.clear();
  TFileBlock block;
  block.filename = L"\\Course\\big.zov";
  const std::string request = TextFrame(BlockMsgText(kMsgDownloadReq, block));
  std::vector<std::string> reply;
  while (bytes.size() < kFileSize) {
    if (!peer.Exchange({request}, reply) || reply.size() != 1) return false;
    bytes += reply[0];
  }
  return true;
}

struct Engine {
  Engine() {
    char folder[] = "/tmp/pellune-bench-XXXXXX";
    base = ::mkdtemp(folder);
    settings.label = L"B1";
    settings.name = L"Bench";
    settings.rootpath = L"serverfiles";
    const std::string store = StoragePathOf(settings, base);
    std::filesystem::create_directories(store + "/Course");
    std::mt19937 random(1);
    std::string bytes(kFileSize, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const int fd = ::open((store + "/Course/big.zov").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  ~Engine() {
    server.Stop();
    std::filesystem::remove_all(base);
  }
  std::string base;
  TServer settings;
  TFileServer server;
};

Engine& SharedEngine() {
  static Engine engine;
  return engine;
}

BareServer& SharedBare() {
  static BareServer bare;
  return bare;
}

template <class Download>
void RunClients(benchmark::State& state, int port, int clients, Download download) {
  void* context = zmq_ctx_new();
  for (auto _ : state) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
      threads.emplace_back([&] {
        FileSharePeer peer(context, Endpoint(port), ZMQ_REQ);
        std::string bytes;
        if (!download(peer, bytes) || bytes.size() != kFileSize) ++failures;
      });
    }
    for (std::thread& t : threads) t.join();
    if (failures != 0) state.SkipWithError("a download failed");
  }
  zmq_ctx_term(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * clients *
                          static_cast<std::int64_t>(kFileSize));
}

bool EngineDownload(FileSharePeer& peer, std::string& bytes) {
  return peer.Download(L"\\Course\\big.zov", bytes);
}

void BM_EngineDownload(benchmark::State& state) {
  RunClients(state, SharedEngine().settings.port, static_cast<int>(state.range(0)), EngineDownload);
}
BENCHMARK(BM_EngineDownload)->Arg(1)->Arg(kClients)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareRequestReply(benchmark::State& state) {
  RunClients(state, SharedBare().Port(), static_cast<int>(state.range(0)), BareDownload);
}
BENCHMARK(BM_BareRequestReply)->Arg(1)->Arg(kClients)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
