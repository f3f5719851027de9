#pragma once

// Whether a text may be sent as an HTTP header value: no byte below 0x20 other than tab, and
// no 0x7F (a token holding a line break could otherwise inject headers).

#include <string_view>

namespace halvolauncher::core::header_value {

constexpr bool is_valid_header_value(std::string_view v) {
  for (unsigned char c : v)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

}  // namespace halvolauncher::core::header_value
