// The launcher's presence routing under what the server pushes over "/ws": floods of frames that
// each would post a toast or write a warning reach the UI thread coalesced and the log counted,
// floods that each would start a refresh run one refresh at a time, a friend's flood of direct
// messages arrives whole in batches, and a web-shop purchase reaches the account refresh.
#include "handlers/friends/presence_routing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>

#include "base/text_bounds.h"
#include "context/notices.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/social_fixture.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/store/purchases.h"
#include "support/refresh_floods.h"
#include "support/services.h"
#include "support/ui/post_counter.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

using halvotest::ui::PostCounter;

// The account re-read after a purchase, with the fixture's context.
struct AccountRefresh final : halvotest::NoStore {
  explicit AccountRefresh(const hl::HandlerContext& ctx) : ctx(&ctx) {}
  void spawn_account_refresh() override {
    halvolauncher::handlers::store::spawn_account_refresh(*ctx);
  }
  const hl::HandlerContext* ctx;
};

class PresenceRouting : public Social {
 protected:
  // The friends syncs (GET /api/friends) the backend got with that token.
  int syncs_with(const std::string& bearer) const {
    int n = 0;
    for (const auto& r : server.requests())
      if (r["method"] == "GET" && r["path"] == "/api/friends" &&
          r["headers"].value("authorization", "") == "Bearer " + bearer)
        ++n;
    return n;
  }
  static json error_frame(const std::string& message) {
    return json{{"type", "error"}, {"message", message}};
  }
};

// Frames that each post one toast (the platform's errors) or are dropped with one warning (a
// stranger's direct messages): the UI thread gets at most one post per kind and coalescing
// interval, the log one line per kind and repeat interval, and the frame after the flood still
// shows.
TEST_F(PresenceRouting, FloodsReachTheUiThreadCoalescedAndTheLogCounted) {
  const struct {
    const char* name;
    json frame;
    int count;
  } floods[] = {
      {"platform errors", error_frame("Limite de mensagens excedido"), 30000},
      {"stranger's messages",
       json{{"type", "direct_message"},
            {"id", "m-flood"},
            {"sender_id", "0d0d0d0d-0000-4000-8000-000000000000"},
            {"sender_username", "spam"},
            {"sender_display_name", "Spam"},
            {"sender_avatar_letter", "S"},
            {"recipient_id", kAlice},
            {"content", "compre agora"},
            {"created_at", "2026-01-01T10:00:00Z"}},
       30000},
  };
  connect_alice();
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    halvotest::LogCapture log;
    PostCounter counter;
    const auto start = std::chrono::steady_clock::now();
    push(flood.frame, flood.count);
    // The socket delivers in order: once the frame after the flood shows, the flood is handled.
    // A flood takes about a second in the release build and over a minute in the sanitizer
    // build on a loaded machine.
    const std::string last = std::string("Fim: ") + flood.name;
    push(error_frame(last), 1);
    ASSERT_TRUE(halvotest::ui::wait_until(
        [&] { return main->state().notice_message().toStdString() == last; }, 180000))
        << main->state().notice_message().toStdString();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One kind of toast: a show per coalescing interval, each at most two posts (the wait for
    // the interval's end and the show), plus the first.
    const double intervals =
        seconds /
        std::chrono::duration<double>(halvolauncher::notices::NoticeGate::kInterval).count();
    EXPECT_LE(counter.posts(), 2 * (static_cast<int>(intervals) + 2))
        << counter.posts() << " posts in " << seconds << " s";
    const int warnings = log.count("Ignored platform notification from a non-friend");
    const double repeat_intervals =
        seconds /
        std::chrono::duration<double>(halvolauncher::core::logging::RepeatLimiter::kInterval)
            .count();
    EXPECT_LE(warnings, static_cast<int>(repeat_intervals) + 2) << warnings << " warning lines";
  }
}

