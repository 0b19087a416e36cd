// Downloads through the server engine against a bare request-reply loop of 64 KiB answers in the
// same process, over loopback: one client, and thirty at once. The clients are the same in both
// (the protocol's peer, reading every answer into memory), so the ratio is what the engine's
// request handling, file reading and chunk messages cost. A 64 MiB file in a temporary folder.
// The last lines print the bare loops' time over the engine's: the share of their speed reached.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true on a busy machine.
#include <benchmark/benchmark.h>

#include <zmq.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/file_server_setup.h"
#include "bench/support/ratio_main.h"

namespace {

constexpr std::size_t kFileSize = 64 << 20;
constexpr int kClients = 30;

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

bench_support::EngineOnStore& SharedEngine() {
  static bench_support::EngineOnStore engine("Course/big.zov", kFileSize);
  return engine;
}

bench_support::BareServer& SharedBare() {
  static bench_support::BareServer bare;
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
        FileSharePeer peer(context, bench_support::Endpoint(port), ZMQ_REQ);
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

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(argc, argv,
                                      {{"BM_BareRequestReply/1/real_time", "BM_EngineDownload/1/real_time"},
                                       {"BM_BareRequestReply/30/real_time", "BM_EngineDownload/30/real_time"}});
}
