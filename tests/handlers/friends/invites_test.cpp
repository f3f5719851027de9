// Game invitations: which peer a connect string names, and what accepting or dismissing one does
// to the window, the pending slot and the join services (a real installed marker on disk).
#include "handlers/friends/invites.h"

#include <QWindow>
#include <functional>

#include <gtest/gtest.h>

#include "context/notices.h"
#include "core/config/file.h"
#include "core/content/marker.h"
#include "handlers/friends/state.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/text_bounds.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace friends = halvolauncher::handlers::friends;
namespace notices = halvolauncher::notices;
namespace h = halvotest::ui;
using hl::core::GameId;
using hl::core::UserId;

// These tests make windows and wait on window events, so they enter through the UI harness rather
// than gtest's stock main.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Only the connect string varies between cases. The sender "u1"/"alice" and the game "a" are
// fixed, and the expected join lines and the folder made by install() repeat these values, so
// change them together.
hl::PendingInvite invite(std::string connect) {
  return {UserId("u1"), "alice", GameId("a"), "Jogo A", std::move(connect)};
}

TEST(PeerHost, ConnectStrings) {
  // A bare "p2p" names the sender, giving "u1". Repeated prefixes are all stripped, so "p2p:p2p:h"
  // gives "h". "p2p:" gives an empty string, which is still a peer result and differs from
  // nullopt, the answer for text that is not a peer address. The match is case-sensitive and needs
  // the colon or the end of the text after "p2p", hence "P2P:x" and "p2px" give nullopt.
  const struct {
    const char* connect;
    std::optional<std::string> host;
  } cases[] = {
      {"p2p", "u1"},
      {"p2p:host-7", "host-7"},
      {"p2p:p2p:h", "h"},
      {"p2p:", ""},
      {"127.0.0.1:7777", std::nullopt},
      {"P2P:x", std::nullopt},
      {"p2px", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(friends::peer_host(invite(c.connect)), c.host) << c.connect;
}

// The joins an accepted invitation starts, as "<kind> <game> <address>" lines.
struct RecordedJoins final : halvotest::NoJoins {
  // Keeps a pointer to the caller's vector, not a copy, so the vector must outlive every join made
  // through this object.
  explicit RecordedJoins(std::vector<std::string>& joins) : joins(&joins) {}
  // Only records the call, so a test can compare the result as soon as accept_game_invite returns.
  // The host arrives already extracted: "p2p" from the usual sender is recorded as "peer a u1
  // (alice)".
  void join_peer_game(const hl::PendingInvite& i, const std::string& host,
                      const std::string& shown_name, ui::Weak<ui::MainWindow>) override {
    joins->push_back("peer " + i.game_id.str() + " " + host + " (" + shown_name + ")");
  }
  // A server join carries no separate host or name; the connect string is recorded unchanged, port
  // included.
  void join_server_game(const hl::PendingInvite& i, ui::Weak<ui::MainWindow>) override {
    joins->push_back("server " + i.game_id.str() + " " + i.connect_string);
  }
  std::vector<std::string>* joins;
};

// Fixture with a window, a handler context and a temporary library. Accepting an invitation runs
// the real handler, and only the join at its end is replaced by a recorder.
class Invites : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    ctx.main_window = main->as_weak();
    auto cfg = hl::core::config::default_config();
    // The install folder and the sole library folder are the same temporary directory, so the
    // marker written by install() is what makes game "a" count as installed.
    cfg.install_dir = library.path();
    cfg.library_folders = {hl::core::config::LibraryFolder{library.path(), "Biblioteca", true}};
    ctx.app_state = hl::make_app_state(cfg, {}, GameId("a"));
    services->joins = std::make_shared<RecordedJoins>(joins);
    ctx.services = services;
  }
  // Accepting looks at both the kind of notice on the card and the pending slot, so both are set
  // here. Call it again for each case, since an accepted or refused invitation empties the slot.
  void show_invite(const hl::PendingInvite& pending) {
    ctx.areas->social->pending_invite->set(pending);
    notices::show_notification(*ctx.notices, *main, "CONVITE DE JOGO", "alice convidou você",
                               "Jogo A", notices::NoticeKind::Invite, "🎮", true, "ACEITAR",
                               "RECUSAR");
  }

  // The marker in a folder named after the game id is enough to count as installed; no executable
  // is needed because the recorder starts nothing.
  void install() {
    std::filesystem::create_directories(library.path() / "a");
    hl::core::content::write_installed_marker(library.path() / "a", "1.0.0");
  }

  halvotest::TempDir library;
  // Empty until SetUp fills it, so nothing may use the window or ctx.main_window before then.
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  std::vector<std::string> joins;
};

