/*
 * Checks how a launch options line becomes environment variables, a wrapper command and game
 * arguments. The line is first split into tokens by shell-like quoting rules, and parse() then
 * sorts those tokens around the %command% marker. Errors from the split come out of parse() with
 * the same message, while a repeated marker is an error of parse() itself. Reserved variables do
 * not fail the line: they are dropped and logged.
 */
#include "core/launch/launch_options.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace lo = halvolauncher::core::launch::launch_options;
using lo::ParsedLaunchOptions;

namespace {

struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> tokens;
};

// Outside quotes a backslash makes the next character literal. Inside double quotes it does so for
// the double quote, dollar, backslash and backquote, and stays in the text before a letter such as
// n. Inside single quotes it is an ordinary character. Quotes only group: a'b c'"d"e is one token,
// ab cde.
TEST(LaunchOptionsSplit, Table) {
  const std::vector<SplitCase> cases = {
      {"empty", "", {}},
      {"blanks and tabs", " \t  \t", {}},
      {"plain words", "a  b\tc", {"a", "b", "c"}},
      {"no-break space separates", "a\u00A0b", {"a", "b"}},
      {"ideographic space separates", "a\u3000b", {"a", "b"}},
      {"non-ASCII kept", "jogo-ç ü", {"jogo-ç", "ü"}},
      {"double quotes keep blanks", "\"a b\" c", {"a b", "c"}},
      {"backslash n stays in double quotes", "\"a\\nb\"", {"a\\nb"}},
      {"escaped double quote", "\"a\\\"b\"", {"a\"b"}},
      {"escaped dollar, backslash, backquote", "\"\\$\\\\\\`\"", {"$\\`"}},
      {"single quotes keep backslash and double quote", "'a\\\"b'", {"a\\\"b"}},
      {"empty quotes are a token", "'' \"\"", {"", ""}},
      {"quoted parts join", "a'b c'\"d\"e", {"ab cde"}},
      {"escaped blank joins", "a\\ b", {"a b"}},
      {"escaped quote outside", "\\'a", {"'a"}},
      {"trailing backslash kept", "a\\", {"a\\"}},
      {"lone trailing backslash", "\\", {"\\"}},
  };
  for (const auto& c : cases) {
    auto got = lo::split_command_line(c.line);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().chain();
    EXPECT_EQ(*got, c.tokens) << c.name;
  }
}

// In the last row the backslash escapes the final quote, so the opening one is never closed. A
// backslash at the very end inside double quotes also reports the quote, though outside quotes it
// is kept as text.
TEST(LaunchOptionsSplit, UnclosedQuotesFail) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"'abc", lo::kUnclosedSingleQuote},
      {"a \"abc", lo::kUnclosedDoubleQuote},
      {"\"abc\\", lo::kUnclosedDoubleQuote},
      {"\"abc\\\"", lo::kUnclosedDoubleQuote},
  };
  for (const auto& [line, message] : cases) {
    auto got = lo::split_command_line(line);
    ASSERT_FALSE(got.has_value()) << line;
    EXPECT_EQ(got.error().message(), message) << line;
    EXPECT_EQ(lo::parse(line).error().message(), message) << line;
  }
}

struct ParseCase {
  const char* name;
  std::string line;
  ParsedLaunchOptions expected;
};

// With a marker, leading NAME=value tokens become variables, and the first token of another form
// starts the wrapper. After that an assignment is plain text: runner FOO=1 %command% gives a
// wrapper of two tokens. Without a marker nothing is sorted, so even FOO=1 is a game argument.
TEST(LaunchOptionsParse, Table) {
  const std::vector<ParseCase> cases = {
      {"empty", "", {}},
      {"blank", " \t ", {}},
      {"marker only", "%command%", {}},
      {"no marker: all arguments", "FOO=1 -windowed", {{}, {}, {"FOO=1", "-windowed"}}},
      {"assignments", "FOO=1 BAR= %command%", {{{"FOO", "1"}, {"BAR", ""}}, {}, {}}},
      {"value keeps later equals", "A=x=y %command%", {{{"A", "x=y"}}, {}, {}}},
      {"digit first is no name", "1A=x %command%", {{}, {"1A=x"}, {}}},
      {"dash is no name", "A-B=x %command%", {{}, {"A-B=x"}, {}}},
      {"empty name", "=x %command%", {{}, {"=x"}, {}}},
      {"assignment after wrapper", "runner FOO=1 %command%", {{}, {"runner", "FOO=1"}, {}}},
      {"lower-case halvo is ordinary",
       "halvo_api_url=x %command%",
       {{{"halvo_api_url", "x"}}, {}, {}}},
      {"quoted marker counts",
       "A=1 gamemoderun '%command%' -fps 60",
       {{{"A", "1"}}, {"gamemoderun"}, {"-fps", "60"}}},
      {"underscore name", "_X9=a\\ b %command% x", {{{"_X9", "a b"}}, {}, {"x"}}},
  };
  for (const auto& c : cases) {
    auto got = lo::parse(c.line);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().chain();
    EXPECT_EQ(got->launch_envs, c.expected.launch_envs) << c.name;
    EXPECT_EQ(got->wrapper, c.expected.wrapper) << c.name;
    EXPECT_EQ(got->launch_args, c.expected.launch_args) << c.name;
  }
}

// Quotes are gone by the time tokens are compared with the marker, so a quoted %command% counts
// like a bare one.
TEST(LaunchOptionsParse, SecondMarkerFailsEvenQuoted) {
  for (std::string line : {"%command% %command%", "%command% x \"%command%\""}) {
    auto got = lo::parse(line);
    ASSERT_FALSE(got.has_value()) << line;
    EXPECT_EQ(got.error().message(), "%command% aparece mais de uma vez");
  }
}

TEST(LaunchOptionsParse, ReservedVariableDroppedWithOneWarning) {
  halvotest::LogCapture log;
  // The reserved name disappears without ending the run of assignments: FOO=1 after it is still a
  // variable and does not fall into the wrapper.
  auto got = lo::parse("HALVO_API_URL=http://evil FOO=1 %command%");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->launch_envs, (std::vector<lo::EnvPair>{{"FOO", "1"}}));
  EXPECT_TRUE(got->wrapper.empty());
  EXPECT_EQ(log.count("Launch options: reserved environment variable ignored"), 1);
  EXPECT_EQ(log.count("key=\"HALVO_API_URL\""), 1);
}

}  // namespace
