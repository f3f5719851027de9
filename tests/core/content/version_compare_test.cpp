/*
 * Checks the older-than comparison of version strings against a table that includes malformed
 * input.
 */
#include "core/content/version_compare.h"

#include <gtest/gtest.h>

using halvolauncher::core::content::version_is_older;

TEST(VersionIsOlder, Table) {
  // The rows fit a comparison of three numbers in which an unreadable part counts as 0: V1.0 acts
  // as 0.0, so it is older than 0.1, and 4294967296, too big for 32 bits, also becomes 0.
  struct Case {
    const char* a;
    const char* b;
    bool older;
  } cases[] = {
      {"0.3.19", "0.4", true},
      {"0.3.19", "v0.3.19", false},
      {"0.3.19", "0.3.19-beta", false},
      {"1.2", "1.2.0.9", false},
      {"1.2.0.9", "1.2", false},
      {"1.x", "1.0", false},
      {"1.0", "1.x", false},
      {"0.3.19", "0.3.20", true},
      {"0.3.19", "0.3.18", false},
      {" 0.3.19\n", "vv0.3.19", false},
      {"0.3.19", "+0.+3.+20", true},
      {"0.3.19", "0.3.4294967296", false},
      {"0.3.4294967295", "0.4", true},
      {"", "0.0.1", true},
      {"0.3.19", "0.3.19-rc1", false},
      {"0.9.0", "0.10.0", true},
      {"1.0.0", "0.99.99", false},
      {"V1.0", "0.1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version_is_older(c.a, c.b), c.older) << c.a << " vs " << c.b;
}
