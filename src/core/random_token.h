#pragma once

// Secret tokens and endpoint suffixes from the operating system's random source (OpenSSL's
// generator, seeded by the OS). A generator failure is an error, never a weaker token.

#include <cstddef>
#include <string>

#include "base/error.h"

namespace halvolauncher::core::random_token {

// `bytes` random bytes as 2 * bytes lower-case hexadecimal digits.
base::Result<std::string> random_hex(std::size_t bytes);

}  // namespace halvolauncher::core::random_token
