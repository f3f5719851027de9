#pragma once

// Password hashes and random identifiers of the local backend (OpenSSL).
// A stored hash reads "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>".

#include <cstddef>
#include <string>
#include <string_view>

namespace devserver {

std::string hash_password(std::string_view password, int iterations = 20000);
// False also when the stored text is not a hash of the form above.
bool verify_password(std::string_view password, std::string_view stored);
// `bytes` random bytes from the OpenSSL generator, as lower-case hex.
std::string random_hex(std::size_t bytes);
// A random version-4 UUID in its usual text form.
std::string random_uuid();

}  // namespace devserver