// A "purchase" notification pushed when a web-shop payment clears starts the account refresh:
// the launcher asks for the account again and the new game becomes owned. A comment notification
// refreshes nothing.
TEST_F(PresenceRouting, PurchaseNotificationRefreshesTheAccount) {
  services->store = std::make_shared<AccountRefresh>(ctx);
  connect_alice();
  const auto owned = [&] {
    return ctx.app_state->with([](hl::AppStateData& d) {
      return d.config.auth_user
                 ? d.config.auth_user->owned_game_ids.value_or(std::vector<std::string>())
                 : std::vector<std::string>();
    });
  };
  const auto owns = [&](const std::string& id) {
    const auto ids = owned();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  ASSERT_FALSE(owns("nebula-drift"));
  server.call("DELETE", "/__devserver/requests");
  server.call("POST", "/__devserver/notify",
              json{{"user_id", kAlice},
                   {"kind", "profile_comment"},
                   {"title", "Novo recado"},
                   {"body", "Oi"},
                   {"actor_username", "bruno"}}
                  .dump(),
              {"Content-Type: application/json"});
  ASSERT_TRUE(settle_until(
      [&] { return main->state().notice_title().toStdString() == "NOVO COMENTÁRIO"; }));
  auto reply = server.call("POST", "/__devserver/purchase",
                           json{{"user_id", kAlice}, {"game_id", "nebula-drift"}}.dump(),
                           {"Content-Type: application/json"});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(settle_until([&] { return owns("nebula-drift"); }));
  // One refresh: the purchase's, none for the comment before it.
  EXPECT_EQ(requests_to("GET", "/api/users/me"), 1);
  EXPECT_TRUE(settle_until([&] {
    return main->state().notice_title().toStdString() == "COMPRA APROVADA";
  })) << main->state().notice_title().toStdString();
}

// Floods of frames that each start a refresh: the store's account re-read after a "purchase"
// notification, the friends list sync after a friend request (from anyone: those are never
// filtered). The backend holds every answer until the whole flood is handled, so the flood
// arrives while the first refresh waits, at any speed: no other refresh starts meanwhile, and
// once the answers go exactly one more runs after it.
TEST_F(PresenceRouting, RefreshFloodsRunOneRefreshAtATimeAndOneMoreAfterIt) {
  auto store = halvotest::put_launcher_store(ctx, services);
  connect_alice();
  const auto floods = halvotest::refresh_floods(ctx, store);
  const auto asked = [&](const std::vector<std::string>& paths) {
    int n = 0;
    for (const auto& path : paths) n += requests_to("GET", path);
    return n;
  };
  // The notice after the flood may show only for a moment: the flood's own toast, of another
  // kind, can show after it at its kind's turn. Every notice is seen as it fills the card.
  std::string last;
  bool last_shown = false;
  QObject watcher;
  QObject::connect(&main->state(), &ui::MainWindowState::notice_message_changed, &watcher, [&] {
    if (main->state().notice_message().toStdString() == last) last_shown = true;
  });
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    server.call("DELETE", "/__devserver/requests");
    server.add_fault({{"path", "/api/*"}, {"hold", true}});
    last = std::string("Fim: ") + flood.name;
    last_shown = false;
    push(flood.frame, flood.count);
    push(error_frame(last), 1);
    ASSERT_TRUE(halvotest::ui::wait_until([&] { return last_shown; }, 120000));
    // The first refresh started with the flood's first frame and waits for its first answer.
    ASSERT_TRUE(halvotest::ui::wait_until([&] { return asked(flood.paths) > 0; }, 60000));
    EXPECT_TRUE(flood.refreshing());
    for (const auto& path : flood.paths) EXPECT_LE(requests_to("GET", path), 1) << path;
    server.clear_faults();
    ASSERT_TRUE(halvotest::ui::wait_until([&] { return !flood.refreshing(); }, 60000));
    for (const auto& path : flood.paths) EXPECT_EQ(requests_to("GET", path), 2) << path;
  }
}

