// Texts far beyond what their place shows, pushed by the server over "/ws" within the frame cap:
// a stranger's friend request with a long display name, a friend's message with the chat closed
// and with it open, an announcement, a purchase notification. What reaches the main window's
// notice, the conversation and the inbox store is cut to its place's bound on a character
// boundary; and the routing's cut of every kind of frame as a table.
#include "ui/text_bounds.h"

#include <QString>
#include <string>

#include "context/backend.h"
#include "core/achievements/calls.h"
#include "core/auth/calls.h"
#include "core/inbox/client.h"
#include "core/social/chat.h"
#include "core/social/friends.h"
#include "handlers/achievements/panel.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/inbox/cache.h"
#include "social_fixture.h"
#include "ui/friend_rows.h"

namespace friends = halvolauncher::handlers::friends;
namespace bounds = halvolauncher::ui::text_bounds;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

// The tests run through the UI runner rather than gtest's stock main, because the fixture holds
// main window and chat window objects and its waits go through halvotest::ui::wait_until.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Characters (code points) of a UTF-8 text.
std::size_t characters(const std::string& s) {
  // QString holds UTF-16, so the text is widened to UCS-4 first: one element per code point, also
  // for characters outside the basic plane. "é€" is 5 bytes in UTF-8 but counts as 2 here, which
  // is the unit the bounds are given in.
  return static_cast<std::size_t>(QString::fromStdString(s).toUcs4().size());
}

// Reads the parts of the notice one at a time, where the fixture's notice() joins them, so that a
// test can wait for one part to change and then compare the others. Each call reads the window's
// current state, which lets the waiting lambdas see a new notice arrive.
class TextBounds : public Social {
 protected:
  std::string notice_title() const { return main->state().notice_title().toStdString(); }
  std::string notice_message() const { return main->state().notice_message().toStdString(); }
  std::string notice_detail() const { return main->state().notice_detail().toStdString(); }
};

