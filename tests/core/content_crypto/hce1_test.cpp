// HCE1: layout, segment flags, truncation, tampering, wrong key or name.
#include "core/content_crypto/hce1.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/byte_io.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content_crypto;

namespace {

// Fills the whole key with one byte, so different values give different keys and a test can build
// the same key again.
ContentKey key_of(std::uint8_t v) {
  ContentKey k;
  k.fill(v);
  return k;
}

// i * 131 alone repeats every 256 bytes, which would make all 4096-byte segments equal and hide a
// mix-up between them. i >> 9 grows by 8 from one segment to the next, so neighbouring segments
// differ.
Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  return b;
}

// The smallest segment size the format accepts; 4095 is refused further down.
constexpr std::uint32_t S = 4096;

std::string error_text(const Result<Bytes>& r) { return r.has_value() ? "ok" : r.error().chain(); }

// The size is stored little-endian in bytes 4 to 7, right after the magic: 4096 becomes 00 10 00
// 00.
void set_segment_size(Bytes& obj, std::uint32_t s) {
  obj[4] = s & 0xff;
  obj[5] = (s >> 8) & 0xff;
  obj[6] = (s >> 16) & 0xff;
  obj[7] = (s >> 24) & 0xff;
}

}  // namespace

TEST(Hce1, RoundTripsAcrossSegmentBoundaries) {
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(S - 1), std::size_t(S),
                        std::size_t(S + 1), std::size_t(3 * S), std::size_t(5 * S + 77)}) {
    SCOPED_TRACE(n);
    auto plain = pattern(n);
    auto obj = encrypt_object(key_of(7), "chunks/a.zst", plain, S);
    ASSERT_TRUE(obj.has_value());
    EXPECT_EQ(obj->size(), encrypted_length(n, S));
    EXPECT_EQ(std::memcmp(obj->data(), "HCE1", 4), 0);
    auto back = decrypt_chunk(key_of(7), "chunks/a.zst", *obj);
    ASSERT_TRUE(back.has_value()) << back.error().chain();
    EXPECT_EQ(*back, plain);
  }
}

TEST(Hce1, EmptyObjectAndExactMultiple) {
  auto empty = encrypt_object(key_of(1), "x", {}, S);
  // 16 bytes of header and a 16-byte tag: an empty object still has one segment, with no content,
  // so that its end is authenticated too.
  ASSERT_EQ(empty->size(), 32u);
  EXPECT_TRUE(decrypt_chunk(key_of(1), "x", *empty)->empty());
  // Body of exactly 2 * (S + 16): two full segments, the second flagged last.
  auto two = encrypt_object(key_of(1), "x", pattern(2 * S), S);
  ASSERT_EQ(two->size(), 16 + 2 * (S + 16));
  EXPECT_EQ(decrypt_chunk(key_of(1), "x", *two)->size(), 2 * S);
}

TEST(Hce1, FailuresBeforeDecryption) {
  // Sealed with 8192 so that both limits tried below, 4096 among them, really change the header.
  // With S the 4096 case would write back the same bytes and decrypt.
  auto obj = *encrypt_object(key_of(1), "name", pattern(100), 2 * S);
  // One byte less than the smallest possible object of 32 bytes.
  auto r = decrypt_chunk(key_of(1), "name", std::span(obj).first(31));
  EXPECT_EQ(error_text(r), "Arquivo criptografado truncado: name");
  auto magic = obj;
  magic[3] = '2';
  EXPECT_EQ(error_text(decrypt_chunk(key_of(1), "name", magic)),
            "Formato de conteúdo criptografado desconhecido: name");
  for (std::uint32_t s : {4095u, 67108865u, 0u}) {
    auto bad = obj;
    set_segment_size(bad, s);
    EXPECT_EQ(error_text(decrypt_chunk(key_of(1), "name", bad)),
              "Tamanho de segmento inválido em name");
  }
  // The limits themselves are accepted (the authentication then fails, as the header changed).
  for (std::uint32_t s : {4096u, 67108864u}) {
    // The 116 bytes after the header fit in one segment under either limit, so the length raises
    // no error first and only the authentication can fail.
    auto edge = obj;
    set_segment_size(edge, s);
    EXPECT_NE(error_text(decrypt_chunk(key_of(1), "name", edge)).find(kAuthFailed),
              std::string::npos);
  }
}

