/*
 * Wraps OpenSSL's EVP digest calls as an incremental hasher and one-shot helpers, which share one
 * fetched SHA-256 method. A hasher's context is initialised on construction and again after each
 * finish, so one object can hash several messages in turn.
 */
#include "core/content_crypto/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "base/encoding.h"
#include "base/text.h"

namespace halvolauncher::core::content_crypto {

namespace {

// Fetched once: an explicit fetch avoids OpenSSL's per-init implicit lookup.
const EVP_MD* sha256_md() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  // If the fetch yields null, the built-in EVP_sha256 object is used instead.
  return md ? md : EVP_sha256();
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, sha256_md(), nullptr) != 1) throw std::bad_alloc();
}

// A moved-from hasher holds null here, which EVP_MD_CTX_free accepts.
Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(const void* data, std::size_t n) {
  // Empty input returns before OpenSSL sees the pointer, so null with length zero is fine.
  if (n) EVP_DigestUpdate(ctx_, data, n);
}

Digest Sha256::finish() {
  Digest d{};
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx_, d.data(), &len);
  reset();
  return d;
}

void Sha256::reset() { EVP_DigestInit_ex(ctx_, sha256_md(), nullptr); }

Digest sha256(std::span<const std::uint8_t> data) {
  Digest d{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), d.data(), &len, sha256_md(), nullptr);
  return d;
}

std::string sha256_hex(std::span<const std::uint8_t> data) {
  return base::encoding::to_hex(sha256(data));
}

bool digest_text_equal(std::string_view a, std::string_view b) {
  return base::text::equals_ignore_ascii_case(a, b);
}

base::Result<Bytes> random_bytes(std::size_t n) {
  Bytes out(n);
  if (n && RAND_bytes(out.data(), static_cast<int>(n)) != 1)
    return base::fail("Gerador aleatório indisponível");
  return out;
}

}  // namespace halvolauncher::core::content_crypto
