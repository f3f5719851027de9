// Joining a friend's hosted world from the friends handlers, in one process wired as start-up
// wires it: the FriendsWindow's "Entrar" and the main window's join callback, the launcher's own
// peer-to-peer bridge on its presence connection to the local backend, a friend who hosts a UDP
// echo world behind a bridge session engine of his own, and the installed game started as a
// real process connected to the relay.
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <csignal>
#include <mutex>
#include <regex>

#include "app/sdk_wiring.h"
#include "app/session_host.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/content/marker.h"
#include "core/library/jobs.h"
#include "core/p2p/session.h"
#include "core/social/friends.h"
#include "game_session/process.h"
#include "game_session/session.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/invites.h"
#include "handlers/friends/presence_status.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "handlers/library/callbacks.h"
#include "lifecycle/lifecycle.h"
#include "net_bridge/net_bridge.h"
#include "social_fixture.h"
#include "support/loopback_udp.h"
#include "ui/frame.h"
#include "ui/windows/friends_window.h"
#include "ui/windows/library_area.h"
#include "ui/windows/side_panel_area.h"

namespace friends = halvolauncher::handlers::friends;
namespace gs = halvolauncher::game_session;
namespace nb = halvolauncher::net_bridge;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using namespace socialtest;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using Bytes = halvotest::Datagram;

// The friend who hosts: his own presence connection and session engine, accepting friends into
// the world his game hosts (a loopback echo socket).
struct HostingFriend {
  std::mutex mutex;
  std::optional<core::p2p::HostedWorld> world;
  std::shared_ptr<core::p2p::Engine> engine;
  std::optional<core::presence::PresenceHandle> presence;
  // Alice's presence as his launcher last saw it: "status|game|rich presence".
  std::string alice_presence;
  // While set, the signals for his engine wait here instead (his launcher is slow to answer).
  bool hold_signals = false;
  std::vector<core::presence::incoming::P2pSignal> held;

  std::size_t held_signals() {
    std::lock_guard lock(mutex);
    return held.size();
  }
  // His engine gets the signals that waited, and the next ones as they come.
  void answer() {
    std::lock_guard lock(mutex);
    hold_signals = false;
    for (const auto& s : std::exchange(held, {}))
      if (engine) engine->handle_signal(s.from_user_id, s.session_id, s.payload);
  }

  std::size_t sessions() {
    std::lock_guard lock(mutex);
    return engine ? engine->session_count() : 0;
  }
  std::string seen_alice() {
    std::lock_guard lock(mutex);
    return alice_presence;
  }
};

// Live processes started from `exe`.
std::vector<pid_t> processes_of(const fs::path& exe) {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::error_code ec;
    if (fs::read_symlink(e.path() / "exe", ec) == exe && !ec) out.push_back(std::stoi(name));
  }
  return out;
}

std::optional<std::string> env_of(const std::string& log, const std::string& name) {
  std::smatch m;
  if (std::regex_search(log, m, std::regex("env " + name + "=([^\n]*)\n"))) return m[1].str();
  return std::nullopt;
}

class Join : public Social {
 protected:
  void SetUp() override {
    for (const auto& [id, name] :
         {std::pair{"nebula-drift", "Nebula Drift"}, std::pair{"stonewake", "Stonewake"}}) {
      core::content::GameEntry e;
      e.id = id;
      e.name = name;
      catalog.games.push_back(e);
    }
    Social::SetUp();
  }
  void TearDown() override {
    for (const auto& exe : executables)
      for (pid_t pid : processes_of(exe)) ::kill(pid, SIGKILL);
    h::wait_until(
        [&] {
          return std::all_of(executables.begin(), executables.end(),
                             [](const fs::path& e) { return processes_of(e).empty(); });
        },
        20000);
    // The session of a killed game ends before the bridge and the backend go.
    if (ctx.app_state)
      h::wait_until(
          [&] { return ctx.app_state->with([](hl::AppStateData& d) { return !d.running_game; }); },
          20000);
    bridge->shutdown();
    if (bruno) {
      std::lock_guard lock(bruno->mutex);
      if (bruno->engine) bruno->engine->close();
    }
    Social::TearDown();
  }