// Friend requests and acceptances carry their relation: the side panel shows each at once, with
// the backend's list answers held back. The syncs that confirm them come
// at a bounded rate whatever the burst: asks while one runs make one more, and that one waits for
// the pacer's interval after the first (here longer than the test), however many asks came.
TEST_F(PresenceRouting, FriendRequestsShowAtOnceAndTheirSyncsArePaced) {
  connect_alice();
  ctx.areas->social->friends->refresh_flight.interval = std::chrono::minutes(30);
  const auto row_of = [&](const std::string& id) -> std::optional<hl::ui::FriendItem> {
    for (const auto& row : ctx.areas->social->friends->main_rows->rows())
      if (row.user_id == id) return row;
    return std::nullopt;
  };
  // The first sync's rows have landed.
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return row_of(kBruno).has_value(); }));
  server.call("DELETE", "/__devserver/requests");
  server.add_fault({{"path", "/api/*"}, {"hold", true}});
  const auto request = [](int i) {
    return json{{"type", "friend_request_received"},
                {"friendship_id", "f-" + std::to_string(i)},
                {"from_user_id", "0d0d0d0d-0000-4000-8000-00000000000" + std::to_string(i)},
                {"from_username", "novo" + std::to_string(i)},
                {"from_display_name", "Novo " + std::to_string(i)},
                {"from_account_id", 90000 + i},
                {"from_avatar_url", ""},
                {"sent_at", "2026-01-01T10:00:00Z"}};
  };
  for (int i = 0; i < 3; ++i) push(request(i), 200);
  push(json{{"type", "friend_request_accepted"},
            {"friendship_id", "f-9"},
            {"by_user_id", "0d0d0d0d-0000-4000-8000-000000000009"},
            {"by_username", "aceitou"},
            {"by_display_name", "Aceitou"},
            {"by_account_id", 90009},
            {"by_avatar_url", ""},
            {"accepted_at", "2026-01-01T10:00:00Z"}},
       1);
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return row_of("0d0d0d0d-0000-4000-8000-000000000009").has_value(); }, 60000));
  for (int i = 0; i < 3; ++i) {
    const auto row = row_of("0d0d0d0d-0000-4000-8000-00000000000" + std::to_string(i));
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->friendship_status, "pending_incoming");
    EXPECT_EQ(row->display_name, "Novo " + std::to_string(i));
    EXPECT_EQ(row->account_id, 90000 + i);
  }
  EXPECT_EQ(row_of("0d0d0d0d-0000-4000-8000-000000000009")->friendship_status, "accepted");
  EXPECT_TRUE(ctx.areas->social->friends->is_friend("0d0d0d0d-0000-4000-8000-000000000009"));
  // No list answer has come: the rows came from the pushes. One sync asked, held.
  EXPECT_LE(requests_to("GET", "/api/friends"), 1);
  server.clear_faults();
  // The first sync lands (the backend knows none of these relations), the one more it owes
  // waits for the interval.
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return !row_of("0d0d0d0d-0000-4000-8000-000000000009").has_value(); }, 60000));
  for (int i = 0; i < 3; ++i) push(request(i), 100);
  push(error_frame("Fim dos pedidos"), 1);
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return main->state().notice_message().toStdString() == "Fim dos pedidos"; }, 60000));
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return row_of("0d0d0d0d-0000-4000-8000-000000000002").has_value(); }, 60000));
  EXPECT_EQ(requests_to("GET", "/api/friends"), 1);
  EXPECT_TRUE(ctx.areas->social->friends->refresh_flight.running());
}

