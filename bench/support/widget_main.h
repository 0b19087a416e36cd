#pragma once
// A main for benchmarks that make widgets: an application on Qt's offscreen platform, so they run
// where there is no display, around the usual run; the ratios of pairs as ratio_main.h gives them.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <utility>
#include <vector>

#include "bench/support/ratio_main.h"

namespace bench_support {

inline int RunWithWidgets(int argc, char** argv, std::vector<Ratio> ratios = {}) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunWithRatios(argc, argv, std::move(ratios));
}

}  // namespace bench_support
