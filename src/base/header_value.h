#pragma once

// HTTP header values: whether a text may be sent as one (no byte below 0x20 other than tab, and
// no 0x7F: a token holding a line break could otherwise inject headers), and the bearer
// credential built from a session token. Pure; any thread.

#include <string>
#include <string_view>

#include "base/error.h"

namespace halvolauncher::base::header_value {

inline constexpr std::string_view kInvalidTokenText = "Token inválido para cabeçalho HTTP";

constexpr bool is_valid_header_value(std::string_view v) {
  for (unsigned char c : v)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// The Authorization value "Bearer <token>" (the token as it is). Fails with kInvalidTokenText
// when the token cannot be sent in a header.
inline Result<std::string> bearer(std::string_view token) {
  if (!is_valid_header_value(token)) return fail(std::string(kInvalidTokenText));
  return "Bearer " + std::string(token);
}

}  // namespace halvolauncher::base::header_value
