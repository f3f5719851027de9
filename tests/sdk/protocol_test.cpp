// The SDK wire protocol: every message of both sets written to its exact bytes and read back,
// the reading rules, the line framing and its 65,536-byte limit, and the hello rules.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/server_message.h"

using namespace halvo_sdk;

namespace {

// A message and its JSON text without the final line feed, which the writer adds and the reader
// does not need.
struct ClientCase {
  ClientMessage message;
  std::string line;
};

// Built once, on the first call, and shared by reference. The list needs at least one entry for
// each alternative of ClientMessage: the round-trip test marks the alternatives it meets and fails
// for one left out, so a new message kind needs a case here.
const std::vector<ClientCase>& client_cases() {
  static const std::vector<ClientCase> cases = {
      {client::Hello{1, "tok", "game-1", "0.2.0"},
       R"({"type":"hello","protocol":1,"token":"tok","game_id":"game-1","sdk_version":"0.2.0"})"},
      {client::GetFriends{1}, R"({"type":"get_friends","request_id":1})"},
      {client::GetProfile{2, "#42"}, R"({"type":"get_profile","request_id":2,"target":"#42"})"},
      {client::AddProfileComment{3, "u1", "oi \"amigo\""},
       R"({"type":"add_profile_comment","request_id":3,"target":"u1","content":"oi \"amigo\""})"},
      {client::ShowProfile{"u1"}, R"({"type":"show_profile","target":"u1"})"},
      {client::GetChatHistory{4, "u2"},
       R"({"type":"get_chat_history","request_id":4,"user_id":"u2"})"},
      {client::SendChat{5, "u2", "linha1\nlinha2\t\x01 ção"},
       "{\"type\":\"send_chat\",\"request_id\":5,\"user_id\":\"u2\",\"content\":"
       "\"linha1\\nlinha2\\t\\u0001 ção\"}"},
      {client::SetTyping{"u2", true}, R"({"type":"set_typing","user_id":"u2","is_typing":true})"},
      {client::SetRichPresence{"Na fase 3"}, R"({"type":"set_rich_presence","text":"Na fase 3"})"},
      {client::SetRichPresence{std::nullopt}, R"({"type":"set_rich_presence","text":null})"},
      {client::Hosting{"127.0.0.1:7777"}, R"({"type":"hosting","address":"127.0.0.1:7777"})"},
      {client::OverlayState{false}, R"({"type":"overlay_state","open":false})"},
      {client::OpenOverlayUi{18446744073709551615ull},
       R"({"type":"open_overlay_ui","request_id":18446744073709551615})"},
      {client::ShowLauncher{}, R"({"type":"show_launcher"})"},
      {client::JoinFriend{6, "u3"}, R"({"type":"join_friend","request_id":6,"user_id":"u3"})"},
      {client::InviteFriend{"u3"}, R"({"type":"invite_friend","user_id":"u3"})"},
      {client::RequestStats{7}, R"({"type":"request_stats","request_id":7})"},
      {client::StoreStats{8, {"FIRST_WIN", "B"}, {{"zeta", 3.0}, {"alpha", 0.1}, {"Beta", -2.5}}},
       R"({"type":"store_stats","request_id":8,"achievements":["FIRST_WIN","B"],"stats":{"Beta":-2.5,"alpha":0.1,"zeta":3.0}})"},
      {client::StoreStats{9, {}, {}},
       R"({"type":"store_stats","request_id":9,"achievements":[],"stats":{}})"},
      {client::Ping{}, R"({"type":"ping"})"},
  };
  return cases;
}

// The record with both optional texts set. It must agree member by member with kFriendInGame,
// since the server cases put the two side by side as value and expected text.
SdkFriend friend_in_game() {
  return SdkFriend{"u2",      "bruno", "Bruno", "in_game", "space-miners", "Hospedando um mundo",
                   "accepted"};
}
// The counterpart with neither a game nor a presence text: both members are still written, as
// null, rather than left out.
SdkFriend friend_idle() {
  return SdkFriend{"u3", "carla", "", "offline", std::nullopt, std::nullopt, "pending_incoming"};
}
// The expected text is written out by hand and not produced by the writer, so a change in member
// names or order shows up as a failure.
const char* kFriendInGame =
    R"({"user_id":"u2","username":"bruno","display_name":"Bruno","status":"in_game","game_id":"space-miners","rich_presence":"Hospedando um mundo","friendship":"accepted"})";
const char* kFriendIdle =
    R"({"user_id":"u3","username":"carla","display_name":"","status":"offline","game_id":null,"rich_presence":null,"friendship":"pending_incoming"})";

// Used in the history, sent and received cases, which must all write a chat message the same way.
// A field changed here has to change in kChat too.
SdkChatMessage chat() {
  return SdkChatMessage{"m1", "u2", "Bruno", "u1", "olá", false, "2025-03-01T13:45:10Z"};
}
const char* kChat =
    R"({"id":"m1","sender_id":"u2","sender_display_name":"Bruno","recipient_id":"u1","content":"olá","is_me":false,"created_at":"2025-03-01T13:45:10Z"})";

// Appears both alone in comment_added and inside the profile's list; kComment is its text in both
// places.
SdkProfileComment comment() {
  return SdkProfileComment{"c1", "u2", "bruno", "Bruno", "Boa!", "2025-01-01T00:00:00Z", true};
}
const char* kComment =
    R"({"id":"c1","author_id":"u2","author_username":"bruno","author_display_name":"Bruno","content":"Boa!","created_at":"2025-01-01T00:00:00Z","can_delete":true})";

// Its accented text also checks that achievement strings pass through as raw UTF-8.
SdkAchievement achievement() {
  return SdkAchievement{"FIRST_WIN", "Primeira vitória", "Vença", "https://x/i.png"};
}
const char* kAchievement =
    R"({"api_name":"FIRST_WIN","display_name":"Primeira vitória","description":"Vença","icon_url":"https://x/i.png"})";

// The same pairing as ClientCase for the other direction: the text carries no line feed.
struct ServerCase {
  ServerMessage message;
  std::string line;
};

// Like client_cases(), this must hold an entry for each alternative of ServerMessage, or the
// round-trip test fails. Nested records are spliced in from the text constants above, so each is
// spelled out once.
const std::vector<ServerCase>& server_cases() {
  using std::string;
  // The values follow the struct's field order, which is also the order of the members in the
  // expected text. The count of friends is a field of its own, written as given and not taken from
  // the list's length; here both are 2.
  static const SdkProfile profile{"u2",
                                  -1,
                                  "bruno",
                                  "",
                                  "",
                                  "",
                                  "",
                                  "online",
                                  std::nullopt,
                                  std::nullopt,
                                  false,
                                  2,
                                  {friend_in_game()},
                                  {friend_in_game(), friend_idle()},
                                  {comment()}};
  // Besides the plain cases, the list covers empty arrays, an error with and without a request id
  // (written as null when there is none), and stats given as kills, accuracy but written in name
  // order as accuracy, kills.
  static const std::vector<ServerCase> cases = {
      {server::Welcome{1, {"u1", "alice", "Alice"}},
       R"({"type":"welcome","protocol":1,"user":{"id":"u1","username":"alice","display_name":"Alice"}})"},
      {server::Rejected{"invalid session"}, R"({"type":"rejected","reason":"invalid session"})"},
      {server::Friends{1, {friend_in_game(), friend_idle()}},
       string(R"({"type":"friends","request_id":1,"friends":[)") + kFriendInGame + "," +
           kFriendIdle + "]}"},
      {server::Friends{2, {}}, R"({"type":"friends","request_id":2,"friends":[]})"},
      {server::Profile{3, profile},
       string(
           R"({"type":"profile","request_id":3,"profile":{"user_id":"u2","account_id":-1,"username":"bruno","display_name":"","avatar_url":"","bio":"","country":"","status":"online","current_game_id":null,"rich_presence":null,"is_own_profile":false,"friends_count":2,"mutual_friends":[)") +
           kFriendInGame + R"(],"friends":[)" + kFriendInGame + "," + kFriendIdle +
           R"(],"comments":[)" + kComment + "]}}"},
      {server::CommentAdded{4, comment()},
       string(R"({"type":"comment_added","request_id":4,"comment":)") + kComment + "}"},
      {server::ChatHistory{5, "u2", {chat()}},
       string(R"({"type":"chat_history","request_id":5,"user_id":"u2","messages":[)") + kChat +
           "]}"},
      {server::ChatSent{6, chat()},
       string(R"({"type":"chat_sent","request_id":6,"message":)") + kChat + "}"},
      {server::Error{std::nullopt, "invalid message"},
       R"({"type":"error","request_id":null,"message":"invalid message"})"},
      {server::Error{7, "Falha"}, R"({"type":"error","request_id":7,"message":"Falha"})"},
      {server::FriendPresence{"u2", "in_game", "g1", std::nullopt},
       R"({"type":"friend_presence","user_id":"u2","status":"in_game","game_id":"g1","rich_presence":null})"},
      {server::ChatReceived{chat()}, string(R"({"type":"chat_received","message":)") + kChat + "}"},
      {server::Typing{"u2", false}, R"({"type":"typing","user_id":"u2","is_typing":false})"},
      {server::GameInvite{"bruno", "g1", "Space Miners", "p2p:u2"},
       R"({"type":"game_invite","from_username":"bruno","game_id":"g1","game_name":"Space Miners","connect_string":"p2p:u2"})"},
      {server::FriendsChanged{}, R"({"type":"friends_changed"})"},
      {server::JoinReady{8, "[::1]:4000"},
       R"({"type":"join_ready","request_id":8,"address":"[::1]:4000"})"},
      {server::OverlayUi{9, "halvolauncher-ui-0123456789abcdef", string(64, 'a')},
       R"({"type":"overlay_ui","request_id":9,"endpoint":"halvolauncher-ui-0123456789abcdef","token":")" +
           string(64, 'a') + "\"}"},
      {server::Stats{10, {{"kills", 3.0}, {"accuracy", 0.75}}, {"FIRST_WIN"}},
       R"({"type":"stats","request_id":10,"stats":{"accuracy":0.75,"kills":3.0},"achievements":["FIRST_WIN"]})"},
      {server::StatsStored{11, {achievement()}},
       string(R"({"type":"stats_stored","request_id":11,"unlocked":[)") + kAchievement + "]}"},
      {server::StatsStored{12, {}}, R"({"type":"stats_stored","request_id":12,"unlocked":[]})"},
      {server::AchievementUnlocked{achievement()},
       string(R"({"type":"achievement_unlocked","achievement":)") + kAchievement + "}"},
      {server::Pong{}, R"({"type":"pong"})"},
  };
  return cases;
}

}  // namespace

