// One client downloading a 64 MiB file from the server engine over loopback, its notices taken
// every 10 ms as the main frame's timer takes them, against a bare request-reply loop of 64 KiB
// answers in the same run; beside them the protocol's test peer downloading the same file without
// storing it, which is how fast the engine lets any client go; and the bare loop through the relay
// the client's sockets reach a server by, and the peer through it with one request in flight and
// with two. The last lines print the bare loop's time over the client's (the peer's, the relayed
// loop's): the share of the bare loop's speed reached. Run
// with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true on a busy machine.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zmq.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/file_server_setup.h"
#include "bench/support/ratio_main.h"
#include "platform/core/narrow_text.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/fileclient/server_relay.h"
#include "quenvar/fileclient/zmq_context.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/fileshare_msg.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace {

constexpr std::size_t kFileSize = 64 << 20;
const std::wstring kPath = L"\\Course\\big.ruva";

// The engine on a store holding the file, and a connected client that knows the server's tree.
struct Setup {
  Setup() : engine("Course/big.ruva", kFileSize) {
    // The pool as Pellune makes it, for the engine's reads.
    TBufferPool::Instance().Init(50, 1310720);
    TFileClientOptions clientOptions;
    clientOptions.dataFolder = engine.base + "/quenvar";
    client = std::make_unique<TFileClient>(context.Get(), 0, clientOptions);
    TServer entry;
    entry.ipaddr = L"127.0.0.1";
    entry.port = engine.settings.port;
    if (!client->Start(entry)) std::abort();
    client->notifyWindow = 0;
    while (client->connected == 0 || client->LocalFolder().empty()) Tick();
    client->SendDirReq(L"");
    while (client->root.FindFile(kPath) == nullptr) Tick();
  }
  ~Setup() { client.reset(); }
  // One tick of the main frame's poll.
  void Tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    client->DrainNotifications();
  }

  bench_support::EngineOnStore engine;
  TZmqContext context;
  std::unique_ptr<TFileClient> client;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_ClientDownload(benchmark::State& state) {
  Setup& s = Shared();
  const std::string copy = WideToUtf8(s.client->LocalFolder()) + "/Course/big.ruva";
  for (auto _ : state) {
    // Every run is a first download: a copy replaced on disk costs a flush of its own.
    state.PauseTiming();
    ::unlink(copy.c_str());
    state.ResumeTiming();
    TFileItem* item = s.client->root.FindFile(kPath);
    item->state = kFileNotDownloaded;
    if (!s.client->SendAddDownload(kPath)) state.SkipWithError("the download was refused");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (item->state != kFileDownloaded) {
      s.Tick();
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the download did not end");
        break;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(BM_ClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine alone: each chunk asked for and read into memory, nothing stored.
void BM_PeerDownload(benchmark::State& state) {
  Setup& s = Shared();
  void* context = zmq_ctx_new();
  {
    FileSharePeer peer(context, bench_support::Endpoint(s.engine.settings.port), ZMQ_REQ);
    for (auto _ : state) {
      std::string chunk;
      bool last = false;
      for (int index = 0; !last; ++index) {
        if (!peer.DownloadChunk(kPath, index, chunk, last)) {
          state.SkipWithError("no answer");
          break;
        }
      }
    }
  }
  zmq_ctx_term(context);
}
BENCHMARK(BM_PeerDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Makes a connected socket reach the loopback server at `port` through `relay`, as the client's
// sockets do.
bool ThroughRelay(ServerRelay& relay, void* socket, int port) {
  const std::string endpoint = bench_support::Endpoint(port);
  return relay.Start("127.0.0.1", {{port, {3, 1 << 20}, false}}) && zmq_disconnect(socket, endpoint.c_str()) == 0 &&
         relay.Route(socket) && zmq_connect(socket, endpoint.c_str()) == 0;
}

// The test peer downloading through a relay with as many chunk requests in flight as the argument
// says (a DEALER socket): with one, what the relay costs a download that waits for each reply,
// as the client's does; with two, what more than one in flight would win back.
void BM_PeerThroughRelay(benchmark::State& state) {
  Setup& s = Shared();
  const int inFlight = static_cast<int>(state.range(0));
  // A file of whole chunks ends with an empty one.
  constexpr int kRequests = static_cast<int>(kFileSize / kChunkSize) + 1;
  ServerRelay relay;
  void* context = zmq_ctx_new();
  {
    FileSharePeer peer(context, bench_support::Endpoint(s.engine.settings.port), ZMQ_DEALER);
    if (!ThroughRelay(relay, peer.Socket(), s.engine.settings.port)) state.SkipWithError("no relay");
    TFileBlock block;
    block.filename = kPath;
    std::vector<std::string> reply;
    for (auto _ : state) {
      int asked = 0;
      for (int answered = 0; answered < kRequests; ++answered) {
        for (; asked < kRequests && asked < answered + inFlight; ++asked) {
          block.index = asked;
          peer.Send({std::string(), TextFrame(BlockMsgText(kMsgDownloadReq, block))});
        }
        const std::size_t expected = answered + 1 < kRequests ? kChunkSize : 0;
        if (!peer.Receive(reply) || reply.size() != 3 || GetMsgName(reply[1]) != kMsgDownloadAck ||
            reply[2].size() != expected) {
          state.SkipWithError("no answer");
          break;
        }
      }
    }
  }
  zmq_ctx_term(context);
  relay.Stop();
}
BENCHMARK(BM_PeerThroughRelay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same exchanges a download makes: a request the size of a download_req, a 64 KiB answer;
// also through a relay, as the client's sockets reach a server, for what the relay alone costs.
void BareRequestReply(benchmark::State& state, bool relayed) {
  static bench_support::BareServer bare;
  ServerRelay relay;
  void* context = zmq_ctx_new();
  {
    const std::string endpoint = bench_support::Endpoint(bare.Port());
    FileSharePeer peer(context, endpoint, ZMQ_REQ);
    if (relayed && !ThroughRelay(relay, peer.Socket(), bare.Port())) state.SkipWithError("no relay");
    TFileBlock block;
    block.filename = kPath;
    const std::string request = TextFrame(BlockMsgText(kMsgDownloadReq, block));
    std::vector<std::string> reply;
    for (auto _ : state) {
      std::size_t received = 0;
      while (received < kFileSize) {
        if (!peer.Exchange({request}, reply) || reply.size() != 1) {
          state.SkipWithError("no answer");
          break;
        }
        received += reply[0].size();
      }
    }
  }
  zmq_ctx_term(context);
  relay.Stop();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileSize));
}

void BM_BareRequestReply(benchmark::State& state) {
  BareRequestReply(state, false);
}
BENCHMARK(BM_BareRequestReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareThroughRelay(benchmark::State& state) {
  BareRequestReply(state, true);
}
BENCHMARK(BM_BareThroughRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(argc, argv,
                                      {{"BM_BareRequestReply/real_time", "BM_ClientDownload/real_time"},
                                       {"BM_BareRequestReply/real_time", "BM_PeerDownload/real_time"},
                                       {"BM_BareRequestReply/real_time", "BM_BareThroughRelay/real_time"},
                                       {"BM_BareRequestReply/real_time", "BM_PeerThroughRelay/1/real_time"},
                                       {"BM_BareRequestReply/real_time", "BM_PeerThroughRelay/2/real_time"},
                                       {"BM_PeerDownload/real_time", "BM_ClientDownload/real_time"}});
}