  // Bruno's side keeps every signal (an offer) it gets instead of answering it.
  void hold_bruno_signals() {
    std::lock_guard lock(bruno->mutex);
    bruno->hold_signals = true;
  }
  // A play of `id` in the jobs owner, in its running phase, as when Alice's own game runs.
  auto running_game(const std::string& id) {
    auto running = ctx.app_state->jobs().take(core::GameId(id), core::library::JobKind::play);
    if (running) running->set_phase(core::library::PlayPhase::running);
    return running;
  }

  // Alice signed in with the two games installed (the test game under each one's executable
  // name), the bridge, the session host, the library and friends handlers and presence wired as
  // start-up does.
  void start_launcher() {
    sign_in("alice", "alice123");
    const fs::path library = home.root() / "library";
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.install_dir = library;
      d.config.library_folders = {{library, "Biblioteca", true}};
    });
    for (const auto& [id, exec] : {std::pair{"nebula-drift", "nebula-drift"},
                                   std::pair{"stonewake", "brackenfold-client"}}) {
      const fs::path dir = library / id;
      fs::create_directories(dir);
      fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", dir / exec,
                    fs::copy_options::overwrite_existing);
      core::content::write_installed_marker(dir, "1.0.0");
      executables.push_back(fs::canonical(dir / exec));
    }
    ctx.lifecycle = std::make_shared<hl::lifecycle::Lifecycle>();
    auto server_slot = std::make_shared<hl::Slot<hl::sdk_server::SharedServer>>();
    hl::main::register_sdk_services(
        *services, runtime, ctx.lifecycle, ctx.notices, ctx.backend, server_slot, bridge,
        // By address, as start-up does: a copy would hold the services that hold this call.
        [c = &ctx] { hl::handlers::friends::sync_effective_presence(*c); });
    as_received = hl::main::sdk_presence_subscribers(server_slot, bridge);
    start_presence();
    services->bridge->net_bridge_init(ctx.app_state, ctx.presence_slot);
    session_host = hl::main::make_session_host(ctx, {}, hl::main::SessionSdk{server_slot, bridge});
    hl::main::register_sdk_session(*services, ctx, session_host, bridge);
    hl::handlers::library::register_services(*services, ctx);
    hl::handlers::library::register_callbacks(main->library(), ctx, session_host);
    friends::register_callbacks(main->side_panel(), ctx);
    ASSERT_TRUE(settle_until([&] {
      auto handle = hl::main::core_presence(ctx.presence_slot);
      return handle && handle->connected();
    }));
    // Start-up's friends sync: until it has loaded, presence from others (the bridge's signals
    // too) is ignored.
    services->friends->friends_sync(server.base_url(), main->as_weak());
    ASSERT_TRUE(settle_until([&] { return ctx.areas->social->friends->snapshot_loaded(); }));
  }

  // Bruno's launcher: hosts `world_game`'s world and tells his friends so through presence.
  void bruno_hosts(const std::string& world_game, const std::string& presence_game) {
    bruno = std::make_shared<HostingFriend>();
    bruno->world = core::p2p::HostedWorld{world_game, world.address()};
    const std::string bruno_token = server.login("bruno", "bruno123");
    std::weak_ptr<HostingFriend> weak = bruno;
    bruno->presence = core::presence::start(
        runtime, server.base_url(), bruno_token, "online",
        [weak](core::presence::WsServerNotification n) {
          auto self = weak.lock();
          if (!self) return;
          std::lock_guard lock(self->mutex);
          if (auto* p = std::get_if<core::presence::incoming::PresenceUpdate>(&n);
              p && p->user_id == kAlice)
            self->alice_presence = p->status + "|" + p->current_game_id.value_or("") + "|" +
                                   p->rich_presence.value_or("");
          auto* signal = std::get_if<core::presence::incoming::P2pSignal>(&n);
          if (signal && self->hold_signals) return self->held.push_back(*signal);
          if (signal && self->engine)
            self->engine->handle_signal(signal->from_user_id, signal->session_id, signal->payload);
        });
    core::p2p::EngineOptions o;
    o.self_user_id = kBruno;
    o.send_signal = [handle = *bruno->presence](const std::string& to, const std::string& session,
                                                nlohmann::json payload) {
      core::presence::send_p2p_signal(handle, to, session, std::move(payload));
    };
    o.hosted_world = [weak] {
      auto self = weak.lock();
      return self ? self->world : std::nullopt;
    };
    o.is_friend = [url = server.base_url(), bruno_token](const std::string& user_id) {
      auto list = core::social::friends::fetch_friends(core::auth::AuthClient(url), bruno_token);
      return list && std::any_of(list->begin(), list->end(), [&](const auto& f) {
               return f.user_id == user_id && f.friendship_status == "accepted";
             });
    };
    o.run_blocking = [this](std::function<void()> fn) { runtime.spawn_blocking(std::move(fn)); };
    {
      std::lock_guard lock(bruno->mutex);
      bruno->engine = core::p2p::Engine::create(std::move(o));
    }
    ASSERT_TRUE(settle_until([&] { return bruno->presence->connected(); }));
    core::presence::send_set_presence(*bruno->presence, "in_game", presence_game, std::nullopt,
                                      std::string(nb::kHostingPresence));
    // Alice's launcher has the hosting row (and has shown its toast) before anything is clicked.
    ASSERT_TRUE(settle_until([&] {
      auto entry = ctx.areas->social->friends->find(kBruno);
      return entry && entry->status == "in_game" && entry->current_game_id == presence_game;
    }));
  }

  // The FriendsWindow opened by the friends handler, once Bruno's row offers "Entrar"; its
  // frame, rendered before any click, is saved as `shot`.
  QQuickItem* join_button(const std::string& shot) {
    friends::open_friends_window(ctx);
    EXPECT_TRUE(ctx.areas->social->friends->friends_window.has_value());
    if (!ctx.areas->social->friends->friends_window) return nullptr;
    auto* window = ctx.areas->social->friends->friends_window->window();
    EXPECT_TRUE(h::show_and_expose(window));
    // The window's own sync has ended: its rows stay as they are.
    EXPECT_TRUE(settle_until(
        [&] { return !ctx.areas->social->friends->friends_window->state().loading(); }));
    const auto find = [&] {
      QQuickItem* found = nullptr;
      for (auto* b : h::find_items(window->contentItem(), "friend_join_button")) {
        auto* row = b->parentItem();
        while (row && !row->property("user_id").isValid()) row = row->parentItem();
        if (b->isVisible() && row && row->property("user_id").toString().toStdString() == kBruno)
          found = b;
      }
      return found;
    };
    settle_until([&] { return find() != nullptr; });
    h::grab(window, shot);
    // Found again after the grab, which runs the event loop: a row's delegate made anew meanwhile
    // leaves the button found before it deleted.
    return find();
  }

  std::string notice() const {
    const auto& s = main->state();
    return (s.notice_title() + "|" + s.notice_message() + "|" + s.notice_detail() + "|")
               .toStdString() +
           std::string(halvolauncher::notices::tag_of(
               static_cast<halvolauncher::notices::NoticeKind>(s.notice_kind()))) +
           "|" + s.notice_icon().toStdString();
  }
  std::string panel() const {
    return (main->library().state().game_status_title() + "|" +
            main->library().state().game_status_message())
        .toStdString();
  }

  // The join of `game_id` (shown as `title`) ran to the end: the game started from `exe`
  // connected to the bridge's local address, which relays to Bruno's world both ways; when the
  // game ends, so do both ends of the session.
  void expect_joined_and_played(const std::string& game_id, const std::string& title,
                                const fs::path& exe) {
    const fs::path log_path = gs::game_log_path(game_id);
    std::string out;
    ASSERT_TRUE(settle_until([&] {
      out = halvotest::read_file(log_path);
      return env_of(out, "HALVO_JOIN_HOST").has_value();
    })) << notice()
        << "\n"
        << out;
    const std::string address = env_of(out, "HALVO_SERVER").value_or("");
    EXPECT_TRUE(std::regex_match(address, std::regex(R"(127\.0\.0\.1:[0-9]+)"))) << address;
    EXPECT_NE(out.find("arg=+connect\narg=" + address + "\n"), std::string::npos) << out;
    EXPECT_EQ(env_of(out, "HALVO_JOIN_HOST"), "bruno");
    EXPECT_EQ(env_of(out, "HALVO_GAME_ID"), game_id);
    EXPECT_EQ(processes_of(exe).size(), 1u);
    EXPECT_TRUE(settle_until([&] { return panel() == "Jogo em execução|Conectado a " + address; }))
        << panel();
    ctx.app_state->with([&](hl::AppStateData& d) {
      EXPECT_EQ(d.selected_game_id.str(), game_id);
      EXPECT_EQ(d.config.selected_game_id, game_id);
      ASSERT_TRUE(d.running_game.has_value());
      EXPECT_EQ(d.running_game->game_id.str(), game_id);
      EXPECT_EQ(d.running_game->title, title);
    });
    // Friends see the game and where it is connected.
    const std::string playing =
        "in_game|" + game_id + "|" + title + " (Conectado a " + address + ")";
    EXPECT_TRUE(settle_until([&] { return bruno->seen_alice() == playing; }))
        << bruno->seen_alice();
    EXPECT_EQ(bridge->session_count(), 1u);
    EXPECT_TRUE(settle_until([&] { return bruno->sessions() == 1; }));

    // The game's datagrams reach the world through the relay and its echo comes back.
    halvotest::LoopbackUdp game(false);
    const Bytes datagram(1200, 0x5a);
    game.send(datagram, address);
    ASSERT_TRUE(settle_until([&] { return game.count() == 1; }));
    EXPECT_EQ(game.received().front(), datagram);
    EXPECT_EQ(world.received().back(), datagram);

    for (pid_t pid : processes_of(exe)) ::kill(pid, SIGTERM);
    EXPECT_TRUE(settle_until([&] {
      return bridge->session_count() == 0 && bruno->sessions() == 0 &&
             ctx.app_state->with([](hl::AppStateData& d) { return !d.running_game; });
    })) << bridge->session_count()
        << " " << bruno->sessions();
  }

  halvotest::ScopedEnv game_keeps_running{"TEST_GAME_SLEEP_MS", "600000"};
  std::unique_ptr<halvotest::LogCapture> log = std::make_unique<halvotest::LogCapture>();
  halvotest::LoopbackUdp world{true};
  std::shared_ptr<HostingFriend> bruno;
  nb::SharedBridge bridge = std::make_shared<nb::Bridge>();
  std::vector<fs::path> executables;
  gs::Host session_host;
};

