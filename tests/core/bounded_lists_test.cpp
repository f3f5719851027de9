// List answers are read within their records' bounds: one record whose text is 16 MiB is cut to
// that text's bound and every other record of the list is read as sent; only an answer that
// keeps more than the list's bound is refused, with the call's sentence. Over a loopback server.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/text_bounds.h"
#include "core/achievements/calls.h"
#include "core/auth/calls.h"
#include "core/bounded_answer.h"
#include "core/inbox/client.h"
#include "core/social/friends.h"
#include "support/http_server.h"

using namespace halvolauncher::core;
namespace tb = halvolauncher::base::text_bounds;
using nlohmann::json;

namespace {

const std::string kToken = "token-1";

// 16 MiB of two-byte characters after an ASCII start: the cut falls on a character boundary.
std::string long_text() {
  // The text starts with 6 ASCII bytes and grows by 5 bytes a round ("ç" 2, "ã" 2, "o" 1), which
  // is 3 characters. After 3355442 rounds it is exactly 16777216 bytes long, and the loop stops.
  std::string text = "Longo ";
  // The 8 spare bytes cover the last append, which can pass 16 MiB by at most 4, so the string
  // never reallocates while it grows.
  text.reserve((16u << 20) + 8);
  while (text.size() < (16u << 20)) text += "ção";
  return text;
}

std::size_t characters(const std::string& text) {
  // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 is one per character: the
  // 5 bytes of "ção" count as 3. The bounds in the cases are in characters, so size() would not
  // compare with them.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `i` keeps the ids apart, and `name` goes into display_name alone, so the text under test is the
// one field whose length varies.
json friend_record(int i, const std::string& name) {
  return {{"friendship_id", "fr-" + std::to_string(i)},
          {"user_id", "u-" + std::to_string(i)},
          {"account_id", 100 + i},
          {"username", "amigo" + std::to_string(i)},
          {"display_name", name},
          {"avatar_url", ""},
          {"status", "online"},
          {"current_game_id", nullptr},
          {"rich_presence", nullptr},
          {"friendship_status", "accepted"},
          {"since", "2026-01-01T10:00:00Z"}};
}

// One list call under test. `answer` builds what the server sends on `path`, and `read` makes the
// client call and returns the field that carried the long text, in the order received. A failed
// call gives an empty vector.
struct ListCase {
  const char* name;
  const char* path;
  std::size_t bound;  // the long text's bound, in characters
  // The answer with three records, the middle one's text `text`.
  std::function<json(const std::string& long_one)> answer;
  // The three records' texts as read; an error's chain instead.
  std::function<std::vector<std::string>(const auth::AuthClient&, std::string& error)> read;
};

std::vector<ListCase> list_cases() {
  // `record` is called as record(i, text). The long text stands between two short ones, so a
  // reader that stopped at the cut would lose "Terceiro", and one that dropped the long record
  // would return two.
  const auto three = [](auto&& record, const std::string& long_one) {
    return json::array({record(0, "Primeiro"), record(1, long_one), record(2, "Terceiro")});
  };
  // The `answer` lambdas hold their own copy of `three`, so they can still be called after this
  // function has returned.
  return {
      {"friends", "/api/friends", tb::kName,
       [=](const std::string& t) { return three(friend_record, t); },
       [](const auth::AuthClient& c, std::string& error) {
         std::vector<std::string> out;
         auto list = social::friends::fetch_friends(c, kToken);
         if (!list) error = list.error().chain();
         if (list)
           for (const auto& e : *list) out.push_back(e.display_name);
         return out;
       }},
      {"blocked users", "/api/friends/blocked", tb::kName,
       [=](const std::string& t) {
         // The same three texts in a smaller record: only display_name changes length here too.
         return three(
             [](int i, const std::string& name) {
               return json{{"user_id", "b-" + std::to_string(i)},
                           {"username", "bloq" + std::to_string(i)},
                           {"display_name", name}};
             },
             t);
       },
       [](const auth::AuthClient& c, std::string&) {
         // The error parameter has no name because this call's result is walked directly, with no
         // error to take from it. A failed read would show as a wrong count with no chain printed.
         std::vector<std::string> out;
         for (const auto& b : social::friends::fetch_blocked_users(c, kToken))
           out.push_back(b.display_name.value_or(""));
         return out;
       }},
      {"notifications", "/api/notifications", tb::kInboxBody,
       [=](const std::string& t) {
         // Here the array sits under "items" in an object, and the long text is the notification's
         // body, so the bound is the inbox one and not that of a name.
         return json{{"items", three(
                                   [](int i, const std::string& body) {
                                     return json{{"id", "n-" + std::to_string(i)},
                                                 {"kind", "system"},
                                                 {"title", "Aviso"},
                                                 {"body", body},
                                                 {"actor_username", nullptr},
                                                 {"created_at", "2026-01-01T10:00:00Z"},
                                                 {"read", false}};
                                   },
                                   t)},
                     {"unread", 3}};
       },
       [](const auth::AuthClient& c, std::string& error) {
         std::vector<std::string> out;
         auto page = inbox::fetch_notifications(c, kToken);
         if (!page) error = page.error().chain();
         if (page)
           for (const auto& n : page->items) out.push_back(n.body);
         return out;
       }},
      {"achievements", "/api/apps/g1/achievements", tb::kNoticeText,
       [=](const std::string& t) {
         // The totals agree with the records: three achievements, none with an unlock time. The
         // long text is the description, while display_name stays short.
         return json{{"total", 3},
                     {"unlocked", 0},
                     {"achievements", three(
                                          [](int i, const std::string& text) {
                                            return json{{"api_name", "a" + std::to_string(i)},
                                                        {"display_name", "Conquista"},
                                                        {"description", text},
                                                        {"unlocked_at", nullptr}};
                                          },
                                          t)}};
       },
       [](const auth::AuthClient& c, std::string& error) {
         std::vector<std::string> out;
         auto got = achievements::fetch_game_achievements(c, kToken, "g1");
         if (!got) error = got.error().chain();
         if (got)
           for (const auto& a : got->achievements) out.push_back(a.description);
         return out;
       }},
      {"profile comments", "/api/users/profile/p1", tb::kProfileText,
       [=](const std::string& t) {
         // The list is one member of a single profile object, so the bound has to hold for strings
         // nested below the top level. The id matches the "p1" in the path and in the fetch.
         return json{{"id", "p1"},
                     {"account_id", 7},
                     {"username", "perfil"},
                     {"email", nullptr},
                     {"display_name", nullptr},
                     {"avatar_url", nullptr},
                     {"bio", nullptr},
                     {"country", nullptr},
                     {"wallet_balance_cents", nullptr},
                     {"current_game_id", nullptr},
                     {"rich_presence", nullptr},
                     {"comments", three(
                                      [](int i, const std::string& text) {
                                        return json{{"id", "c-" + std::to_string(i)},
                                                    {"author_id", "u-1"},
                                                    {"author_username", "autor"},
                                                    {"author_display_name", "Autor"},
                                                    {"author_avatar_url", ""},
                                                    {"content", text},
                                                    {"created_at", "2026-01-01T10:00:00Z"},
                                                    {"can_delete", false}};
                                      },
                                      t)}};
       },
       [](const auth::AuthClient& c, std::string& error) {
         std::vector<std::string> out;
         auto got = auth::fetch_profile(c, kToken, "p1");
         if (!got) error = got.error().chain();
         if (got)
           for (const auto& m : got->comments) out.push_back(m.content);
         return out;
       }},
  };
}

TEST(BoundedLists, OneLongRecordIsCutAndEveryOtherRecordShows) {
  const std::string text = long_text();
  for (const auto& c : list_cases()) {
    SCOPED_TRACE(c.name);
    // Each case has a server of its own with a single route, so no case can be answered by the
    // route of another.
    halvotest::HttpServer server;
    server.route(c.path, halvotest::text_reply(c.answer(text).dump()));
    const auth::AuthClient client(server.base_url());
    std::string error;
    const auto shown = c.read(client, error);
    // Stops the test here on a wrong count, since the lines below index three elements. The error
    // chain is printed to tell a refused call from a lost record.
    ASSERT_EQ(shown.size(), 3u) << error;
    EXPECT_EQ(shown[0], "Primeiro");
    EXPECT_EQ(shown[2], "Terceiro");
    // With the next line this accepts the bound or one character less. For a bound of 100, 99 and
    // 100 pass, while 98 and 101 fail.
    EXPECT_LE(characters(shown[1]), c.bound);
    EXPECT_GE(characters(shown[1]) + 1, c.bound);
    // What is shown must be the start of what was sent, with nothing added at the cut. An empty
    // string would pass this check alone; the lower limit above rules it out.
    EXPECT_TRUE(text.starts_with(shown[1]));
  }
}

// A list that keeps more than its bound, each record's text at the cut of a long string: refused
// with the list's own sentence.
TEST(BoundedLists, AnAnswerPastTheListsBoundIsRefusedWithItsSentence) {
  json list = json::array();
  // ASCII of exactly the per-string limit, so the cut while reading leaves each name whole and its
  // full length counts towards the list's bound.
  const std::string name(http::kAnswerStringMaxBytes, 'n');
  const auto bounds = social::friends::kFriendsListBounds;
  // The division rounds down, so one more record already passes the bound, and the second is a
  // margin. With a bound of 100 and names of 30 bytes this gives 3 + 2 = 5 records, whose names
  // alone are 150 bytes.
  const std::uint64_t records = bounds.max_kept_bytes / http::kAnswerStringMaxBytes + 2;
  for (std::uint64_t i = 0; i < records; ++i)
    list.push_back(friend_record(static_cast<int>(i), name));
  halvotest::HttpServer server;
  server.route("/api/friends", halvotest::text_reply(list.dump()));
  const auth::AuthClient client(server.base_url());
  auto read = social::friends::fetch_friends(client, kToken);
  // Must hold before error() is read below, as a successful result has no error to give.
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message(), social::friends::kListTooLargeText) << read.error().chain();
}

// The cut while reading: each string to its first bytes, never inside an escape, a character or a
// surrogate pair, whatever the pieces the text arrives in; what is outside strings passes as it is.
TEST(BoundedLists, StringsAreCutAsTheyArrive) {
  // `max` counts bytes as they stand in the JSON text, and `out` is the whole document expected
  // after the cut, closing quotes and brackets included.
  struct Case {
    const char* in;
    std::uint64_t max;
    const char* out;
  };
  // A character or escape that begins before `max` is kept whole: with 3, the second "é" begins at
  // byte 2, so 4 bytes stay. A surrogate pair is the exception: the "a" before it stays, and both
  // halves go. Keys are cut like values, and the count restarts with each string.
  const Case cases[] = {
      {R"({"k":"abcdefgh","n":[1,2.5,true,null]})", 4, R"({"k":"abcd","n":[1,2.5,true,null]})"},
      {R"(["ab\"cdef"])", 4, R"(["ab\""])"},
      {R"(["ab\\\"x\"y"])", 3, R"(["ab\\"])"},
      {"[\"\xc3\xa9\xc3\xa9\xc3\xa9\"]", 3, "[\"\xc3\xa9\xc3\xa9\"]"},
      {R"(["a\ud83d\ude00b"])", 3, R"(["a"])"},
      {R"(["a\u00e9bc"])", 3, R"(["a\u00e9"])"},
      {R"({"longkey":"v","k":"vv"})", 4, R"({"long":"v","k":"vv"})"},
      {R"(["short","x"])", 16, R"(["short","x"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string whole;
    // Feeds the document in one piece. The expected text must not depend on how the input was
    // split, so this result and the one below are held against the same `out`.
    http::StringCut(c.max).feed(c.in, whole);
    EXPECT_EQ(whole, c.out);
    std::string bytewise;
    http::StringCut cut(c.max);
    for (const char ch : std::string_view(c.in)) cut.feed(std::string_view(&ch, 1), bytewise);
    EXPECT_EQ(bytewise, c.out);
  }
}

}  // namespace
