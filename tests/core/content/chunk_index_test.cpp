// Local chunk index, whole-file hashing and the chunk-by-chunk patch check on real files.
#include "core/content/chunk_index.h"

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/byte_io.h"
#include "core/content/fastcdc.h"
#include "core/content/hashing.h"
#include "core/content_crypto/digest.h"
#include "support/byte_pieces.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes noise(std::size_t n, std::uint64_t seed) {
  Bytes b(n);
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < n; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b[i] = static_cast<std::uint8_t>(s >> 24);
  }
  return b;
}

void put(const fs::path& p, std::span<const std::uint8_t> data) {
  ASSERT_TRUE(byte_io::write_file_atomic(p, data).has_value());
}

// A manifest entry for `data` with its FastCDC chunks.
content::ManifestFile entry_for(const std::string& path, const Bytes& data) {
  content::ManifestFile f;
  f.path = path;
  f.size = data.size();
  f.sha256 = content_crypto::sha256_hex(data);
  std::vector<content::FileChunk> chunks;
  std::uint64_t off = 0;
  for (auto n : fastcdc_chunks(data)) {
    content::FileChunk c;
    c.offset = off;
    c.size = n;
    c.sha256 = content_crypto::sha256_hex(std::span(data).subspan(off, n));
    c.chunk_url = "chunks/" + c.sha256;
    c.compressed_size = n / 2;
    chunks.push_back(c);
    off += n;
  }
  f.chunks = chunks;
  return f;
}

}  // namespace

TEST(FileSha256, EmptyAndMissing) {
  halvotest::TempDir dir;
  put(dir / "empty", {});
  auto d = content::file_sha256_hex(dir / "empty");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(d->size, 0u);
  auto missing = content::file_sha256_hex(dir / "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().message().starts_with("Não foi possível abrir arquivo: "));
}

TEST(ChunkIndex, EmptySmallAndLarge) {
  halvotest::TempDir dir;
  put(dir / "empty", {});
  auto e = chunk_local_file(dir / "empty");
  ASSERT_TRUE(e.has_value());
  EXPECT_TRUE(e->chunks.empty());
  EXPECT_EQ(e->total_size, 0u);
  EXPECT_EQ(e->file_sha256, content_crypto::sha256_hex({}));

  auto small = noise(200000, 1);
  put(dir / "small", small);
  auto s = chunk_local_file(dir / "small");
  ASSERT_EQ(s->chunks.size(), 1u);
  EXPECT_EQ(s->chunks[0].length, small.size());
  EXPECT_EQ(s->file_sha256, content_crypto::sha256_hex(small));

  auto big = noise(9u << 20, 2);
  put(dir / "big", big);
  auto b = chunk_local_file(dir / "big");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->total_size, big.size());
  EXPECT_EQ(b->file_sha256, content_crypto::sha256_hex(big));
  std::uint64_t off = 0;
  for (const auto& c : b->chunks) {
    EXPECT_EQ(c.offset, off);
    EXPECT_EQ(c.sha256, content_crypto::sha256_hex(std::span(big).subspan(c.offset, c.length)));
    off += c.length;
  }
  EXPECT_FALSE(chunk_local_file(dir / "missing").has_value());
}

TEST(ChunkIndex, InsertionKeepsLaterChunksAndMapKeepsLastRepeat) {
  halvotest::TempDir dir;
  auto base = noise(8u << 20, 3);
  auto shifted = base;
  Bytes insert = noise(1000, 4);
  shifted.insert(shifted.begin() + 300000, insert.begin(), insert.end());
  put(dir / "a", base);
  put(dir / "b", shifted);
  auto a = *chunk_local_file(dir / "a");
  auto b = *chunk_local_file(dir / "b");
  auto map_b = build_chunk_map(b);
  std::size_t shared = 0;
  for (const auto& c : a.chunks) shared += map_b->count(c.sha256);
  EXPECT_GE(shared, a.chunks.size() - 1);  // only the chunk around the insertion changed

  // Repeated content: equal chunks at different offsets, the map keeps the last.
  auto block = noise(2u << 20, 5);
  Bytes twice = block;
  twice.insert(twice.end(), block.begin(), block.end());
  twice.insert(twice.end(), block.begin(), block.end());
  put(dir / "rep", twice);
  auto r = *chunk_local_file(dir / "rep");
  auto map = build_chunk_map(r);
  std::map<std::string, std::uint64_t> last;
  for (const auto& c : r.chunks) last[c.sha256] = c.offset;
  EXPECT_LT(map->size(), r.chunks.size());
  for (const auto& [sha, off] : last) EXPECT_EQ(map->at(sha).offset, off);
}