// "Entrar" on the row of a friend whose game hosts a world: the notice, the library page with
// the game selected, the side panel closed, then the game started connected to the world.
TEST_F(Join, EntrarOnAHostingFriendsRowStartsTheGameConnectedToTheWorld) {
  start_launcher();
  bruno_hosts("nebula-drift", "nebula-drift");
  main->side_panel().set_friends_panel_visible(true);
  auto* button = join_button("friends_window_join_hosting_friend");
  ASSERT_NE(button, nullptr);
  h::click(button);
  EXPECT_EQ(notice(),
            "ENTRANDO NO JOGO|Conectando ao mundo de Bruno...|Negociando conexão P2P...|friend|🎮");
  EXPECT_TRUE(main->get_notice_visible());
  EXPECT_FALSE(main->side_panel().get_friends_panel_visible());
  EXPECT_EQ(main->state().current_page(), 1);
  expect_joined_and_played("nebula-drift", "Nebula Drift", executables[0]);
  const std::string text = log->text();
  EXPECT_NE(text.find("Joining friend's hosted game session via P2P friend=\"Bruno\" "
                      "game_id=\"nebula-drift\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Launching game connecting to friend server game_id=\"nebula-drift\""),
            std::string::npos);
}

// The main window's join with no game id joins the default game, "stonewake", whose executable
// without a resolved manifest is "brackenfold-client".
TEST_F(Join, AJoinWithoutAGameIdJoinsTheDefaultGame) {
  start_launcher();
  bruno_hosts("stonewake", "stonewake");
  main->side_panel().state().raise_join_friend(QString::fromStdString(kBruno), QString());
  EXPECT_EQ(notice(),
            "ENTRANDO NO JOGO|Conectando ao mundo de Bruno...|Negociando conexão P2P...|friend|🎮");
  expect_joined_and_played("stonewake", "Stonewake", executables[1]);
}