// 8 MiB texts without spaces (two-byte characters, so that a cut between a character's bytes
// shows) in each frame that shows a notice: the notice holds the bounded texts, the inbox store
// its own bounded copy.
TEST_F(TextBounds, LongTextsReachTheNoticeAndTheInboxCut) {
  // Must come before the first push: it waits until the backend counts alice's socket, and the
  // pushed frames go to that socket. It also loads her friends.
  connect_alice();
  std::string huge;
  // Two bytes are added at a time, so the loop ends at exactly 8388608 bytes, which is 4194304
  // characters. The reserve spares the string its repeated regrowth.
  huge.reserve(8 << 20);
  while (huge.size() < (8u << 20)) huge += "é";
  // The expected text is worked out in bytes: a bound of 10 characters is the first 20 bytes. A
  // cut made by counting bytes would leave only 5 characters and fail the comparison, and an odd
  // byte count would split an "é".
  const auto prefix = [&](std::size_t chars) { return huge.substr(0, 2 * chars); };
  // A frame with two long texts stays within the frame cap with 4 MiB in the second.
  const std::string half = huge.substr(0, 4 << 20);

  // Anyone can send a friend request: the name is cut, the rest of the message still shows.
  push(json{{"type", "friend_request_received"},
            {"friendship_id", "f-long"},
            {"from_user_id", "0d0d0d0d-0000-4000-8000-000000000001"},
            {"from_username", "longo"},
            {"from_display_name", huge},
            {"from_account_id", 10099},
            {"from_avatar_url", ""},
            {"sent_at", "2026-01-01T10:00:00Z"}});
  // Frames are handled asynchronously, so each push is followed by a wait on a part of the notice
  // that the preceding notice did not have. Without it the next comparison could still read the
  // old notice. The wait is on a short fixed text, so that a wrong cut fails in the comparison
  // below and not as a timeout.
  ASSERT_TRUE(settle_until([&] { return notice_title() == "PEDIDO DE AMIZADE"; }));
  EXPECT_EQ(notice_message(), prefix(bounds::kName) + " (@longo) (#10099)");

  // A friend's message with no conversation open: the toast's name and text.
  push(message_from_bruno("m-long", huge));
  // Here the detail line is the fixed text to wait for; the title carries the sender's name and
  // the message carries the long content.
  ASSERT_TRUE(settle_until([&] { return notice_detail() == "Nova mensagem direta recebida"; }));
  EXPECT_EQ(notice_title(), "Bruno");
  EXPECT_EQ(notice_message(), prefix(bounds::kNoticeText));

  push(json{{"type", "announcement"},
            {"announcement",
             {{"id", "a-long"},
              {"title", huge},
              {"body", half},
              {"level", "warning"},
              {"game_id", nullptr},
              {"created_at", "2026-01-01T10:00:00Z"}}}});
  ASSERT_TRUE(settle_until([&] { return notice_title() == "AVISO DA HALVO"; }));
  // The title as the inbox keeps it.
  EXPECT_EQ(notice_message(), prefix(bounds::kInboxTitle));
  EXPECT_EQ(notice_detail(), prefix(bounds::kNoticeText));
  // The notice and the inbox store are separate destinations of the same frame. The store gets a
  // wait of its own, so the test does not depend on which of the two is filled first.
  ASSERT_TRUE(settle_until([&] { return !ctx.areas->social->inbox->announcements().empty(); }));
  const auto announcement = ctx.areas->social->inbox->announcements().front();
  EXPECT_EQ(announcement.title, prefix(bounds::kInboxTitle));
  // The same body was held to kNoticeText in the notice above. The store is expected to keep its
  // own length, kInboxBody, so cutting the frame's text once for the notice and storing that would
  // not do.
  EXPECT_EQ(announcement.body, prefix(bounds::kInboxBody));

  // A purchase's title is upper-cased for the notice: only what the notice keeps.
  push(json{{"type", "notification"},
            {"notification",
             {{"id", "n-long"},
              {"kind", "purchase"},
              {"title", half},
              {"body", huge},
              {"actor_username", nullptr},
              {"created_at", "2026-01-01T10:00:00Z"},
              {"read", false}}}});
  // The title of this notice is itself the long text, so the icon is what tells that the purchase
  // has replaced the announcement.
  ASSERT_TRUE(settle_until([&] { return main->state().notice_icon() == QStringLiteral("$"); }));
  // The expected title is cut first and upper-cased after, as a QString so that the accented
  // letter changes too. "é" becomes the single character "É", so the length in characters stays
  // kNoticeTitle.
  EXPECT_EQ(main->state().notice_title(),
            QString::fromStdString(prefix(bounds::kNoticeTitle)).toUpper());
  EXPECT_EQ(notice_message(), prefix(bounds::kNoticeText));
  ASSERT_TRUE(settle_until([&] { return !ctx.areas->social->inbox->notifications().empty(); }));
  const auto notification = ctx.areas->social->inbox->notifications().front();
  EXPECT_EQ(notification.title, prefix(bounds::kInboxTitle));
  EXPECT_EQ(notification.body, prefix(bounds::kInboxBody));
  const auto rows = ctx.areas->social->inbox->notification_rows(std::chrono::system_clock::now());
  ASSERT_FALSE(rows.empty());
  // The row is the view made from the stored record. Its length is counted in characters, not
  // bytes: a title of n times "é" has a size() of 2n.
  EXPECT_EQ(characters(rows.front().title), bounds::kInboxTitle);
}

// Messages of 1 MiB and 64 KiB without spaces with the conversation open: each row holds the
// message's first kChatMessage characters.
TEST_F(TextBounds, LongMessagesReachTheOpenConversationCut) {
  connect_alice();
  auto w = wire_chat_window();
  friends::open_chat_window(ctx, kBruno);
  // The history has to be in place before the rows are counted. Rows that arrived from it later
  // would raise the count and shift the indexes used below, so that a history message could be
  // taken for a pushed one.
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  const auto rows = [&] { return ctx.areas->social->friends->chat_messages->rows(); };
  // The tests below address rows relative to this count, whatever history the demo account has:
  // with 3 rows loaded, the pushed messages are rows 3 and 4.
  const std::size_t before = rows().size();
  push(message_from_bruno("m-1mib", std::string(1 << 20, 'x')));
  push(message_from_bruno("m-64kib", std::string(64 << 10, 'y')));
  // Waits for both messages together, then relies on rows keeping the order of arrival: the "x"
  // message was pushed first and is expected at index before.
  ASSERT_TRUE(settle_until([&] { return rows().size() == before + 2; }));
  // The letters are ASCII, one byte each, so a string of kChatMessage bytes is also one of
  // kChatMessage characters.
  EXPECT_EQ(rows()[before].content, std::string(bounds::kChatMessage, 'x'));
  EXPECT_EQ(rows()[before + 1].content, std::string(bounds::kChatMessage, 'y'));
  // A message within the bound arrives whole.
  push(message_from_bruno("m-short", std::string(bounds::kChatMessage, 'z')));
  ASSERT_TRUE(settle_until([&] { return rows().size() == before + 3; }));
  // The message is exactly as long as the bound, the longest text that may pass unchanged. A cut
  // that drops the last permitted character would show here and not in the two longer messages,
  // where only the result's length would differ by one.
  EXPECT_EQ(rows().back().content, std::string(bounds::kChatMessage, 'z'));
}

