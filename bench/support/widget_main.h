#pragma once
// A main for benchmarks that make widgets: an application on Qt's offscreen platform, so they run
// where there is no display, around the usual run.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench_support {

inline int RunWithWidgets(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
