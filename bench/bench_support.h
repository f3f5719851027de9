#pragma once

// Shared by the benchmark programs. Every contender of a program (the project's code, its
// baseline and its floor) is registered once per round, the rounds alternating them in one
// process (A B C A B C ...), each run one timed iteration; the best run of each contender over
// all rounds is its figure. Single-threaded contenders run pinned to one CPU, the same one for
// all of them, because the vCPUs of a shared machine differ in speed and drift; they count their
// thread's CPU time, the multi-threaded ones wall time. The last line a program prints is its
// ratio line "<name>: ratio <r> (target <op> <t>)".
//
// HALVO_BENCH_ROUNDS sets the number of rounds; HALVO_BENCH_CPU the CPU of pinned runs (else the
// idlest CPU when the program starts).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

namespace halvobench {

// The process's resident memory (VmRSS) in MiB, 0 when /proc cannot be read.
inline double rss_mib() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return static_cast<double>(kb) / 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// The CPU whose idle time grew most over a short look at /proc/stat, among those the process may
// use: on a shared machine the pinned runs then compete least with other work.
inline int idlest_cpu() {
  auto idle_times = [] {
    std::map<int, unsigned long long> idle;
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);) {
      if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || !std::isdigit(line[3])) continue;
      std::istringstream fields(line.substr(3));
      int cpu = 0;
      unsigned long long user, nice, system, idle_ticks, iowait;
      if (fields >> cpu >> user >> nice >> system >> idle_ticks >> iowait)
        idle[cpu] = idle_ticks + iowait;
    }
    return idle;
  };
  auto before = idle_times();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto after = idle_times();
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
  int best = -1;
  unsigned long long most = 0;
  for (const auto& [cpu, ticks] : after) {
    if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed) || !before.contains(cpu)) continue;
    unsigned long long grew = ticks - before[cpu];
    if (best < 0 || grew > most) best = cpu, most = grew;
  }
  return best >= 0 ? best : std::max(0, sched_getcpu());
}

// The CPU pinned runs use, chosen once per process.
inline int bench_cpu() {
  static const int cpu = [] {
    if (const char* v = std::getenv("HALVO_BENCH_CPU"); v && *v) return std::atoi(v);
    return idlest_cpu();
  }();
  return cpu;
}

// Pins the calling thread to bench_cpu() for its lifetime, then restores the CPUs it had.
class PinnedToOneCpu {
 public:
  PinnedToOneCpu() {
    saved_ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(bench_cpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
      std::fprintf(stderr, "could not pin to CPU %d; running unpinned\n", bench_cpu());
  }
  ~PinnedToOneCpu() {
    if (saved_ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  PinnedToOneCpu(const PinnedToOneCpu&) = delete;
  PinnedToOneCpu& operator=(const PinnedToOneCpu&) = delete;

 private:
  cpu_set_t saved_;
  bool saved_ok_ = false;
};

struct Contender {
  std::string name;
  std::function<void(benchmark::State&)> run;
  bool pinned = true;  // single-threaded: runs on bench_cpu()
};

inline int rounds_or(int fallback) {
  if (const char* v = std::getenv("HALVO_BENCH_ROUNDS"); v && std::atoi(v) > 0) return std::atoi(v);
  return fallback;
}

// Keeps every run's time per iteration, by contender name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      if (r.error_occurred)
        failed = true;
      else if (r.iterations > 0) {
        seconds[r.run_name.function_name].push_back(r.real_accumulated_time / double(r.iterations));
        cpu_seconds[r.run_name.function_name].push_back(r.cpu_accumulated_time /
                                                        double(r.iterations));
      }
    }
  }
  std::map<std::string, std::vector<double>> seconds;      // wall time
  std::map<std::string, std::vector<double>> cpu_seconds;  // the benchmark thread's CPU time
  bool failed = false;
};

// The best (least) seconds per iteration of each contender over all of its runs.
struct Figures {
  std::map<std::string, double> best;
  bool failed = false;
  double operator[](const std::string& name) const {
    auto it = best.find(name);
    return it == best.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
  }
};

