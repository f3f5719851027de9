/*
 * Implements the text rules on two small cores: a forward UTF-8 decoder and integer calendar
 * arithmetic. Trimming, splitting, prefix cutting and lossy decoding walk a string by the unit
 * lengths decode_next reports, so they agree on where characters begin and how broken bytes are
 * grouped. RFC 3339 parsing checks the fields, then converts the date to a day count and subtracts
 * the written offset; civil_from_unix goes the other way. Sizes go through format_fixed, while
 * money stays in integers. The one piece of lasting state is the locale handle in to_lower_simple.
 */
#include "base/text.h"

#include <array>
#include <charconv>
#include <ctime>
#include <limits>

#include <locale.h>
#include <wctype.h>

namespace halvolauncher::base::text {

// ---- Unicode white space ---------------------------------------------------------------------

bool is_white_space(char32_t c) {
  // ASCII is settled in these first two tests, so the switch is reached from U+0085 up.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Calls f(start, length, is_space) for each decoded unit of s.
template <class F>
void for_each_unit(std::string_view s, F&& f) {
  // The callback returns false to stop the walk. An ill-formed unit is reported as not being white
  // space, and since a unit is at least one byte long the loop makes progress on any input.
  std::size_t pos = 0;
  while (pos < s.size()) {
    Decoded d = decode_next(s, pos);
    if (!f(pos, d.length, d.valid && is_white_space(d.code_point))) return;
    pos += d.length;
  }
}

}  // namespace

std::string_view trim_start(std::string_view s) {
  // Starting at the end makes an empty or all-white text yield an empty view, because the callback
  // then never sets begin.
  std::size_t begin = s.size();
  for_each_unit(s, [&](std::size_t pos, std::size_t, bool space) {
    if (space) return true;
    begin = pos;
    return false;
  });
  return s.substr(begin);
}

std::string_view trim_end(std::string_view s) {
  // Decoding runs forward, so the whole text is scanned and end moves past each non-space unit;
  // the last one wins. Inner spaces are kept: "a b " ends at 3.
  std::size_t end = 0;
  for_each_unit(s, [&](std::size_t pos, std::size_t len, bool space) {
    if (!space) end = pos + len;
    return true;
  });
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> parts;
  // npos means that no piece is open. A space closes the open piece, if there is one, so
  // neighbouring spaces produce no empty pieces.
  std::size_t start = std::string_view::npos;
  for_each_unit(s, [&](std::size_t pos, std::size_t, bool space) {
    if (space) {
      if (start != std::string_view::npos) parts.push_back(s.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    return true;
  });
  // A piece that runs to the end of the text has no space after it to close it.
  if (start != std::string_view::npos) parts.push_back(s.substr(start));
  return parts;
}

bool contains_white_space(std::string_view s) {
  bool found = false;
  for_each_unit(s, [&](std::size_t, std::size_t, bool space) {
    // The walk stops at the first space, so the value left here is that of the last unit visited.
    found = space;
    return !space;
  });
  return found;
}

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

// ---- UTF-8 -----------------------------------------------------------------------------------

Decoded decode_next(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  // Callers must pass pos below s.size(), since the lead byte is read without a check.
  if (lead < 0x80) return {lead, 1, true};

  // Length and the allowed range of the second byte, per the table of well-formed sequences
  // (this is what excludes overlong forms, surrogates and values above U+10FFFF).
  std::size_t need;
  // Narrowed below for four leads. For example ED A0 80 would encode a surrogate; A0 is above the
  // 9F limit, so decoding fails with length 1.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    value = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    // Continuation bytes 80..BF, C0, C1 and F5..FF cannot start a sequence, so one byte is
    // consumed.
    return {kReplacementCharacter, 1, false};
  }

  std::size_t len = 1;
  while (len < need) {
    // On a cut or a bad byte, len counts the bytes accepted so far and leaves the offending one
    // for the next call. E2 82 at the end of the text is thus one unit of length 2.
    if (pos + len >= s.size()) return {kReplacementCharacter, len, false};
    const unsigned char b = byte(pos + len);
    const bool ok = len == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return {kReplacementCharacter, len, false};
    // Each continuation byte adds six bits: E2 82 AC goes 2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
    ++len;
  }
  return {value, len, true};
}

bool is_valid_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    Decoded d = decode_next(s, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so the branches below see only scalar values. U+00E9,
  // for instance, takes the two-byte branch and becomes C3 A9.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string decode_utf8_lossy(std::string_view s) {
  std::string out;
  // A starting capacity, not a limit: one bad byte grows into the three bytes of U+FFFD.
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    Decoded d = decode_next(s, pos);
    if (d.valid)
      out.append(s.substr(pos, d.length));
    else
      append_utf8(out, kReplacementCharacter);
    pos += d.length;
  }
  return out;
}

std::string_view first_character(std::string_view s) {
  if (s.empty()) return s;
  return s.substr(0, decode_next(s, 0).length);
}

std::string_view character_prefix(std::string_view s, std::size_t max) {
  std::size_t pos = 0;
  // Stops at max characters or at the end of the text, whichever comes first; max 0 gives an empty
  // view.
  for (std::size_t n = 0; n < max && pos < s.size(); ++n) pos += decode_next(s, pos).length;
  return s.substr(0, pos);
}

std::string initial(std::string_view name, std::string_view fallback) {
  if (name.empty()) return std::string(fallback);
  Decoded d = decode_next(name, 0);
  if (!d.valid) return std::string("\uFFFD");
  std::string out(name.substr(0, d.length));
  // A valid one-byte unit is ASCII; longer characters must keep their bytes as they are.
  if (d.length == 1) out[0] = ascii_upper(out[0]);
  return out;
}

// ---- ASCII-only case rules -------------------------------------------------------------------

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// ---- RFC 3339 time stamps --------------------------------------------------------------------

bool is_leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 0 or 13 gives 0 days and also keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Howard Hinnant's days_from_civil / civil_from_days.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years are counted from March, so that a leap day falls at the end of its year; January and
  // February belong to the year before. 1970-01-01 becomes year 1969, day 306, and the final
  // subtraction brings it to 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor; yoe then
  // stays in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime civil_from_unix(std::int64_t t) {
  std::int64_t days = t / 86400;
  std::int64_t secs = t % 86400;
  // Brings the time of day into 0..86399 for instants before 1970: -1 becomes day -1, second
  // 86399, which is 1969-12-31 23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0, so 10 and 11 are January and February and belong to the next
  // calendar year, which the year line below adds.
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  return c;
}

