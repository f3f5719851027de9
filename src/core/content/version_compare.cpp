/*
 * Reduces each version text to three numbers and compares them from left to right, so "v1.9.5" is
 * older than "1.10.0", while "1.2.0-beta" and "1.2.0" count as equal.
 */
#include "core/content/version_compare.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace halvolauncher::core::content {

namespace {

std::uint32_t piece_value(std::string_view piece) {
  piece = piece.substr(0, piece.find('-'));
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so `v` is below 2^32 before the next multiplication and a long
    // digit string cannot wrap the 64-bit value.
    if (v > 0xffffffffull) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

std::array<std::uint32_t, 3> triple(std::string_view text) {
  text = base::text::trim(text);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::array<std::uint32_t, 3> t{0, 0, 0};
  std::size_t start = 0;
  // `start` may equal the length: the third piece of "1.2." is empty and reads as 0.
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    t[i] = piece_value(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + 1;
  }
  return t;
}

}  // namespace

bool version_is_older(std::string_view a, std::string_view b) { return triple(a) < triple(b); }

}  // namespace halvolauncher::core::content
