// FastCDC 2020 cut points against the reference vectors of an independent implementation.
#include "core/content/fastcdc.h"

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/byte_io.h"
#include "core/content_crypto/digest.h"
#include "support/byte_pieces.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;

namespace {

// xorshift64* byte stream of the reference file.
std::vector<std::uint8_t> stream_bytes(std::size_t begin, std::size_t end) {
  // The start state is fixed, so each call walks the same sequence and a byte's value depends only
  // on its position in the stream.
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  std::vector<std::uint8_t> out;
  out.reserve(end - begin);
  // Each word depends on the state left by the one before, so the loop starts at word 0 even when
  // begin is far in, and drops the earlier bytes. Asking for 21671520 to 21771520 computes 2721440
  // words to keep 100000 bytes.
  for (std::size_t k = 0; k * 8 < end; ++k) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    std::uint64_t w = s * 0x2545F4914F6CDD1DULL;
    for (int j = 0; j < 8; ++j) {
      std::size_t pos = k * 8 + j;
      // Shifting out the low byte first makes the stream the same on hosts of either byte order.
      // The range test also trims the last word: with end 1686929, word 210866 gives just one
      // byte.
      if (pos >= begin && pos < end) out.push_back(static_cast<std::uint8_t>(w >> (8 * j)));
    }
  }
  return out;
}

// Builds the input for a case name in the reference file. A name without a branch here gives an
// empty vector, which the caller's size check then compares with the size on record.
std::vector<std::uint8_t> build_case(const std::string& name) {
  if (name == "a_random_20MiB") return stream_bytes(0, 20971520);
  if (name == "b_a_first_3MiB_x3") {
    auto a = stream_bytes(0, 3145728);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 3; ++i) out.insert(out.end(), a.begin(), a.end());
    return out;
  }
  if (name == "c_zeros_5MiB") return std::vector<std::uint8_t>(5242880, 0);
  // This slice begins where the 20 MiB case ends, and the next case begins where this one ends, so
  // the three share no bytes.
  if (name == "d_random_700000") return stream_bytes(20971520, 21671520);
  if (name == "e_random_100000") return stream_bytes(21671520, 21771520);
  if (name == "f_extra_odd_tail_above_avg") return stream_bytes(0, 1686929);
  if (name == "g_extra_odd_tail_below_avg") return stream_bytes(13491979, 14066512);
  return {};
}

// A file that can't be opened reads as empty input, on which parse throws, so the calling test
// fails instead of running with no cases.
nlohmann::json reference() {
  std::ifstream in(std::filesystem::path(HALVO_SOURCE_DIR) /
                   "tests/data/fastcdc2020-256k-1m-4m.json");
  return nlohmann::json::parse(in);
}

}  // namespace

TEST(FastCdc, StreamPrefixMatchesGenerator) {
  // If this fails, look at stream_bytes first: failures in the reference cases may then come from
  // wrong input and not from the chunker.
  auto ref = reference();
  auto prefix = stream_bytes(0, 16);
  EXPECT_EQ(encoding::to_hex(prefix), ref["prng"]["stream_prefix_hex"].get<std::string>());
}

TEST(FastCdc, ReproducesEveryReferenceCase) {
  auto ref = reference();
  // build_case has one branch per case, so a case added to the reference file needs a branch there
  // and a new count here.
  ASSERT_EQ(ref["cases"].size(), 7u);
  for (const auto& c : ref["cases"]) {
    std::string name = c["name"];
    SCOPED_TRACE(name);
    auto data = build_case(name);
    ASSERT_EQ(data.size(), c["size"].get<std::size_t>());
    EXPECT_EQ(content_crypto::sha256_hex(data), c["sha256"].get<std::string>());

    // In-memory cutting.
    auto lengths = content::fastcdc_chunks(data);
    // The loop below indexes the reference list by positions in lengths, so the counts must agree
    // before it starts.
    ASSERT_EQ(lengths.size(), c["chunks"].size());
    // Chunks touch one another, so a chunk's offset is the sum of the lengths before it.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const auto& rc = c["chunks"][i];
      EXPECT_EQ(offset, rc["offset"].get<std::size_t>()) << "chunk " << i;
      EXPECT_EQ(lengths[i], rc["length"].get<std::size_t>()) << "chunk " << i;
      EXPECT_EQ(content_crypto::sha256_hex(std::span(data).subspan(offset, lengths[i])),
                rc["sha256"].get<std::string>());
      offset += lengths[i];
    }

    // Streaming through small reads gives the same cuts.
    byte_io::MemoryReader in(data);
    // Returns fewer bytes than asked for, as a reader may. The odd limit keeps the ends of the
    // reads from lining up with power-of-two buffer sizes.
    struct Trickle final : byte_io::ByteReader {
      byte_io::ByteReader& inner;
      explicit Trickle(byte_io::ByteReader& i) : inner(i) {}
      halvolauncher::base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
        return inner.read(dst, std::min<std::size_t>(n, 100003));
      }
    } trickle(in);
    content::FastCdcStream stream(trickle);
    std::size_t i = 0;
    for (;; ++i) {
      auto chunk = stream.next();
      ASSERT_TRUE(chunk.has_value());
      // An empty chunk is the normal end of input; a failure arrives as a result without a value
      // and is caught one line earlier.
      if (chunk->empty()) break;
      ASSERT_LT(i, lengths.size());
      EXPECT_EQ(chunk->size(), lengths[i]);
    }
    // Here i is the number of chunks streamed. The loop alone would accept a stream that ends too
    // early.
    EXPECT_EQ(i, lengths.size());
  }
}