// Each kind of frame as the presence reader reads it: every shown or kept text within the bound
// its record declares, on a character boundary (three-byte characters), the short ones
// unchanged.
TEST(TextBoundsTable, EveryKindOfFrameIsCut) {
  // The text is 5000 characters or 15000 bytes long and must stay longer than the bounds compared
  // with it. substr clamps at the end of the string, so for a bound above 5000 cut_to would return
  // the whole text and the comparison would hold with nothing cut.
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "€";
  const auto cut_to = [&](std::size_t chars) { return long_text.substr(0, 3 * chars); };
  using N = halvolauncher::core::presence::WsServerNotification;
  // Each row pairs a frame with the check of its own type, since the alternatives of the variant
  // have different fields. The checks capture cut_to by reference, and it refers to long_text in
  // turn, so the table has to stay within this function.
  const struct {
    const char* name;
    N frame;
    std::function<void(const N&)> check;
  } cases[] = {
      {"game invite",
       incoming::GameInvite{"u1", long_text, "stonewake", long_text, "127.0.0.1:7777", "t"},
       [&](const N& n) {
         // std::get throws when the variant holds another alternative, so a frame that was read
         // back as the wrong kind fails here before a field is compared.
         const auto& m = std::get<incoming::GameInvite>(n);
         EXPECT_EQ(m.from_username, cut_to(bounds::kName));
         EXPECT_EQ(m.game_name, cut_to(bounds::kGameName));
         // The address is short and has to come back byte for byte; the cut must leave such texts
         // alone.
         EXPECT_EQ(m.connect_string, "127.0.0.1:7777");
       }},
      {"presence", incoming::PresenceUpdate{"u1", long_text, "in_game", long_text, long_text},
       [&](const N& n) {
         const auto& m = std::get<incoming::PresenceUpdate>(n);
         EXPECT_EQ(m.username, cut_to(bounds::kName));
         // The game id is optional in this record. An empty optional never equals a string, so the
         // comparison also fails if the reader drops an overlong id instead of cutting it.
         EXPECT_EQ(m.current_game_id, cut_to(bounds::kKey));
         EXPECT_EQ(m.rich_presence, cut_to(bounds::kRichPresence));
         EXPECT_EQ(m.status, "in_game");
       }},
      {"friend request",
       incoming::FriendRequestReceived{"f", "u1", long_text, long_text, 7, long_text, "t"},
       [&](const N& n) {
         const auto& m = std::get<incoming::FriendRequestReceived>(n);
         EXPECT_EQ(m.from_username, cut_to(bounds::kName));
         EXPECT_EQ(m.from_display_name, cut_to(bounds::kName));
         EXPECT_EQ(m.from_avatar_url, cut_to(bounds::kUrl));
       }},
      {"friend accepted",
       incoming::FriendRequestAccepted{"f", "u1", long_text, long_text, 7, "", "t"},
       [&](const N& n) {
         const auto& m = std::get<incoming::FriendRequestAccepted>(n);
         EXPECT_EQ(m.by_username, cut_to(bounds::kName));
         EXPECT_EQ(m.by_display_name, cut_to(bounds::kName));
       }},
      {"direct message",
       incoming::DirectMessage{"m", "u1", long_text, long_text, long_text, "u2", long_text, "t"},
       [&](const N& n) {
         const auto& m = std::get<incoming::DirectMessage>(n);
         EXPECT_EQ(m.sender_username, cut_to(bounds::kName));
         EXPECT_EQ(m.sender_display_name, cut_to(bounds::kName));
         // A field meant for an initial has a bound of its own, far from the sender's name next to
         // it in the same frame; the sender fields do not share one limit.
         EXPECT_EQ(m.sender_avatar_letter, cut_to(bounds::kLetter));
         EXPECT_EQ(m.content, cut_to(bounds::kChatMessage));
         EXPECT_EQ(m.id, "m");
       }},
      {"notification",
       incoming::Notification{{"n", "purchase", long_text, long_text, long_text, {}, false}},
       [&](const N& n) {
         // The record sits one level inside the frame, so this also shows that the bounds reach
         // nested records. The announcement row below does the same.
         const auto& m = std::get<incoming::Notification>(n).notification;
         EXPECT_EQ(m.title, cut_to(bounds::kInboxTitle));
         EXPECT_EQ(m.body, cut_to(bounds::kInboxBody));
         EXPECT_EQ(m.actor_username, cut_to(bounds::kName));
         EXPECT_EQ(m.kind, "purchase");
       }},
      {"announcement",
       incoming::Announcement{{"a", long_text, long_text, "warning", long_text, {}}},
       [&](const N& n) {
         const auto& m = std::get<incoming::Announcement>(n).announcement;
         EXPECT_EQ(m.title, cut_to(bounds::kInboxTitle));
         EXPECT_EQ(m.body, cut_to(bounds::kInboxBody));
         EXPECT_EQ(m.game_id, cut_to(bounds::kKey));
       }},
      {"platform error", incoming::Error{long_text},
       [&](const N& n) {
         EXPECT_EQ(std::get<incoming::Error>(n).message, cut_to(bounds::kNoticeText));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The frames in the table hold the full texts. Writing one out as JSON and reading it back
    // sends it through read_notification, the reader under test, so the cut seen by the check can
    // only have been made on the way in.
    const auto text = halvolauncher::base::json::write_compact(c.frame);
    ASSERT_TRUE(text) << text.error().chain();
    auto n = halvolauncher::core::presence::read_notification(*text);
    // Being too long is no reason to refuse a frame: the read has to succeed, with shortened
    // texts. The assertion also guards the dereference below.
    ASSERT_TRUE(n) << n.error().chain();
    c.check(*n);
  }
}

}  // namespace

// The friend list is cut as it is read, so that the snapshot that the handlers read on the UI
// thread holds the cut texts, from a sync and from a presence update alike, to the bounds of the
// rows that show it; a row's id still finds its entry.
TEST_F(TextBounds, TheFriendSnapshotHoldsTheCutTexts) {
  // Only the session is set up here, no presence connection. The presence update further down is
  // applied by hand, so no update from a socket of alice's can change the snapshot in between.
  sign_in("alice", "alice123");
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "€";
  const auto cut_to = [&](std::size_t chars) { return long_text.substr(0, 3 * chars); };
  const json long_one = {{"friendship_id", long_text},
                         {"user_id", long_text},
                         {"account_id", 7},
                         {"username", long_text},
                         {"display_name", long_text},
                         {"avatar_url", long_text},
                         {"status", long_text},
                         {"current_game_id", long_text},
                         {"rich_presence", long_text},
                         {"friendship_status", long_text},
                         {"since", long_text}};
  // The counterpart to the long entry: nulls and empty strings in the optional places, and short
  // texts. It must neither be lost nor altered by sharing the answer with an overlong one.
  const json short_one = {{"friendship_id", "f2"},
                          {"user_id", "u2"},
                          {"account_id", nullptr},
                          {"username", "bruno"},
                          {"display_name", ""},
                          {"avatar_url", ""},
                          {"status", "online"},
                          {"current_game_id", nullptr},
                          {"rich_presence", nullptr},
                          {"friendship_status", "accepted"},
                          {"since", ""}};
  // Has the backend answer this path with the two entries above. It must be set before the sync,
  // which would otherwise fetch the demo account's real friends.
  server.add_fault({{"path", "/api/friends"},
                    {"status", 200},
                    {"body", json::array({long_one, short_one}).dump()}});
  // Used twice, for the entry as the sync stored it and again after the presence update.
  // EXPECT_TRUE with == names the field that failed without printing texts of thousands of bytes.
  const auto expect_cut = [&](const friends::FriendEntry& got) {
    EXPECT_TRUE(got.user_id == cut_to(bounds::kKey));
    EXPECT_TRUE(got.username == cut_to(bounds::kName));
    EXPECT_TRUE(got.display_name == cut_to(bounds::kName));
    EXPECT_TRUE(got.avatar_url == cut_to(bounds::kUrl));
    EXPECT_TRUE(got.status == cut_to(bounds::kKey));
    EXPECT_TRUE(got.current_game_id == cut_to(bounds::kKey));
    EXPECT_TRUE(got.rich_presence == cut_to(bounds::kRichPresence));
    EXPECT_TRUE(got.friendship_id == cut_to(bounds::kKey));
    EXPECT_TRUE(got.friendship_status == cut_to(bounds::kKey));
    EXPECT_TRUE(got.since == cut_to(bounds::kKey));
  };
  friends::ensure_main_models(ctx, main->side_panel());
  friends::sync(ctx, token, std::nullopt);
  auto& state = *ctx.areas->social->friends;
  ASSERT_TRUE(state.snapshot_loaded());
  const auto snapshot = state.snapshot();
  ASSERT_EQ(snapshot.size(), 2u);
  expect_cut(snapshot[0]);
  EXPECT_EQ(snapshot[1].username, "bruno");
  // The stored id is cut like the other texts, so the lookup takes the cut id, the one a row
  // holds.
  EXPECT_TRUE(state.find(cut_to(bounds::kKey)).has_value());

  // A presence update for that friend, with texts as long, as the presence reader reads it.
  namespace json_io = halvolauncher::base::json;
  // The update is written out and read back, as in the table of frames, so that its texts are cut
  // by the presence reader and not by the test.
  const auto frame = json_io::write_compact(halvolauncher::core::presence::WsServerNotification{
      incoming::PresenceUpdate{long_text, long_text, long_text, long_text, long_text}});
  ASSERT_TRUE(frame);
  const auto update = halvolauncher::core::presence::read_notification(*frame);
  ASSERT_TRUE(update);
  // The update's user_id was cut by the frame's reader and the entry's by the friend list's
  // reader. The two must use the same bound, kKey, or the update would match no friend.
  const auto& u = std::get<incoming::PresenceUpdate>(*update);
  // The returned value is asserted because the update carries the same texts as the sync did: the
  // comparison that follows would look the same had the update been ignored.
  ASSERT_TRUE(
      state.apply_presence(u.user_id, u.status, u.current_game_id, u.rich_presence).has_value());
  // The snapshot is taken anew, since the one above dates from before the update.
  expect_cut(state.snapshot()[0]);
}

// Every record that comes from outside, as the launcher's readers read the local backend's
// answers whose every text field is far beyond any bound (three-byte characters): each text as
// its record's bounds declare it, on a character boundary, and the views built from the record
// (the friend rows of the side panel and the friends window, the blocked users' labels, the
// conversation, the inbox, the library's achievement cards, the profile page) show only that.
TEST_F(TextBounds, EveryRecordIsReadCutAndSoAreItsViews) {
  namespace social = halvolauncher::core::social;
  namespace achievements = halvolauncher::core::achievements;
  namespace inbox = halvolauncher::core::inbox;
  sign_in("alice", "alice123");
  std::string l;
  // As in the table of frames, 5000 characters of three bytes each, which has to exceed the bounds
  // it is compared with.
  for (int i = 0; i < 5000; ++i) l += "€";
  const auto cut_to = [&](std::size_t chars) { return l.substr(0, 3 * chars); };
  const json entry = {
      {"friendship_id", l}, {"user_id", l},           {"account_id", 7}, {"username", l},
      {"display_name", l},  {"avatar_url", l},        {"status", l},     {"current_game_id", l},
      {"rich_presence", l}, {"friendship_status", l}, {"since", l}};
  // Replaces the backend's answer for one path, whatever the method: the same helper serves the
  // reads and, further down, the saving of a profile and the posting of a comment.
  const auto answer = [&](const std::string& path, const json& body) {
    server.add_fault({{"path", path}, {"status", 200}, {"body", body.dump()}});
  };
  answer("/api/friends", json::array({entry}));
  // The display name has one character more than the username, so the two differ as sent and are
  // equal once both are cut to kName. The label checked below depends on that.
  answer("/api/friends/blocked",
         json::array({{{"user_id", l}, {"username", l}, {"display_name", l + "x"}}}));
  const json message = {{"id", l},
                        {"sender_id", l},
                        {"sender_username", l},
                        {"sender_display_name", l},
                        {"sender_avatar_letter", l},
                        {"recipient_id", l},
                        {"content", l},
                        {"is_me", false},
                        {"created_at", l}};
  answer("/api/chat/" + kBruno, json::array({message}));
  // The extra pair of braces around the record makes "items" an array of one object; without it
  // the JSON library would build the object itself. The created_at is a well-formed time here,
  // while in the chat message above it is one of the long texts.
  answer("/api/notifications", {{"items",
                                 {{{"id", l},
                                   {"kind", l},
                                   {"title", l},
                                   {"body", l},
                                   {"actor_username", l},
                                   {"created_at", "2026-01-01T10:00:00Z"},
                                   {"read", false}}}},
                                {"unread", 1}});
  answer("/api/announcements", {{"items",
                                 {{{"id", l},
                                   {"title", l},
                                   {"body", l},
                                   {"level", l},
                                   {"game_id", l},
                                   {"created_at", "2026-01-01T10:00:00Z"}}}},
                                {"unread", 1}});
  answer("/api/apps/stonewake/achievements", {{"total", 1},
                                              {"unlocked", 0},
                                              {"achievements",
                                               {{{"api_name", l},
                                                 {"display_name", l},
                                                 {"description", l},
                                                 {"icon_url", l},
                                                 {"icon_locked_url", l},
                                                 {"unlocked_at", nullptr},
                                                 {"global_percent", 3}}}}});
  const json person = {{"user_id", l},      {"username", l}, {"display_name", l},
                       {"avatar_url", l},   {"status", l},   {"current_game_id", l},
                       {"rich_presence", l}};
  // One record for two readers' results: the comment inside the profile and the answer to posting
  // a comment.
  const json comment = {{"id", l},
                        {"author_id", l},
                        {"author_username", l},
                        {"author_display_name", l},
                        {"author_avatar_url", l},
                        {"content", l},
                        {"created_at", l},
                        {"can_delete", false}};
  const json profile = {
      {"id", l},
      {"username", l},
      {"email", l},
      {"display_name", l},
      {"avatar_url", l},
      {"bio", l},
      {"country", l},
      {"status", l},
      {"current_game_id", l},
      {"rich_presence", l},
      {"friends_count", 1},
      {"is_own_profile", false},
      {"friends", {person}},
      {"mutual_friends", {person}},
      {"comments", {comment}},
      {"recent_games",
       {{{"game_id", l}, {"title", l}, {"playtime_seconds", 60}, {"last_played_at", l}}}},
      {"total_playtime_seconds", 60}};
  answer("/api/users/profile/" + kBruno, profile);
  answer("/api/users/profile", profile);
  answer("/api/users/" + kBruno + "/comments", comment);
  // The calls below go straight through this client and return their results, with no handler or
  // window in between, so nothing has to be waited for.
  const auto client = halvolauncher::backend_client(ctx);
  ASSERT_TRUE(client);
  {
    SCOPED_TRACE("friend list");
    const auto list = social::friends::fetch_friends(*client, token, std::nullopt);
    ASSERT_TRUE(list) << list.error().chain();
    ASSERT_EQ(list->size(), 1u);
    const auto& e = list->front();
    EXPECT_EQ(e.user_id, cut_to(bounds::kKey));
    EXPECT_EQ(e.username, cut_to(bounds::kName));
    EXPECT_EQ(e.display_name, cut_to(bounds::kName));
    EXPECT_EQ(e.avatar_url, cut_to(bounds::kUrl));
    EXPECT_EQ(e.status, cut_to(bounds::kKey));
    EXPECT_EQ(e.current_game_id, cut_to(bounds::kKey));
    EXPECT_EQ(e.rich_presence, cut_to(bounds::kRichPresence));
    EXPECT_EQ(e.friendship_id, cut_to(bounds::kKey));
    EXPECT_EQ(e.friendship_status, cut_to(bounds::kKey));
    EXPECT_EQ(e.since, cut_to(bounds::kKey));
    const auto row = halvolauncher::ui::to_friend_item(e, {});
    EXPECT_EQ(row.display_name, cut_to(bounds::kName));
    EXPECT_EQ(row.username, cut_to(bounds::kName));
    EXPECT_EQ(row.rich_presence, cut_to(bounds::kRichPresence));
    // The second argument of to_friend_item is empty, so the title can only come from the entry's
    // own texts. It is held to the bound for game names.
    EXPECT_EQ(row.current_game_title, cut_to(bounds::kGameName));
  }
  {
    SCOPED_TRACE("blocked users");
    const auto list = social::friends::fetch_blocked_users(*client, token, std::nullopt);
    // This call hands back a plain list with no error to inspect, so a failed read would show only
    // in the size. The assertion also guards the indexing that follows.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].user_id, cut_to(bounds::kKey));
    EXPECT_EQ(list[0].username, cut_to(bounds::kName));
    EXPECT_EQ(list[0].display_name, cut_to(bounds::kName));
    const auto rows = halvolauncher::ui::collect_blocked_rows(list);
    ASSERT_EQ(rows.size(), 1u);
    // Both names are equal after the cut, and the label is expected to show the one name after "@"
    // and not the same long text twice.
    EXPECT_EQ(rows[0].label, "@" + cut_to(bounds::kName));
  }
  {
    SCOPED_TRACE("conversation");
    const auto history = social::chat::load_history(*client, token, kBruno);
    ASSERT_TRUE(history) << history.error().chain();
    ASSERT_EQ(history->size(), 1u);
    const auto& m = history->front();
    EXPECT_EQ(m.sender_display_name, cut_to(bounds::kName));
    EXPECT_EQ(m.sender_avatar_letter, cut_to(bounds::kLetter));
    EXPECT_EQ(m.content, cut_to(bounds::kChatMessage));
    EXPECT_EQ(m.created_at, cut_to(bounds::kKey));
  }
  {
    SCOPED_TRACE("inbox");
    const auto notes = inbox::fetch_notifications(*client, token, std::nullopt);
    ASSERT_TRUE(notes) << notes.error().chain();
    ASSERT_EQ(notes->items.size(), 1u);
    const auto& n = notes->items[0];
    EXPECT_EQ(n.kind, cut_to(bounds::kKey));
    EXPECT_EQ(n.title, cut_to(bounds::kInboxTitle));
    EXPECT_EQ(n.body, cut_to(bounds::kInboxBody));
    EXPECT_EQ(n.actor_username, cut_to(bounds::kName));
    const auto notices = inbox::fetch_announcements(*client, token, std::nullopt);
    ASSERT_TRUE(notices) << notices.error().chain();
    ASSERT_EQ(notices->items.size(), 1u);
    EXPECT_EQ(notices->items[0].title, cut_to(bounds::kInboxTitle));
    EXPECT_EQ(notices->items[0].body, cut_to(bounds::kInboxBody));
    EXPECT_EQ(notices->items[0].level, cut_to(bounds::kKey));
  }
  {
    SCOPED_TRACE("achievements");
    const auto g = achievements::fetch_game_achievements(*client, token, "stonewake");
    ASSERT_TRUE(g) << g.error().chain();
    ASSERT_EQ(g->achievements.size(), 1u);
    const auto& a = g->achievements[0];
    EXPECT_EQ(a.api_name, cut_to(bounds::kKey));
    EXPECT_EQ(a.display_name, cut_to(bounds::kName));
    EXPECT_EQ(a.description, cut_to(bounds::kNoticeText));
    EXPECT_EQ(a.icon_locked_url, cut_to(bounds::kUrl));
    // The card is built from the record already cut; its texts are expected to be the record's
    // own, neither lengthened nor cut a second time to something shorter.
    const auto card = halvolauncher::handlers::achievements::build_rows(*g);
    ASSERT_EQ(card.rows.size(), 1u);
    EXPECT_EQ(card.rows[0].name, cut_to(bounds::kName));
    EXPECT_EQ(card.rows[0].description, cut_to(bounds::kNoticeText));
    EXPECT_EQ(card.icon_urls[0], cut_to(bounds::kUrl));
    // Achievements have a second way in, the text that read_stored parses, which does not pass
    // through the client. It has to apply the same bounds, or a stored copy could bring the full
    // texts back.
    const auto stored = achievements::read_stored(json{
        {"unlocked", {{{"api_name", l}, {"display_name", l}, {"description", l}, {"icon_url", l}}}}}
                                                      .dump());
    ASSERT_TRUE(stored) << stored.error().chain();
    ASSERT_EQ(stored->unlocked.size(), 1u);
    EXPECT_EQ(stored->unlocked[0].display_name, cut_to(bounds::kName));
    EXPECT_EQ(stored->unlocked[0].description, cut_to(bounds::kNoticeText));
  }
  namespace calls = halvolauncher::core::auth;
  const auto expect_comment_cut = [&](const halvolauncher::core::community::FullProfileComment& c) {
    EXPECT_EQ(c.id, cut_to(bounds::kKey));
    EXPECT_EQ(c.author_id, cut_to(bounds::kKey));
    EXPECT_EQ(c.author_username, cut_to(bounds::kName));
    EXPECT_EQ(c.author_display_name, cut_to(bounds::kName));
    EXPECT_EQ(c.author_avatar_url, cut_to(bounds::kUrl));
    EXPECT_EQ(c.content, cut_to(bounds::kProfileText));
    EXPECT_EQ(c.created_at, cut_to(bounds::kKey));
  };
  // An ASSERT in this lambda returns from the lambda only, and the test goes on after the call.
  // For the same reason a wrong size in the first of the two friend lists skips the second list,
  // the comments and the recent games.
  const auto expect_profile_cut = [&](const halvolauncher::core::community::FullProfileData& p) {
    EXPECT_EQ(p.id, cut_to(bounds::kKey));
    EXPECT_EQ(p.username, cut_to(bounds::kName));
    EXPECT_EQ(p.email, cut_to(bounds::kKey));
    EXPECT_EQ(p.display_name, cut_to(bounds::kName));
    EXPECT_EQ(p.avatar_url, cut_to(bounds::kUrl));
    EXPECT_EQ(p.bio, cut_to(bounds::kProfileText));
    EXPECT_EQ(p.country, cut_to(bounds::kName));
    EXPECT_EQ(p.status, cut_to(bounds::kKey));
    EXPECT_EQ(p.current_game_id, cut_to(bounds::kKey));
    EXPECT_EQ(p.rich_presence, cut_to(bounds::kRichPresence));
    // The two lists were sent with the same person, so one loop checks both; each must have been
    // cut on its own.
    for (const auto* list : {&p.friends, &p.mutual_friends}) {
      ASSERT_EQ(list->size(), 1u);
      const auto& f = list->front();
      EXPECT_EQ(f.user_id, cut_to(bounds::kKey));
      EXPECT_EQ(f.username, cut_to(bounds::kName));
      EXPECT_EQ(f.display_name, cut_to(bounds::kName));
      EXPECT_EQ(f.avatar_url, cut_to(bounds::kUrl));
      EXPECT_EQ(f.status, cut_to(bounds::kKey));
      EXPECT_EQ(f.current_game_id, cut_to(bounds::kKey));
      EXPECT_EQ(f.rich_presence, cut_to(bounds::kRichPresence));
    }
    ASSERT_EQ(p.comments.size(), 1u);
    expect_comment_cut(p.comments[0]);
    ASSERT_EQ(p.recent_games.size(), 1u);
    EXPECT_EQ(p.recent_games[0].game_id, cut_to(bounds::kKey));
    EXPECT_EQ(p.recent_games[0].title, cut_to(bounds::kGameName));
    EXPECT_EQ(p.recent_games[0].last_played_at, cut_to(bounds::kKey));
  };
  {
    SCOPED_TRACE("profile");
    const auto fetched = calls::fetch_profile(*client, token, kBruno);
    ASSERT_TRUE(fetched) << fetched.error().chain();
    expect_profile_cut(*fetched);
    // The answer to a save is a whole profile and is read with the same bounds. The name "Alice"
    // does not come back, because the backend's answer is the fixed long profile.
    const auto saved =
        calls::save_profile(*client, token, "Alice", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(saved) << saved.error().chain();
    expect_profile_cut(*saved);
    const auto posted = calls::post_profile_comment(*client, token, kBruno, "oi");
    ASSERT_TRUE(posted) << posted.error().chain();
    // Likewise the comment compared here is the one in the answer, not the "oi" that was posted.
    expect_comment_cut(*posted);
  }
}
