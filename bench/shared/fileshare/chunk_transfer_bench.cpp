// Chunked transfers against plain file I/O on the same file, and the cost of one chunk message
// printed and read. A 64 MiB file in a temporary folder, removed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/store_folder.h"

namespace {

// 64 << 20 is 67108864 bytes, the amount each benchmark counts per iteration.
constexpr std::size_t kFileSize = 64 << 20;

// Built once: a temporary folder holding f.zov filled with 'x', a store opened on that folder and
// a buffer pool. The destructor removes f.zov, the upload target up.zov and then the folder.
struct Fixture {
  Fixture() {
    char folder[] = "/tmp/chunk-bench-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, and base copies the name before the array leaves
    // scope.
    base = ::mkdtemp(folder);
    const std::string bytes(kFileSize, 'x');
    const int fd = ::open((base + "/f.zov").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write aborts the run, so every benchmark sees the whole file.
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
    store.Open(base);
    pool.Init(50, 1310720);
  }
  ~Fixture() {
    ::unlink((base + "/f.zov").c_str());
    ::unlink((base + "/up.zov").c_str());
    ::rmdir(base.c_str());
  }
  std::string base;
  TStoreFolder store;
  TBufferPool pool;
};

// The function-local static builds the fixture on first use, before any timed loop starts, and
// destroys it at exit.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_ReadFileBlock(benchmark::State& state) {
  Fixture& f = Shared();
  TChunkTable table(&f.store, f.pool);
  std::string buffer(kChunkSize, '\0');
  for (auto _ : state) {
    TFileBlock block;
    block.filename = L"\\f.zov";
    // ReadFileBlock sets block.csize, and the first block shorter than kChunkSize ends the pass
    // over the file.
    for (block.index = 0;; ++block.index) {
      if (!ReadFileBlock(table, block, buffer.data())) std::abort();
      if (block.csize < kChunkSize) break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_ReadFileBlock)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state) {
  Fixture& f = Shared();
  std::string buffer(kChunkSize, '\0');
  for (auto _ : state) {
    const int fd = ::open((f.base + "/f.zov").c_str(), O_RDONLY);
    // Reads in chunk-sized pieces, like the chunked reader, until read returns 0 at end of file or
    // -1.
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_WriteFileBlock(benchmark::State& state) {
  Fixture& f = Shared();
  TChunkTable table(&f.store, f.pool);
  const std::string chunk(kChunkSize, 'u');
  for (auto _ : state) {
    TFileBlock block;
    block.filename = L"\\up.zov";
    block.csize = kChunkSize;
    // Integer division gives the count of whole chunks, written at indices 0 upward.
    for (block.index = 0; block.index < static_cast<int>(kFileSize / kChunkSize); ++block.index) {
      if (!WriteFileBlock(table, block, chunk.data())) std::abort();
    }
    // After the full chunks, one last call with csize 0 follows at the next index.
    block.csize = 0;
    if (!WriteFileBlock(table, block, chunk.data())) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_WriteFileBlock)->Unit(benchmark::kMillisecond);

void BM_PlainWriteAndSync(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string chunk(kChunkSize, 'u');
  for (auto _ : state) {
    // O_TRUNC restarts the file each iteration, and the fsync after the loop puts the flush into
    // the timed cost.
    const int fd = ::open((f.base + "/up.zov").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < kFileSize; done += kChunkSize) {
      if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) std::abort();
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlainWriteAndSync)->Unit(benchmark::kMillisecond);

void BM_ChunkMessagePrintAndRead(benchmark::State& state) {
  TFileBlock block;
  block.filename = L"\\Optics\\Part 1\\lens.zov";
  block.index = 17;
  block.csize = kChunkSize;
  // Each iteration prints a download-ack message for block 17 and parses it back into a fresh
  // TFileBlock, timing both directions.
  for (auto _ : state) {
    const std::string text = BlockMsgText(kMsgDownloadAck, block);
    pugi::xml_document doc;
    TFileBlock read;
    read.FromXml(ParseXmlElement(doc, text));
    benchmark::DoNotOptimize(read.index);
  }
}
BENCHMARK(BM_ChunkMessagePrintAndRead);

}  // namespace

BENCHMARK_MAIN();
