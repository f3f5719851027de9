/*
 * Turns the age of an instant into a short Portuguese text by comparing whole elapsed seconds with
 * rising limits. All three formats hand ages below a day to under_a_day; they differ in how they
 * word longer ones. The variants that take text parse it first and give it back as it came when
 * parsing fails. Nothing is kept between calls.
 */
#include "base/relative_time.h"

#include <cstdio>

namespace halvolauncher::base::relative_time {

namespace {

constexpr std::int64_t kMinute = 60, kHour = 3600, kDay = 86400;

std::string two_digits(int v) {
  // Keeps the two lowest decimal digits, zero-padded: 7 gives "07". Expects a non-negative value.
  char buf[3] = {char('0' + v / 10 % 10), char('0' + v % 10), 0};
  return buf;
}

// "agora", "há N min" or "há N h" for ages below a day; empty from a day on.
std::string under_a_day(std::int64_t e) {
  // A negative age, meaning an instant after now, also ends here.
  if (e < kMinute) return "agora";
  if (e < kHour) return "há " + std::to_string(e / kMinute) + " min";
  if (e < kDay) return "há " + std::to_string(e / kHour) + " h";
  return {};
}

// Ages of a day or more in whole days: "há N d".
std::string in_days(std::int64_t e) {
  if (e < kDay) return under_a_day(e);
  return "há " + std::to_string(e / kDay) + " d";
}

}  // namespace

std::string format_relative(const text::Timestamp& instant,
                            std::chrono::system_clock::time_point now) {
  const std::int64_t e = text::elapsed_seconds(instant, text::Timestamp::from(now));
  if (e < kDay) return under_a_day(e);
  // Counted in elapsed seconds, not calendar days: 86400 to 172799.
  if (e < 2 * kDay) return "ontem";
  if (e < 7 * kDay) return "há " + std::to_string(e / kDay) + " dias";
  // The UTC date stands in when the system cannot convert the instant.
  const auto local = text::local_civil_from_unix(instant.unix_seconds);
  const text::CivilTime c = local ? *local : text::civil_from_unix(instant.unix_seconds);
  return two_digits(c.day) + "/" + two_digits(c.month);
}

std::string format_relative_text(std::string_view timestamp,
                                 std::chrono::system_clock::time_point now) {
  const auto instant = text::parse_rfc3339(timestamp);
  if (!instant) return std::string(timestamp);
  return in_days(text::elapsed_seconds(*instant, text::Timestamp::from(now)));
}

std::string format_relative_text(std::string_view timestamp) {
  return format_relative_text(timestamp, std::chrono::system_clock::now());
}

std::string format_comment_time(std::string_view timestamp,
                                std::chrono::system_clock::time_point now) {
  const auto instant = text::parse_rfc3339(timestamp);
  if (!instant) return std::string(timestamp);
  const std::int64_t e = text::elapsed_seconds(*instant, text::Timestamp::from(now));
  // 30 days are 2592000 s; one second less still reads "há 29 d".
  if (e < 30 * kDay) return in_days(e);
  const text::CivilTime c = instant->civil_in_own_offset();
  char year[24];
  std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(c.year));
  return two_digits(c.day) + "/" + two_digits(c.month) + "/" + year;
}

}  // namespace halvolauncher::base::relative_time