// A join whose game cannot start (its executable is gone): the start failure on the game panel,
// and the relay opened for it ends on both sides.
TEST_F(Join, AGameThatCannotStartEndsTheRelayOpenedForIt) {
  start_launcher();
  fs::remove(executables[0]);
  bruno_hosts("nebula-drift", "nebula-drift");
  auto* button = join_button("friends_window_join_missing_game");
  ASSERT_NE(button, nullptr);
  h::click(button);
  EXPECT_TRUE(settle_until([&] { return panel().starts_with("Erro ao abrir jogo|"); })) << panel();
  EXPECT_EQ(panel(),
            "Erro ao abrir jogo|" + std::string(gs::kExecutableNotFound) + executables[0].string());
  EXPECT_TRUE(settle_until([&] { return bridge->session_count() == 0 && bruno->sessions() == 0; }))
      << bridge->session_count() << " " << bruno->sessions();
  ctx.app_state->with([](hl::AppStateData& d) { EXPECT_FALSE(d.running_game.has_value()); });
}

// A friend whose world is of another game than his row says: the host's refusal reaches the
// failure notice and no game starts.
TEST_F(Join, AHostOfAnotherGameRefusesAndNoGameStarts) {
  start_launcher();
  bruno_hosts("stonewake", "nebula-drift");
  auto* button = join_button("friends_window_join_other_game");
  ASSERT_NE(button, nullptr);
  h::click(button);
  EXPECT_TRUE(settle_until([&] { return main->state().notice_title() == "ERRO AO CONECTAR"; }))
      << notice();
  EXPECT_EQ(notice(),
            "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: não está hospedando "
            "este jogo|Verifique se o amigo ainda está hospedando a partida.|error|❌");
  EXPECT_FALSE(fs::exists(gs::game_log_path("nebula-drift")));
  EXPECT_TRUE(processes_of(executables[0]).empty());
  ctx.app_state->with([](hl::AppStateData& d) {
    EXPECT_FALSE(d.running_game.has_value());
    EXPECT_EQ(d.selected_game_id.str(), "nebula-drift");
  });
  EXPECT_EQ(bridge->session_count(), 0u);
  const std::string text = log->text();
  EXPECT_NE(text.find("Falha ao conectar via P2P: não está hospedando este jogo"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Launching game connecting to friend server"), std::string::npos);
}

// "Entrar" while Alice's own game runs: the launch it would end in is refused by the jobs owner,
// so the join is refused before any negotiation (no offer reaches Bruno, no relay opens), and the
// join's failure notice says why; no game starts.
TEST_F(Join, AJoinWhileOnesOwnGameRunsIsRefusedBeforeAnyNegotiation) {
  start_launcher();
  bruno_hosts("nebula-drift", "nebula-drift");
  hold_bruno_signals();  // an offer would wait here
  auto running = running_game("stonewake");
  ASSERT_TRUE(running.has_value());
  auto* button = join_button("friends_window_join_while_playing");
  ASSERT_NE(button, nullptr);
  h::click(button);
  ASSERT_TRUE(settle_until([&] { return main->state().notice_title() == "ERRO AO CONECTAR"; }))
      << notice();
  EXPECT_EQ(notice(), "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: " +
                          std::string(core::library::kOtherGameText) + "||error|❌");
  EXPECT_EQ(bruno->held_signals(), 0u);
  EXPECT_EQ(bridge->session_count(), 0u);
  EXPECT_EQ(bruno->sessions(), 0u);
  EXPECT_TRUE(processes_of(executables[0]).empty());
  const std::string text = log->text();
  EXPECT_EQ(text.find("Joining friend's hosted game session via P2P"), std::string::npos) << text;
  EXPECT_NE(text.find("Join ignored: a game is already running"), std::string::npos) << text;
  running->release();
}

// An invitation accepted while Alice's own game runs: refused before any negotiation, the
// invitation kept, the reason on the join's failure notice.
TEST_F(Join, AnInvitationAcceptedWhileOnesOwnGameRunsIsRefusedBeforeAnyNegotiation) {
  start_launcher();
  ctx.notices->hold_time = std::chrono::milliseconds(0);
  bruno_hosts("stonewake", "stonewake");
  hold_bruno_signals();  // an offer would wait here
  auto running = running_game("nebula-drift");
  ASSERT_TRUE(running.has_value());
  core::presence::send_invite(*bruno->presence, "alice", "stonewake", "Stonewake", "p2p:" + kBruno);
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->pending_invite->has_value(); }));
  ASSERT_TRUE(settle_until([&] { return main->state().notice_title() == "CONVITE DE JOGO"; }))
      << notice();
  friends::accept_game_invite(ctx.main_window, ctx);
  ASSERT_TRUE(settle_until([&] { return main->state().notice_title() == "ERRO AO CONECTAR"; }))
      << notice();
  EXPECT_NE(notice().find(": " + std::string(core::library::kOtherGameText) + "||error|"),
            std::string::npos)
      << notice();
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  EXPECT_EQ(bruno->held_signals(), 0u);
  EXPECT_EQ(bridge->session_count(), 0u);
  EXPECT_TRUE(processes_of(executables[1]).empty());
  EXPECT_NE(log->text().find("Join ignored: a game is already running"), std::string::npos);
  running->release();
}

