// The presence notification routing, driven by real pushes from other demo accounts over the
// local backend's "/ws" (and by direct calls for what the server never sends): each kind's route
// into the snapshot, the rows, the inbox, the pending invitation and the toasts once synced, a
// batch whose post was dropped, and what the link handled for an ended account.
#include "app/presence_fanout.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "handlers/inbox/cache.h"
#include "social_fixture.h"
#include "support/log_capture.h"
#include "ui/post.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
namespace incoming = halvolauncher::core::presence::incoming;
using namespace socialtest;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

class Routing : public Social {
 protected:
  void connect_alice() {
    sign_in("alice", "alice123");
    start_presence();
    ASSERT_TRUE(settle_until([&] { return connected(); }));
  }
  bool connected() {
    auto h = ctx.presence_slot->get();
    return h && *h && static_cast<hl::main::CorePresence&>(**h).handle().connected();
  }
  void synced() {
    friends::ensure_main_models(ctx, main->side_panel());
    friends::sync(ctx, token, std::nullopt);
    ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->main_rows->size() == 2; }));
  }
  const ui::FriendItem* row(const std::string& id) const {
    for (const auto& r : ctx.areas->social->friends->main_rows->rows())
      if (r.user_id == id) return &r;
    return nullptr;
  }
};

TEST_F(Routing, FriendsPresenceReachesTheRowsOnceSynced) {
  catalog.games.push_back({});
  catalog.games.back().id = "stonewake";
  catalog.games.back().name = "Stonewake Saga";
  connect_alice();
  auto& bruno = other("bruno", "bruno123");
  synced();
  // In game with a catalog game: the row and the snapshot follow, and one toast names the title.
  main->set_notice_visible(false);
  core::presence::send_set_presence(*bruno.presence, "in_game", "stonewake", std::nullopt,
                                    "Hospedando um mundo");
  ASSERT_TRUE(settle_until([&] {
    return row(kBruno) && row(kBruno)->status == "in_game" &&
           row(kBruno)->current_game_title == "Stonewake Saga";
  }));
  EXPECT_TRUE(row(kBruno)->is_hosting);
  EXPECT_EQ(ctx.areas->social->friends->find(kBruno)->status, "in_game");
  EXPECT_TRUE(settle_until([&] {
    return notice() == "AMIGO JOGANDO|bruno começou a jogar Stonewake Saga!|Hospedando um mundo";
  })) << notice();
  // The same game again: no second toast.
  main->set_notice_visible(false);
  core::presence::send_set_presence(*bruno.presence, "in_game", "stonewake", std::nullopt,
                                    "Hospedando um mundo");
  core::presence::send_set_presence(*bruno.presence, "away", std::nullopt, std::nullopt,
                                    std::nullopt);
  ASSERT_TRUE(settle_until([&] { return row(kBruno)->status == "away"; }));
  EXPECT_FALSE(main->get_notice_visible());
  // The last socket's close shows the friend offline.
  bruno.presence.reset();
  EXPECT_TRUE(settle_until([&] { return row(kBruno)->status == "offline"; }));
}

