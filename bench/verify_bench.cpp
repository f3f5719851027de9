// Full (deep) verification of an installation on all cores. Baseline: SHA-256 of every file once,
// in parallel on all cores, largest files first. Floor: the largest file's SHA-256 on one thread,
// which no pass that reads and hashes that file can beat.
#include <algorithm>
#include <atomic>
#include <numeric>

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "bench_data.h"
#include "bench_support.h"
#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content/records.h"
#include "core/downloader/verify.h"
#include "platform/memory.h"

using namespace halvolauncher::core;

namespace {

content::GameManifest& manifest() {
  static content::GameManifest m = [] {
    auto bytes = byte_io::read_whole_file(halvobench::release_dir() / "manifest.json");
    return *content::read_manifest(std::string(bytes->begin(), bytes->end()));
  }();
  return m;
}

// Manifest indexes, largest file first.
const std::vector<std::size_t>& largest_first() {
  static std::vector<std::size_t> order = [] {
    const auto& m = manifest();
    std::vector<std::size_t> o(m.files.size());
    std::iota(o.begin(), o.end(), std::size_t(0));
    std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) {
      return m.files[a].size > m.files[b].size;
    });
    return o;
  }();
  return order;
}

void ParallelSha256(benchmark::State& state) {
  const auto& m = manifest();
  const auto& order = largest_first();
  const auto threads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    tbb::parallel_for(
        std::size_t(0), threads,
        [&](std::size_t) {
          for (std::size_t k; (k = next.fetch_add(1)) < order.size();) {
            auto d = content::file_sha256_hex(halvobench::source_dir() / m.files[order[k]].path);
            if (!d) ok = false;
            benchmark::DoNotOptimize(d);
          }
        },
        tbb::simple_partitioner());
    if (!ok) state.SkipWithError("a file could not be read");
  }
}

void LargestFileSha256(benchmark::State& state) {
  const auto& m = manifest();
  for (auto _ : state) {
    auto d = content::file_sha256_hex(halvobench::source_dir() / m.files[largest_first()[0]].path);
    if (!d) state.SkipWithError("the largest file could not be read");
    benchmark::DoNotOptimize(d);
  }
}

void FullVerification(benchmark::State& state) {
  const auto& m = manifest();
  for (auto _ : state) {
    auto report = downloader::verify_local_files(m, halvobench::source_dir(), true);
    if (!report.planned.empty()) state.SkipWithError("installation does not verify");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator settings of the launcher's own main.
  halvolauncher::platform::memory::tune_for_large_buffers();
  if (!halvobench::ensure_release()) return 2;
  manifest();
  // oneTBB sizes its pool from the CPUs the process may use: start it before any pinned run.
  tbb::parallel_for(0, tbb::this_task_arena::max_concurrency(), [](int) {});
  const int rounds = halvobench::rounds_or(7);
  auto f = halvobench::run_rounds(argc, argv,
                                  {{"ParallelSha256", ParallelSha256, false},
                                   {"LargestFileSha256", LargestFileSha256, true},
                                   {"FullVerification", FullVerification, false}},
                                  rounds);
  const auto& m = manifest();
  const auto& big = m.files[largest_first()[0]];
  std::printf("files: %zu, largest: %s (%llu MiB), threads: %d\n", m.files.size(), big.path.c_str(),
              static_cast<unsigned long long>(big.size >> 20),
              tbb::this_task_arena::max_concurrency());
  halvobench::print_header(rounds);
  halvobench::print_figure("baseline: parallel SHA-256, largest first", f["ParallelSha256"]);
  halvobench::print_figure("floor: the largest file's SHA-256", f["LargestFileSha256"],
                           double(big.size));
  halvobench::print_figure("full verification", f["FullVerification"]);
  halvobench::print_ratio("against the baseline (verification / baseline)",
                          f["FullVerification"] / f["ParallelSha256"]);
  return halvobench::report_ratio("verify_full", f["FullVerification"] / f["LargestFileSha256"],
                                  "<=", 1.3, f.failed);
}
