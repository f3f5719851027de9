// Header values and the bearer credential built from a token.
#include "base/header_value.h"

#include <gtest/gtest.h>

namespace hv = halvolauncher::base::header_value;

namespace {

TEST(HeaderValue, BearerRefusesWhatCouldBreakTheHeader) {
  struct Case {
    std::string token;
    bool valid;
  };
  const Case cases[] = {
      {"abc.DEF-123", true}, {"with space", true}, {"tab\there", true},
      {"ção", true},         {"", true},           {"line\nbreak", false},
      {"cr\rhere", false},   {"del\x7f", false},   {std::string("nul\0x", 5), false}};
  for (const auto& c : cases) {
    auto value = hv::bearer(c.token);
    EXPECT_EQ(hv::is_valid_header_value(c.token), c.valid) << c.token;
    if (c.valid) {
      ASSERT_TRUE(value) << c.token;
      EXPECT_EQ(*value, "Bearer " + c.token);
    } else {
      ASSERT_FALSE(value) << c.token;
      EXPECT_EQ(value.error().message(), hv::kInvalidTokenText);
    }
  }
}

}  // namespace