TEST(PlanPatch, Cases) {
  halvotest::TempDir dir;
  auto data = noise(6u << 20, 6);
  auto f = entry_for("game.pak", data);
  ASSERT_GE(f.chunks->size(), 3u);

  // Missing local copy: every chunk missing.
  auto none = plan_patch(f, dir / "absent");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->missing_chunks.size(), f.chunks->size());
  EXPECT_FALSE(none->up_to_date);

  // Identical copy, sha256 written in upper case: up to date.
  put(dir / "same", data);
  auto upper = f;
  for (auto& c : *upper.chunks)
    for (auto& ch : c.sha256) ch = static_cast<char>(std::toupper(ch));
  auto same = plan_patch(upper, dir / "same");
  EXPECT_TRUE(same->up_to_date);
  EXPECT_TRUE(same->missing_chunks.empty());

  // One byte changed inside chunk 1: exactly that chunk is missing, its transfer size counted.
  auto changed = data;
  changed[(*f.chunks)[1].offset + 10] ^= 1;
  put(dir / "changed", changed);
  auto ch = plan_patch(f, dir / "changed");
  ASSERT_EQ(ch->missing_chunks.size(), 1u);
  EXPECT_EQ(ch->missing_chunks[0], (*f.chunks)[1]);
  EXPECT_EQ(ch->bytes_to_fetch, *(*f.chunks)[1].compressed_size);

  // Shorter copy: chunks past its end are missing, never up to date.
  Bytes shorter(data.begin(), data.begin() + (*f.chunks)[1].offset + 5);
  put(dir / "short", shorter);
  auto sh = plan_patch(f, dir / "short");
  EXPECT_EQ(sh->missing_chunks.size(), f.chunks->size() - 1);
  EXPECT_FALSE(sh->up_to_date);

  // Longer copy whose chunks all match: nothing missing, still not up to date.
  auto longer = data;
  longer.push_back(42);
  put(dir / "long", longer);
  auto lo = plan_patch(f, dir / "long");
  EXPECT_TRUE(lo->missing_chunks.empty());
  EXPECT_FALSE(lo->up_to_date);

  // A chunk size far beyond the file is simply missing (no allocation follows it).
  auto huge = f;
  (*huge.chunks)[0].size = ~0ull - 5;
  auto hu = plan_patch(huge, dir / "same");
  ASSERT_TRUE(hu.has_value());
  EXPECT_EQ(hu->missing_chunks.size(), 1u);

  // Without chunks: whole-file comparison.
  auto whole = f;
  whole.chunks.reset();
  whole.encrypted_size = 77;
  EXPECT_TRUE(plan_patch(whole, dir / "same")->up_to_date);
  auto wc = plan_patch(whole, dir / "changed");
  EXPECT_FALSE(wc->up_to_date);
  EXPECT_EQ(wc->bytes_to_fetch, 77u);
}

#include "core/content_crypto/dual_sha256.h"

TEST(DualSha256, MatchesOpenSslForEverySplit) {
  auto data = noise(5000, 9);
  for (std::size_t first : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
    for (std::size_t cut : {0u, 1u, 63u, 64u, 100u, 777u}) {
      content_crypto::DualSha256 d;
      // The first digest sees everything; the second starts over at `first`.
      d.update(std::span(data).first(first));
      (void)d.finish_second();
      d.update(std::span(data).subspan(first, cut));
      d.update(std::span(data).subspan(first + cut));
      EXPECT_EQ(encoding::to_hex(d.finish_second()),
                content_crypto::sha256_hex(std::span(data).subspan(first)));
      EXPECT_EQ(encoding::to_hex(d.finish_first()), content_crypto::sha256_hex(data));
    }
  }
}

namespace {

// Hands out at most `most` bytes per read; fails once `fail_at` bytes have been read.
struct Reads final : byte_io::ByteReader {
  byte_io::MemoryReader inner;
  std::size_t most;
  std::size_t fail_at;
  std::size_t done = 0;
  Reads(std::span<const std::uint8_t> d, std::size_t m, std::size_t f = ~std::size_t(0))
      : inner(d), most(m), fail_at(f) {}
  Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
    if (done >= fail_at) return fail("Erro de leitura simulado");
    auto got = inner.read(dst, std::min({n, most, fail_at - done}));
    if (got) done += *got;
    return got;
  }
};