TEST_F(Invites, AcceptingJoinsThePeerOrTheServerOfAnInstalledGame) {
  install();
  const struct {
    const char* connect;
    const char* join;
  } cases[] = {{"p2p", "peer a u1 (alice)"},
               {"p2p:p2p:host-2", "peer a host-2 (Amigo)"},
               {"10.0.0.2:7777", "server a 10.0.0.2:7777"}};
  for (const auto& c : cases) {
    // The comparison below is with the whole vector, so a line left from the previous case would
    // fail it. It also proves that exactly one join was started.
    joins.clear();
    show_invite(invite(c.connect));
    friends::accept_game_invite(ctx.main_window, ctx);
    EXPECT_EQ(joins, std::vector<std::string>{c.join}) << c.connect;
    EXPECT_FALSE(main->get_notice_visible()) << c.connect;
    EXPECT_FALSE(ctx.areas->social->pending_invite->has_value()) << c.connect;
  }
}

// The join of an accepted invitation names the host as the friends list's join does: the list's
// display name, else its user name; for a host not in the list the inviter's user name when the
// host is the inviter, else "Amigo".
TEST_F(Invites, AcceptedInvitationsNameTheHostAsTheFriendsListDoes) {
  install();
  const auto entry = [](std::string id, std::string username, std::string display_name) {
    hl::handlers::friends::FriendEntry e;
    e.user_id = std::move(id);
    e.username = std::move(username);
    e.display_name = std::move(display_name);
    e.friendship_status = "accepted";
    return e;
  };
  // "u3" is listed but has neither name, while "u9" in the cases below is not listed at all; both
  // must end as "Amigo".
  ctx.areas->social->friends->replace_snapshot(
      {entry("u1", "alice", "Alice Souza"), entry("u2", "bruno", ""), entry("u3", "", "")});
  const struct {
    const char* connect;
    std::string from_username;
    const char* join;
  } cases[] = {
      {"p2p", "alice", "peer a u1 (Alice Souza)"},
      {"p2p:u2", "alice", "peer a u2 (bruno)"},
      {"p2p:u3", "alice", "peer a u3 (Amigo)"},
      {"p2p:u9", "alice", "peer a u9 (Amigo)"},
  };
  for (const auto& c : cases) {
    joins.clear();
    auto pending = invite(c.connect);
    pending.from_username = c.from_username;
    show_invite(pending);
    friends::accept_game_invite(ctx.main_window, ctx);
    EXPECT_EQ(joins, std::vector<std::string>{c.join}) << c.connect;
  }
  // A display name from outside is cut to a name's bound.
  ctx.areas->social->friends->replace_snapshot(
      {entry("u1", "alice", std::string(4 * hl::ui::text_bounds::kName, 'x'))});
  joins.clear();
  show_invite(invite("p2p"));
  friends::accept_game_invite(ctx.main_window, ctx);
  // The display name is four times the bound, and exactly kName characters remain, with no
  // ellipsis added.
  EXPECT_EQ(joins, std::vector<std::string>{"peer a u1 (" +
                                            std::string(hl::ui::text_bounds::kName, 'x') + ")"});
}

TEST_F(Invites, AcceptActsOnlyOnTheNoticeItBelongsTo) {
  // With the game installed, an empty joins list below comes from the notice's kind or the empty
  // slot, not from a missing game.
  install();
  // A chat notice opens the friends panel and leaves a pending invitation alone.
  ctx.areas->social->pending_invite->set(invite("p2p"));
  notices::show_notification(*ctx.notices, *main, "MENSAGEM", "oi", "", notices::NoticeKind::Chat,
                             "✉️", true, "RESPONDER", "FECHAR");
  // The same handler answers every kind of notice. No friends window exists in this test, so the
  // chat reply falls back to the side panel.
  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_TRUE(main->side_panel().get_friends_panel_visible());
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  // Another kind of notice only closes.
  notices::show_notification(*ctx.notices, *main, "COMPRA", "ok", "", notices::NoticeKind::System,
                             "$", true, "IR PARA BIBLIOTECA", "FECHAR");
  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_FALSE(main->get_notice_visible());
  // The invitation set at the start has now outlived both notices, as neither was of kind Invite.
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  EXPECT_TRUE(joins.empty());
  // An invitation notice whose invitation has expired joins nothing.
  ctx.areas->social->pending_invite->clear();
  notices::show_notification(*ctx.notices, *main, "CONVITE DE JOGO", "alice convidou você", "",
                             notices::NoticeKind::Invite, "🎮", true, "ACEITAR", "RECUSAR");
  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_TRUE(joins.empty());
}

