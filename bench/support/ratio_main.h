#pragma once
// A main for benchmarks that set a piece of the system beside plain code doing the same work:
// after the usual table it prints, for each pair, how many times longer the piece took (real
// time per iteration), so one run gives the ratios. With repetitions (best interleaved, so both
// sides meet the same load) the medians of the repetitions are set against each other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct Ratio {
  std::string measured;  // benchmark names as the table shows them
  std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds_[run.benchmark_name()].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : ratios_) {
      const auto a = seconds_.find(ratio.measured);
      const auto b = seconds_.find(ratio.baseline);
      if (a == seconds_.end() || b == seconds_.end() || Median(b->second) <= 0) continue;
      const double r = Median(a->second) / Median(b->second);
      if (r >= 1 || r <= 0)
        std::printf("ratio %-40s / %-30s = %6.2f\n", ratio.measured.c_str(), ratio.baseline.c_str(), r);
      else
        std::printf("ratio %-40s / %-30s = %6.3f (1/%.1f)\n", ratio.measured.c_str(), ratio.baseline.c_str(), r, 1 / r);
    }
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::vector<Ratio> ratios_;
  std::map<std::string, std::vector<double>> seconds_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