// A re-sync that the account's pushes asked for waits for the pacer's interval. That account ends
// meanwhile and the next one asks for a refresh while the wait still stands: the ask is queued
// behind the wait, which the account's end leaves standing, so that the next account gets its
// /api/friends sync, under its own token, and none more comes under the ended one's.
TEST_F(PresenceRouting, TheNextAccountsRefreshRunsAfterTheEndedOnesPacedResync) {
  connect_alice();
  constexpr auto kInterval = std::chrono::seconds(5);
  ctx.areas->social->friends->refresh_flight.interval = kInterval;
  const auto asked = std::chrono::steady_clock::now();
  server.call("DELETE", "/__devserver/requests");
  // Two asks while the first sync is held: it runs, and one more waits after it.
  server.add_fault({{"path", "/api/*"}, {"hold", true}});
  for (int i = 0; i < 2; ++i)
    push(json{{"type", "friend_request_received"},
              {"friendship_id", "f-" + std::to_string(i)},
              {"from_user_id", "0d0d0d0d-0000-4000-8000-00000000000" + std::to_string(i)},
              {"from_username", "novo" + std::to_string(i)},
              {"from_display_name", "Novo " + std::to_string(i)},
              {"from_account_id", 90000 + i},
              {"from_avatar_url", ""},
              {"sent_at", "2026-01-01T10:00:00Z"}},
         1);
  const auto shown = [&](const std::string& id) {
    for (const auto& row : ctx.areas->social->friends->main_rows->rows())
      if (row.user_id == id) return true;
    return false;
  };
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return shown("0d0d0d0d-0000-4000-8000-000000000001"); }, 60000));
  server.clear_faults();
  // The first sync lands (the backend knows neither request); the one more waits.
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return !shown("0d0d0d0d-0000-4000-8000-000000000001"); }, 60000));
  ASSERT_EQ(requests_to("GET", "/api/friends"), 1);
  const std::string alice_token = token;
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  sign_in("bruno", "bruno123");
  friends::refresh(ctx);
  ASSERT_TRUE(ctx.areas->social->friends->refresh_flight.running());
  // The ask came while the wait stood (after it, the ask would start a run of its own).
  ASSERT_LT(std::chrono::steady_clock::now() - asked, kInterval);
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return syncs_with(token) >= 1; }, 60000))
      << requests_to("GET", "/api/friends");
  EXPECT_EQ(syncs_with(alice_token), 1);
  // Bruno's list has landed (Alice is on it).
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return ctx.areas->social->friends->find(kAlice).has_value(); }));
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return !ctx.areas->social->friends->refresh_flight.running(); }, 60000));
}

// The ended account's refresh is still waiting on the backend (its answer held until the test lets
// it go) when the next account signs in: the next account's refresh does not wait behind it, its
// /api/friends sync comes at once, and its list lands; the ended one's answer lands nothing.
TEST_F(PresenceRouting, AnAccountsEndAbandonsItsRefreshStillWaitingOnTheBackend) {
  connect_alice();
  friends::set_account_endings(*ctx.account_scope);
  server.call("DELETE", "/__devserver/requests");
  server.add_fault({{"path", "/api/friends"}, {"method", "GET"}, {"times", 1}, {"hold", true}});
  friends::refresh(ctx);
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return requests_to("GET", "/api/friends") == 1; }));
  const std::string alice_token = token;
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  sign_in("bruno", "bruno123");
  friends::refresh(ctx);
  // Well short of the held answer, which never comes before the test lets it go.
  EXPECT_TRUE(halvotest::ui::wait_until([&] { return syncs_with(token) == 1; }, 10000))
      << requests_to("GET", "/api/friends");
  EXPECT_TRUE(halvotest::ui::wait_until(
      [&] { return ctx.areas->social->friends->find(kAlice).has_value(); }, 10000));
  server.clear_faults();
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return !ctx.areas->social->friends->refresh_flight.running(); }, 60000));
  EXPECT_EQ(syncs_with(alice_token), 1);
  EXPECT_TRUE(ctx.areas->social->friends->find(kAlice).has_value());
}

