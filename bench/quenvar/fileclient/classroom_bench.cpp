// A classroom: thirty pupils, each a client manager with its own context and connection, all
// downloading the same 16 MiB file from the server engine at once over loopback, their notices
// taken every 10 ms as each main frame's timer takes them; against, in the same run, thirty bare
// request-reply loops of 64 KiB answers moving as many bytes: thirty REQ sockets served by one
// REP thread (the engine, too, answers on one thread), and thirty REQ-REP pairs each on threads
// of their own. The last lines print each bare run's time over the classroom's: the share of its
// aggregate speed the classroom reaches; the counter cpu_s/GiB is the whole process's CPU time
// per GiB moved, which is what a busy machine makes each side wait for. Run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true on a busy machine.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/file_server_setup.h"
#include "bench/support/ratio_main.h"
#include "platform/core/narrow_text.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/fileshare_msg.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace {

constexpr int kPupils = 30;
constexpr std::size_t kFileSize = 16 << 20;
const std::wstring kPath = L"\\Course\\lesson.ruva";

// User and system time of every thread of the process so far.
double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void CountBytes(benchmark::State& state, double cpuSeconds) {
  const double bytes = static_cast<double>(state.iterations()) * kPupils * static_cast<double>(kFileSize);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["cpu_s/GiB"] = cpuSeconds / (bytes / (1 << 30));
}

struct Pupil {
  std::unique_ptr<TFileClientManager> manager;
  TFileClient* client = nullptr;
  std::string copy;
};

// The engine on a store holding the file, and thirty connected pupils that know its tree.
struct Classroom {
  Classroom() : engine("Course/lesson.ruva", kFileSize) {
    // The pool as Pellune makes it, for the engine's reads.
    TBufferPool::Instance().Init(50, 1310720);
    for (int i = 0; i < kPupils; ++i) {
      TFileClientManagerOptions options;
      options.dataFolder = engine.base + "/pupil" + std::to_string(i);
      Pupil pupil;
      pupil.manager = std::make_unique<TFileClientManager>(options);
      TServer entry;
      entry.ipaddr = L"127.0.0.1";
      entry.port = engine.settings.port;
      pupil.client = pupil.manager->GetClient(pupil.manager->AddClient(entry));
      if (pupil.client == nullptr || !pupil.client->IsStarted()) std::abort();
      pupils.push_back(std::move(pupil));
    }
    TickUntil([&](Pupil& p) { return p.client->connected == 1 && !p.client->LocalFolder().empty(); });
    for (Pupil& p : pupils) {
      p.client->SendDirReq(L"");
      p.copy = WideToUtf8(p.client->LocalFolder()) + "/Course/lesson.ruva";
    }
    TickUntil([&](Pupil& p) { return p.client->root.FindFile(kPath) != nullptr; });
  }
  ~Classroom() { pupils.clear(); }

  // The main frames' timers, until `done` holds for every pupil; false after a minute.
  template <class Done>
  bool TickUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      bool all = true;
      for (Pupil& p : pupils) all = all && done(p);
      if (all) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (Pupil& p : pupils) p.manager->PollAll();
    }
  }

  bench_support::EngineOnStore engine;
  std::vector<Pupil> pupils;
};

Classroom& Shared() {
  static Classroom classroom;
  return classroom;
}

void BM_Classroom(benchmark::State& state) {
  Classroom& c = Shared();
  double cpu = 0;
  for (auto _ : state) {
    // Every run is a first download: a copy replaced on disk costs a flush of its own.
    state.PauseTiming();
    for (Pupil& p : c.pupils) {
      ::unlink(p.copy.c_str());
      p.client->root.FindFile(kPath)->state = kFileNotDownloaded;
    }
    state.ResumeTiming();
    const double before = ProcessCpuSeconds();
    for (Pupil& p : c.pupils) {
      if (!p.client->SendAddDownload(kPath)) state.SkipWithError("a download was refused");
    }
    if (!c.TickUntil([](Pupil& p) { return p.client->root.FindFile(kPath)->state == kFileDownloaded; }))
      state.SkipWithError("a download did not end");
    cpu += ProcessCpuSeconds() - before;
  }
  CountBytes(state, cpu);
}
BENCHMARK(BM_Classroom)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pupil's worth of the exchanges a download makes: a request the size of a download_req, a
// 64 KiB answer, until the file's bytes came.
bool BareDownload(void* context, int port) {
  FileSharePeer peer(context, bench_support::Endpoint(port), ZMQ_REQ);
  TFileBlock block;
  block.filename = kPath;
  const std::string request = TextFrame(BlockMsgText(kMsgDownloadReq, block));
  std::vector<std::string> reply;
  for (std::size_t received = 0; received < kFileSize; received += reply[0].size()) {
    if (!peer.Exchange({request}, reply) || reply.size() != 1) return false;
  }
  return true;
}

void RunBare(benchmark::State& state, const std::vector<int>& ports) {
  void* context = zmq_ctx_new();
  const double before = ProcessCpuSeconds();
  for (auto _ : state) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPupils; ++i) {
      threads.emplace_back([&, i] {
        if (!BareDownload(context, ports[i % ports.size()])) ++failures;
      });
    }
    for (std::thread& t : threads) t.join();
    if (failures != 0) state.SkipWithError("no answer");
  }
  const double cpu = ProcessCpuSeconds() - before;
  zmq_ctx_term(context);
  CountBytes(state, cpu);
}

// Thirty REQ sockets, one REP thread answering them all.
void BM_BareOneServer(benchmark::State& state) {
  static bench_support::BareServer bare;
  RunBare(state, {bare.Port()});
}
BENCHMARK(BM_BareOneServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thirty REQ-REP pairs, each REP on a thread of its own.
void BM_BarePairs(benchmark::State& state) {
  static std::vector<std::unique_ptr<bench_support::BareServer>> servers;
  std::vector<int> ports;
  while (servers.size() < kPupils) servers.push_back(std::make_unique<bench_support::BareServer>());
  for (const auto& server : servers) ports.push_back(server->Port());
  RunBare(state, ports);
}
BENCHMARK(BM_BarePairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(
      argc, argv,
      {{"BM_BareOneServer/real_time", "BM_Classroom/real_time"}, {"BM_BarePairs/real_time", "BM_Classroom/real_time"}});
}