TEST(SdkProtocol, EveryClientMessageWritesExactBytesAndReadsBack) {
  // One flag for each alternative of the variant, set through index(), so the test itself notices
  // a message kind that has no case.
  std::vector<bool> seen(std::variant_size_v<ClientMessage>);
  for (const auto& c : client_cases()) {
    seen[c.message.index()] = true;
    auto line = write_client_message(c.message);
    ASSERT_TRUE(line) << c.line;
    // The writer returns a complete line with its feed; the case holds only the JSON, which is
    // also what the reader gets below, as LineReader strips the feed.
    EXPECT_EQ(*line, c.line + "\n");
    auto back = read_client_message(c.line);
    ASSERT_TRUE(back) << c.line << ": " << back.error().chain();
    // Comparing the message as well as the bytes catches a field that is written correctly but
    // dropped or mixed up when read.
    EXPECT_EQ(*back, c.message) << c.line;
  }
  // On failure, the number printed is the position of the uncovered kind in the ClientMessage
  // variant.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "variant " << i;
}

TEST(SdkProtocol, EveryServerMessageWritesExactBytesAndReadsBack) {
  // Sized from the ServerMessage variant, so it grows with the protocol without an edit here.
  std::vector<bool> seen(std::variant_size_v<ServerMessage>);
  for (const auto& c : server_cases()) {
    seen[c.message.index()] = true;
    auto line = write_server_message(c.message);
    ASSERT_TRUE(line) << c.line;
    // An exact comparison: member order, null for absent values and the single feed at the end are
    // all part of what is checked.
    EXPECT_EQ(*line, c.line + "\n");
    auto back = read_server_message(c.line);
    ASSERT_TRUE(back) << c.line << ": " << back.error().chain();
    EXPECT_EQ(*back, c.message) << c.line;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "variant " << i;
}

// JSON has no form for NaN or infinity. Writing still succeeds and puts null in their place, but
// null is not a number for the reader, so this is a message that can be written and not read back.
TEST(SdkProtocol, StatsValuesWithoutFiniteFormAreWrittenAsNullAndRefused) {
  auto line = write_client_message(client::StoreStats{
      1, {}, {{"x", std::nan("")}, {"y", std::numeric_limits<double>::infinity()}}});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"x":null,"y":null}})"
            "\n");
  // Drops the line feed first, so the refusal comes from the null values and not from the line's
  // ending.
  EXPECT_FALSE(read_client_message(line->substr(0, line->size() - 1)));
}