// A friend whose display name is 16 MiB long: the sync shows every friend of the list, his name
// cut to a name's bound, and the friends stay friends (the snapshot holds them all).
TEST_F(PresenceRouting, AFriendWithA16MiBNameLeavesEveryOtherFriendShown) {
  connect_alice();
  std::string name = "Nome ";
  while (name.size() < (16u << 20)) name += "comprido ";
  json list = json::array();
  for (int i = 0; i < 3; ++i)
    list.push_back({{"friendship_id", "fr-" + std::to_string(i)},
                    {"user_id", "0e0e0e0e-0000-4000-8000-00000000000" + std::to_string(i)},
                    {"account_id", 70000 + i},
                    {"username", "amigo" + std::to_string(i)},
                    {"display_name", i == 1 ? name : "Amigo " + std::to_string(i)},
                    {"avatar_url", ""},
                    {"status", "online"},
                    {"current_game_id", nullptr},
                    {"rich_presence", nullptr},
                    {"friendship_status", "accepted"},
                    {"since", "2026-01-01T10:00:00Z"}});
  server.add_fault({{"path", "/api/friends"}, {"method", "GET"}, {"body", list.dump()}});
  friends::refresh(ctx);
  auto& s = *ctx.areas->social->friends;
  ASSERT_TRUE(
      halvotest::ui::wait_until([&] { return s.main_rows && s.main_rows->size() == 3; }, 60000));
  EXPECT_EQ(s.main_rows->at(0).display_name, "Amigo 0");
  EXPECT_EQ(s.main_rows->at(2).display_name, "Amigo 2");
  EXPECT_TRUE(name.starts_with(s.main_rows->at(1).display_name));
  EXPECT_LE(s.main_rows->at(1).display_name.size(), hl::base::text_bounds::kName);
  EXPECT_EQ(main->side_panel().state().friends_count(), 3);
  EXPECT_TRUE(s.is_friend("0e0e0e0e-0000-4000-8000-000000000001"));
}

// A friend's flood of typing notices reaches the UI thread in batches, the latest per friend, not
// one post per frame. The UI thread handles no event until the presence side has routed the whole
// flood (a presence frame of his sent after it marks the end).
TEST_F(PresenceRouting, AFriendsTypingFloodReachesTheUiThreadInBatches) {
  connect_alice();
  constexpr int kFrames = 20000;
  const auto bruno = ctx.areas->social->friends->find(kBruno);
  ASSERT_TRUE(bruno);
  PostCounter counter;
  for (int i = 0; i < kFrames; i += 5000) {
    push(json{{"type", "user_typing"}, {"sender_id", kBruno}, {"is_typing", true}}, 2500);
    push(json{{"type", "user_typing"}, {"sender_id", kBruno}, {"is_typing", false}}, 2500);
  }
  push(json{{"type", "presence_update"},
            {"user_id", kBruno},
            {"username", "bruno"},
            {"status", bruno->status},
            {"current_game_id", bruno->current_game_id ? json(*bruno->current_game_id) : json()},
            {"rich_presence", "fim da digitação"}},
       1);
  const auto routed_to_the_end = [&] {
    const auto now = ctx.areas->social->friends->find(kBruno);
    return now && now->rich_presence == "fim da digitação";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!routed_to_the_end() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(routed_to_the_end());
  halvotest::ui::flush_posts();
  EXPECT_LT(counter.posts(), kFrames / 100) << counter.posts();
}

// A friend's flood of direct messages with no conversation open: every message is counted on
// his row, the UI thread gets them in batches (far fewer posts than messages) and the toast,
// through the notice gate, shows the latest one. The UI thread handles no event until the
// presence side has routed the whole flood (a presence frame of his sent after it marks the
// end), so the messages wait for it as they would behind a busy frame, at any speed.
TEST_F(PresenceRouting, AFriendsMessageFloodArrivesWholeInBatches) {
  connect_alice();
  constexpr int kMessages = 20000;
  const auto unread = [&] {
    for (const auto& row : ctx.areas->social->friends->main_rows->rows())
      if (row.user_id == kBruno) return row.unread_count;
    return -1;
  };
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return unread() == 0; })) << unread();
  const auto bruno = ctx.areas->social->friends->find(kBruno);
  ASSERT_TRUE(bruno);
  const auto routed_to_the_end = [&] {
    const auto now = ctx.areas->social->friends->find(kBruno);
    return now && now->rich_presence == "fim da enxurrada";
  };
  ASSERT_FALSE(routed_to_the_end());
  PostCounter counter;
  push(json{{"type", "direct_message"},
            {"id", "m-flood"},
            {"sender_id", kBruno},
            {"sender_username", "bruno"},
            {"sender_display_name", "Bruno"},
            {"sender_avatar_letter", "B"},
            {"recipient_id", kAlice},
            {"content", "oi"},
            {"created_at", "2026-01-01T10:00:00Z"}},
       kMessages - 1);
  push(json{{"type", "direct_message"},
            {"id", "m-last"},
            {"sender_id", kBruno},
            {"sender_username", "bruno"},
            {"sender_display_name", "Bruno"},
            {"sender_avatar_letter", "B"},
            {"recipient_id", kAlice},
            {"content", "a última"},
            {"created_at", "2026-01-01T10:01:00Z"}},
       1);
  push(json{{"type", "presence_update"},
            {"user_id", kBruno},
            {"username", "bruno"},
            {"status", bruno->status},
            {"current_game_id", bruno->current_game_id ? json(*bruno->current_game_id) : json()},
            {"rich_presence", "fim da enxurrada"}},
       1);
  // The presence side applies the frame to the friend snapshot itself, with no UI post.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!routed_to_the_end() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(routed_to_the_end());
  ASSERT_TRUE(halvotest::ui::wait_until([&] { return unread() == kMessages; }, 60000)) << unread();
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return main->state().notice_message().toStdString() == "a última"; }));
  EXPECT_EQ(main->state().notice_title().toStdString(), "Bruno");
  EXPECT_TRUE(main->notice_kind_is(halvolauncher::notices::NoticeKind::Chat));
  EXPECT_EQ(ctx.areas->social->friends->reply_friend_id, kBruno);
  EXPECT_LT(counter.posts(), kMessages / 10) << counter.posts();

  // The side panel's conversation with him open: the messages after it all arrive there, in
  // order, and raise no counter.
  auto panel = main->side_panel();
  panel.set_friends_panel_visible(true);
  panel.set_chat_friend_id(kBruno);
  panel.set_side_panel_view(ui::SidePanelView::Chat);
  ctx.areas->social->friends->panel_messages->clear();
  constexpr int kShown = 5000;
  for (int i = 0; i < kShown; i += 1000)
    push(json{{"type", "direct_message"},
              {"id", "m-" + std::to_string(i)},
              {"sender_id", kBruno},
              {"sender_username", "bruno"},
              {"sender_display_name", "Bruno"},
              {"sender_avatar_letter", "B"},
              {"recipient_id", kAlice},
              {"content", std::to_string(i / 1000)},
              {"created_at", "2026-01-01T10:02:00Z"}},
         1000);
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return ctx.areas->social->friends->panel_messages->size() == std::size_t{kShown}; },
      60000))
      << ctx.areas->social->friends->panel_messages->size();
  const auto& rows = ctx.areas->social->friends->panel_messages->rows();
  for (int i = 0; i < kShown; ++i)
    ASSERT_EQ(rows[static_cast<std::size_t>(i)].content, std::to_string(i / 1000)) << i;
  EXPECT_EQ(unread(), kMessages);
}

}  // namespace