// chunk_stream hashes between the cut-point search's steps on this machine (it has the SHA
// extensions); the plain path is what it runs elsewhere.
const std::pair<const char*, Result<LocalChunkIndex> (*)(byte_io::ByteReader&)> kPaths[] = {
    {"chunk_stream", chunk_stream}, {"chunk_stream_plain", chunk_stream_plain}};

}  // namespace

// The index computes both digests between the steps of the cut-point search, kMinChunk bytes
// behind it; its cuts and digests must be those of the chunker and of plain SHA-256 whatever the
// chunk lengths, the whole file's digest phase at a chunk's start and where the reads end.
TEST(ChunkStream, MatchesChunkerAndPlainDigests) {
  const std::size_t MiB = 1 << 20;
  const std::vector<halvotest::BytePieces> cases = {
      {"one byte", {{false, 1}}},
      {"one block minus one", {{false, 63}}},
      {"one block", {{false, 64}}},
      {"below the minimum", {{false, kMinChunk - 1}}},
      {"the minimum", {{false, kMinChunk}}},
      {"just above the minimum", {{false, kMinChunk + 1}}},
      {"minimum and two blocks", {{false, kMinChunk + 129}}},
      {"the average, odd", {{false, kAvgChunk + 1}}},
      {"the maximum", {{true, kMaxChunk}}},
      // Zeros never match: maximum chunks, then short tails after a whole-file phase of 0 or not.
      {"maximum and a byte", {{true, kMaxChunk + 1}}},
      {"two maxima and 100 bytes", {{true, 2 * kMaxChunk + 100}}},
      {"noise then a short tail", {{false, 3 * MiB + 777}, {true, kMaxChunk}, {false, 37}}},
      {"noise across refills", {{false, 19 * MiB + 12345}}},
      {"maximum chunk across the buffer end", {{false, 5 * MiB + 3}, {true, 5 * MiB}, {false, 1}}},
  };
  for (const auto& c : cases) {
    std::uint64_t seed = 10;
    const Bytes data = halvotest::join_pieces(
        c.pieces, [&](std::size_t, std::size_t n) { return noise(n, ++seed); });
    LocalChunkIndex want;
    want.total_size = data.size();
    want.file_sha256 = content_crypto::sha256_hex(data);
    for (auto n : fastcdc_chunks(data)) {
      auto at = want.chunks.empty() ? 0 : want.chunks.back().offset + want.chunks.back().length;
      want.chunks.push_back({content_crypto::sha256_hex(std::span(data).subspan(at, n)), at, n});
    }
    for (auto [path, index] : kPaths) {
      for (std::size_t read_size :
           {std::size_t(64) << 20, std::size_t(100003), std::size_t(4093)}) {
        SCOPED_TRACE(std::string(c.name) + ", " + path + ", reads of " + std::to_string(read_size));
        Reads in(data, read_size);
        auto got = index(in);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->total_size, want.total_size);
        EXPECT_EQ(got->file_sha256, want.file_sha256);
        ASSERT_EQ(got->chunks.size(), want.chunks.size());
        for (std::size_t i = 0; i < want.chunks.size(); ++i) {
          EXPECT_EQ(got->chunks[i].offset, want.chunks[i].offset) << "chunk " << i;
          EXPECT_EQ(got->chunks[i].length, want.chunks[i].length) << "chunk " << i;
          EXPECT_EQ(got->chunks[i].sha256, want.chunks[i].sha256) << "chunk " << i;
        }
      }
    }
  }
}

TEST(ChunkStream, ReadErrorEndsTheIndexWithItsCause) {
  auto data = noise(10u << 20, 21);
  for (std::size_t fail_at : {std::size_t(0), std::size_t(100), std::size_t(9u << 20)}) {
    SCOPED_TRACE(fail_at);
    for (auto [path, index] : kPaths) {
      SCOPED_TRACE(path);
      Reads in(data, 1 << 20, fail_at);
      auto got = index(in);
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message(), "Falha ao dividir arquivo em blocos");
      EXPECT_NE(got.error().chain().find("Erro de leitura simulado"), std::string::npos);
    }
  }
}