TEST_F(Routing, RequestsInvitesNotificationsAndAnnouncements) {
  connect_alice();
  synced();
  auto& bruno = other("bruno", "bruno123");
  ASSERT_TRUE(bruno.sink.wait_for<incoming::PresenceUpdate>(5s));
  // A friend's invitation: the pending slot and the invite toast.
  core::presence::send_invite(*bruno.presence, "alice", "stonewake", "Stonewake", "p2p:" + kBruno);
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->pending_invite->has_value(); }));
  auto pending = *ctx.areas->social->pending_invite->get();
  EXPECT_EQ(pending.from_user_id.str(), kBruno);
  EXPECT_EQ(pending.connect_string, "p2p:" + kBruno);
  EXPECT_TRUE(settle_until([&] {
    return notice() ==
           "CONVITE DE JOGO|bruno convidou você para jogar Stonewake!|Clique em Aceitar para "
           "entrar na partida.";
  })) << notice();
  // A friend request from a new account: its toast and a new sync.
  const int syncs = requests_to("GET", "/api/friends");
  auto reply = server.call("POST", "/api/auth/register",
                           json{{"username", "neto"},
                                {"email", "neto@example.com"},
                                {"password", "netopass123"},
                                {"invite_code", "HALVO-ALPHA-2024"}}
                               .dump(),
                           {"Content-Type: application/json"});
  ASSERT_EQ(reply.status, 201);
  api("POST", "/api/friends/request", json::parse(reply.body)["token"], json{{"target", "alice"}});
  EXPECT_TRUE(settle_until([&] {
    return notice().starts_with("PEDIDO DE AMIZADE|") &&
           notice().find("(@neto)") != std::string::npos;
  })) << notice();
  EXPECT_TRUE(settle_until([&] { return requests_to("GET", "/api/friends") > syncs; }));
  EXPECT_TRUE(
      settle_until([&] { return main->side_panel().state().pending_requests_count() == 1; }));
  // A comment notification: its toast and the inbox.
  server.call("POST", "/__devserver/notify",
              json{{"user_id", kAlice},
                   {"kind", "profile_comment"},
                   {"title", "Novo recado"},
                   {"body", "Oi Alice"},
                   {"actor_username", "carla"}}
                  .dump(),
              {"Content-Type: application/json"});
  EXPECT_TRUE(settle_until([&] { return notice() == "NOVO COMENTÁRIO|Novo recado|Oi Alice"; }))
      << notice();
  EXPECT_TRUE(settle_until([&] { return main->inbox().state().notifications_unread() >= 1; }));
  // An announcement: its toast, the inbox and its badge.
  server.call("POST", "/__devserver/announce",
              json{{"title", "Manutenção"}, {"body", "Hoje"}}.dump(),
              {"Content-Type: application/json"});
  EXPECT_TRUE(settle_until([&] { return notice() == "AVISO DA HALVO|Manutenção|Hoje"; }))
      << notice();
  EXPECT_TRUE(settle_until([&] { return main->inbox().state().announcements_unread() == 1; }));
  EXPECT_EQ(ctx.areas->social->inbox->announcements().size(), 1u);
}

// A frame's batch whose post its account dropped (the account ended before the post ran) holds
// up neither the friends' presence nor their messages after it: the next frame posts again, and
// what the dropped post held stays dropped.
TEST_F(Routing, ABatchWhosePostWasDroppedHoldsUpNoLaterFrame) {
  sign_in("alice", "alice123");
  synced();
  const auto handler = hl::main::make_presence_handler(ctx, {});
  ASSERT_NE(row(kBruno), nullptr);
  const int unread = row(kBruno)->unread_count;
  {
    const halvolauncher::ui::PostGuard ended([] { return false; });
    handler(incoming::PresenceUpdate{kBruno, "bruno", "away", {}, {}});
    handler(incoming::DirectMessage{"m-dropped", kBruno, "bruno", "Bruno", "B", kAlice, "perdida",
                                    "2026-01-01T10:00:00Z"});
  }
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_NE(row(kBruno)->status, "away");
  EXPECT_EQ(row(kBruno)->unread_count, unread);
  handler(incoming::PresenceUpdate{kBruno, "bruno", "busy", {}, {}});
  handler(incoming::DirectMessage{"m-next", kBruno, "bruno", "Bruno", "B", kAlice, "chegou",
                                  "2026-01-01T10:01:00Z"});
  EXPECT_TRUE(settle_until([&] { return row(kBruno)->status == "busy"; }));
  EXPECT_TRUE(settle_until([&] { return row(kBruno)->unread_count == unread + 1; }))
      << row(kBruno)->unread_count;
}

// The link's events are handled as requests of the account that started it: the echo of her
// own status that alice's link handled just before her account ended lands nothing after it.
TEST_F(Routing, WhatTheLinkHandledForAnEndedAccountLandsNothing) {
  connect_alice();
  auto& elsewhere = other("alice", "alice123");
  ASSERT_TRUE(settle_until([&] { return main->get_presence_status() == "online"; }));
  halvotest::LogCapture log;
  core::presence::send_set_presence(*elsewhere.presence, "away", std::nullopt, std::nullopt,
                                    std::nullopt);
  // The UI thread runs nothing meanwhile: the echo's post waits in the queue.
  ASSERT_TRUE(log.wait_for("Sincronização remota de status do jogador: away"));
  ctx.account_scope->end(ctx, hl::AccountEnd::switch_account);
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_NE(main->get_presence_status(), "away");
}

}  // namespace