// The texts are broken in one way each, next to variants that must still read. Only success or
// failure is compared here; the values themselves are covered by the round-trip tests.
TEST(SdkProtocol, ReadingRules) {
  struct Case {
    const char* line;
    bool reads;
  };
  // A request id must be written as a plain unsigned 64-bit integer: 1.0 and 1e3 are refused
  // although their values are whole, and so is 18446744073709551616, one above the maximum. The
  // protocol number has 32 bits, so 4294967296 is refused. A known member may appear only once,
  // the type is case-sensitive, and nothing may follow the object.
  const Case client_lines[] = {
      {R"({"request_id":1,"type":"get_friends"})", true},   // type after the fields
      {R"({"type":"ping","extra":[1,{"a":null}]})", true},  // unknown keys skipped
      {R"({"type":"show_launcher","x":1})", true},
      {R"({"type":"set_rich_presence"})", true},  // text absent = none
      {R"({"type":"get_friends","request_id":"1"})", false},
      {R"({"type":"get_friends","request_id":-1})", false},
      {R"({"type":"get_friends","request_id":1.0})", false},
      {R"({"type":"get_friends","request_id":1e3})", false},
      {R"({"type":"get_friends","request_id":18446744073709551616})", false},
      {R"({"type":"get_friends"})", false},  // missing field
      {R"({"type":"get_friends","request_id":1,"request_id":2})", false},
      {R"({"type":"ping","type":"ping"})", false},
      {R"({"request_id":1})", false},
      {R"({"type":"Ping"})", false},
      {R"({"type":"unknown"})", false},
      {R"({"type":"hello","protocol":4294967296,"token":"","game_id":"","sdk_version":""})", false},
      {R"({"type":"set_typing","user_id":"u","is_typing":"true"})", false},
      {R"({"type":"store_stats","request_id":1,"achievements":[1],"stats":{}})", false},
      {R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":"1"}})", false},
      {R"({"type":"ping"} x)", false},
      {R"({"type":"ping"}{"type":"ping"})", false},
      {"", false},
      {"[]", false},
      {"42", false},
  };
  // The explicit bool keeps only whether the read succeeded, so it can be compared with the
  // expected flag.
  for (const auto& c : client_lines)
    EXPECT_EQ(bool(read_client_message(c.line)), c.reads) << c.line;

  // The same rules for the other set. An optional member may be left out, but a required one may
  // be neither missing nor null, and that holds inside nested records too: a friend with a null
  // status or a chat message without is_me makes the whole message fail.
  const Case server_lines[] = {
      {R"({"type":"error","message":"m"})", true},  // request_id absent = none
      {R"({"type":"friend_presence","user_id":"u","status":"online"})", true},
      {R"({"type":"friends_changed","friends":[1]})", true},
      {R"({"type":"pong","x":{}})", true},
      {R"({"type":"welcome","protocol":1,"protocol":1,"user":{"id":"a","username":"b","display_name":"c"}})",
       false},
      {R"({"type":"welcome","protocol":4294967296,"user":{"id":"a","username":"b","display_name":"c"}})",
       false},
      {R"({"type":"typing","user_id":"u","is_typing":"true"})", false},
      {R"({"type":"friends","request_id":1,"friends":null})", false},
      // A member that differs only in letter case is skipped, so the field is missing.
      {R"({"type":"typing","User_Id":"u","is_typing":true})", false},
      // Records: an unknown member is skipped; a null text and a missing flag are refused.
      {R"({"type":"friends","request_id":1,"friends":[{"user_id":"u","username":"n","display_name":"d","status":"s","friendship":"accepted","avatar_url":"x"}]})",
       true},
      {R"({"type":"friends","request_id":1,"friends":[{"user_id":"u","username":"n","display_name":"d","status":null,"friendship":"accepted"}]})",
       false},
      {R"({"type":"chat_received","message":{"id":"m","sender_id":"s","sender_display_name":"d","recipient_id":"r","content":"c","created_at":"t"}})",
       false},
      {R"({"type":"comment_added","request_id":1,"comment":{"id":"c","author_id":"a","author_username":"u","author_display_name":"d","content":"c","created_at":"t"}})",
       false},
  };
  for (const auto& c : server_lines)
    EXPECT_EQ(bool(read_server_message(c.line)), c.reads) << c.line;

  // The names inside stats are data, not fields of the protocol, so a repeated name is accepted
  // here, whereas a repeated request_id would be refused.
  auto stats = read_server_message(
      R"({"type":"stats","request_id":1,"stats":{"a":3,"a":4.5},"achievements":[]})");
  ASSERT_TRUE(stats);
  EXPECT_EQ(std::get<server::Stats>(*stats).stats.at("a"), 4.5);  // the later value replaces
}

