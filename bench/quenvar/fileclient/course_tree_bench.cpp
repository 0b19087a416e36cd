// A large course tree from a server: the merge of a dir_ack of 100,000 folders under the root in
// entries per second (into an empty copy, and into a copy that holds them all already), and the
// whole way of such a reply through a connection: the longest the GUI thread is held in one take
// of its notices, and the peak heap and resident memory the reply adds, for a 5 MB reply, a
// 15 MiB one and a 7 MB one of 200,000 files in one folder, of which a copy holds half.
#include <benchmark/benchmark.h>

#include <zmq.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/support/heap_count.h"
#include "platform/core/narrow_text.h"
#include "platform/core/xml_form.h"
#include "quenvar/fileclient/dir_ack.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/fileclient/zmq_context.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace {

constexpr int kEntries = 100000;

// A dir_ack of the root holding `count` folders, padded with blanks between them (which a reader
// passes over) to `bytes` when that is more; or, with `files`, one folder of `count` files.
std::string Reply(int count, std::size_t bytes = 0, bool files = false) {
  std::string text = "<dir_ack name=\"\" option=\"filepath\" time=\"\" range=\"0,-1\">";
  text += "<path name=\"\" time=\"2024-05-01 10:00:00\">";
  if (files) text += "<path name=\"course\" time=\"2024-05-01 10:00:00\">";
  const std::size_t blanks = bytes / static_cast<std::size_t>(count);
  char name[16];
  for (int i = 0; i < count; ++i) {
    if (files) {
      std::snprintf(name, sizeof name, "f%06d", i);
      text += std::string("<file name=\"") + name + ".ruva\" size=\"1\"/>";
    } else {
      text += "<path name=\"course" + std::to_string(i) + "\" time=\"2024-05-01 10:00:00\" />";
    }
    text.append(blanks, ' ');
  }
  return text + (files ? "</path></path></dir_ack>" : "</path></dir_ack>");
}

void BM_MergeIntoEmptyCopy(benchmark::State& state) {
  const std::string reply = Reply(kEntries);
  for (auto _ : state) {
    TDirNode root;
    if (MergeDirAck(root, reply, "", kEntries) != DirAckResult::Merged) state.SkipWithError("not merged");
    state.PauseTiming();
    root.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_MergeIntoEmptyCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeIntoFullCopy(benchmark::State& state) {
  const std::string reply = Reply(kEntries);
  TDirNode root;
  MergeDirAck(root, reply, "", kEntries);
  for (auto _ : state) {
    if (MergeDirAck(root, reply, "", kEntries) != DirAckResult::Merged) state.SkipWithError("not merged");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_MergeIntoFullCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// A server that describes itself and answers the tree request with one reply, on loopback.
class OneReplyServer {
 public:
  OneReplyServer(void* context, std::string reply) : reply_(std::move(reply)) {
    port = BindServerSockets(context, router_, pub_);
  }
  ~OneReplyServer() {
    CloseSocketNoLinger(router_);
    CloseSocketNoLinger(pub_);
  }
  // Answers what waits; true once the tree was sent.
  bool Serve() {
    for (;;) {
      std::string frames[3];
      int count = 0;
      for (int more = 1; more != 0 && count < 3; ++count) {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        if (zmq_msg_recv(&msg, router_, count == 0 ? ZMQ_DONTWAIT : 0) < 0) {
          zmq_msg_close(&msg);
          return sent_;
        }
        frames[count].assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
        more = zmq_msg_more(&msg);
        zmq_msg_close(&msg);
      }
      zmq_send(router_, frames[0].data(), frames[0].size(), ZMQ_SNDMORE);
      zmq_send(router_, "", 0, ZMQ_SNDMORE);
      if (GetMsgName(frames[2]) == kMsgGetServerInfoReq) {
        pugi::xml_document doc;
        pugi::xml_node ack = doc.append_child(kMsgGetServerInfoAck);
        TServer server;
        server.label = L"T1";
        server.ToXml(ack);
        SendText(router_, platform::PrintXml(ack));
      } else {
        // Sent from where it lies: the server's copy is not the client's to pay for.
        zmq_send_const(router_, reply_.c_str(), reply_.size() + 1, 0);
        sent_ = true;
      }
    }
  }

  int port = 0;

 private:
  std::string reply_;
  void* router_ = nullptr;
  void* pub_ = nullptr;
  bool sent_ = false;
};

// One connection takes the reply while the GUI thread takes its notices every millisecond: a
// reply of 100,000 folders, a 15 MiB one of 1,000 (the copies of the text on its way), and one
// folder of 200,000 files, twice what a copy holds.
void BM_ReplyThroughConnection(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool files = state.range(2) != 0;
  const std::string reply = Reply(count, static_cast<std::size_t>(state.range(1)) << 20, files);
  const std::size_t entries = std::min<std::size_t>(kEntries, static_cast<std::size_t>(count) + (files ? 1 : 0));
  double longestMs = 0;
  double peakMiB = 0;
  double residentMiB = 0;
  for (auto _ : state) {
    TZmqContext context;
    OneReplyServer server(context.Get(), reply);
    TFileClient client(context.Get(), 0);
    TServer entry;
    entry.ipaddr = L"127.0.0.1";
    entry.port = server.port;
    if (!client.Start(entry)) std::abort();
    while (client.connected == 0 || client.LocalFolder().empty()) {
      server.Serve();
      client.DrainNotifications();
    }
    bench_support::ResetHeapPeak();
    bench_support::ResetResidentPeak();
    const std::int64_t before = bench_support::HeapInUse();
    const long residentBefore = bench_support::ResidentKiB();
    client.SendDirReq(L"");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (client.root.CountEntries() < entries) {
      server.Serve();
      const auto start = std::chrono::steady_clock::now();
      client.DrainNotifications();
      const std::chrono::duration<double, std::milli> held = std::chrono::steady_clock::now() - start;
      if (held.count() > longestMs) longestMs = held.count();
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the tree did not come");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    peakMiB = std::max(peakMiB, static_cast<double>(bench_support::HeapPeak() - before) / (1 << 20));
    residentMiB = std::max(residentMiB, static_cast<double>(bench_support::ResidentPeakKiB() - residentBefore) / 1024);
    client.Stop();
  }
  state.counters["reply_MiB"] = static_cast<double>(reply.size()) / (1 << 20);
  state.counters["longest_gui_ms"] = longestMs;
  state.counters["peak_heap_MiB"] = peakMiB;
  // Lower than the heap's when an earlier run left pages resident: run one case alone to see it.
  state.counters["peak_rss_MiB"] = residentMiB;
}
BENCHMARK(BM_ReplyThroughConnection)
    ->ArgNames({"count", "pad_MiB", "files"})
    ->Args({kEntries, 0, 0})
    ->Args({1000, 15, 0})
    ->Args({2 * kEntries, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