// A friend who is no longer connected: the platform answers the join's offer with an error that
// names the join's session. That answer belongs to the join: it ends it at once, and the user
// reads "ENTRANDO NO JOGO" and then "ERRO AO CONECTAR" with the platform's words and the name
// the start used, and no platform notice between or after them.
TEST_F(Join, AFailedJoinShowsOnlyItsOwnNotices) {
  start_launcher();
  ctx.notices->hold_time = std::chrono::milliseconds(300);
  nb::BridgeContext b;
  b.runtime = &runtime;
  b.state = ctx.app_state;
  b.presence = ctx.presence_slot;
  b.presence_handle = [p = ctx.presence_slot] { return hl::main::core_presence(p); };
  b.backend = ctx.backend;
  bridge->init(std::move(b));

  // Every notice as it fills the card: "title|message".
  std::vector<std::string> shown;
  const auto seen =
      QObject::connect(&main->state(), &ui::MainWindowState::notice_message_changed, [&] {
        shown.push_back(main->state().notice_title().toStdString() + "|" +
                        main->state().notice_message().toStdString());
      });
  main->side_panel().state().raise_join_friend(QString::fromStdString(kBruno),
                                               QString("nebula-drift"));
  ASSERT_TRUE(
      h::wait_until([&] { return main->state().notice_title() == "ERRO AO CONECTAR"; }, 20000))
      << notice();
  EXPECT_EQ(notice(),
            "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: Usuário não está "
            "conectado|Verifique se o amigo ainda está hospedando a partida.|error|❌");
  // An announcement pushed after the join's frames: once it shows, everything before it has
  // been routed (a notice held back shows before it, in its turn).
  ASSERT_EQ(api("POST", "/__devserver/announce", token, {{"title", "Aviso de teste"}}).status, 201);
  ASSERT_TRUE(h::wait_until(
      [&] { return !shown.empty() && shown.back() == "AVISO DA HALVO|Aviso de teste"; }, 20000))
      << notice();
  QObject::disconnect(seen);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "ENTRANDO NO JOGO|Conectando ao mundo de Bruno...",
                       "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: Usuário não "
                       "está conectado",
                       "AVISO DA HALVO|Aviso de teste"}));
  EXPECT_EQ(bridge->session_count(), 0u);
  EXPECT_NE(log->text().find("Falha ao conectar via P2P: Usuário não está conectado"),
            std::string::npos)
      << log->text();
}

