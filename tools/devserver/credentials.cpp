/*
 * Turns passwords into salted PBKDF2-SHA256 text, checks them against it, and makes random hex
 * strings and UUIDs. Hashing and checking share pbkdf2(), while salts, hex strings and UUIDs draw
 * on random_bytes(). Both helpers throw when OpenSSL reports failure.
 */
#include "credentials.h"

#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "http_types.h"

namespace devserver {

namespace {

std::string to_hex(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high four bits go first, so 0xa7 becomes "a7".
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

std::vector<unsigned char> random_bytes(std::size_t n) {
  std::vector<unsigned char> buf(n);
  if (RAND_bytes(buf.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("RAND_bytes failed");
  return buf;
}

std::vector<unsigned char> pbkdf2(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations) {
  std::vector<unsigned char> out(32);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(out.size()), out.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

}  // namespace

std::string hash_password(std::string_view password, int iterations) {
  auto salt = random_bytes(16);
  auto hash = pbkdf2(password, salt, iterations);
  // The iteration count is stored in the text, so hashes made with a different count still verify.
  return "pbkdf2_sha256$" + std::to_string(iterations) + "$" + to_hex(salt.data(), salt.size()) +
         "$" + to_hex(hash.data(), hash.size());
}

bool verify_password(std::string_view password, std::string_view stored) {
  constexpr std::string_view prefix = "pbkdf2_sha256$";
  if (stored.substr(0, prefix.size()) != prefix) return false;
  stored.remove_prefix(prefix.size());
  // Once the prefix is gone, "20000$ab$cd" gives d1 = 5 and d2 = 8: the salt is "ab" and the hash
  // is "cd".
  auto d1 = stored.find('$');
  if (d1 == std::string_view::npos) return false;
  auto d2 = stored.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  int iterations = 0;
  for (char c : stored.substr(0, d1)) {
    // Testing the bound before multiplying keeps the count at or below 100000009, which fits an
    // int.
    if (c < '0' || c > '9' || iterations > 10'000'000) return false;
    iterations = iterations * 10 + (c - '0');
  }
  auto salt = hex_decode(stored.substr(d1 + 1, d2 - d1 - 1));
  auto expected = hex_decode(stored.substr(d2 + 1));
  // An empty count field leaves 0 and is refused here. The 32 is the output size of pbkdf2(), so
  // the comparison below stays within both buffers.
  if (iterations < 1 || !salt || !expected || expected->size() != 32) return false;
  auto actual =
      pbkdf2(password, std::vector<unsigned char>(salt->begin(), salt->end()), iterations);
  // The time taken does not depend on where the first difference lies.
  return CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

std::string random_hex(std::size_t bytes) {
  auto buf = random_bytes(bytes);
  return to_hex(buf.data(), buf.size());
}

std::string random_uuid() {
  auto b = random_bytes(16);
  // The version digit becomes 4: 0xb7 turns into 0x47.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  // The top two bits become 10, so this byte's first hex digit is 8, 9, a or b.
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string hex = to_hex(b.data(), b.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace devserver
