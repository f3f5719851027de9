/*
 * Checks the two wordings of a play time, which share their steps: none, under a minute, whole
 * minutes rounded down, then hours with one decimal, rounded.
 */
#include "core/launch/playtime.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace playtime = halvolauncher::core::launch::playtime;

TEST(Playtime, ShortText) {
  struct Case {
    std::int64_t seconds;
    std::string text;
  };
  // Negative values read as never played. The decimal mark is a comma, and 3779 s (1.0497 h) stays
  // at 1,0 while 3780 s (1.05 h) becomes 1,1.
  const std::vector<Case> cases = {
      {std::numeric_limits<std::int64_t>::min(), "Nunca"},
      {-5, "Nunca"},
      {0, "Nunca"},
      {1, "< 1 min"},
      {59, "< 1 min"},
      {60, "1 min"},
      {119, "1 min"},
      {3599, "59 min"},
      {3600, "1,0 h"},
      {3779, "1,0 h"},
      {3780, "1,1 h"},  // 1.05 h rounds up
      {5400, "1,5 h"},
      {35999, "10,0 h"},
      {360000, "100,0 h"},
  };
  for (const auto& c : cases) EXPECT_EQ(playtime::short_text(c.seconds), c.text) << c.seconds;
}

TEST(Playtime, LongText) {
  struct Case {
    std::uint64_t seconds;
    std::string text;
  };
  // The decimal mark here is a point, and the largest unsigned value must not wrap.
  const std::vector<Case> cases = {
      {0, "Nunca jogado"},
      {1, "< 1 min jogado"},
      {59, "< 1 min jogado"},
      {60, "1 min jogados"},
      {119, "1 min jogados"},
      {3599, "59 min jogados"},
      {3600, "1.0 h jogadas"},
      {5400, "1.5 h jogadas"},
      {3780, "1.1 h jogadas"},
      {36000, "10.0 h jogadas"},
      {std::numeric_limits<std::uint64_t>::max(), "5124095576030431.0 h jogadas"},
  };
  for (const auto& c : cases) EXPECT_EQ(playtime::long_text(c.seconds), c.text) << c.seconds;
}