TEST(FastCdc, EmptyInputHasNoChunks) {
  EXPECT_TRUE(content::fastcdc_chunks({}).empty());
  byte_io::MemoryReader in({});
  content::FastCdcStream stream(in);
  auto c = stream.next();
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->empty());
}

// The stream decides a cut from a partly filled buffer when it can; its cuts must stay those of
// the whole input where chunks cross the buffer's end, whatever the reads return.
TEST(FastCdc, StreamCutsEqualWholeInputCutsAcrossRefills) {
  const std::size_t MiB = 1 << 20;
  // In each piece true means zeros and false means noise, followed by the length. In the third
  // case the zeros run from 5 MiB to 777 bytes past the 8 MiB mark.
  const std::vector<halvotest::BytePieces> cases = {
      {"noise", {{false, 30 * MiB + 12345}}},
      // No cut can fall in the zeros: a maximum-size chunk spans the buffer's end.
      {"zeros across the first refill",
       {{false, 7 * MiB + MiB / 2}, {true, 3 * MiB}, {false, 5 * MiB}}},
      // The buffer's tail holds more than the average size and no match.
      {"zeros before the buffer end",
       {{false, 5 * MiB}, {true, 3 * MiB + 777}, {false, 9 * MiB}, {true, 4 * MiB}, {false, 3}}},
      {"one byte past the buffer", {{false, 8 * MiB + 1}}},
      {"zeros only", {{true, 17 * MiB + 5}}},
  };
  for (const auto& c : cases) {
    const auto data = halvotest::join_pieces(
        c.pieces, [](std::size_t at, std::size_t n) { return stream_bytes(at, at + n); });
    const auto whole = content::fastcdc_chunks(data);
    // The first size, 64 MiB, is larger than any case here, so that limit never shortens a read;
    // the other two force many short ones.
    for (std::size_t read_size : {std::size_t(64) << 20, std::size_t(100003), std::size_t(4093)}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(read_size));
      byte_io::MemoryReader in(data);
      struct Limited final : byte_io::ByteReader {
        byte_io::ByteReader& inner;
        // The limit has to be a member because a local class can't use the enclosing function's
        // local variables.
        std::size_t most;
        Limited(byte_io::ByteReader& i, std::size_t m) : inner(i), most(m) {}
        halvolauncher::base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
          return inner.read(dst, std::min(n, most));
        }
      } reads(in, read_size);
      content::FastCdcStream stream(reads);
      std::vector<std::size_t> streamed;
      std::size_t offset = 0;
      for (;;) {
        auto chunk = stream.next();
        ASSERT_TRUE(chunk.has_value());
        if (chunk->empty()) break;
        // This bound must hold before the memcmp, which would otherwise read past the end of data.
        ASSERT_LE(offset + chunk->size(), data.size());
        // Comparing bytes as well as lengths catches a refill that keeps the right cuts but hands
        // out the wrong content.
        ASSERT_EQ(std::memcmp(chunk->data(), data.data() + offset, chunk->size()), 0);
        offset += chunk->size();
        streamed.push_back(chunk->size());
      }
      EXPECT_EQ(streamed, whole);
    }
  }
}