TEST(Hce1, SegmentSizeLimitsDecryptWhenSealedWithThem) {
  for (std::uint32_t s : {4096u, 67108864u}) {
    // 5000 bytes make two segments of 4096 and 904 bytes at the lower limit, and a single one at
    // the upper.
    auto plain = pattern(5000);
    auto obj = encrypt_object(key_of(2), "n", plain, s);
    ASSERT_TRUE(obj.has_value());
    EXPECT_EQ(*decrypt_chunk(key_of(2), "n", *obj), plain);
  }
}

TEST(Hce1, TamperingFailsAuthentication) {
  auto plain = pattern(3 * S);
  auto obj = *encrypt_object(key_of(3), "chunks/c1", plain, S);
  // A full segment as stored: 4096 bytes of ciphertext and its 16-byte tag. Segment i starts at 16
  // + i * seg.
  const std::size_t seg = S + 16;
  auto expect_auth = [&](const Bytes& o, const ContentKey& k, std::string_view name) {
    auto r = decrypt_chunk(k, name, o);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Falha ao descriptografar bloco");
    EXPECT_NE(r.error().chain().find(kAuthFailed), std::string::npos) << r.error().chain();
  };
  expect_auth(obj, key_of(4), "chunks/c1");  // wrong key
  expect_auth(obj, key_of(3), "chunks/c2");  // served under another name
  auto reserved = obj;
  reserved[15] ^= 1;
  expect_auth(reserved, key_of(3), "chunks/c1");  // reserved byte is authenticated
  auto swapped = obj;
  // Swaps the first two of three segments. Both are full and neither is the last, so only their
  // position can give them away.
  std::swap_ranges(swapped.begin() + 16, swapped.begin() + 16 + seg, swapped.begin() + 16 + seg);
  expect_auth(swapped, key_of(3), "chunks/c1");  // reordered segments
  // What is left is a well-formed length of two full segments, but the second was not sealed as
  // the last one.
  Bytes dropped(obj.begin(), obj.end() - seg);
  expect_auth(dropped, key_of(3), "chunks/c1");  // last segment dropped: no last flag
  auto flipped = obj;
  flipped[16 + seg + 5] ^= 0x80;
  expect_auth(flipped, key_of(3), "chunks/c1");  // altered ciphertext
}

TEST(Hce1, ShortFinalSegmentIsTruncated) {
  auto obj = *encrypt_object(key_of(5), "n", pattern(2 * S), S);
  // Header, first segment and 10 bytes of the second. That is less than a tag, so the rest is
  // reported as truncated and not as a failed authentication.
  Bytes cut(obj.begin(), obj.begin() + 16 + (S + 16) + 10);
  auto r = decrypt_chunk(key_of(5), "n", cut);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().chain().find(kSegmentTruncated), std::string::npos) << r.error().chain();
}

TEST(Hce1, FileSourceThatShrinksIsContentTruncated) {
  halvotest::TempDir dir;
  auto plain = pattern(4 * S + 3);
  auto obj = *encrypt_object(key_of(6), "f.bin", plain, S);
  auto path = dir / "obj";
  ASSERT_TRUE(byte_io::write_file_atomic(path, obj).has_value());

  // Whole object through the file reader.
  {
    auto reader = byte_io::FileReader::open(path);
    auto dec = open_encrypted(key_of(6), "f.bin", std::move(*reader), obj.size());
    ASSERT_TRUE(dec.has_value());
    // The 10 spare bytes show up a decoder that returns too much. They also keep the last read
    // from asking for 0 bytes, so a result of 0 really means the end.
    Bytes out(plain.size() + 10);
    std::size_t used = 0;
    for (;;) {
      // 1000 does not divide 4096, so reads end in the middle of segments and the decoder has to
      // keep the remainder for the next call.
      auto n = (*dec)->read(out.data() + used, std::min<std::size_t>(1000, out.size() - used));
      ASSERT_TRUE(n.has_value());
      if (*n == 0) break;
      used += *n;
    }
    out.resize(used);
    EXPECT_EQ(out, plain);
  }
  // Opened with the old length after the file lost its tail.
  std::filesystem::resize_file(path, obj.size() - 100);
  // The last segment takes 3 + 16 = 19 bytes, so the 100 lost bytes reach 81 bytes into the fourth
  // one.
  auto reader = byte_io::FileReader::open(path);
  auto dec = open_encrypted(key_of(6), "f.bin", std::move(*reader), obj.size());
  // Opening still succeeds, since the header is intact and the length passed in is the old one;
  // the loss only shows while reading.
  ASSERT_TRUE(dec.has_value());
  Bytes out(1 << 16);
  Result<std::size_t> n = 0;
  do n = (*dec)->read(out.data(), out.size());
  while (n && *n > 0);
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().message(), kContentTruncated);
}