TEST_F(Invites, NotInstalledKeepsTheInvitationAndUnusableAddressesJoinNothing) {
  // Not installed: the status lines say so and the invitation waits in its slot.
  show_invite(invite("p2p"));
  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_EQ(main->library().state().game_status_title().toStdString(), "Jogo não instalado");
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  EXPECT_TRUE(joins.empty());
  // Installed, but a connect text that is no user id or host[:port] is refused.
  install();
  // These cover a space or slash in a peer id, an empty peer id, a leading "-" or "+", a space in
  // a host name, a port that is not a number, an unclosed bracket and a second colon.
  const char* unusable[] = {"p2p:a b",   "p2p:",   "p2p:x/y", "-connect", "+x",
                            "host name", "h:port", "[::1",    "a:1:2"};
  for (const char* connect : unusable) {
    show_invite(invite(connect));
    friends::accept_game_invite(ctx.main_window, ctx);
    EXPECT_TRUE(joins.empty()) << connect;
    // Unlike the invitation for a missing game, which waits for the install, a refused address is
    // dropped from the slot.
    EXPECT_FALSE(ctx.areas->social->pending_invite->has_value()) << connect;
  }
  // Checked through the predicate alone, without starting a join. An IPv6 address needs its
  // brackets so that the port can be told apart.
  const char* usable[] = {"p2p:0a6b-1d2c_3", "example.org", "10.0.0.2:7777", "[::1]:7777"};
  for (const char* connect : usable)
    EXPECT_TRUE(friends::is_usable_connect_text(invite(connect))) << connect;
}

// A reply to a chat notice brings the friends window back, from minimised or from hidden, and
// leaves the side panel, its conversation and a pending invitation alone.
TEST_F(Invites, ChatReplyRestoresTheFriendsWindowWhenThereIsOne) {
  auto created = ui::FriendsWindow::create();
  ASSERT_TRUE(created.has_value()) << created.error().chain();
  ctx.areas->social->friends->friends_window = std::move(*created);
  // Bound after the move, because the context now owns the window and `created` no longer does.
  const auto& friends_window = *ctx.areas->social->friends->friends_window;
  friends_window.show();
  QWindow* shown = friends_window.window();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(h::show_and_expose(friends_window.window()));
  ctx.areas->social->friends->reply_friend_id = "ana";
  ctx.areas->social->pending_invite->set(invite("p2p"));
  const struct {
    const char* from;
    std::function<void()> leave;
  } cases[] = {
      {"minimised", [&] { shown->setWindowStates(Qt::WindowMinimized); }},
      {"hidden", [&] { friends_window.hide(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    c.leave();
    // Window state changes can arrive late. Without this wait the reply could run on a window
    // still showing, and the check after it would pass without any restoring.
    ASSERT_TRUE(h::wait_until(
        [&] { return !shown->isVisible() || (shown->windowStates() & Qt::WindowMinimized); }));
    notices::show_notification(*ctx.notices, *main, "Ana", "oi", "", notices::NoticeKind::Chat, "A",
                               true, "RESPONDER", "FECHAR");
    friends::accept_game_invite(ctx.main_window, ctx);
    EXPECT_TRUE(h::wait_until(
        [&] { return shown->isVisible() && !(shown->windowStates() & Qt::WindowMinimized); }));
    EXPECT_FALSE(main->get_notice_visible());
    // The opposite of the fallback without a friends window: here the panel must stay closed.
    EXPECT_FALSE(main->side_panel().get_friends_panel_visible());
    EXPECT_EQ(main->side_panel().get_side_panel_view(), 0);
    // The invitation is set once before the loop, so it must survive both replies.
    EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  }
}

TEST_F(Invites, DismissForgetsTheInvitation) {
  show_invite(invite("p2p"));
  friends::dismiss_game_invite(ctx.main_window, ctx);
  EXPECT_FALSE(ctx.areas->social->pending_invite->has_value());
  EXPECT_FALSE(main->get_notice_visible());
  // Accepting after the dismissal finds the slot empty and the notice closed.
  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_TRUE(joins.empty());
}

}  // namespace
