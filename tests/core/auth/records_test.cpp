// The account and profile records read from backend answers and written to the configuration.
#include "core/auth/records.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/community/profile.h"

namespace json = halvolauncher::base::json;
using namespace halvolauncher::core::auth;
using namespace halvolauncher::core::community;

namespace {

// Wraps json::read for one record type in a plain text-to-text function, so that a single table
// can mix rows for different records. It returns "ok" on success and otherwise the whole error
// chain, where the name of the failing field can be looked for.
template <class T>
std::function<std::string(const std::string&)> reader() {
  return [](const std::string& text) -> std::string {
    auto r = json::read<T>(text);
    return r ? "ok" : r.error().chain();
  };
}

// One row: a label for failure output, the reader of the record under test, the JSON text and the
// expected outcome.
struct Case {
  const char* what;
  std::function<std::string(const std::string&)> read;
  std::string text;
  std::string expected;  // "ok", or a text the error must contain
};

// Fields without the surrounding braces, so that a row can append more before closing the object.
// These three are the ones a user cannot do without.
const std::string kUser = R"("id":"u1","username":"ana","email":"a@x")";
// A complete friend object, braces included, ready to be placed in a list.
const std::string kFriend =
    R"({"user_id":"f1","username":"bia","display_name":"Bia","avatar_url":"","status":"online"})";
const std::string kComment =
    R"({"id":"c1","author_id":"u2","author_username":"bia","author_display_name":"Bia","author_avatar_url":"","content":"oi","created_at":"ontem","can_delete":false})";

}  // namespace