TEST(SdkProtocol, ProfileNumbersAreCheckedExactly) {
  // Pastes the two numbers into the text as they stand, so forms that no writer would produce can
  // be tried. The rest of the profile is valid, and current_game_id and rich_presence are left out
  // because they are optional.
  auto profile_line = [](const std::string& account, const std::string& count) {
    return R"({"type":"profile","request_id":1,"profile":{"user_id":"u","account_id":)" + account +
           R"(,"username":"n","display_name":"","avatar_url":"","bio":"","country":"","status":"s","is_own_profile":true,"friends_count":)" +
           count + R"(,"mutual_friends":[],"friends":[],"comments":[]}})";
  };
  // A negative account id is allowed; the count of friends starts at 0.
  EXPECT_TRUE(read_server_message(profile_line("-1", "0")));
  // The account id may be null, and the count takes the full unsigned 64-bit range.
  EXPECT_TRUE(read_server_message(profile_line("null", "18446744073709551615")));
  // One above the largest signed 32-bit value, 2147483647, so it is refused rather than wrapped to
  // a negative number.
  EXPECT_FALSE(read_server_message(profile_line("2147483648", "0")));
  // The count must be an unsigned integer in plain digits: a sign, a fraction and an exponent are
  // each refused, with the account id kept valid so that only the count can be the cause.
  EXPECT_FALSE(read_server_message(profile_line("1", "-1")));
  EXPECT_FALSE(read_server_message(profile_line("1", "1.5")));
  EXPECT_FALSE(read_server_message(profile_line("1", "1e3")));
}

