/*
 * Turns bytes from OpenSSL's generator into hex text, passing a generator failure on as an error.
 */
#include "core/random_token.h"

#include <limits>
#include <vector>

#include <openssl/err.h>
#include <openssl/rand.h>

namespace halvolauncher::core::random_token {

base::Result<std::string> random_hex(std::size_t bytes) {
  // RAND_bytes takes an int count, so a larger request must fail before the cast below.
  if (bytes > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return base::fail("Não foi possível gerar um código aleatório", "too many bytes requested");
  std::vector<unsigned char> raw(bytes);
  if (bytes > 0 && RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1) {
    char why[256];
    ERR_error_string_n(ERR_get_error(), why, sizeof why);
    return base::fail("Não foi possível gerar um código aleatório", why);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char c : raw) {
    // High half first: 0xAF becomes "af".
    out += hex[c >> 4];
    out += hex[c & 0xF];
  }
  return out;
}

}  // namespace halvolauncher::core::random_token
