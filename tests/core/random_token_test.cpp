// Tokens from the OS random source: length, alphabet and no repeats.
#include "core/random_token.h"

#include <set>

#include <gtest/gtest.h>

using halvolauncher::core::random_token::random_hex;

TEST(RandomToken, HexOfTheAskedLengthAndNeverRepeated) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto token = random_hex(32);
    ASSERT_TRUE(token) << token.error().chain();
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(seen.insert(*token).second);
  }
  EXPECT_EQ(random_hex(8)->size(), 16u);
  EXPECT_EQ(random_hex(0).value(), "");
}