// Pinned contenders count their thread's CPU time: time slices another process takes from their
// CPU are not theirs. The others count wall time.
inline Figures best_of(const RecordingReporter& reporter,
                       const std::vector<Contender>& pinned = {}) {
  Figures f;
  f.failed = reporter.failed;
  for (const auto& [name, all] : reporter.seconds)
    f.best[name] = *std::min_element(all.begin(), all.end());
  for (const auto& c : pinned)
    if (c.pinned && reporter.cpu_seconds.contains(c.name)) {
      const auto& all = reporter.cpu_seconds.at(c.name);
      f.best[c.name] = *std::min_element(all.begin(), all.end());
    }
  return f;
}

// Runs the benchmarks registered with BENCHMARK(...); returns the best seconds per iteration of
// each over all of its runs and repetitions, by function name.
inline std::map<std::string, double> run_all(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return best_of(reporter).best;
}

// Registers the contenders in alternating rounds, runs them and returns their best figures.
inline Figures run_rounds(int argc, char** argv, const std::vector<Contender>& contenders,
                          int rounds) {
  benchmark::Initialize(&argc, argv);
  bench_cpu();  // looks at the machine's load before anything runs
  for (int r = 0; r < rounds; ++r)
    for (const auto& c : contenders)
      benchmark::RegisterBenchmark(c.name.c_str(),
                                   [run = c.run, pinned = c.pinned](benchmark::State& state) {
                                     if (!pinned) return run(state);
                                     PinnedToOneCpu pin;
                                     run(state);
                                   })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return best_of(reporter, contenders);
}

// One figure line: best time and, when `bytes` is given, throughput.
inline void print_figure(const char* label, double seconds, double bytes = 0) {
  if (bytes > 0)
    std::printf("  %-48s %9.1f ms  %7.0f MB/s\n", label, seconds * 1e3, bytes / seconds / 1e6);
  else
    std::printf("  %-48s %9.1f ms\n", label, seconds * 1e3);
}

inline void print_header(int rounds) {
  std::printf(
      "best of %d alternating rounds; single-threaded runs pinned to CPU %d (their CPU time)\n",
      rounds, bench_cpu());
}

inline void print_ratio(const char* label, double ratio) {
  std::printf("  %-48s %9.3f\n", label, ratio);
}

// A figure measured against a reference of the same run: the two sides run in alternation,
// one run each per round, the order swapped every round (S R, R S, S R, ...), so that a change of
// the machine's load during the run falls on both; each side's figure is its best (least) run.
struct Alternated {
  std::vector<double> subject, reference;  // every run's figure, in order
  double best_subject() const { return least(subject); }
  double best_reference() const { return least(reference); }
  // The best subject over the best reference.
  double ratio() const { return best_subject() / best_reference(); }

 private:
  static double least(const std::vector<double>& v) {
    return v.empty() ? std::numeric_limits<double>::quiet_NaN()
                     : *std::min_element(v.begin(), v.end());
  }
};

// Runs `subject` and `reference` (each returning one figure, less is better) `rounds` times each
// in alternation.
template <class Subject, class Reference>
Alternated alternate(int rounds, Subject&& subject, Reference&& reference) {
  Alternated a;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      a.subject.push_back(subject());
      a.reference.push_back(reference());
    } else {
      a.reference.push_back(reference());
      a.subject.push_back(subject());
    }
  }
  return a;
}

// The median of `values` (the mean of the middle two for an even count), NaN when empty.
inline double median(std::vector<double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The plain-loop reference of the engine and server benchmarks: a fixed amount of integer work
// on the calling thread; its wall seconds. kPlainLoopAloneMs is its default run's typical time
// alone (an idle vCPU of these machines): a benchmark's limit is its former absolute target over
// that.
inline constexpr double kPlainLoopAloneMs = 9.3;
inline double plain_loop_seconds(std::uint64_t steps = 5'000'000) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  for (std::uint64_t i = 0; i < steps; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    benchmark::DoNotOptimize(x);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The machine's 1-minute load average, 0 when /proc cannot be read.
inline double load_average() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

// Prints the ratio line; the exit status tells whether the target was met.
inline int report_ratio(const std::string& name, double ratio, const char* op, double target,
                        bool failed = false) {
  bool ok = std::string(op) == ">=" ? ratio >= target : ratio <= target;
  if (failed) std::printf("a run failed: see the errors above\n");
  std::printf("%s: ratio %.3f (target %s %.2f)\n", name.c_str(), ratio, op, target);
  return ok && !failed ? 0 : 1;
}

}  // namespace halvobench
