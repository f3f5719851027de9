// Chunk index (FastCDC + per-chunk SHA-256 + whole-file SHA-256, one pass, one thread) of 256 MiB
// in memory. Baseline: two OpenSSL SHA-256 digests of the same buffer, one after the other.
// Floor: the two digests interleaved in one pass (the two-stream SHA-256 the index itself uses),
// which no index that hashes every byte twice can beat. With the SHA extensions the floor is far
// below the baseline (the two block streams share the round instructions' latency) and the cut
// points run beside it: the index must beat the baseline. Without them (or where one stream
// already fills the SHA unit) the interleaved digests take the baseline's own time and the whole
// of the thread's arithmetic, so the cut points come on top, and no index can beat the baseline
// there. So the reference is the slower of the baseline and the floor with the cut points after
// it, over 0.9: the index beats the baseline, or comes within 0.9 of that sum where it is the
// slower.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "core/byte_io.h"
#include "core/content/chunk_index.h"
#include "core/content/fastcdc.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/dual_sha256.h"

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
}

void InterleavedSha256(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    content_crypto::DualSha256 sha;
    sha.update(d);
    auto b = sha.finish_second();
    auto a = sha.finish_first();
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}

void ChunkIndex(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) {
    byte_io::MemoryReader in(d);
    auto index = content::chunk_stream(in);
    if (!index || index->total_size != d.size()) state.SkipWithError("chunk index failed");
    benchmark::DoNotOptimize(index);
  }
}

// The cut points alone, for reading the index's figure.
void CutPoints(benchmark::State& state) {
  const auto& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(content::fastcdc_chunks(d));
}

}  // namespace

int main(int argc, char** argv) {
  data();
  const int rounds = halvobench::rounds_or(15);
  auto f = halvobench::run_rounds(argc, argv,
                                  {{"TwoSha256", TwoSha256},
                                   {"InterleavedSha256", InterleavedSha256},
                                   {"ChunkIndex", ChunkIndex},
                                   {"CutPoints", CutPoints}},
                                  rounds);
  const double bytes = double(data().size());
  halvobench::print_header(rounds);
  halvobench::print_figure("baseline: two OpenSSL SHA-256 passes", f["TwoSha256"], bytes);
  halvobench::print_figure("floor: interleaved two-stream SHA-256", f["InterleavedSha256"], bytes);
  halvobench::print_figure("chunk index", f["ChunkIndex"], bytes);
  halvobench::print_figure("of which FastCDC cut points alone", f["CutPoints"], bytes);
  halvobench::print_ratio("against the baseline (baseline / index)",
                          f["TwoSha256"] / f["ChunkIndex"]);
  halvobench::print_ratio("against the floor (floor / index)",
                          f["InterleavedSha256"] / f["ChunkIndex"]);
  const double reference =
      std::max(f["TwoSha256"], (f["InterleavedSha256"] + f["CutPoints"]) / 0.9);
  halvobench::print_figure("reference: max(baseline, (floor + cut) / 0.9)", reference);
  return halvobench::report_ratio("chunk_index", reference / f["ChunkIndex"], ">=", 1.0, f.failed);
}
