// What a log statement costs its caller: kept records (made, formatted, queued for the writer,
// which discards them so the disk does not fill) and records dropped at the door by the level.
#include <benchmark/benchmark.h>

#include "quenvar/model/log/logger.h"
#include "quenvar/model/log/logger_manager.h"

namespace {

void KeptRecord(benchmark::State& state) {
  static LogerManager log;
  if (state.thread_index() == 0) {
    log.SetLoggerOutFile(0, false);
    log.SetLoggerDisplay(0, false);
    log.EnableLogger(0, true);
    log.Start();
  }
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(LogFormat(log, 0, LOG_LEVEL_INFO, __FILE__, __LINE__, "sample %d of %s", ++i, "bench"));
  if (state.thread_index() == 0) log.Stop();
}
BENCHMARK(KeptRecord)->Threads(1)->Threads(4)->UseRealTime();

void DroppedByLevel(benchmark::State& state) {
  LogerManager log;
  log.SetLoggerOutFile(0, false);
  log.SetLoggerDisplay(0, false);
  log.Start();
  log.SetLoggerLevel(0, LOG_LEVEL_FATAL);
  while (log.PrePushLog(0, LOG_LEVEL_INFO)) {
  }
  for (auto _ : state) benchmark::DoNotOptimize(LogFormat(log, 0, LOG_LEVEL_INFO, __FILE__, __LINE__, "dropped %d", 1));
  log.Stop();
}
BENCHMARK(DroppedByLevel);

}  // namespace

BENCHMARK_MAIN();
