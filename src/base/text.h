#pragma once

// Text rules shared by every module: Unicode white space, UTF-8 checking and lossy decoding,
// ASCII-only case rules, RFC 3339 time stamps, and the Brazilian number, money and size texts.
// Everything here is pure, thread-safe and never throws; texts are UTF-8 in std::string.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::base::text {

// ---- Unicode white space ---------------------------------------------------------------------

// True for exactly the Unicode White_Space set: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. (U+180E and U+200B are not in it.)
bool is_white_space(char32_t c);

// The text without white space at one or both ends; a view into the argument. Invalid UTF-8 is
// never white space, so it stops the trimming and is kept.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// The pieces between runs of white space, empty pieces dropped (views into the argument).
std::vector<std::string_view> split_white_space(std::string_view s);

bool contains_white_space(std::string_view s);
// Empty or white space only.
bool is_blank(std::string_view s);

// ---- UTF-8 -----------------------------------------------------------------------------------

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One step of decoding at byte offset `pos` (pos < s.size()). A well-formed sequence gives its
// scalar value; an ill-formed one gives U+FFFD with `valid` false and `length` covering its
// maximal subpart (the longest prefix of a well-formed sequence, at least one byte), which is the
// Unicode-recommended unit of replacement.
struct Decoded {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Decoded decode_next(std::string_view s, std::size_t pos);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut short.
bool is_valid_utf8(std::string_view s);

// The text with each ill-formed maximal subpart replaced by U+FFFD; valid text is returned as is.
std::string decode_utf8_lossy(std::string_view s);

// Appends the UTF-8 form of a scalar value (a surrogate or a value above U+10FFFF appends U+FFFD).
void append_utf8(std::string& out, char32_t c);

// The bytes of the first character (code point) of the text; empty for an empty text.
std::string_view first_character(std::string_view s);

// The first `max` characters (code points) of the text, cut on a character boundary (an
// ill-formed subpart counts as one character); reads no further than the cut.
std::string_view character_prefix(std::string_view s, std::size_t max);

// The initial shown for a name: its first character with ASCII a-z upper-cased and every other
// character unchanged; `fallback` when the name is empty.
std::string initial(std::string_view name, std::string_view fallback);

// ---- ASCII-only case rules -------------------------------------------------------------------

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

// Only A-Z / a-z change; every other byte (all of non-ASCII text included) is kept.
std::string to_ascii_lower(std::string_view s);
std::string to_ascii_upper(std::string_view s);
// Same length and equal bytes after ASCII lower-casing.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// ---- RFC 3339 time stamps --------------------------------------------------------------------

// A calendar date and time of day (proleptic Gregorian).
struct CivilTime {
  std::int64_t year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

bool is_leap_year(std::int64_t year);
int days_in_month(std::int64_t year, int month);
// Days since 1970-01-01 of a valid date, and back.
std::int64_t days_from_civil(std::int64_t year, int month, int day);
CivilTime civil_from_unix(std::int64_t unix_seconds);
// The civil time in the system's local time zone (its rules for that instant); none when the
// system cannot convert it.
std::optional<CivilTime> local_civil_from_unix(std::int64_t unix_seconds);

// An instant read from an RFC 3339 text, with the offset it was written in.
struct Timestamp {
  std::int64_t unix_seconds = 0;    // whole seconds since 1970-01-01T00:00:00Z (floor)
  std::uint32_t nanoseconds = 0;    // 0..999,999,999 after unix_seconds
  std::int32_t offset_seconds = 0;  // the written UTC offset, east positive

  static Timestamp from(std::chrono::system_clock::time_point t);
  std::chrono::sys_seconds seconds_point() const {
    return std::chrono::sys_seconds(std::chrono::seconds(unix_seconds));
  }
  // The date and time as written (in the timestamp's own offset).
  CivilTime civil_in_own_offset() const { return civil_from_unix(unix_seconds + offset_seconds); }

  bool operator==(const Timestamp&) const = default;
};

// Whole seconds from `from` to `to`, truncated toward zero (negative when `to` is earlier).
std::int64_t elapsed_seconds(const Timestamp& from, const Timestamp& to);

// Parses "YYYY-MM-DD" + ("T" | "t" | " ") + "hh:mm:ss" + optional ("." digits) + ("Z" | "z" |
// "+hh:mm" | "-hh:mm"), nothing before or after. Dates must exist (29 February only in leap
// years); hours 00-23, minutes 00-59, seconds 00-60 (a leap second counts as :59 of the same
// minute); offsets up to 23:59. Fractions beyond nanoseconds are cut off.
Result<Timestamp> parse_rfc3339(std::string_view s);

// ---- Numbers, money and sizes ----------------------------------------------------------------

// `value` with exactly `decimals` digits after the separator, correctly rounded (independent of
// the process locale): format_fixed(1.5, 1, ',') == "1,5".
std::string format_fixed(double value, int decimals, char separator = '.');

// An amount in cents as reais with two decimals and a decimal comma, no thousands separator,
// computed exactly: 123456 -> "1234,56", -5 -> "-0,05".
std::string format_cents(std::int64_t cents);
// "R$ " + format_cents: 2500 -> "R$ 25,00".
std::string format_reais(std::int64_t cents);

// Exact sums and differences of cents; none on overflow.
std::optional<std::int64_t> add_cents(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> subtract_cents(std::int64_t a, std::int64_t b);

// Size of a transfer (progress lines, download figures): below 1024 "n B"; below 2^20 n/1024 with
// no decimals + " KB"; below 2^30 n/2^20 with one decimal + " MB"; else n/2^30 with two decimals
// + " GB". Decimal point, rounded: 1536 -> "2 KB", 5767168 -> "5.5 MB".
std::string format_size(std::uint64_t bytes);
// Size of a disk or memory amount: below 1024 "n B"; else n / 1024^k for the largest k (1..4)
// with 1024^k <= n, one decimal + " KB" / " MB" / " GB" / " TB": 1099511627775 -> "1024.0 GB".
std::string format_disk_size(std::uint64_t bytes);

// Lower-cases one Unicode scalar value by the C library's simple case mapping (C.UTF-8); values
// the tables do not know are returned unchanged.
char32_t to_lower_simple(char32_t c);

}  // namespace halvolauncher::base::text