std::optional<CivilTime> local_civil_from_unix(std::int64_t unix_seconds) {
  // time_t may be narrower than 64 bits; a value outside its range must be refused before the cast
  // changes it.
  if (unix_seconds < std::numeric_limits<std::time_t>::min() ||
      unix_seconds > std::numeric_limits<std::time_t>::max())
    return std::nullopt;
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  CivilTime c;
  c.year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  // tm_sec may be 60 for a leap second, while CivilTime holds at most 59.
  c.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return c;
}

Timestamp Timestamp::from(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = time_point_cast<std::chrono::nanoseconds>(t).time_since_epoch().count();
  std::int64_t secs = ns / 1'000'000'000;
  std::int64_t rem = ns % 1'000'000'000;
  // Floors instead of truncating so that the nanoseconds stay non-negative: -0.25 s becomes second
  // -1 plus 750,000,000 ns.
  if (rem < 0) {
    rem += 1'000'000'000;
    --secs;
  }
  return Timestamp{secs, static_cast<std::uint32_t>(rem), 0};
}

std::int64_t elapsed_seconds(const Timestamp& from, const Timestamp& to) {
  std::int64_t secs = to.unix_seconds - from.unix_seconds;
  const std::int64_t nanos =
      static_cast<std::int64_t>(to.nanoseconds) - static_cast<std::int64_t>(from.nanoseconds);
  // The difference of the seconds is off by one when the nanoseconds pull the other way. From 10.9
  // to 12.1 gives 2, corrected to 1; the reverse gives -2, corrected to -1. A difference of 0
  // needs no correction.
  if (secs > 0 && nanos < 0) --secs;
  if (secs < 0 && nanos > 0) ++secs;
  return secs;
}

namespace {

// Reads exactly `n` decimal digits at `pos`.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
  // The length check comes first, so a field past the end yields none instead of reading outside
  // the view.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!is_ascii_digit(s[i])) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

std::unexpected<Error> bad_timestamp(std::string_view s, const char* why) {
  return fail("Data e hora inválida",
              std::string("not an RFC 3339 date-time (") + why + "): " + std::string(s));
}

}  // namespace