TEST(SdkProtocol, NestingIsLimitedTo127Levels) {
  // The object adds one level and the brackets the other levels - 1: nested(3) gives x the value
  // [[]]. For a single level x is a plain 0.
  auto nested = [](int levels) {  // the message object is level 1
    std::string inner;
    for (int i = 1; i < levels; ++i) inner += "[";
    for (int i = 1; i < levels; ++i) inner += "]";
    return R"({"type":"ping","x":)" + (levels > 1 ? inner : std::string("0")) + "}";
  };
  // 126 arrays inside the object. The key x is unknown to ping, so the limit applies even to
  // values that the reader skips.
  EXPECT_TRUE(read_client_message(nested(127)));
  EXPECT_FALSE(read_client_message(nested(128)));
}

TEST(SdkProtocol, WritingRefusesTextThatIsNotUtf8) {
  // The byte ff never occurs in UTF-8.
  EXPECT_FALSE(write_client_message(client::ShowProfile{"\xff"}));
  // The byte c3 opens a two-byte character whose second byte is missing, so text cut in the middle
  // of a character is refused as well.
  EXPECT_FALSE(write_server_message(server::Rejected{"\xc3"}));
}

// ---- framing ----

namespace {

// Serves `data` in chunks of at most `chunk` bytes, then the end of the stream (or a failure).
LineReader reader_over(std::string data, std::size_t chunk, bool fail_at_end = false) {
  // The position and the bytes are held by shared pointers: the callback outlives this function,
  // and as its captures are constant inside it, it can move the position only through a pointer.
  auto pos = std::make_shared<std::size_t>(0);
  auto bytes = std::make_shared<std::string>(std::move(data));
  return LineReader([=](std::span<char> buffer) -> std::optional<std::size_t> {
    // Reached only after the whole text has been served, so the chosen ending, a clean end or a
    // failure, comes after the last byte.
    if (*pos == bytes->size()) {
      if (fail_at_end) return std::nullopt;
      return 0;
    }
    // The smallest of three limits: the wanted chunk, the room in the reader's buffer and what is
    // left of the text.
    std::size_t n = std::min({chunk, buffer.size(), bytes->size() - *pos});
    bytes->copy(buffer.data(), n, *pos);
    *pos += n;
    return n;
  });
}

// Collects lines until the reader reports something else and leaves that status in last, so the
// caller can tell a clean end from a failure. Whatever the final call left in line is not added.
std::vector<std::string> read_all(LineReader& reader, LineStatus& last) {
  std::vector<std::string> lines;
  std::string line;
  while ((last = reader.next(line)) == LineStatus::line) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(SdkFraming, SplitsTrimsAndKeepsALastLineWithoutFeed) {
  // One and three bytes at a time split the carriage return from its feed and cut through the
  // multi-byte spaces; 8192 delivers the whole text in one read. The lines must come out the same
  // each time.
  for (std::size_t chunk : {1u, 3u, 8192u}) {
    auto reader = reader_over("{\"a\":1}\r\n  x \n\n\u00a0y\u2003\nlast", chunk);
    LineStatus last{};
    auto lines = read_all(reader, last);
    EXPECT_EQ(last, LineStatus::end);
    // Trimming covers Unicode spaces, here U+00A0 and U+2003, as well as the ASCII ones. An empty
    // line is delivered as an empty string and not skipped; ignoring it is left to the caller. The
    // last line counts although no feed follows it.
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"a\":1}", "x", "", "y", "last"})) << chunk;
  }
}

