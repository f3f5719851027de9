#pragma once

// HCE1, the encrypted form of content objects (scheme "hce1-aes256gcm"):
//   "HCE1" | segment size S (u32 LE, 4 KiB..64 MiB) | nonce prefix (7) | reserved (1) | segments
// Every segment but the last holds S bytes of AES-256-GCM ciphertext and its 16-byte tag; the
// last holds 0..S bytes and its tag. Segment i is sealed with the nonce prefix | i (u32 BE) |
// last flag (0x01 on the last segment), and with the 16 header bytes followed by the object's
// name as associated data, so truncation, reordering and renaming all fail authentication.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/byte_io.h"
#include "core/content_crypto/digest.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace halvolauncher::core::content_crypto {

using ContentKey = std::array<std::uint8_t, 32>;
struct ReaderSetup;

inline constexpr std::uint32_t kMinSegmentSize = 4096;
inline constexpr std::uint32_t kMaxSegmentSize = 64u << 20;
inline constexpr std::uint32_t kDefaultSegmentSize = 1u << 20;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kTagSize = 16;

inline constexpr std::string_view kSegmentTruncated = "segmento truncado";
inline constexpr std::string_view kContentTruncated = "conteúdo truncado";
inline constexpr std::string_view kAuthFailed =
    "falha de autenticação do conteúdo (arquivo corrompido, adulterado ou chave incorreta)";

// The decrypting reader of one object. Memory use: one sealed and one plaintext segment.
class EncryptedContentReader final : public byte_io::ByteReader {
 public:
  ~EncryptedContentReader() override;
  // read_segment: hands out plaintext; 0 at the end. After an error the reader is not read again.
  base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override;

 private:
  friend base::Result<std::unique_ptr<EncryptedContentReader>> open_encrypted(
      const ContentKey&, std::string_view, std::unique_ptr<byte_io::ByteReader>, std::uint64_t);
  friend base::Result<std::size_t> decrypt_chunk_into(const ContentKey&, std::string_view,
                                                      std::span<const std::uint8_t>,
                                                      std::span<std::uint8_t>);
  friend struct ReaderSetup;
  EncryptedContentReader() = default;
  base::Status open_next(std::uint8_t* direct, std::size_t room, std::size_t& written);

  EVP_CIPHER_CTX* ctx_ = nullptr;
  std::unique_ptr<byte_io::ByteReader> source_;
  byte_io::MemoryReader* memory_source_ = nullptr;  // source_ when it hands out its own bytes
  std::span<const std::uint8_t> memory_;            // memory source when source_ is null
  std::size_t memory_pos_ = 0;
  std::uint32_t segment_size_ = 0;
  std::uint64_t remaining_ = 0;
  Bytes aad_;
  std::array<std::uint8_t, 7> prefix_{};
  std::uint64_t counter_ = 0;
  Bytes sealed_;
  Bytes plain_;
  std::size_t plain_pos_ = 0;
  std::size_t plain_len_ = 0;
  bool finished_ = false;
};

// Reads and checks the header of an object of `length` bytes read from `source`.
base::Result<std::unique_ptr<EncryptedContentReader>> open_encrypted(
    const ContentKey& key, std::string_view name, std::unique_ptr<byte_io::ByteReader> source,
    std::uint64_t length);

// Decrypts one object held in memory; errors of the segments become "Falha ao descriptografar
// bloco".
base::Result<Bytes> decrypt_chunk(const ContentKey& key, std::string_view name,
                                  std::span<const std::uint8_t> object);
// The same into the caller's buffer (no copy of either side); `out` must hold the plaintext
// (at most the object's length). Returns the plaintext's length.
base::Result<std::size_t> decrypt_chunk_into(const ContentKey& key, std::string_view name,
                                             std::span<const std::uint8_t> object,
                                             std::span<std::uint8_t> out);

// The writing side (contentpack, tests). A random nonce prefix per object; reserved byte 0.
base::Result<Bytes> encrypt_object(const ContentKey& key, std::string_view name,
                                   std::span<const std::uint8_t> plain,
                                   std::uint32_t segment_size = kDefaultSegmentSize);
// Streams `plain_length` bytes of `in` into `out` as one object.
base::Status encrypt_stream(const ContentKey& key, std::string_view name, byte_io::ByteReader& in,
                            std::uint64_t plain_length, byte_io::ByteWriter& out,
                            std::uint32_t segment_size = kDefaultSegmentSize);
// Length of the object that holds `plain_length` bytes.
std::uint64_t encrypted_length(std::uint64_t plain_length,
                               std::uint32_t segment_size = kDefaultSegmentSize);

}  // namespace halvolauncher::core::content_crypto