// A join that lasts longer than a notice lives (Bruno's launcher is slow to answer its offer):
// "ENTRANDO NO JOGO" stands through the countdown's ticks, and neither a platform notice nor an
// announcement pushed meanwhile, nor the outcome of another action, covers it. They wait and show
// once the join has ended (here the notice's hold after it lasts no time).
TEST_F(Join, AJoinThatOutlastsItsNoticeKeepsItShownUntilItEnds) {
  namespace notices = halvolauncher::notices;
  start_launcher();
  ctx.notices->hold_time = std::chrono::milliseconds(0);
  bruno_hosts("nebula-drift", "nebula-drift");
  ASSERT_TRUE(settle_until([&] { return main->state().notice_title() == "AMIGO JOGANDO"; }));
  hold_bruno_signals();
  std::vector<std::string> shown;
  const auto seen =
      QObject::connect(&main->state(), &ui::MainWindowState::notice_message_changed, [&] {
        shown.push_back(main->state().notice_title().toStdString() + "|" +
                        main->state().notice_message().toStdString());
      });
  const auto tick = [&] {
    notices::tick_notice_countdown(*ctx.notices, ctx.main_window,
                                   ctx.areas->social->pending_invite);
  };
  const std::string joining = "ENTRANDO NO JOGO|Conectando ao mundo de Bruno...";
  main->side_panel().state().raise_join_friend(QString::fromStdString(kBruno),
                                               QString("nebula-drift"));
  ASSERT_TRUE(settle_until([&] { return bruno->held_signals() > 0; }));

  // Twice the notice's lifetime on the countdown's clock.
  for (int i = 0; i < 2 * 61; ++i) tick();
  EXPECT_TRUE(main->get_notice_visible());
  EXPECT_EQ(main->state().notice_time_left(), 1.0f);
  // An announcement, a platform notice (an invitation the platform refuses: no friend of that
  // name) and the outcome of copying the friend code.
  ASSERT_EQ(api("POST", "/__devserver/announce", token, {{"title", "Aviso de teste"}}).status, 201);
  ASSERT_TRUE(settle_until([&] { return ctx.areas->social->inbox->unread_announcements() == 1; }));
  auto handle = hl::main::core_presence(ctx.presence_slot);
  ASSERT_TRUE(handle.has_value());
  core::presence::send_invite(*handle, "ninguem", "nebula-drift", "Nebula Drift", "p2p:" + kAlice);
  // The platform answers in order: once the status sent after the invitation comes back, the
  // refusal has been routed.
  core::presence::send_set_presence(*handle, "away", std::nullopt, std::nullopt, std::nullopt);
  friends::copy_friend_code(ctx);
  const std::string code =
      ctx.app_state->with([](hl::AppStateData& d) { return friends::friend_code(d); });
  ASSERT_TRUE(settle_until([&] { return ui::presence_status(ctx.main_window) == "away"; }));
  // Their turns have come.
  ASSERT_TRUE(h::flush_delayed_posts(notices::NoticeGate::kInterval));
  tick();
  EXPECT_EQ(shown, std::vector<std::string>{joining});
  EXPECT_TRUE(main->get_notice_visible());
  EXPECT_EQ(ctx.notices->kept(), 1u);

  // Bruno answers: the game starts, and the notices that waited show in the order they came.
  bruno->answer();
  ASSERT_TRUE(settle_until([&] {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
  }));
  ASSERT_TRUE(settle_until([&] { return shown.back().starts_with("AVISO DA PLATAFORMA|"); }))
      << shown.back();
  tick();
  QObject::disconnect(seen);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       joining, "AVISO DA HALVO|Aviso de teste",
                       "AVISO DA PLATAFORMA|Convite não enviado: usuário não é seu amigo",
                       "CÓDIGO COPIADO|Seu Friend Code " + code +
                           " foi copiado para a área de transferência!"}));
  EXPECT_EQ(ctx.notices->kept(), 0u);
}

