// Texts far beyond what their place shows, pushed by the server over "/ws" within the frame cap:
// a stranger's friend request with a long display name, a friend's message with the chat closed
// and with it open, an announcement, a purchase notification. What reaches the main window's
// notice, the conversation and the inbox store is cut to its place's bound on a character
// boundary; and the routing's cut of every kind of frame as a table.
#include "ui/text_bounds.h"

#include <QString>
#include <string>

#include "app/presence_fanout.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/inbox/cache.h"
#include "social_fixture.h"

namespace friends = halvolauncher::handlers::friends;
namespace bounds = halvolauncher::ui::text_bounds;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Characters (code points) of a UTF-8 text.
std::size_t characters(const std::string& s) {
  return static_cast<std::size_t>(QString::fromStdString(s).toUcs4().size());
}

class TextBounds : public Social {
 protected:
  void connect_alice() {
    sign_in("alice", "alice123");
    start_presence();
    ASSERT_TRUE(settle_until([&] {
      return server.call("GET", "/__devserver/presence").body.find(kAlice) != std::string::npos;
    }));
    friends::ensure_main_models(ctx, main->side_panel());
    friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  }
  void push(const json& frame) {
    auto reply = server.call("POST", "/__devserver/presence/flood",
                             json{{"user_id", kAlice}, {"frame", frame}, {"count", 1}}.dump(),
                             {"Content-Type: application/json"});
    ASSERT_EQ(reply.status, 204) << reply.body;
  }
  json message_from_bruno(const std::string& id, const std::string& content) const {
    return json{{"type", "direct_message"},
                {"id", id},
                {"sender_id", kBruno},
                {"sender_username", "bruno"},
                {"sender_display_name", "Bruno"},
                {"sender_avatar_letter", "B"},
                {"recipient_id", kAlice},
                {"content", content},
                {"created_at", "2026-01-01T10:00:00Z"}};
  }
  std::string notice_title() const { return main->state().notice_title().toStdString(); }
  std::string notice_message() const { return main->state().notice_message().toStdString(); }
  std::string notice_detail() const { return main->state().notice_detail().toStdString(); }
};

// 8 MiB texts without spaces (two-byte characters, so that a cut between a character's bytes
// shows) in each frame that shows a notice: the notice holds the bounded texts, the inbox store
// its own bounded copy.
TEST_F(TextBounds, LongTextsReachTheNoticeAndTheInboxCut) {
  connect_alice();
  std::string huge;
  huge.reserve(8 << 20);
  while (huge.size() < (8u << 20)) huge += "é";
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
  ASSERT_TRUE(settle_until([&] { return notice_title() == "PEDIDO DE AMIZADE"; }));
  EXPECT_EQ(notice_message(), prefix(bounds::kName) + " (@longo) (#10099)");

  // A friend's message with no conversation open: the toast's name and text.
  push(message_from_bruno("m-long", huge));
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
  ASSERT_TRUE(settle_until([&] { return !ctx.areas->social->inbox->announcements().empty(); }));
  const auto announcement = ctx.areas->social->inbox->announcements().front();
  EXPECT_EQ(announcement.title, prefix(bounds::kInboxTitle));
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
  ASSERT_TRUE(settle_until([&] { return main->state().notice_icon() == QStringLiteral("$"); }));
  EXPECT_EQ(main->state().notice_title(),
            QString::fromStdString(prefix(bounds::kNoticeTitle)).toUpper());
  EXPECT_EQ(notice_message(), prefix(bounds::kNoticeText));
  ASSERT_TRUE(settle_until([&] { return !ctx.areas->social->inbox->notifications().empty(); }));
  const auto notification = ctx.areas->social->inbox->notifications().front();
  EXPECT_EQ(notification.title, prefix(bounds::kInboxTitle));
  EXPECT_EQ(notification.body, prefix(bounds::kInboxBody));
  const auto rows = ctx.areas->social->inbox->notification_rows(std::chrono::system_clock::now());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(characters(rows.front().title), bounds::kInboxTitle);
}

// Messages of 1 MiB and 64 KiB without spaces with the conversation open: each row holds the
// message's first kChatMessage characters.
TEST_F(TextBounds, LongMessagesReachTheOpenConversationCut) {
  connect_alice();
  auto w = ui::ChatWindow::create_without_ui();
  friends::register_chat_window(ctx, w);
  ctx.areas->social->friends->chat_window = w;
  friends::open_chat_window(ctx, kBruno);
  ASSERT_TRUE(settle_until([&] { return !w.get_loading_history(); }));
  const auto rows = [&] { return ctx.areas->social->friends->chat_messages->rows(); };
  const std::size_t before = rows().size();
  push(message_from_bruno("m-1mib", std::string(1 << 20, 'x')));
  push(message_from_bruno("m-64kib", std::string(64 << 10, 'y')));
  ASSERT_TRUE(settle_until([&] { return rows().size() == before + 2; }));
  EXPECT_EQ(rows()[before].content, std::string(bounds::kChatMessage, 'x'));
  EXPECT_EQ(rows()[before + 1].content, std::string(bounds::kChatMessage, 'y'));
  // A message within the bound arrives whole.
  push(message_from_bruno("m-short", std::string(bounds::kChatMessage, 'z')));
  ASSERT_TRUE(settle_until([&] { return rows().size() == before + 3; }));
  EXPECT_EQ(rows().back().content, std::string(bounds::kChatMessage, 'z'));
}

