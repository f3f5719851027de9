/*
 * Checks that the id types travel through JSON as plain strings and compare and hash by their
 * text. Holder places ids as a plain member, an optional, a list and map values, so one read and
 * one write exercise each of those shapes. The failing cases use the same record, matching errors
 * by part of their chain.
 */
#include "core/ids.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace json = halvolauncher::base::json;

namespace {

// A record holding each id kind as a plain, an optional and a list member.
struct Holder {
  core::GameId game;
  std::optional<core::UserId> user;
  std::vector<core::AccountId> accounts;
  std::map<std::string, core::GameId> by_name;

  bool operator==(const Holder&) const = default;
  static constexpr auto json_record() {
    using S = Holder;
    namespace j = base::json;
    // The two defaulted fields may be absent from the text, as the minimal record below shows; a
    // missing "game" is an error.
    return j::record<S>("Holder", j::field("game", &S::game), j::field("user", &S::user),
                        j::field("accounts", &S::accounts).defaulted(),
                        j::field("by_name", &S::by_name).defaulted());
  }
};

TEST(Ids, RecordsReadAndWriteThemAsStrings) {
  const std::string text =
      R"({"game":"halvo-quest","user":"u-1","accounts":["7","8"],"by_name":{"q":"halvo-quest"}})";
  auto read = json::read<Holder>(text);
  ASSERT_TRUE(read.has_value()) << read.error().chain();
  EXPECT_EQ(read->game, core::GameId("halvo-quest"));
  EXPECT_EQ(read->user, core::UserId("u-1"));
  EXPECT_EQ(read->accounts, (std::vector{core::AccountId("7"), core::AccountId("8")}));
  EXPECT_EQ(read->by_name.at("q").str(), "halvo-quest");
  auto written = json::write_compact(*read);
  ASSERT_TRUE(written.has_value());
  // Equality with the input needs the fields written in the order json_record lists them, without
  // added spaces.
  EXPECT_EQ(*written, text);

  // An empty string is accepted as an id, while null leaves the optional unset.
  auto minimal = json::read<Holder>(R"({"game":"","user":null})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error().chain();
  EXPECT_TRUE(minimal->game.empty());
  EXPECT_EQ(minimal->user, std::nullopt);
}

TEST(Ids, WrongValuesAreTheStringErrors) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"game":5})", "invalid type: integer `5`, expected a string at game"},
      {R"({"game":"a","accounts":[true]})", "invalid type: boolean `true`, expected a string"},
      {R"({"user":"u"})", "missing field `game`"},
  };
  for (const auto& c : cases) {
    auto read = json::read<Holder>(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_NE(read.error().chain().find(c.error), std::string::npos)
        << c.text << ": " << read.error().chain();
  }
  // The byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue it, so writing must fail.
  Holder bad{core::GameId(std::string("\xC3\x28")), std::nullopt, {}, {}};
  EXPECT_FALSE(json::write_compact(bad).has_value());
}

TEST(Ids, CompareAndHashByTheirText) {
  EXPECT_LT(core::GameId("a"), core::GameId("b"));
  EXPECT_NE(core::UserId("a"), core::UserId("A"));
  // Three ids go in and two stay, because equal texts must hash alike and compare equal.
  std::unordered_set<core::GameId> set{core::GameId("x"), core::GameId("x"), core::GameId("y")};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(core::AccountId().empty());
}

}  // namespace
