// Whole-file objects: decryption and Zstandard decoding into the target file, with the size cap.
#include "core/downloader/decode.h"

#include <gtest/gtest.h>

#include "core/byte_io.h"
#include "core/content/zstd.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/engine.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {
// The first term repeats every 256 bytes, so the data compresses well; i >> 11 changes the pattern
// every 2048 bytes, so a block written to the wrong place is noticed.
Bytes sample(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 11));
  return b;
}
}  // namespace

TEST(DecodeWholeFile, EncryptedCompressedPlainAndCaps) {
  halvotest::TempDir dir;
  content_crypto::ContentKey key;
  key.fill(9);
  auto plain = sample(3u << 20);
  auto z = *content::compress(plain, 3);
  // Compressed first, then encrypted, under the name with the .zst ending. Decoding has to go the
  // other way round: decrypt, then decompress.
  auto enc_z = *content_crypto::encrypt_object(key, "data/big.bin.zst", z);
  auto enc = *content_crypto::encrypt_object(key, "data/big.bin", plain);
  ASSERT_TRUE(byte_io::write_file_atomic(dir / "ez", enc_z).has_value());
  ASSERT_TRUE(byte_io::write_file_atomic(dir / "e", enc).has_value());
  ASSERT_TRUE(byte_io::write_file_atomic(dir / "z", z).has_value());

  // src is the file on disk and name the object's name, which has to match the one it was sealed
  // under. The two are independent, as "ez" and "data/big.bin.zst" show.
  struct Case {
    const char* src;
    bool with_key;
    const char* name;
    bool zstd;
  } cases[] = {{"ez", true, "data/big.bin.zst", true},
               {"e", true, "data/big.bin", false},
               {"z", false, "x.zst", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    // Left empty for an object that is stored without encryption.
    std::optional<content_crypto::ContentKey> k;
    if (c.with_key) k = key;
    auto out = dir / (std::string(c.src) + ".out");
    // The cap is exactly the size of the content, which must still pass: the limit is inclusive.
    auto s = downloader::decode_whole_file(dir / c.src, out, k, c.name, c.zstd, plain.size());
    ASSERT_TRUE(s.has_value()) << s.error().chain();
    EXPECT_EQ(*byte_io::read_whole_file(out), plain);
    // The largest size a manifest may give is no limit at all.
    auto largest =
        downloader::decode_whole_file(dir / c.src, out, k, c.name, c.zstd, ~std::uint64_t(0));
    // A limit worked out as cap + 1 would wrap to 0 here and refuse everything.
    ASSERT_TRUE(largest.has_value()) << largest.error().chain();
    EXPECT_EQ(*byte_io::read_whole_file(out), plain);
    // One byte less allowed: refused.
    auto capped =
        downloader::decode_whole_file(dir / c.src, out, k, c.name, c.zstd, plain.size() - 1);
    // Holds for the three kinds alike, so the cap also applies where nothing is decompressed.
    EXPECT_FALSE(capped.has_value());
  }

  auto wrong_name =
      downloader::decode_whole_file(dir / "e", dir / "o", key, "other", false, plain.size());
  // The key is right and only the name differs, which is enough for the authentication to fail.
  ASSERT_FALSE(wrong_name.has_value());
  EXPECT_EQ(wrong_name.error().message(), "Erro ao descriptografar conteúdo");
  auto missing = downloader::decode_whole_file(dir / "nope", dir / "o", key, "n", false, 10);
  EXPECT_TRUE(missing.error().message().starts_with("Falha ao abrir "));
  // Parentheses, not braces: a hundred bytes of value 1, where braces would give two bytes. They
  // do not start like a Zstandard frame, so decoding fails at its beginning, before the cap of 10
  // matters.
  Bytes junk(100, 1);
  ASSERT_TRUE(byte_io::write_file_atomic(dir / "junk", junk).has_value());
  auto bad =
      downloader::decode_whole_file(dir / "junk", dir / "o", std::nullopt, "j.zst", true, 10);
  EXPECT_TRUE(bad.error().message().starts_with("Erro ao inicializar descompressor Zstd: "));
  auto no_dir = downloader::decode_whole_file(dir / "z", dir / "no/such/dir/o", std::nullopt,
                                              "z.zst", true, plain.size());
  // Missing parent folders are not created for the target; the caller has to do that first.
  EXPECT_TRUE(no_dir.error().message().starts_with("Falha ao criar "));
}

// Chunk objects of every kind decoded one after another through the same two buffers, as a
// chunk worker does: each leaves exactly its chunk, longer or shorter than the one before, and a
// chunk that is too long or sealed under another name is still refused with buffers that have
// room to spare.
TEST(DecodeFetchedChunk, ReusedBuffersHoldEachKindOfObject) {
  content_crypto::ContentKey key;
  key.fill(5);
  // Declared outside both loops, so size, capacity and old content carry over from one object to
  // the next.
  Bytes plain_buf, out;
  // Long, short, then medium: after 900000 bytes, a decoder that does not shrink the output would
  // leave old bytes behind the 2000 new ones.
  for (std::size_t size : {900000u, 2000u, 400000u}) {
    const auto plain = sample(size);
    const auto z = *content::compress(plain, 1);
    // Unlike decode_whole_file, the call below takes no flag for compression, so the .zst ending
    // of the name is what tells the two forms apart.
    struct Case {
      std::string name;
      Bytes object;
      std::optional<content_crypto::ContentKey> key;
    } cases[] = {
        {"chunks/a.zst", *content_crypto::encrypt_object(key, "chunks/a.zst", z), key},
        {"chunks/a", *content_crypto::encrypt_object(key, "chunks/a", plain), key},
        {"chunks/b.zst", z, std::nullopt},
        {"chunks/b", plain, std::nullopt},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + " " + std::to_string(size));
      auto s = downloader::decode_fetched_chunk_into(c.name, c.object, c.key, plain.size(),
                                                     plain_buf, out);
      ASSERT_TRUE(s.has_value()) << s.error().chain();
      EXPECT_EQ(out, plain);
      // The variant that returns its own buffer must give the same bytes.
      EXPECT_EQ(*downloader::decode_fetched_chunk(c.name, c.object, c.key, plain.size()), plain);
    }
    // out has just held the full chunk, so its memory would be large enough. The refusal has to
    // come from the size passed in, not from the buffer's room.
    EXPECT_FALSE(downloader::decode_fetched_chunk_into("chunks/b.zst", z, std::nullopt,
                                                       plain.size() - 1, plain_buf, out)
                     .has_value());
    // Sealed as chunks/a.zst but presented as chunks/other.zst with the right key: a chunk served
    // in place of another is refused even though its bytes are intact.
    auto sealed = *content_crypto::encrypt_object(key, "chunks/a.zst", z);
    auto renamed = downloader::decode_fetched_chunk_into("chunks/other.zst", sealed, key,
                                                         plain.size(), plain_buf, out);
    ASSERT_FALSE(renamed.has_value());
    EXPECT_EQ(renamed.error().message(), "Falha ao descriptografar bloco");
  }
}