// The routing's cut of each kind of frame: every shown or kept text within its bound, on a
// character boundary (three-byte characters), the short ones unchanged.
TEST(TextBoundsTable, EveryKindOfFrameIsCut) {
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "€";
  const auto cut_to = [&](std::size_t chars) { return long_text.substr(0, 3 * chars); };
  using N = halvolauncher::core::presence::WsServerNotification;
  const struct {
    const char* name;
    N frame;
    std::function<void(const N&)> check;
  } cases[] = {
      {"game invite",
       incoming::GameInvite{"u1", long_text, "stonewake", long_text, "127.0.0.1:7777", "t"},
       [&](const N& n) {
         const auto& m = std::get<incoming::GameInvite>(n);
         EXPECT_EQ(m.from_username, cut_to(bounds::kName));
         EXPECT_EQ(m.game_name, cut_to(bounds::kGameName));
         EXPECT_EQ(m.connect_string, "127.0.0.1:7777");
       }},
      {"presence", incoming::PresenceUpdate{"u1", long_text, "in_game", long_text, long_text},
       [&](const N& n) {
         const auto& m = std::get<incoming::PresenceUpdate>(n);
         EXPECT_EQ(m.username, cut_to(bounds::kName));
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
         EXPECT_EQ(m.sender_avatar_letter, cut_to(bounds::kLetter));
         EXPECT_EQ(m.content, cut_to(bounds::kChatMessage));
         EXPECT_EQ(m.id, "m");
       }},
      {"notification",
       incoming::Notification{{"n", "purchase", long_text, long_text, long_text, {}, false}},
       [&](const N& n) {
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
    N n = c.frame;
    hl::main::bound_texts(n);
    c.check(n);
  }
}

}  // namespace

// The friend list is cut where it enters the snapshot that the handlers read on the UI thread,
// by a sync and by a presence update alike, to the bounds of the rows that show it; a row's id
// still finds its entry.
TEST(TextBoundsTable, TheFriendSnapshotHoldsTheCutTexts) {
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "€";
  const auto cut_to = [&](std::size_t chars) { return long_text.substr(0, 3 * chars); };
  friends::FriendEntry e;
  e.user_id = long_text;
  e.username = long_text;
  e.display_name = long_text;
  e.avatar_url = long_text;
  e.status = long_text;
  e.current_game_id = long_text;
  e.rich_presence = long_text;
  e.friendship_id = long_text;
  e.friendship_status = long_text;
  e.since = long_text;
  friends::FriendEntry short_one;
  short_one.user_id = "u2";
  short_one.username = "bruno";
  short_one.status = "online";
  short_one.friendship_status = "accepted";
  const auto expect_cut = [&](const friends::FriendEntry& got) {
    EXPECT_EQ(got.user_id, cut_to(bounds::kKey));
    EXPECT_EQ(got.username, cut_to(bounds::kName));
    EXPECT_EQ(got.display_name, cut_to(bounds::kName));
    EXPECT_EQ(got.avatar_url, cut_to(bounds::kUrl));
    EXPECT_EQ(got.status, cut_to(bounds::kKey));
    EXPECT_EQ(got.current_game_id, cut_to(bounds::kKey));
    EXPECT_EQ(got.rich_presence, cut_to(bounds::kRichPresence));
    EXPECT_EQ(got.friendship_id, cut_to(bounds::kKey));
    EXPECT_EQ(got.friendship_status, cut_to(bounds::kKey));
    EXPECT_EQ(got.since, cut_to(bounds::kKey));
  };
  for (bool for_session : {false, true}) {
    SCOPED_TRACE(for_session ? "a sync of the session" : "a replacement");
    friends::FriendsState state;
    if (for_session)
      ASSERT_TRUE(state.replace_snapshot_for(state.session(), {e, short_one}));
    else
      state.replace_snapshot({e, short_one});
    const auto snapshot = state.snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    expect_cut(snapshot[0]);
    EXPECT_EQ(snapshot[1], short_one);
    EXPECT_TRUE(state.find(cut_to(bounds::kKey)).has_value());

    // A presence update for that friend, with texts as long.
    ASSERT_TRUE(state.apply_presence(long_text, long_text, long_text, long_text).has_value());
    expect_cut(state.snapshot()[0]);
  }
}
