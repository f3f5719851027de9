// Zstandard decoding with output caps and the 128 MiB window limit.
#include "core/content/zstd.h"

#include <gtest/gtest.h>

#include "core/byte_io.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content;

namespace {

Bytes text(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<std::uint8_t>("halvo content "[i % 14] + (i / 7919) % 3);
  return b;
}

// A frame with no content whose header declares a window of 2^(10 + exponent) bytes.
Bytes frame_with_window(int exponent) {
  return {0x28, 0xb5, 0x2f, 0xfd, 0x00, static_cast<std::uint8_t>(exponent << 3), 0x01, 0x00, 0x00};
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes streamed_frame(const Bytes& plain) {
  Bytes z;
  byte_io::MemoryReader in(plain);
  byte_io::VectorWriter out(z);
  EXPECT_TRUE(compress_stream(in, out, 1).has_value());
  return z;
}

}  // namespace

TEST(ZstdChunk, DecodesUpToItsSizeAndNotOneByteMore) {
  auto plain = text(300000);
  auto z = *compress(plain, 3);
  auto ok = decode_chunk(z, plain.size());
  ASSERT_TRUE(ok.has_value()) << ok.error().chain();
  EXPECT_EQ(*ok, plain);
  auto largest = decode_chunk(z, ~std::uint64_t(0));  // the largest size a manifest may give
  ASSERT_TRUE(largest.has_value()) << largest.error().chain();
  EXPECT_EQ(*largest, plain);
  auto over = decode_chunk(z, plain.size() - 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_TRUE(over.error().message().starts_with("Erro ao descompactar chunk Zstd: "))
      << over.error().message();
}

TEST(ZstdChunk, BombFailsFastWithinTheCap) {
  Bytes zeros(256u << 20, 0);
  auto z = *compress(zeros, 1);
  zeros.clear();
  zeros.shrink_to_fit();
  ASSERT_LT(z.size(), 1u << 20);
  auto r = decode_chunk(z, 4u << 20);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message().starts_with("Erro ao descompactar chunk Zstd: "));
}

TEST(ZstdChunk, WindowLimitAndBadFrames) {
  EXPECT_TRUE(decode_chunk(frame_with_window(17), 10).has_value());  // 128 MiB: accepted
  auto big = decode_chunk(frame_with_window(18), 10);                // 256 MiB: refused
  ASSERT_FALSE(big.has_value());
  EXPECT_TRUE(
      big.error().message().starts_with("Erro ao inicializar descompressor Zstd de chunk: "));
  Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(decode_chunk(junk, 10).error().message().starts_with(
      "Erro ao inicializar descompressor Zstd de chunk: "));
  auto z = *compress(text(100000), 3);
  z.resize(z.size() / 2);
  auto cut = decode_chunk(z, 100000);
  ASSERT_FALSE(cut.has_value());
  EXPECT_TRUE(cut.error().message().starts_with("Erro ao descompactar chunk Zstd: "));
}

// Inputs whose output ends exactly where the decoder's buffer ends: a frame that is done then
// is done, whatever the first frame header declared.
TEST(ZstdChunk, OutputThatEndsAtTheBufferEdge) {
  const Bytes skippable = {0x50, 0x2a, 0x4d, 0x18, 4, 0, 0, 0, 's', 'k', 'i', 'p'};
  const Bytes after = {'a', 'f', 't', 'e', 'r', ' ', 's', 'k', 'i', 'p', 'p', 'a', 'b', 'l', 'e'};
  const Bytes first = text(12), second = text(1000);
  const Bytes eight_mib = text(8u << 20);  // the first buffer of a frame of unknown size
  struct Case {
    const char* name;
    Bytes object;
    Bytes plain;
    std::uint64_t cap;
  };
  const Case cases[] = {
      {"skippable frame, then a frame", concat(skippable, *compress(after, 3)), after, 1000},
      {"small first frame, then a larger one", concat(*compress(first, 3), *compress(second, 3)),
       concat(first, second), 5000},
      {"frame of unknown size filling the first buffer", streamed_frame(eight_mib), eight_mib,
       16u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = decode_chunk(c.object, c.cap);
    EXPECT_TRUE(whole.has_value() && *whole == c.plain)
        << (whole ? std::string("other bytes") : whole.error().chain());
    byte_io::MemoryReader in(c.object);
    auto reader = ZstdReader::open(in, c.cap);
    ASSERT_TRUE(reader.has_value()) << reader.error().chain();
    Bytes streamed(c.plain.size() + 1);
    auto n = (*reader)->read_full(streamed.data(), streamed.size());
    ASSERT_TRUE(n.has_value()) << n.error().chain();
    streamed.resize(*n);
    EXPECT_TRUE(streamed == c.plain);
  }
}

TEST(ZstdStream, StreamsWithCap) {
  auto plain = text(3u << 20);
  Bytes z;
  {
    byte_io::MemoryReader in(plain);
    byte_io::VectorWriter out(z);
    ASSERT_TRUE(compress_stream(in, out, 3).has_value());
  }
  auto drain = [&](std::uint64_t cap) -> Result<Bytes> {
    byte_io::MemoryReader in(z);
    auto r = ZstdReader::open(in, cap);
    if (!r) return std::unexpected(r.error());
    Bytes out(70000);
    Bytes all;
    for (;;) {
      auto n = (*r)->read(out.data(), out.size());
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return all;
      all.insert(all.end(), out.begin(), out.begin() + *n);
    }
  };
  EXPECT_EQ(*drain(plain.size()), plain);
  EXPECT_FALSE(drain(plain.size() - 1).has_value());
  EXPECT_EQ(*drain(~std::uint64_t(0)), plain);  // the largest size a manifest may give
  auto frame = frame_with_window(20);
  byte_io::MemoryReader big(frame);
  EXPECT_FALSE(ZstdReader::open(big, 10).has_value());
}

// A worker's buffer goes from chunk to chunk: each decode leaves exactly its own chunk in it,
// whether the buffer held a longer or a shorter one before, and the cap holds for a buffer that
// already has room for more.
TEST(ZstdChunk, ReusedBufferHoldsExactlyEachChunk) {
  const Bytes big = text(700000), small = text(1000), mid = text(300000);
  Bytes out;
  for (const Bytes* plain : {&big, &small, &mid, &big}) {
    auto z = *compress(*plain, 1);
    auto s = decode_chunk_into(z, plain->size(), out);
    ASSERT_TRUE(s.has_value()) << s.error().chain();
    EXPECT_EQ(out, *plain);
  }
  auto z = *compress(small, 1);
  ASSERT_GE(out.capacity(), big.size());
  EXPECT_FALSE(decode_chunk_into(z, small.size() - 1, out).has_value());
}
