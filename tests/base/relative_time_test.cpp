#include "base/relative_time.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace relative_time = halvolauncher::base::relative_time;
namespace text = halvolauncher::base::text;
using std::chrono::seconds;
using std::chrono::system_clock;

namespace {

// 2024-05-01T10:00:00Z
const system_clock::time_point kNow = system_clock::time_point(seconds(1714557600));

text::Timestamp ago(std::int64_t s) { return text::Timestamp::from(kNow - seconds(s)); }

// Runs a test in a fixed local time zone (POSIX TZ rules, no zone database needed).
class LocalZone : public testing::Test {
 protected:
  void use_zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

struct Case {
  std::int64_t elapsed;
  std::string text;
};

}  // namespace

TEST(RelativeTime, FormatRelativeBoundaries) {
  const std::vector<Case> cases = {
      {0, "agora"},          {59, "agora"},     {60, "há 1 min"},      {119, "há 1 min"},
      {3599, "há 59 min"},   {3600, "há 1 h"},  {86399, "há 23 h"},    {86400, "ontem"},
      {90000, "ontem"},      {172799, "ontem"}, {172800, "há 2 dias"}, {518400, "há 6 dias"},
      {604799, "há 6 dias"}, {-1, "agora"},     {-3600, "agora"},      {-90000000, "agora"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(relative_time::format_relative(ago(c.elapsed), kNow), c.text) << c.elapsed;
}

TEST(RelativeTime, FormatRelativeCountsWholeSeconds) {
  // 59.5 s is still "agora"; 60.5 s is one minute.
  EXPECT_EQ(
      relative_time::format_relative(text::parse_rfc3339("2024-05-01T09:59:00.5Z").value(), kNow),
      "agora");
  EXPECT_EQ(
      relative_time::format_relative(text::parse_rfc3339("2024-05-01T09:58:59.5Z").value(), kNow),
      "há 1 min");
  // Only the instant matters, not the offset it was written in.
  EXPECT_EQ(relative_time::format_relative(text::parse_rfc3339("2024-05-01T12:58:00+03:00").value(),
                                           kNow),
            "há 2 min");
}

TEST_F(LocalZone, FormatRelativeFromAWeekShowsLocalDayAndMonth) {
  use_zone("UTC0");
  EXPECT_EQ(relative_time::format_relative(ago(604800), kNow), "24/04");
  // The fifth of March, read two weeks later.
  const auto march5 = text::parse_rfc3339("2025-03-05T12:00:00Z").value();
  const auto later = system_clock::time_point(seconds(march5.unix_seconds + 14 * 86400));
  EXPECT_EQ(relative_time::format_relative(march5, later), "05/03");

  // The local zone decides the day: 02:00 UTC is still the evening before at UTC-3 and already
  // the morning of the same day at UTC+9.
  const auto early = text::parse_rfc3339("2025-03-05T02:00:00Z").value();
  use_zone("BRT3");
  EXPECT_EQ(relative_time::format_relative(early, later), "04/03");
  use_zone("JST-9");
  EXPECT_EQ(relative_time::format_relative(early, later), "05/03");
  // Year end.
  use_zone("BRT3");
  const auto new_year = text::parse_rfc3339("2025-01-01T01:00:00Z").value();
  EXPECT_EQ(relative_time::format_relative(new_year, later), "31/12");
}

TEST(RelativeTime, FormatRelativeTextBoundaries) {
  const std::vector<Case> cases = {
      {0, "agora"},       {59, "agora"},        {60, "há 1 min"},  {3599, "há 59 min"},
      {3600, "há 1 h"},   {86399, "há 23 h"},   {86400, "há 1 d"}, {90000, "há 1 d"},
      {604800, "há 7 d"}, {2592000, "há 30 d"}, {-1, "agora"},     {-86400 * 400, "agora"},
  };
  for (const auto& c : cases) {
    const system_clock::time_point instant = kNow - seconds(c.elapsed);
    const auto t = text::civil_from_unix(system_clock::to_time_t(instant));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
    EXPECT_EQ(relative_time::format_relative_text(stamp, kNow), c.text) << stamp;
  }
  EXPECT_EQ(relative_time::format_relative_text("2024-05-01T12:59:00+03:00", kNow), "há 1 min");
  EXPECT_EQ(relative_time::format_relative_text("2024-05-01t09:00:00.999z", kNow), "há 59 min");
}

TEST(RelativeTime, FormatRelativeTextKeepsWhatIsNotATimestamp) {
  for (const char* s : {"", "ontem à noite", "2024-05-01", "2024-05-01T10:00:00",
                        "2023-02-29T10:00:00Z", " 2024-05-01T10:00:00Z"})
    EXPECT_EQ(relative_time::format_relative_text(s, kNow), s);
  // The overload that reads the clock itself.
  EXPECT_EQ(relative_time::format_relative_text("not a time"), "not a time");
  EXPECT_EQ(relative_time::format_relative_text("2999-01-01T00:00:00Z"), "agora");
  EXPECT_EQ(relative_time::format_relative_text("2000-01-01T00:00:00Z").substr(0, 4), "há ");
}

TEST(RelativeTime, CommentTimeTurnsIntoTheDateAfterThirtyDays) {
  // now - 2,591,999 s and now - 2,592,000 s
  EXPECT_EQ(relative_time::format_comment_time("2024-04-01T10:00:01Z", kNow), "há 29 d");
  EXPECT_EQ(relative_time::format_comment_time("2024-04-01T10:00:00Z", kNow), "01/04/2024");
  EXPECT_EQ(relative_time::format_comment_time("2024-05-01T09:59:01Z", kNow), "agora");
  EXPECT_EQ(relative_time::format_comment_time("2024-05-01T07:00:00Z", kNow), "há 3 h");
  EXPECT_EQ(relative_time::format_comment_time("2024-05-02T10:00:00Z", kNow), "agora");
  // The date is the one written, in the time stamp's own offset.
  const auto march = system_clock::time_point(seconds(1741996800));  // 2025-03-15T00:00:00Z
  EXPECT_EQ(relative_time::format_comment_time("2025-01-05T23:30:00-03:00", march), "05/01/2025");
  EXPECT_EQ(relative_time::format_comment_time("2025-01-05T01:00:00+09:00", march), "05/01/2025");
  EXPECT_EQ(relative_time::format_comment_time("0999-01-05T00:00:00Z", march), "05/01/0999");
  EXPECT_EQ(relative_time::format_comment_time("sem data", march), "sem data");
}
