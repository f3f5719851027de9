#pragma once

// Shared by the benchmark programs: a console reporter that remembers each benchmark's time per
// iteration, and the closing ratio line "<name>: ratio <r> (target <op> <t>)".

#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace halvobench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (r.iterations > 0)
        seconds[r.run_name.function_name] = r.real_accumulated_time / double(r.iterations);
  }
  std::map<std::string, double> seconds;
};

// Runs the registered benchmarks; returns the recorded seconds per iteration by function name.
inline std::map<std::string, double> run_all(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.seconds;
}

// Prints the ratio line; the exit status tells whether the target was met.
inline int report_ratio(const std::string& name, double ratio, const char* op, double target) {
  bool ok = std::string(op) == ">=" ? ratio >= target : ratio <= target;
  std::printf("%s: ratio %.3f (target %s %.2f)\n", name.c_str(), ratio, op, target);
  return ok ? 0 : 1;
}

}  // namespace halvobench