// A friend's invitation that comes while the failure of a join to him is held on the card, one
// tick before that notice expires: it waits behind the held notice, shows once the notice has
// expired, exactly once, and accepting it joins his world. The countdown is ticked by hand and the
// hold outlasts the test, so the expiry alone ends the hold.
TEST_F(Join, AnInvitationBehindAnExpiringNoticeShowsOnceAndJoins) {
  namespace notices = halvolauncher::notices;
  start_launcher();
  ctx.notices->hold_time = std::chrono::minutes(10);
  bruno_hosts("stonewake", "nebula-drift");
  const auto tick = [&] {
    notices::tick_notice_countdown(*ctx.notices, ctx.main_window,
                                   ctx.areas->social->pending_invite);
  };
  std::vector<std::string> shown;
  const auto seen =
      QObject::connect(&main->state(), &ui::MainWindowState::notice_message_changed, [&] {
        shown.push_back(main->state().notice_title().toStdString() + "|" +
                        main->state().notice_message().toStdString());
      });
  // His row says one game, his world is another: the join fails and its notice is held.
  main->side_panel().state().raise_join_friend(QString::fromStdString(kBruno),
                                               QString("nebula-drift"));
  ASSERT_TRUE(settle_until([&] {
    return main->state().notice_title() == "ERRO AO CONECTAR" && !ctx.notices->standing();
  })) << notice();
  // The notice's last tick but one.
  for (int i = 0; i < 60; ++i) tick();
  ASSERT_TRUE(main->get_notice_visible());
  ASSERT_GT(main->state().notice_time_left(), 0.0f);

  // He invites Alice to the game his world is of. A presence change of his sent after the
  // invitation comes back once the invitation has been routed.
  core::presence::send_invite(*bruno->presence, "alice", "stonewake", "Stonewake", "p2p:" + kBruno);
  core::presence::send_set_presence(*bruno->presence, "in_game", "nebula-drift", std::nullopt,
                                    "Convite enviado");
  ASSERT_TRUE(settle_until([&] {
    auto entry = ctx.areas->social->friends->find(kBruno);
    return entry && entry->rich_presence == "Convite enviado";
  }));
  // Its turn has come: it waits behind the held notice.
  ASSERT_TRUE(h::flush_delayed_posts(notices::NoticeGate::kInterval));
  EXPECT_EQ(main->state().notice_title(), "ERRO AO CONECTAR");
  EXPECT_GT(ctx.notices->held_for(), std::chrono::steady_clock::duration::zero());

  // The held notice expires; the invitation shows after it.
  tick();
  const std::string invitation = "CONVITE DE JOGO|bruno convidou você para jogar Stonewake!";
  ASSERT_TRUE(settle_until([&] { return !shown.empty() && shown.back() == invitation; }))
      << notice();
  ASSERT_TRUE(h::flush_delayed_posts(notices::NoticeGate::kInterval));
  tick();
  QObject::disconnect(seen);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), invitation), 1);
  EXPECT_EQ(shown.back(), invitation);
  EXPECT_TRUE(main->get_notice_visible());
  auto pending = ctx.areas->social->pending_invite->get();
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->from_user_id.str(), kBruno);
  EXPECT_EQ(pending->game_id.str(), "stonewake");

  friends::accept_game_invite(ctx.main_window, ctx);
  EXPECT_FALSE(ctx.areas->social->pending_invite->has_value());
  expect_joined_and_played("stonewake", "Stonewake", executables[1]);
}