// Three kinds of field behave differently. Required ones must be present and not null. Optional
// ones accept both absence and null. The profile's defaulted ones, such as status or
// friends_count, may be absent but not null. Unknown keys are skipped, a repeated known key is an
// error, and only white space may follow the value.
TEST(AuthRecords, ReadingRulesTable) {
  auto user = reader<AuthUserInfo>();
  auto me = reader<MeWrapper>();
  auto auth = reader<AuthResponse>();
  auto err = reader<ApiErrorResponse>();
  auto avatar = reader<AvatarResponse>();
  auto profile = reader<FullProfileData>();
  auto comment = reader<FullProfileComment>();
  auto game = reader<RecentGame>();
  // Records can also be sent as arrays in field order. The trailing fields may be missing there,
  // but not the earlier ones, even if optional: a user needs five of its twelve elements and a
  // profile six. Integers must fit their type and be written without a fraction: 2147483647 is the
  // last valid account_id, 2147483648 and 1.0 fail. friends_count is unsigned and goes up to
  // 18446744073709551615, while a playtime may be negative.
  const Case cases[] = {
      {"minimal user", user, "{" + kUser + "}", "ok"},
      {"null flag", user, "{" + kUser + R"(,"is_admin":null})", "ok"},
      {"flag as text", user, "{" + kUser + R"(,"is_admin":"true"})", "is_admin"},
      {"i32 max", user, "{" + kUser + R"(,"account_id":2147483647})", "ok"},
      {"i32 min", user, "{" + kUser + R"(,"wallet_balance_cents":-2147483648})", "ok"},
      {"i32 overflow", user, "{" + kUser + R"(,"account_id":2147483648})", "account_id"},
      {"i32 fraction", user, "{" + kUser + R"(,"account_id":1.0})", "account_id"},
      {"i32 as text", user, "{" + kUser + R"(,"wallet_balance_cents":"5"})",
       "wallet_balance_cents"},
      {"empty game list", user, "{" + kUser + R"(,"owned_game_ids":[]})", "ok"},
      {"number in game list", user, "{" + kUser + R"(,"owned_game_ids":["a",1]})",
       "owned_game_ids"},
      {"unknown key with objects", user, "{" + kUser + R"(,"extra":[{"a":1},{"b":[]}]})", "ok"},
      {"repeated id", user, "{" + kUser + R"(,"id":"u1"})", "duplicate field `id`"},
      {"missing email", user, R"({"id":"u1","username":"ana"})", "missing field `email`"},
      {"null id", user, R"({"id":null,"username":"ana","email":"a@x"})", "id"},
      {"array form of five", user, R"(["u1","ana","a@x",null,null])", "ok"},
      {"array form of four", user, R"(["u1","ana","a@x",null])",
       "struct AuthUserInfo with 12 elements"},
      {"array form too long", user,
       R"(["u1","ana","a@x",null,null,null,null,null,null,null,null,null,null])", "AuthUserInfo"},
      {"not an object", user, R"("u1")", "struct AuthUserInfo"},
      {"second value", user, "{" + kUser + "} {}", "trailing"},
      {"trailing garbage", user, "{" + kUser + "}x", "trailing"},
      {"trailing white space", user, "{" + kUser + "} \r\n\t", "ok"},
      {"wrapped user", me, R"({"user":{)" + kUser + "}}", "ok"},
      {"null user", me, R"({"user":null})", "struct AuthUserInfo"},
      {"null wrapper", me, "null", "struct MeWrapper"},
      {"auth answer", auth, R"({"token":"t","user":{)" + kUser + "}}", "ok"},
      {"no token", auth, R"({"user":{)" + kUser + "}}", "missing field `token`"},
      {"null token", auth, R"({"token":null,"user":{)" + kUser + "}}", "token"},
      {"user without email", auth, R"({"token":"t","user":{"id":"u","username":"a"}})", "email"},
      {"empty error body", err, "{}", "ok"},
      {"null error", err, R"({"error":null})", "ok"},
      {"error as number", err, R"({"error":5})", "error"},
      {"error record as text", err, R"("x")", "struct ApiErrorResponse"},
      {"avatar answer", avatar, R"({"avatar_url":"https://x/a.png"})", "ok"},
      {"avatar answer as number", avatar, "3", "struct AvatarResponse"},
      {"minimal profile", profile, R"({"id":"u1","username":"ana"})", "ok"},
      {"null status", profile, R"({"id":"u1","username":"ana","status":null})", "status"},
      {"null friends_count", profile, R"({"id":"u1","username":"ana","friends_count":null})",
       "friends_count"},
      {"null comments", profile, R"({"id":"u1","username":"ana","comments":null})", "comments"},
      {"null playtime", profile, R"({"id":"u1","username":"ana","total_playtime_seconds":null})",
       "total_playtime_seconds"},
      {"null own flag", profile, R"({"id":"u1","username":"ana","is_own_profile":null})",
       "is_own_profile"},
      {"negative count", profile, R"({"id":"u1","username":"ana","friends_count":-1})",
       "friends_count"},
      {"count as float", profile, R"({"id":"u1","username":"ana","friends_count":2.0})",
       "friends_count"},
      {"u64 max", profile, R"({"id":"u1","username":"ana","friends_count":18446744073709551615})",
       "ok"},
      {"friend without display name", profile,
       R"({"id":"u1","username":"ana","friends":[{"user_id":"f1","username":"bia","avatar_url":"","status":"x"}]})",
       "display_name"},
      {"friend without status", profile,
       R"({"id":"u1","username":"ana","mutual_friends":[{"user_id":"f1","username":"bia","display_name":"B","avatar_url":""}]})",
       "status"},
      {"friend with null presence", profile,
       R"({"id":"u1","username":"ana","friends":[{"user_id":"f1","username":"bia","display_name":"B","avatar_url":"","status":"x","current_game_id":null,"rich_presence":null,"extra":1}]})",
       "ok"},
      {"friend in array form of seven", profile,
       R"({"id":"u1","username":"ana","friends":[["f1",null,"bia","B","","x",null]]})",
       "FullProfileFriend"},
      {"comment with null avatar", profile,
       R"({"id":"u1","username":"ana","comments":[{"id":"c1","author_id":"u2","author_username":"b","author_display_name":"B","author_avatar_url":null,"content":"x","created_at":"y","can_delete":true}]})",
       "author_avatar_url"},
      {"recent game without time", profile,
       R"({"id":"u1","username":"ana","recent_games":[{"game_id":"g","title":"G","playtime_seconds":1}]})",
       "last_played_at"},
      {"profile array of six", profile, R"(["u1",null,"ana",null,null,null])", "ok"},
      {"profile array of five", profile, R"(["u1",null,"ana",null,null])", "FullProfileData"},
      {"comment", comment, kComment, "ok"},
      {"can_delete as text", comment,
       R"({"id":"c1","author_id":"u2","author_username":"b","author_display_name":"B","author_avatar_url":"","content":"x","created_at":"y","can_delete":"true"})",
       "can_delete"},
      {"can_delete missing", comment,
       R"({"id":"c1","author_id":"u2","author_username":"b","author_display_name":"B","author_avatar_url":"","content":"x","created_at":"y"})",
       "missing field `can_delete`"},
      {"negative playtime", game,
       R"({"game_id":"g","title":"G","playtime_seconds":-5,"last_played_at":"x","more":{}})", "ok"},
  };
  for (const auto& c : cases) {
    // Readers report failure as text and do not stop the test, so one bad row does not hide the
    // rows after it.
    std::string got = c.read(c.text);
    // Success must match exactly, but an error need only contain the expected part, which leaves
    // the rest of its wording free to change.
    if (c.expected == "ok")
      EXPECT_EQ(got, "ok") << c.what;
    else
      EXPECT_NE(got.find(c.expected), std::string::npos) << c.what << ": " << got;
  }
}

// Absent and null both read as none, and none is written as null. A record read and written again
// therefore shows all its keys, even those that the backend left out.
TEST(AuthRecords, UserReadsNoneAndWritesAllTwelveKeys) {
  auto user =
      json::read<AuthUserInfo>("{" + kUser + R"(,"is_banned":false,"owned_game_ids":null})");
  ASSERT_TRUE(user) << user.error().chain();
  EXPECT_FALSE(user->display_name);
  // Compares the optional with a value: this holds when a false was really sent, since an empty
  // optional is not equal to false.
  EXPECT_EQ(user->is_banned, false);
  // Here the optional itself is tested, so it passes because no value is held. Were the field set
  // to false, this check would fail.
  EXPECT_FALSE(user->is_admin);  // none, not false
  EXPECT_FALSE(user->owned_game_ids);
  auto pretty = json::write_pretty(*user);
  ASSERT_TRUE(pretty);
  // The whole text is compared, which fixes the key order, the indent of two spaces and the lack
  // of a final line break.
  EXPECT_EQ(*pretty,
            "{\n  \"id\": \"u1\",\n  \"username\": \"ana\",\n  \"email\": \"a@x\",\n"
            "  \"display_name\": null,\n  \"avatar_url\": null,\n  \"is_admin\": null,\n"
            "  \"is_banned\": false,\n  \"account_id\": null,\n  \"wallet_balance_cents\": null,\n"
            "  \"owned_game_ids\": null,\n  \"bio\": null,\n  \"country\": null\n}");

  // Values are given by position, so their order must follow the fields of the struct: -7 is the
  // account_id and 120 the wallet balance. Swapping two fields of the same type would still
  // compile and would quietly change what is tested.
  AuthUserInfo full{"u2",  "bia", "b@x", "Bia", "https://a/b.png",
                    true,  false, -7,    120,   std::vector<std::string>{"g1", "g2"},
                    "bio", "BR"};
  auto text = json::write_pretty(full);
  ASSERT_TRUE(text);
  auto back = json::read<AuthUserInfo>(*text);
  ASSERT_TRUE(back);
  // With a value in every field, a field lost or mixed up in writing or reading would make the two
  // records differ.
  EXPECT_EQ(*back, full);
  // An empty list is a value of its own: it reads as a list with no entries and not as none, so
  // code can tell "owns nothing" from "not told".
  EXPECT_TRUE(
      json::read<AuthUserInfo>(R"({"id":"u","username":"a","email":"e","owned_game_ids":[]})")
          ->owned_game_ids->empty());
}

// The first half reads the smallest profile and checks what absent fields become: empty text,
// false, zero or an empty list, and none for the optional ones. The second half checks that values
// which were sent are not corrected.
TEST(AuthRecords, ProfileDefaultsAndValuesKeptAsSent) {
  auto p = json::read<FullProfileData>(R"({"id":"u1","username":"ana"})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, "");
  EXPECT_FALSE(p->is_own_profile);
  EXPECT_EQ(p->friends_count, 0u);
  EXPECT_EQ(p->total_playtime_seconds, 0);
  EXPECT_TRUE(p->friends.empty() && p->mutual_friends.empty() && p->comments.empty() &&
              p->recent_games.empty());
  // Any one of the three holding a value would make the whole condition true, so the check passes
  // when all are none.
  EXPECT_FALSE(p->email || p->account_id || p->wallet_balance_cents);

  // The count says 40 but the list has three entries, all of them the same friend. Both are kept
  // as sent: the count is not recomputed from the list, and repeated entries are not merged.
  auto q = json::read<FullProfileData>(
      R"({"id":"u1","username":"ana","friends_count":40,"friends":[)" + kFriend + "," + kFriend +
      "," + kFriend + R"(],"comments":[)" + kComment + "]}");
  ASSERT_TRUE(q) << q.error().chain();
  EXPECT_EQ(q->friends_count, 40u);
  EXPECT_EQ(q->friends.size(), 3u);
  EXPECT_EQ(q->comments[0].created_at, "ontem");  // not interpreted
}
