// How fast an experiment of 4 data sets of 16 full columns (25000 rows, the collection's row
// limit) is saved to and loaded from its file, against writing the same bytes durably (beside
// the file, flushed, renamed) and reading them from the page cache with plain file I/O. The run
// ends with the two ratios; loading also reports its peak heap as a multiple of the file's size
// (peak_x_file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/heap_count.h"
#include "bench/support/ratio_main.h"
#include "platform/core/text_file.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"

namespace {

constexpr int kSets = 4;
constexpr int kColumns = 16;
constexpr int kRows = 25000;

// A folder of its own, removed when the program ends.
std::string Folder() {
  struct Temporary {
    std::string path;
    Temporary() {
      char name[] = "/tmp/ruva-bench-XXXXXX";
      if (!::mkdtemp(name)) std::abort();
      path = name;
    }
    ~Temporary() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Temporary folder;
  return folder.path;
}

// The experiment, made once: readings with six significant digits and a few gaps.
CRuvaDocModel& Experiment() {
  static CRuvaDocModel* app = [] {
    auto* made = new CRuvaDocModel();
    TDocument& document = made->Document;
    document.NewDocument();
    for (int s = 0; s < kSets; ++s) {
      TVarSet* set = s == 0 ? document.FirstVarSet() : NewVarSet(0, false);
      if (s != 0) document.VarSets.push_back(set);
      set->VarObjectName = L"Run " + std::to_wstring(s + 1);
      while (set->VarColumns.size() < static_cast<std::size_t>(kColumns)) {
        TVarColumn* column = NewVarColumn(0, false);
        column->VarObjectName = L"Sensor " + std::to_wstring(set->VarColumns.size());
        column->ColumnVarMode = CVM_SENSOR;
        set->VarColumns.push_back(column);
      }
      for (std::size_t c = 0; c < set->VarColumns.size(); ++c) {
        std::vector<double>& values = set->VarColumns[c]->Values;
        values.resize(kRows);
        for (int row = 0; row < kRows; ++row)
          values[static_cast<std::size_t>(row)] = row % 211 == 0 ? kNoValue : 20 + 5 * std::sin(row * 0.01 + c);
      }
    }
    return made;
  }();
  return *app;
}

std::string SavedFile() {
  static const std::string path = [] {
    const std::string file = Folder() + "/experiment.ruva";
    if (!Experiment().Document.SaveExperiment(AnsiToWide(file))) std::abort();
    return file;
  }();
  return path;
}

std::string SavedBytes() {
  static const std::string bytes = [] {
    std::string read;
    if (!platform::ReadFile(SavedFile(), read)) std::abort();
    return read;
  }();
  return bytes;
}

void BM_SaveExperiment(benchmark::State& state) {
  const std::wstring path = AnsiToWide(Folder() + "/save.ruva");
  const TDocument& document = Experiment().Document;
  for (auto _ : state) {
    if (!document.SaveExperiment(path)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SavedBytes().size()));
}
BENCHMARK(BM_SaveExperiment)->Unit(benchmark::kMillisecond);

// The same bytes written as the save writes them: beside the target, flushed, renamed.
void BM_PlainWrite(benchmark::State& state) {
  const std::string& bytes = SavedBytes();
  const std::string path = Folder() + "/plain.ruva";
  for (auto _ : state) {
    if (!platform::WriteFileAtomic(path, bytes)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_LoadExperiment(benchmark::State& state) {
  const std::wstring path = AnsiToWide(SavedFile());
  TDocument& document = Experiment().Document;
  std::int64_t peak = 0;
  for (auto _ : state) {
    // The peak counts from an empty document, as opening a file clears the one open first.
    state.PauseTiming();
    document.Clear();
    const std::int64_t before = bench_support::HeapInUse();
    bench_support::ResetHeapPeak();
    state.ResumeTiming();
    if (!document.LoadExperiment(path)) state.SkipWithError("load failed");
    peak = std::max(peak, bench_support::HeapPeak() - before);
  }
  const auto size = static_cast<std::int64_t>(SavedBytes().size());
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(size);
}
BENCHMARK(BM_LoadExperiment)->Unit(benchmark::kMillisecond);

// The same bytes read from the page cache with plain file I/O into a string, as a reader that keeps
// its buffer makes room and reads: in memory the process already holds. Into fresh memory the read
// costs two to three times as much, by how much depends on what the heap kept from the benchmarks
// before, and the baseline would move with them.
void BM_PlainRead(benchmark::State& state) {
  const std::string path = SavedFile();
  const std::size_t size = SavedBytes().size();
  std::string bytes;
  for (auto _ : state) {
    bytes.assign(size, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t have = 0;
    while (fd >= 0 && have < size) {
      const ssize_t n = ::read(fd, bytes.data() + have, size - have);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    if (have != size) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SavedBytes().size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithRatios(argc, argv,
                                      {{"BM_SaveExperiment", "BM_PlainWrite"}, {"BM_LoadExperiment", "BM_PlainRead"}});
}
