// Full verification of an installation on all cores against hashing the same files once with
// SHA-256 in parallel on all cores.
#include <tbb/parallel_for.h>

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

void ParallelSha256(benchmark::State& state) {
  const auto& m = manifest();
  for (auto _ : state) {
    tbb::parallel_for(std::size_t(0), m.files.size(), [&](std::size_t i) {
      auto d = content::file_sha256_hex(halvobench::source_dir() / m.files[i].path);
      benchmark::DoNotOptimize(d);
    });
  }
}

void FullVerification(benchmark::State& state) {
  const auto& m = manifest();
  for (auto _ : state) {
    auto report = downloader::verify_local_files(m, halvobench::source_dir(), true);
    if (!report.planned.empty()) state.SkipWithError("installation does not verify");
  }
}

BENCHMARK(ParallelSha256)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(FullVerification)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The allocator settings of the launcher's own main.
  halvolauncher::platform::memory::tune_for_large_buffers();
  if (!halvobench::ensure_release()) return 2;
  manifest();
  auto t = halvobench::run_all(argc, argv);
  std::printf("files: %zu, parallel SHA-256: %.0f ms, full verification: %.0f ms\n",
              manifest().files.size(), t["ParallelSha256"] * 1e3, t["FullVerification"] * 1e3);
  return halvobench::report_ratio("verify_full", t["FullVerification"] / t["ParallelSha256"],
                                  "<=", 2.5);
}