// An invitation accepted after its sender has gone: the platform's answer ends the join, whose
// failure names the friend by his display name, as a join from the friends list does.
TEST_F(Join, AFailedJoinFromAnInvitationNamesTheFriendAsTheFriendsListDoes) {
  start_launcher();
  auto& sender = other("bruno", "bruno123");
  ASSERT_TRUE(settle_until([&] {
    auto entry = ctx.areas->social->friends->find(kBruno);
    return sender.presence->connected() && entry && entry->status == "online";
  }));
  core::presence::send_invite(*sender.presence, "alice", "nebula-drift", "Nebula Drift",
                              "p2p:" + kBruno);
  ASSERT_TRUE(settle_until([&] {
    return main->state().notice_message() == "bruno convidou você para jogar Nebula Drift!";
  })) << notice();
  others.clear();
  ASSERT_TRUE(settle_until([&] {
    auto entry = ctx.areas->social->friends->find(kBruno);
    return entry && entry->status == "offline";
  }));
  friends::accept_game_invite(ctx.main_window, ctx);
  ASSERT_TRUE(
      h::wait_until([&] { return main->state().notice_title() == "ERRO AO CONECTAR"; }, 20000))
      << notice();
  EXPECT_EQ(notice(),
            "ERRO AO CONECTAR|Não foi possível conectar ao mundo de Bruno: Usuário não está "
            "conectado|Verifique se o amigo ainda está hospedando a partida.|error|❌");
  EXPECT_FALSE(fs::exists(gs::game_log_path("nebula-drift")));
}

}  // namespace