TEST(SdkFraming, LineLimitIs65536BytesWithItsFeed) {
  const std::string ok(kMaxLineBytes - 1, 'a');  // + '\n' = 65,536 bytes
  {
    auto reader = reader_over(ok + "\nnext\n", 8192);
    LineStatus last{};
    auto lines = read_all(reader, last);
    // The line after the longest allowed one must arrive too, which shows that the limit is
    // counted for each line and not for the stream.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), ok.size());
    EXPECT_EQ(last, LineStatus::end);
  }
  {
    auto reader = reader_over(ok + "a\nnext\n", 8192);  // the feed would be byte 65,537
    std::string line;
    EXPECT_EQ(reader.next(line), LineStatus::too_long);
  }
  {
    // A line without a feed that never ends is judged after 65,537 bytes, not read to the end.
    std::size_t served = 0;
    // An endless source with no feed that counts the bytes it hands out; a reader that looked for
    // the end of the line before judging its length would never return.
    LineReader reader([&](std::span<char> buffer) -> std::optional<std::size_t> {
      std::fill(buffer.begin(), buffer.end(), 'x');
      served += buffer.size();
      return buffer.size();
    });
    std::string line;
    EXPECT_EQ(reader.next(line), LineStatus::too_long);
    // The reader may pass the limit by no more than its last read, which is at most one buffer.
    EXPECT_LE(served, kMaxLineBytes + kReadBufferBytes);
  }
  {
    // A whole message of exactly 65,536 bytes parses.
    std::string prefix = R"({"type":"show_profile","target":")";
    // Takes off 1 for the feed, the prefix and 2 for the closing quote and brace. The prefix has
    // 33 characters, so 65,536 - 1 - 33 - 2 = 65,500 letters fill the line up.
    std::string body = prefix + std::string(kMaxLineBytes - 1 - prefix.size() - 2, 'z') + "\"}";
    // Guards the sum above: if the prefix is edited without it, the test stops here instead of
    // checking another length.
    ASSERT_EQ(body.size() + 1, kMaxLineBytes);
    auto reader = reader_over(body + "\n", 8192);
    std::string line;
    ASSERT_EQ(reader.next(line), LineStatus::line);
    // Framing and parsing have to agree on the limit: a line that the reader lets through must not
    // be too long for the parser.
    EXPECT_TRUE(read_client_message(line));
  }
}

