// Full (deep) verification of an installation on all cores. Baseline: SHA-256 of every file once,
// in parallel on all cores, largest files first. Floor: the slowest of three bounds no pass that
// reads and hashes every file can beat on any machine: the largest file's SHA-256 on one thread;
// every byte's SHA-256 at that thread's rate spread over all the cores (the bound on a machine
// with fewer cores than the files' bytes over the largest file's); and every byte read once
// without hashing, the faster of all the cores and one thread (the bound where the files are not
// in memory and the disk is slower than the hash).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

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

// Each file taken once by the first free thread, largest first, on every core; `one` does a
// file's work with the thread's own buffer, false when the file could not be read.
template <class One>
void over_all_threads(benchmark::State& state, One one) {
  const auto& m = manifest();
  const auto& order = largest_first();
  const auto threads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    tbb::parallel_for(
        std::size_t(0), threads,
        [&](std::size_t) {
          std::vector<char> buffer;
          for (std::size_t k; (k = next.fetch_add(1)) < order.size();)
            if (!one(halvobench::source_dir() / m.files[order[k]].path, buffer)) ok = false;
        },
        tbb::simple_partitioner());
    if (!ok) state.SkipWithError("a file could not be read");
  }
}

void ParallelSha256(benchmark::State& state) {
  over_all_threads(state, [](const std::filesystem::path& path, std::vector<char>&) {
    auto d = content::file_sha256_hex(path);
    benchmark::DoNotOptimize(d);
    return d.has_value();
  });
}

// Every file read once into a reused buffer, with no hash: in parallel on all cores, largest
// first, or on one thread (wall time both: where the bytes come off the disk, the waits are the
// bound).
bool read_file(const std::filesystem::path& path, std::vector<char>& buffer) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
  }
  const bool ok = !std::ferror(in);
  std::fclose(in);
  return ok;
}

void ParallelRead(benchmark::State& state) {
  over_all_threads(state, [](const std::filesystem::path& path, std::vector<char>& buffer) {
    if (buffer.empty()) buffer.resize(1 << 20);
    return read_file(path, buffer);
  });
}

void SequentialRead(benchmark::State& state) {
  const auto& m = manifest();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state)
    for (const auto& file : m.files)
      if (!read_file(halvobench::source_dir() / file.path, buffer))
        state.SkipWithError("a file could not be read");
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
                                   {"ParallelRead", ParallelRead, false},
                                   {"SequentialRead", SequentialRead, false},
                                   {"FullVerification", FullVerification, false}},
                                  rounds);
  const auto& m = manifest();
  const auto& big = m.files[largest_first()[0]];
  double bytes = 0;
  for (const auto& file : m.files) bytes += double(file.size);
  const int threads = tbb::this_task_arena::max_concurrency();
  std::printf("files: %zu (%.0f MiB), largest: %s (%llu MiB), threads: %d\n", m.files.size(),
              bytes / double(1 << 20), big.path.c_str(),
              static_cast<unsigned long long>(big.size >> 20), threads);
  // Every byte hashed at the largest file's one-thread rate, spread evenly over the cores.
  const double spread = f["LargestFileSha256"] * bytes / double(big.size) / threads;
  const double read = std::min(f["ParallelRead"], f["SequentialRead"]);
  const double floor = std::max({f["LargestFileSha256"], spread, read});
  halvobench::print_header(rounds);
  halvobench::print_figure("baseline: parallel SHA-256, largest first", f["ParallelSha256"]);
  halvobench::print_figure("the largest file's SHA-256, one thread", f["LargestFileSha256"],
                           double(big.size));
  halvobench::print_figure("every byte's SHA-256 over the threads", spread, bytes);
  halvobench::print_figure("every byte read, all threads", f["ParallelRead"], bytes);
  halvobench::print_figure("every byte read, one thread", f["SequentialRead"], bytes);
  halvobench::print_figure("floor: the slowest of the three bounds", floor);
  halvobench::print_figure("full verification", f["FullVerification"]);
  halvobench::print_ratio("against the baseline (verification / baseline)",
                          f["FullVerification"] / f["ParallelSha256"]);
  return halvobench::report_ratio("verify_full", f["FullVerification"] / floor, "<=", 1.3,
                                  f.failed);
}
