#pragma once

// SHA-256 and random bytes of the content pipeline (OpenSSL EVP).
// Digest texts are 64 lowercase hexadecimal digits; manifest digests are compared with
// digest_text_equal (same length, ASCII letter case ignored).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace halvolauncher::core::content_crypto {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256. Not copyable; reset() starts over.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  Sha256(Sha256&& other) noexcept : ctx_(other.ctx_) { other.ctx_ = nullptr; }

  void update(const void* data, std::size_t n);
  void update(std::span<const std::uint8_t> data) { update(data.data(), data.size()); }
  Digest finish();  // also resets
  void reset();

 private:
  EVP_MD_CTX* ctx_;
};

Digest sha256(std::span<const std::uint8_t> data);
std::string sha256_hex(std::span<const std::uint8_t> data);
inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Same length and equal ignoring ASCII letter case.
bool digest_text_equal(std::string_view a, std::string_view b);

// Cryptographically strong random bytes.
base::Result<Bytes> random_bytes(std::size_t n);

}  // namespace halvolauncher::core::content_crypto