Result<Timestamp> parse_rfc3339(std::string_view s) {
  // 0123456789012345678
  // YYYY-MM-DDThh:mm:ss
  const auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  const auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  // The digit checks must precede the separator checks: seconds present means at least 19 bytes,
  // which makes the fixed indexes valid.
  if (!year || !month || !day || !hour || !minute || !second || s[4] != '-' || s[7] != '-' ||
      s[13] != ':' || s[16] != ':')
    return bad_timestamp(s, "layout");
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return bad_timestamp(s, "separator");
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
    return bad_timestamp(s, "no such date");
  if (*hour > 23 || *minute > 59 || *second > 60) return bad_timestamp(s, "no such time");

  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    std::uint32_t scale = 100'000'000;
    while (pos < s.size() && is_ascii_digit(s[pos])) {
      nanos += static_cast<std::uint32_t>(s[pos] - '0') * scale;
      // After nine digits the scale reaches 0, so further digits are still consumed but add
      // nothing.
      scale /= 10;
      ++pos;
    }
    if (pos == start) return bad_timestamp(s, "empty fraction");
  }

  std::int32_t offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const auto oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
    // The minutes at pos + 4 having been read proves that pos + 3 exists.
    if (!oh || !om || s[pos + 3] != ':' || *oh > 23 || *om > 59) return bad_timestamp(s, "offset");
    offset = (*oh * 3600 + *om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad_timestamp(s, "offset");
  }
  if (pos != s.size()) return bad_timestamp(s, "trailing text");

  const int sec = *second == 60 ? 59 : *second;  // a leap second is read as :59
  Timestamp t;
  t.unix_seconds =
      days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + sec - offset;
  t.nanoseconds = nanos;
  t.offset_seconds = offset;
  return t;
}

// ---- Numbers, money and sizes ----------------------------------------------------------------

std::string format_fixed(double value, int decimals, char separator) {
  std::array<char, 400> buf;  // fits any finite double in fixed form
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  // Too many decimals for the buffer give an empty string.
  if (ec != std::errc()) return {};
  std::string out(buf.data(), end);
  for (char& c : out)
    if (c == '.') c = separator;
  return out;
}

std::string format_cents(std::int64_t cents) {
  // Magnitude in unsigned arithmetic so that the most negative value has one too.
  const std::uint64_t magnitude =
      cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string out = cents < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  out += ',';
  // Two separate digits keep the leading zero: 1205 cents give "12" and "05".
  const auto frac = static_cast<unsigned>(magnitude % 100);
  out += static_cast<char>('0' + frac / 10);
  out += static_cast<char>('0' + frac % 10);
  return out;
}

std::string format_reais(std::int64_t cents) { return "R$ " + format_cents(cents); }

std::optional<std::int64_t> add_cents(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // The builtin reports overflow as true, so the wrapped result is not returned.
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<std::int64_t> subtract_cents(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::string format_size(std::uint64_t n) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  const double d = static_cast<double>(n);
  // The unit is chosen before rounding, so 1048575 bytes stay in KB and print as "1024 KB".
  if (n < kKiB) return std::to_string(n) + " B";
  if (n < kMiB) return format_fixed(d / double(kKiB), 0) + " KB";
  if (n < kGiB) return format_fixed(d / double(kMiB), 1) + " MB";
  return format_fixed(d / double(kGiB), 2) + " GB";
}

std::string format_disk_size(std::uint64_t n) {
  static constexpr std::array<const char*, 4> kUnits{" KB", " MB", " GB", " TB"};
  if (n < 1024) return std::to_string(n) + " B";
  // k is the power of 1024 and stops at 4, so larger amounts stay in TB. 5368709120 reaches k = 3
  // and gives "5.0 GB".
  int k = 1;
  while (k < 4 && n >= (std::uint64_t{1} << (10 * (k + 1)))) ++k;
  return format_fixed(static_cast<double>(n) / static_cast<double>(std::uint64_t{1} << (10 * k)),
                      1) +
         kUnits[k - 1];
}

char32_t to_lower_simple(char32_t c) {
  // Created once on the first call and kept for the life of the process. If creation fails, ASCII
  // letters are still lower-cased and other values come back unchanged.
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  if (utf8 == static_cast<locale_t>(0)) return c;
  return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
}

}  // namespace halvolauncher::base::text