TEST(SdkFraming, EndsOnBadBytesAndReadFailures) {
  {
    // The good line in front is still delivered, though both arrive in the same read; the bad
    // bytes count only against the line that holds them.
    auto reader = reader_over("ok\n\xff\xfe\n", 8192);
    std::string line;
    EXPECT_EQ(reader.next(line), LineStatus::line);
    EXPECT_EQ(reader.next(line), LineStatus::not_utf8);
  }
  {
    // Without a feed, a last line counts only if the stream ends cleanly. After a failure it may
    // have been cut short, so it is dropped and the failure is reported instead.
    auto reader = reader_over("partial", 8192, /*fail_at_end=*/true);
    std::string line;
    EXPECT_EQ(reader.next(line), LineStatus::read_error);
  }
  {
    auto reader = reader_over("", 8192);
    std::string line;
    EXPECT_EQ(reader.next(line), LineStatus::end);
  }
}

// ---- hello ----

TEST(SdkHandshake, HelloRulesInOrder) {
  // The token and the game id that the launcher expects from the game it started; a hello has to
  // match both.
  const ExpectedSession game{"secret-token", "space-miners"};
  // Wraps the hello in a Result, the type that read_client_message returns, so that hello_refusal
  // can also be given a line that failed to parse.
  auto hello = [](std::uint32_t protocol, std::string token, std::string game_id) {
    return Result<ClientMessage>(
        client::Hello{protocol, std::move(token), std::move(game_id), "0.2.0"});
  };
  // None means that the hello is accepted; otherwise the result is the reason for the refusal.
  EXPECT_EQ(hello_refusal(hello(1, "secret-token", "space-miners"), game, true), std::nullopt);
  // A valid message of another kind and a line that does not parse get the same answer: the first
  // message has to be a hello.
  EXPECT_EQ(hello_refusal(read_client_message(R"({"type":"ping"})"), game, true),
            kRejectExpectedHello);
  EXPECT_EQ(hello_refusal(read_client_message("not json"), game, true), kRejectExpectedHello);
  EXPECT_EQ(hello_refusal(hello(2, "secret-token", "space-miners"), game, true),
            kRejectUnsupportedProtocol);
  // The version, the token and the login are all wrong here, and the version is the one reported,
  // which fixes it as the first check of a hello's content.
  EXPECT_EQ(hello_refusal(hello(2, "wrong", "space-miners"), game, false),
            kRejectUnsupportedProtocol);
  // Differs from the expected token only in the case of its last letter, so the comparison must be
  // exact.
  EXPECT_EQ(hello_refusal(hello(1, "secret-tokeN", "space-miners"), game, true),
            kRejectInvalidSession);
  // A wrong game id gets the same reason as a wrong token, so the reply does not tell which of the
  // two failed.
  EXPECT_EQ(hello_refusal(hello(1, "secret-token", "other"), game, true), kRejectInvalidSession);
  // With no session expected, even a well-formed hello is refused.
  EXPECT_EQ(hello_refusal(hello(1, "secret-token", "space-miners"), std::nullopt, true),
            kRejectInvalidSession);
  EXPECT_EQ(hello_refusal(hello(1, "", ""), ExpectedSession{"", ""}, true), kRejectInvalidSession);
  // The last argument says whether a user is logged in. It is looked at only once the session
  // matches, so a game with a wrong token learns nothing about the login.
  EXPECT_EQ(hello_refusal(hello(1, "secret-token", "space-miners"), game, false),
            kRejectNotLoggedIn);

  // make_hello takes just the token and the game id and fills in the protocol number and the SDK
  // version itself; both are fixed here byte for byte.
  auto line = write_client_message(make_hello("t", ""));
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"({"type":"hello","protocol":1,"token":"t","game_id":"","sdk_version":"0.2.0"})"
                   "\n");
}