namespace {

// A toast that waits behind a held notice (the outcome of the user's own action) is still
// waiting when the launcher ends: what it keeps holds none of the services, which end with the
// launcher's context and presence.
TEST_F(PresenceRouting, AToastWaitingBehindAHeldNoticeKeepsNoServiceAlive) {
  connect_alice();
  const auto bruno = ctx.areas->social->friends->find(kBruno);
  ASSERT_TRUE(bruno);
  ctx.notices->hold();
  push(error_frame("Espera o aviso da vez"), 1);
  push(json{{"type", "presence_update"},
            {"user_id", kBruno},
            {"username", "bruno"},
            {"status", bruno->status},
            {"current_game_id", bruno->current_game_id ? json(*bruno->current_game_id) : json()},
            {"rich_presence", "depois do erro"}},
       1);
  ASSERT_TRUE(halvotest::ui::wait_until([&] {
    const auto now = ctx.areas->social->friends->find(kBruno);
    return now && now->rich_presence == "depois do erro";
  }));
  EXPECT_NE(main->state().notice_message().toStdString(), "Espera o aviso da vez");
  const std::weak_ptr<hl::Services> weak = services;
  ctx.presence_slot->clear();
  ctx.services = nullptr;
  services = nullptr;
  EXPECT_TRUE(halvotest::ui::wait_until([&] { return weak.expired(); }, 10000));
}

}  // namespace
