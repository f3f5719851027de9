// Chunk index (FastCDC + per-chunk SHA-256 + whole-file SHA-256, one pass, one thread) against
// two plain SHA-256 digests of the same buffer.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "core/byte_io.h"
#include "core/content/chunk_index.h"
#include "core/content/fastcdc.h"
#include "core/content_crypto/digest.h"

using namespace halvolauncher::core;

namespace {

const std::vector<std::uint8_t>& data() {
  static std::vector<std::uint8_t> d = [] {
    std::vector<std::uint8_t> b(256u << 20);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < b.size(); i += 8) {
      s ^= s >> 12;
      s ^= s << 25;
      s ^= s >> 27;
      std::uint64_t w = s * 0x2545F4914F6CDD1DULL;
      std::memcpy(&b[i], &w, 8);
    }
    return b;
  }();
  return d;
}

void TwoSha256(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    auto a = content_crypto::sha256(d);
    auto b = content_crypto::sha256(d);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.size()));
}

void ChunkIndex(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    byte_io::MemoryReader in(d);
    auto index = content::chunk_stream(in);
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.size()));
}

BENCHMARK(TwoSha256)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(ChunkIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  auto t = halvobench::run_all(argc, argv);
  double ratio = t["TwoSha256"] / t["ChunkIndex"];
  std::printf("two SHA-256: %.0f MB/s, chunk index: %.0f MB/s\n",
              data().size() / t["TwoSha256"] / 1e6, data().size() / t["ChunkIndex"] / 1e6);
  return halvobench::report_ratio("chunk_index", ratio, ">=", 0.8);
}

namespace {
void CutOnly(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(content::fastcdc_chunks(d));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.size()));
}
BENCHMARK(CutOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
void OneShaPieces(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    content_crypto::Sha256 a;
    for (std::size_t off = 0; off < d.size(); off += 65536) a.update(d.data() + off, 65536);
    benchmark::DoNotOptimize(a.finish());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.size()));
}
BENCHMARK(OneShaPieces)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
