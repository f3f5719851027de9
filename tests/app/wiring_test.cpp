// The subsystems as start-up wires them, in one process against the local backend: "JOGAR"
// through the main window's facade starts the installed game with the session environment, the
// launcher update checks and their outcomes, and the presence channel of a stored session.
#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "app/launcher_services.h"
#include "app/presence_link.h"
#include "app/session_host.h"
#include "app/startup_tasks.h"
#include "context/app_state.h"
#include "context/backend.h"
#include "context/notices.h"
#include "core/config/library.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/runtime.h"
#include "game_session/process.h"
#include "game_session/session.h"
#include "handlers/auth/account_state.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/play.h"
#include "handlers/store/catalog.h"
#include "handlers/store/decorations.h"
#include "handlers/store/service.h"
#include "lifecycle/lifecycle.h"
#include "self_update/self_update.h"
#include "support/devserver.h"
#include "support/game_server.h"
#include "support/log_capture.h"
#include "support/presence_only.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/store_area.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace gs = halvolauncher::game_session;
namespace core = halvolauncher::core;
namespace lifecycle = halvolauncher::lifecycle;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::ScopedEnv;
using nlohmann::json;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kGame = "wired";

// The local backend serving one game whose release holds the test game as "bin/game".
std::unique_ptr<halvotest::GameServer> serve_game() {
  halvotest::ServedGame game;
  game.id = kGame;
  game.name = "Jogo Ligado";
  auto served = std::make_unique<halvotest::GameServer>(std::vector<halvotest::ServedGame>{game});
  served->pack(kGame, "1.0.0", {{"bin/game", "@test_game"}}, "bin/game");
  return served;
}

// The release's files: the test game as "bin/game".
void copy_release_files(const fs::path& game_dir) {
  fs::create_directories(game_dir / "bin");
  fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", game_dir / "bin/game",
                fs::copy_options::overwrite_existing);
}

core::auth::AuthUserInfo me(const halvotest::DevServer& server, const std::string& token) {
  auto body =
      json::parse(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
  if (body.contains("user")) body = body["user"];
  core::auth::AuthUserInfo user;
  user.id = body["id"];
  user.username = body["username"];
  user.email = body["email"];
  return user;
}

std::optional<std::string> env_of(const std::string& log, const std::string& name) {
  std::smatch m;
  if (std::regex_search(log, m, std::regex("env " + name + "=([^\n]*)\n"))) return m[1].str();
  return std::nullopt;
}

int count_requests(const halvotest::DevServer& server, const std::string& path) {
  int n = 0;
  for (const auto& r : server.requests())
    if (r["path"] == path) ++n;
  return n;
}

// The launcher's state and main window as start-up builds them, without QML.
class Wired : public ::testing::Test {
 protected:
  halvotest::TempHome home;
  ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  std::unique_ptr<halvotest::LogCapture> log = std::make_unique<halvotest::LogCapture>();
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();

  void SetUp() override {
    ctx.lifecycle = std::make_shared<lifecycle::Lifecycle>();
    main.emplace(ui::MainWindow::create_without_ui());
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config =
        hl::ConfigFiles(&runtime, core::config::store_from_environment());  // no vault here
    ctx.services = services;
  }
  void TearDown() override { runtime.shutdown(5s); }
  void make_state(core::config::LauncherConfig cfg, core::content::GameCatalog catalog = {}) {
    ctx.app_state = hl::make_app_state(std::move(cfg), std::move(catalog), hl::core::GameId(kGame));
  }
  void init_lifecycle(bool has_tray) {
    ctx.lifecycle->init({ctx.main_window, ctx.app_state, ctx.presence_slot, ctx.self_update,
                         has_tray, false, services, ctx.notices});
  }
  static bool wait_for(const std::function<bool()>& done, int ms = 20000) {
    return h::wait_until(done, ms);
  }
};

class Play : public Wired {
 protected:
  static void SetUpTestSuite() { server_ = serve_game(); }
  static void TearDownTestSuite() { server_.reset(); }
  const halvotest::DevServer& server() const { return server_->server(); }

  fs::path library_dir = home.root() / "library";
  fs::path game_dir = library_dir / kGame;
  // The launcher's session host, with every panel state it posts also recorded (on the UI
  // thread) as "title|message|label|enabled".
  class RecordingHost final : public gs::SessionHost {
   public:
    RecordingHost(gs::Host inner, std::vector<std::string>& panels)
        : inner_(std::move(inner)), panels_(&panels) {
      runtime = inner_->runtime;
      sync_gate = inner_->sync_gate;
      http_options = inner_->http_options;
      playtime_step = inner_->playtime_step;
    }
    void with_state(const std::function<void(gs::SessionFields&)>& fn) const override {
      inner_->with_state(fn);
    }
    void save_config(core::config::LauncherConfig config) const override {
      inner_->save_config(std::move(config));
    }
    void post_panel(const gs::GamePanelState& p) const override {
      ui::post([panels = panels_, p] {
        panels->push_back(p.title + "|" + p.message + "|" + (p.action ? p.action->first : "-") +
                          "|" + (p.action ? (p.action->second ? "on" : "off") : "-"));
      });
      inner_->post_panel(p);
    }
    void post_notice(const std::string& title, const std::string& message,
                     const std::string& detail) const override {
      inner_->post_notice(title, message, detail);
    }
    void post_playtime_text(const std::string& text) const override {
      inner_->post_playtime_text(text);
    }
    void refresh_selected_game() const override { inner_->refresh_selected_game(); }
    void sync_presence() const override { inner_->sync_presence(); }
    void end_sdk_session() const override { inner_->end_sdk_session(); }
    void reload_achievements() const override { inner_->reload_achievements(); }

   private:
    gs::Host inner_;
    std::vector<std::string>* panels_;
  };

  gs::Host host;
  std::vector<std::string> panels;

  void SetUp() override {
    Wired::SetUp();
    server().clear_requests();
  }

  core::config::LauncherConfig signed_in_config() {
    auto cfg = core::config::default_config();
    cfg.api_url = server().base_url();
    const std::string token = server().login("alice", "alice123");
    cfg.auth_token = token;
    cfg.auth_user = me(server(), token);
    cfg.install_dir = library_dir;
    cfg.library_folders = {{library_dir, "Biblioteca", true}};
    return cfg;
  }
  static core::content::GameCatalog catalog() {
    core::content::GameCatalog c;
    core::content::GameEntry e;
    e.id = kGame;
    e.name = "Jogo Ligado";
    e.app_id = 77;
    c.games.push_back(e);
    return c;
  }
  // The release's files in the library folder with the engine's installed marker.
  void install() {
    copy_release_files(game_dir);
    core::content::write_installed_marker(game_dir, "1.0.0");
  }
  void wire(core::config::LauncherConfig cfg) {
    make_state(std::move(cfg), catalog());
    host = std::make_shared<RecordingHost>(hl::main::make_session_host(ctx), panels);
    // The library's own handlers, in the state the status check leaves an installed game in.
    library::register_callbacks(main->library(), ctx, host);
    ctx.app_state->with([](hl::AppStateData& d) { d.action_state = hl::ActionState::ready; });
  }
  // The window shows what was posted last.
  std::string window_panel() const {
    const auto& w = main->state();
    return w.library()->game_status_title().toStdString() + "|" +
           w.library()->game_status_message().toStdString() + "|" +
           w.library()->game_action_label().toStdString() + "|" +
           (w.library()->game_action_enabled() ? "on" : "off");
  }
  bool ended() const {
    return !panels.empty() && panels.back() == "Pronto para jogar||JOGAR|on" &&
           window_panel() == panels.back();
  }
  std::string game_log() const { return read_file(gs::game_log_path(kGame)); }

  static std::unique_ptr<halvotest::GameServer> server_;
};
std::unique_ptr<halvotest::GameServer> Play::server_;

TEST_F(Play, PlayStartsTheInstalledGameWithTheSessionAndReportsItsEnd) {
  install();
  wire(signed_in_config());
  main->library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return ended(); })) << testing::PrintToString(panels);

  EXPECT_EQ(panels,
            (std::vector<std::string>{"Iniciando jogo...|Preparando sessão segura|INICIANDO...|off",
                                      "Sincronizando saves na nuvem...||-|-",
                                      "Jogo em execução|Divirta-se!|JOGANDO...|off",
                                      "Pronto para jogar||JOGAR|on"}));
  const std::string out = game_log();
  EXPECT_NE(out.find("cwd=" + game_dir.string()), std::string::npos) << out;
  EXPECT_EQ(env_of(out, "HALVO_GAME_ID"), kGame);
  EXPECT_EQ(env_of(out, "HALVO_API_URL"), server().base_url());
  EXPECT_EQ(env_of(out, "HALVO_USERNAME"), "alice");
  EXPECT_TRUE(std::regex_match(env_of(out, "HALVO_LAUNCHER_IPC_TOKEN").value_or(""),
                               std::regex("[0-9a-f]{64}")));
  auto ticket = env_of(out, "HALVO_SESSION_TICKET");
  ASSERT_TRUE(ticket.has_value()) << out;
  EXPECT_EQ(json::parse(server().call("GET", "/__devserver/tickets").body).back()["game_id"],
            kGame);

  // The manifest came from the content API once and is kept for the selected game; the session
  // ran through the shared state and saved its playtime to the configuration file.
  EXPECT_EQ(count_requests(server(), std::string("/api/content/") + kGame + "/linux/manifest"), 1);
  ctx.app_state->with([](hl::AppStateData& d) {
    ASSERT_TRUE(d.game_status.has_value());
    EXPECT_EQ(d.game_status->launch.exec_linux, "bin/game");
    EXPECT_FALSE(d.running_game.has_value());
    EXPECT_EQ(d.action_state, hl::ActionState::ready);
    EXPECT_EQ(d.config.playtime_seconds[kGame], 1u);
  });
  ctx.config.saves()->flush();  // the playtime's save is queued
  EXPECT_EQ(core::config::load(ctx.config.store()).playtime_seconds[kGame], 1u);
  EXPECT_EQ(main->library().state().selected_game_last_played().toStdString(), "< 1 min jogado");

  // A session of a minute or more is reported with the launching account's credentials.
  const auto before = json::parse(server().call("GET", "/__devserver/playtime").body).size();
  const auto signed_in = ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  gs::submit_playtime(
      host, gs::SessionAccount{signed_in.api_url, *signed_in.auth_token, signed_in.auth_user->id},
      hl::core::GameId(kGame), 90);
  ASSERT_TRUE(wait_for([&] {
    return json::parse(server().call("GET", "/__devserver/playtime").body).size() > before;
  }));
  auto report = json::parse(server().call("GET", "/__devserver/playtime").body).back();
  EXPECT_EQ(report["game_id"], kGame);
  EXPECT_EQ(report["seconds"], 90);

  // The second play uses the kept manifest.
  panels.clear();
  main->library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return ended(); })) << testing::PrintToString(panels);
  EXPECT_EQ(count_requests(server(), std::string("/api/content/") + kGame + "/linux/manifest"), 1);
}

TEST_F(Play, TheRunningGameIsPublishedWithItsTokenAndASecondPressIsIgnored) {
  ScopedEnv sleep("TEST_GAME_SLEEP_MS", "1500");
  install();
  wire(signed_in_config());
  main->library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] {
    return !panels.empty() && panels.back() == "Jogo em execução|Divirta-se!|JOGANDO...|off";
  }));
  ctx.app_state->with([&](hl::AppStateData& d) {
    ASSERT_TRUE(d.running_game.has_value());
    EXPECT_EQ(d.running_game->game_id.str(), kGame);
    EXPECT_EQ(d.running_game->title, "Jogo Ligado");
    EXPECT_EQ(d.running_game->rich_presence, "Jogando Jogo Ligado");
    EXPECT_EQ(d.running_game->app_id, 77u);
    EXPECT_EQ(d.running_game->ipc_token.size(), 64u);
    EXPECT_EQ(hl::selected_action(d, ctx.app_state->jobs()), hl::ActionState::running);
    EXPECT_TRUE(hl::is_busy(d, ctx.app_state->jobs()));
  });
  main->library().invoke_play_game();  // while it runs: nothing
  ASSERT_TRUE(wait_for([&] { return ended(); }));
  EXPECT_EQ(count_requests(server(), "/api/tickets"), 1);
  EXPECT_EQ(env_of(game_log(), "HALVO_LAUNCHER_IPC_TOKEN").value_or("").size(), 64u);
}

TEST_F(Play, NothingStartsWithoutAnInstalledMarkerOrASelection) {
  copy_release_files(game_dir);
  wire(signed_in_config());
  main->library().invoke_play_game();
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_TRUE(panels.empty()) << testing::PrintToString(panels);
  EXPECT_EQ(window_panel(), "Pronto para jogar||JOGAR|on");
  EXPECT_EQ(log->count("Play ignored: the selected game is not installed"), 1);

  core::content::write_installed_marker(game_dir, "1.0.0");
  ctx.app_state->with([](hl::AppStateData& d) { d.selected_game_id = hl::core::GameId(); });
  main->library().invoke_play_game();
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_TRUE(panels.empty());
  EXPECT_EQ(count_requests(server(), "/api/tickets"), 0);
}

// A selected id that cannot name a folder is refused before any folder or request is built.
TEST_F(Play, GameIdsThatCannotNameAFolderNeverPlay) {
  install();
  wire(signed_in_config());
  const std::vector<std::string> ids = {
      "a b", "a?b", "a#b", "a%b", "a/b", "ção", std::string(129, 'a')};
  for (const auto& id : ids) {
    ctx.app_state->with([&](hl::AppStateData& d) { d.selected_game_id = hl::core::GameId(id); });
    main->library().invoke_play_game();
  }
  EXPECT_TRUE(panels.empty());
  for (const auto& r : server().requests())
    EXPECT_FALSE(r["path"].get<std::string>().starts_with("/api/content/")) << r["path"];
  // Read once: the capture ends with its first read.
  EXPECT_EQ(log->count("Play ignored: " + std::string(hl::core::config::kInvalidGameIdText)),
            static_cast<int>(ids.size()));
}

TEST_F(Play, AManifestThatCannotBeFetchedEndsAtTheStartFailurePanel) {
  install();
  auto cfg = signed_in_config();
  cfg.auth_token = "not-a-session";
  wire(cfg);
  main->library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return window_panel().starts_with("Erro"); }));
  // The status check's own answer to a refused session.
  EXPECT_EQ(window_panel(),
            "Erro ao abrir jogo|Sessão expirada. Faça login novamente para baixar seus "
            "jogos.|JOGAR|on");
  EXPECT_TRUE(panels.empty());  // the session never started
  EXPECT_EQ(log->count("Failed to launch game: "), 1);
  ctx.app_state->with([](hl::AppStateData& d) {
    EXPECT_FALSE(d.game_status.has_value());
    EXPECT_FALSE(d.running_game.has_value());
  });
}

TEST_F(Play, AKnownManifestPlaysOfflineWithoutTheBackend) {
  install();
  auto cfg = signed_in_config();
  cfg.offline_mode = true;
  wire(cfg);
  core::content::GameManifest manifest;
  manifest.game_name = "Jogo do Manifesto";
  manifest.exec_linux = "bin/game";
  ctx.app_state->with([&](hl::AppStateData& d) {
    d.game_status.emplace();
    d.game_status->game_id = hl::core::GameId(kGame);
    d.game_status->launch = hl::core::installer::launch_texts(manifest);
    d.catalog.games.clear();  // the title falls back to the manifest's name
  });
  server().clear_requests();
  main->library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return ended(); })) << testing::PrintToString(panels);
  EXPECT_EQ(server().requests().size(), 0u);
  const std::string out = game_log();
  EXPECT_EQ(env_of(out, "HALVO_USERNAME"), "alice");
  EXPECT_FALSE(env_of(out, "HALVO_SESSION_TICKET").has_value());
}

}  // namespace

namespace {

// The update server over TLS with a release of the update stub; the install target is a file
// of the test's own.
class Updates : public Wired {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::DevServer(halvotest::DevServerOptions{
        .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  halvotest::TempDir tmp;
  fs::path target = tmp / "halvolauncher";
  fs::path stub_out = tmp / "stub-runs.txt";
  ScopedEnv stub_env{"HALVO_UPDATE_STUB_OUT", stub_out.c_str()};
  core::self_update::UpdateSource source;

  void SetUp() override {
    Wired::SetUp();
    server_->clear_requests();
    server_->clear_faults();
    server_->call("DELETE", "/__devserver/launcher-release");
    source.base_url = server_->base_url();
    source.ca_file = server_->ca_file();
    source.loopback = true;
    source.stall_time = 1s;
    source.target = target;
    halvotest::write_file(target, "#!/bin/sh\necho previous launcher\n");
    fs::permissions(target, fs::perms::owner_all);
    auto cfg = core::config::default_config();
    cfg.auto_update = false;
    make_state(cfg);
    ctx.self_update = make_self_update();
  }
  void publish(const std::string& version, const std::string& fault = "none") {
    json body{{"version", version},
              {"package_file", (fs::path(HALVO_BIN_DIR) / "update_stub").string()},
              {"fault", fault}};
    ASSERT_EQ(server_->call("POST", "/__devserver/launcher-release", body.dump()).status, 204);
  }
  std::shared_ptr<hl::self_update::SelfUpdate> make_self_update(
      std::chrono::steady_clock::duration period = 300ms) const {
    auto updates = hl::self_update::SelfUpdate::create(
        {ctx.main_window, ctx.lifecycle, ctx.notices, ctx.runtime}, {.check_period = period});
    updates->set_source(source);
    return updates;
  }
  int manifest_requests() const { return count_requests(*server_, "/launcher/version.json"); }
  std::string update_text() const { return main->state().update_text().toStdString(); }
  std::string notice() const {
    const auto& s = main->state();
    return s.notice_title().toStdString() + "|" + s.notice_message().toStdString() + "|" +
           s.notice_detail().toStdString() + "|" +
           std::string(halvolauncher::notices::tag_of(
               static_cast<halvolauncher::notices::NoticeKind>(s.notice_kind())));
  }

  static halvotest::DevServer* server_;
};
halvotest::DevServer* Updates::server_ = nullptr;

TEST_F(Updates, AFoundUpdateIsPendingShownOnTheButtonAndAnnouncedOnce) {
  init_lifecycle(true);
  publish("0.3.20");
  ctx.lifecycle->set_last_update_check_age_for_testing(std::nullopt);
  ctx.self_update->start_background_check();
  ASSERT_TRUE(wait_for([&] { return update_text() == "Atualizar (v0.3.20)"; }));
  EXPECT_TRUE(main->state().update_available());
  ASSERT_TRUE(ctx.self_update->pending().has_value());
  EXPECT_EQ(ctx.self_update->pending()->version, "0.3.20");
  EXPECT_EQ(notice(),
            "Atualização Disponível|HalvoLauncher v0.3.20 está disponível.|"
            "Clique em \"Atualizar\" no launcher quando quiser instalar.|info");

  // Announced once: a later check of the same version changes the button only; a failing check
  // logs and keeps the pending update.
  main->set_notice_title("");
  ctx.self_update->start_background_check();
  ASSERT_TRUE(wait_for([&] { return manifest_requests() == 2; }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(main->state().notice_title().toStdString(), "");
  publish("0.3.21", "unsigned");
  ctx.self_update->start_background_check();
  ASSERT_TRUE(wait_for([&] { return manifest_requests() == 3; }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(ctx.self_update->pending()->version, "0.3.20");
  EXPECT_FALSE(fs::exists(stub_out));  // auto-update off: nothing installed
  EXPECT_EQ(read_file(target), "#!/bin/sh\necho previous launcher\n");
  EXPECT_EQ(log->count("Background launcher update check failed: A versão 0.3.21 publicada não "
                       "possui assinatura digital"),
            1);
}

TEST_F(Updates, RestoreChecksAgainOnlyWhenTheLastCheckIsOld) {
  init_lifecycle(true);
  ctx.lifecycle->set_last_update_check_age_for_testing(300s);
  ctx.lifecycle->restore(std::nullopt);
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(manifest_requests(), 0);
  ctx.lifecycle->set_last_update_check_age_for_testing(600s);
  ctx.lifecycle->restore(std::nullopt);
  ASSERT_TRUE(wait_for([&] { return manifest_requests() == 1; }));
  ASSERT_TRUE(h::wait_for_work(runtime));  // the check stamps its time when its answer is in
  ctx.lifecycle->restore(std::nullopt);    // the check just ran
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(manifest_requests(), 1);
}

TEST_F(Updates, StartUpRunsTheOneShotCheckOnlyAfterSetupAndTheHourlyCheckAfterOnePeriod) {
  init_lifecycle(true);
  // After setup the one-shot check runs at once (its hourly check comes an hour later).
  auto after_setup = make_self_update(std::chrono::hours(1));
  after_setup->start_checks(true);
  ASSERT_TRUE(wait_for([&] { return manifest_requests() == 1; }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(manifest_requests(), 1);
  server_->clear_requests();

  // Before setup only the hourly check starts: no check at start.
  publish("0.3.20");
  auto before_setup = make_self_update(std::chrono::hours(1));
  before_setup->start_checks(false);
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(manifest_requests(), 0);

  // Its first check one period later, and one ticker however often started: no more checks
  // than periods gone by (a tick comes no sooner than its period; a second ticker would make
  // two checks a period).
  constexpr auto period = 1s;
  auto periodic = make_self_update(period);
  const auto started = std::chrono::steady_clock::now();
  periodic->start_checks(false);
  periodic->start_periodic_checks();
  ASSERT_TRUE(wait_for([&] { return manifest_requests() >= 2; }));
  const int checks = manifest_requests();
  EXPECT_LE(checks, (std::chrono::steady_clock::now() - started) / period);
  ASSERT_TRUE(wait_for([&] { return update_text() == "Atualizar (v0.3.20)"; }));

  // After the shut-down request the ticks stop checking.
  ctx.lifecycle->request_shutdown(lifecycle::Reason::menu_exit);
  ASSERT_TRUE(h::wait_for_work(runtime));  // a check already under way finishes
  const int seen = manifest_requests();
  // Each periodic check that found the update said so.
  EXPECT_EQ(log->count("Periodic check found a launcher update"), seen);
  // Two periods of a ticker of the same period started now: the checker's own ticker has
  // ticked since, and what its tick spawned has finished.
  std::atomic<int> ticks = 0;
  auto probe = core::runtime::every(runtime, period, [&ticks] { ++ticks; });
  ASSERT_TRUE(wait_for([&] { return ticks >= 2; }));
  probe.cancel();
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(manifest_requests(), seen);
}

TEST_F(Updates, WithAutoUpdateAnIdleBackgroundLauncherInstallsAndRestartsHidden) {
  ctx.app_state->with([](hl::AppStateData& d) { d.config.auto_update = true; });
  init_lifecycle(true);
  publish("0.3.20", "bad_hash");
  ctx.self_update->start_background_check();
  // The rejected download leaves nothing beside the target.
  ASSERT_TRUE(wait_for([&] {
    return count_requests(*server_, "/launcher/packages/halvolauncher-0.3.20") == 1 &&
           !fs::exists(tmp / "halvolauncher.new");
  }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_FALSE(ctx.lifecycle->shutdown_requested());
  EXPECT_EQ(read_file(target), "#!/bin/sh\necho previous launcher\n");

  // The failure lets the next found update install.
  publish("0.3.20");
  ctx.self_update->start_background_check();
  ASSERT_TRUE(wait_for([&] { return ctx.lifecycle->shutdown_requested(); }));
  ASSERT_TRUE(wait_for([&] { return fs::exists(stub_out) && !read_file(stub_out).empty(); }));
  const std::string runs = read_file(stub_out);
  EXPECT_NE(runs.find("--updated"), std::string::npos) << runs;
  EXPECT_NE(runs.find("--silent"), std::string::npos) << runs;
  const std::string logged = log->text();
  EXPECT_NE(logged.find("Background launcher update failed: Atualização rejeitada"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("launcher update applied in background; restarting"), std::string::npos);
  EXPECT_FALSE(main->state().update_available());
}

TEST_F(Updates, WithAutoUpdateABusyLauncherOnlyShowsTheUpdate) {
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.auto_update = true;
    d.running_game = hl::RunningGame{hl::core::GameId("a"), "token"};
  });
  init_lifecycle(true);
  publish("0.3.20");
  ctx.self_update->start_background_check();
  ASSERT_TRUE(wait_for([&] { return update_text() == "Atualizar (v0.3.20)"; }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_FALSE(fs::exists(stub_out));
  EXPECT_FALSE(ctx.lifecycle->shutdown_requested());
}

// The presence channel of a stored session, started by the start-up tasks.
class Presence : public Wired {
 protected:
  halvotest::DevServer server;
  std::string token = server.login("alice", "alice123");
  std::string user_id = me(server, token).id;

  void SetUp() override {
    Wired::SetUp();
    core::presence::Settings settings;
    settings.reconnect_delay = 200ms;
    services->presence = std::make_shared<halvotest::PresenceOnly>(runtime, settings);
  }
  core::config::LauncherConfig stored_session(bool offline) {
    auto cfg = core::config::default_config();
    cfg.api_url = server.base_url();
    cfg.auth_token = token;
    cfg.auth_user = me(server, token);
    cfg.offline_mode = offline;
    return cfg;
  }
  int sockets() const {
    auto open = json::parse(server.call("GET", "/__devserver/presence").body);
    return open.contains(user_id) ? open[user_id].get<int>() : 0;
  }
  const hl::main::CorePresence* presence() const {
    auto handle = ctx.presence_slot->get();
    return handle ? dynamic_cast<const hl::main::CorePresence*>(handle->get()) : nullptr;
  }
};

TEST_F(Presence, AStoredSessionConnectsAndTheShutDownDisconnects) {
  auto cfg = stored_session(false);
  make_state(cfg);
  init_lifecycle(true);
  hl::main::spawn_startup_tasks(ctx, cfg);
  ASSERT_NE(presence(), nullptr);
  ASSERT_TRUE(wait_for([&] { return sockets() == 1; }));
  // The server counts the socket once its side of the handshake is done; the client's side
  // may finish a moment later.
  EXPECT_TRUE(wait_for([&] { return presence()->handle().connected(); }));
  ctx.lifecycle->request_shutdown(lifecycle::Reason::menu_exit);
  ASSERT_TRUE(wait_for([&] { return sockets() == 0; }));
  EXPECT_TRUE(presence()->handle().offline_requested());
}

TEST_F(Presence, OfflineModeStaysDisconnected) {
  auto cfg = stored_session(true);
  make_state(cfg);
  hl::main::spawn_startup_tasks(ctx, cfg);
  ASSERT_NE(presence(), nullptr);
  ASSERT_TRUE(wait_for([&] { return presence()->handle().offline_requested(); }));
  // Past three reconnect delays on the connection's own runtime: a reconnect timer armed before
  // this one has fired by then, and its attempt would have been answered.
  std::atomic<bool> past = false;
  auto probe = core::runtime::after(runtime, 600ms, [&past] { past = true; });
  ASSERT_TRUE(wait_for([&] { return past.load(); }));
  EXPECT_EQ(sockets(), 0);
  EXPECT_FALSE(presence()->handle().connected());
}

TEST_F(Presence, WithoutAStoredSessionNothingStarts) {
  auto cfg = core::config::default_config();
  cfg.api_url = server.base_url();
  make_state(cfg);
  hl::main::spawn_startup_tasks(ctx, cfg);
  EXPECT_FALSE(ctx.presence_slot->has_value());
}

}  // namespace

namespace {

TEST_F(Presence, ARefusedStoredSessionEndsTheChannel) {
  auto cfg = stored_session(false);
  make_state(cfg);
  server.add_fault({{"path", "/api/users/me"}, {"status", 401}});
  hl::main::spawn_startup_tasks(ctx, cfg);
  ASSERT_TRUE(wait_for([&] {
    return !ctx.app_state->with(
        [](hl::AppStateData& d) { return d.config.auth_token.has_value(); });
  }));
  // The channel is dropped right after the token, on the same thread: wait for it rather than
  // read it between the two.
  EXPECT_TRUE(wait_for([&] { return !ctx.presence_slot->has_value(); }));
  ASSERT_TRUE(wait_for([&] { return sockets() == 0; }));
  server.clear_faults();
}

}  // namespace

namespace {

// The store catalog at start-up through the filled load_store_catalog: loaded without a stored
// session and after a valid one (with its owned games, never sending the token); with a stored
// session in offline mode, refused, or without a verdict, none loads (the store page's first
// opening does).
class StoreAtStart : public Wired {
 protected:
  halvotest::DevServer server;

  void SetUp() override {
    Wired::SetUp();
    ctx.backend = hl::make_shared_backend(server.base_url());
  }
  void start(core::config::LauncherConfig cfg) {
    make_state(cfg);
    services->store = std::make_shared<hl::handlers::store::StoreWork>(ctx, services);
    // The account's beginnings, set with the services as start-up sets them.
    hl::main::set_account_beginnings(*ctx.account_scope);
    hl::main::spawn_startup_tasks(ctx, cfg);
  }
  std::vector<json> catalog_requests() const {
    std::vector<json> out;
    for (const auto& r : server.requests())
      if (r["path"] == "/api/store/catalog") out.push_back(r);
    return out;
  }
};

TEST_F(StoreAtStart, LoadsWithoutAStoredSessionAndAfterAValidOne) {
  struct Case {
    const char* name;
    bool stored_session;
    std::vector<std::string> owned;
  };
  const std::string token = server.login("alice", "alice123");
  const Case cases[] = {
      {"no stored session", false, {}},
      {"a valid stored session", true, {"nebula-drift", "pixel-harvest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    server.clear_requests();
    auto cfg = core::config::default_config();
    cfg.api_url = server.base_url();
    if (c.stored_session) {
      cfg.auth_token = token;
      cfg.auth_user = me(server, token);
    }
    start(cfg);
    ASSERT_TRUE(wait_for([&] { return main->store().get_store_catalog_loaded(); }));
    auto* model = dynamic_cast<ui::RowModel<ui::StoreGameItem>*>(main->store().get_store_games());
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->rows().empty());
    EXPECT_EQ(model->rows().front().id, "nebula-drift");
    std::vector<std::string> owned;
    for (const auto& row : model->rows())
      if (row.owned) owned.push_back(row.id);
    EXPECT_EQ(owned, c.owned);
    const auto requests = catalog_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests.front()["headers"].contains("authorization"));
  }
}

TEST_F(StoreAtStart, AFailedStartUpLoadShowsItsSentenceAndOpeningTheStoreRetries) {
  server.add_fault({{"path", "/api/store/catalog"}, {"status", 502}, {"times", 1}});
  auto cfg = core::config::default_config();
  cfg.api_url = server.base_url();
  start(cfg);
  ASSERT_TRUE(wait_for([&] { return !main->store().get_store_catalog_error().empty(); }));
  EXPECT_EQ(main->store().get_store_catalog_error(),
            "Erro ao carregar catálogo da loja: HTTP 502 Bad Gateway");
  EXPECT_FALSE(main->store().get_store_catalog_loaded());
  hl::handlers::store::refresh_store_page(main->as_weak(), ctx);
  ASSERT_TRUE(wait_for([&] { return main->store().get_store_catalog_loaded(); }));
  EXPECT_EQ(main->store().get_store_catalog_error(), "");
  EXPECT_GT(main->store().get_store_games()->rowCount(), 0);
  EXPECT_EQ(catalog_requests().size(), 2u);
}

TEST_F(StoreAtStart, AStoredSessionOfflineRefusedOrWithoutAVerdictLoadsNone) {
  struct Case {
    const char* name;
    bool offline;
    int me_status;  // a fault on the session check; 0: none
  };
  const std::string token = server.login("alice", "alice123");
  const auto user = me(server, token);
  const Case cases[] = {
      {"offline mode", true, 0},
      {"a refused session", false, 401},
      {"no verdict", false, 503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    server.clear_faults();
    if (c.me_status != 0) server.add_fault({{"path", "/api/users/me"}, {"status", c.me_status}});
    server.clear_requests();
    auto cfg = core::config::default_config();
    cfg.api_url = server.base_url();
    cfg.auth_token = token;
    cfg.auth_user = user;
    cfg.offline_mode = c.offline;
    start(cfg);
    // Offline, the start-up spawns no session check; else it has been answered (and a refusal
    // has signed out) before the store page opens.
    if (c.me_status == 401) {
      ASSERT_TRUE(wait_for([&] {
        return !ctx.app_state->with(
            [](hl::AppStateData& d) { return d.config.auth_token.has_value(); });
      }));
    } else if (c.me_status != 0) {
      ASSERT_TRUE(wait_for([&] {
        for (const auto& r : server.requests())
          if (r["path"] == "/api/users/me") return true;
        return false;
      }));
    }
    EXPECT_FALSE(main->store().get_store_catalog_loaded());
    // Opening the store page is the first load.
    hl::handlers::store::refresh_store_page(main->as_weak(), ctx);
    ASSERT_TRUE(wait_for([&] { return main->store().get_store_catalog_loaded(); }));
    EXPECT_EQ(catalog_requests().size(), 1u);
  }
  server.clear_faults();
}

// The launcher's library service with its view refreshes counted (UI thread).
struct CountingLibrary final : hl::LibraryService {
  explicit CountingLibrary(std::shared_ptr<hl::LibraryService> inner) : inner(std::move(inner)) {}
  void refresh_library_view(const ui::Weak<ui::MainWindow>& main,
                            const hl::LibraryView& view) override {
    ++views;
    inner->refresh_library_view(main, view);
  }
  void reload_catalog(const hl::SharedAppState& state, ui::Weak<ui::MainWindow> main) override {
    inner->reload_catalog(state, std::move(main));
  }
  void refresh_selected_game(const core::http::ClientOptions& http) override {
    inner->refresh_selected_game(http);
  }
  std::shared_ptr<hl::LibraryService> inner;
  int views = 0;
};

// A start whose session check gets no verdict keeps the stored session and goes on with it, with
// the launcher's own services: once the check has answered, the account is applied to the window
// a second time with the library's view, and the account's friends list and its inbox load, as
// after a valid check (the store catalog still waits for its page, as above).
TEST_F(StoreAtStart, AStartWithoutAVerdictAppliesTheAccountAgainAndLoadsTheFriendsAndTheInbox) {
  const std::string token = server.login("alice", "alice123");
  auto cfg = core::config::default_config();
  cfg.api_url = server.base_url();
  cfg.auth_token = token;
  cfg.auth_user = me(server, token);
  server.add_fault({{"path", "/api/users/me"}, {"status", 503}});
  server.clear_requests();
  make_state(cfg);
  const auto built = hl::main::make_launcher_services(ctx, runtime);
  auto library = std::make_shared<CountingLibrary>(built.services->library);
  built.services->library = library;
  ASSERT_EQ(ctx.services.get(), built.services.get());
  // The top bar's view of the account, as the account area's start-up sets it.
  hl::handlers::auth::set_account_parts(*ctx.account_scope);
  hl::main::spawn_startup_tasks(ctx, cfg);
  // The start applies the stored account at once; the window is emptied again here, before any
  // posted work runs, so that only the application after the check can fill it.
  ASSERT_TRUE(main->state().logged_in());
  main->set_logged_in(false);
  main->set_user_name("");
  EXPECT_EQ(library->views, 0);
  EXPECT_TRUE(wait_for([&] {
    return main->state().logged_in() && main->state().user_name() == "alice" && library->views >= 1;
  })) << main->state().user_name().toStdString();
  auto asked = [&](const char* path) {
    for (const auto& r : server.requests())
      if (r["path"] == path) return true;
    return false;
  };
  EXPECT_TRUE(wait_for([&] { return asked("/api/friends"); })) << server.requests().dump();
  EXPECT_TRUE(wait_for([&] { return asked("/api/notifications"); })) << server.requests().dump();
  EXPECT_TRUE(asked("/api/users/me"));
  EXPECT_TRUE(ctx.app_state->with([](hl::AppStateData& d) { return d.config.auth_token; }));
  server.clear_faults();
}

}  // namespace

namespace {

// The launcher's view of the account moves the store decorations to the signed-in user: the same
// user keeps the record, another one starts an empty one. Signed out nothing is announced (the
// wishlist's ending empties the record).
TEST_F(Wired, TheLaunchersAccountStateMovesTheStoreDecorationsToTheSignedInUser) {
  namespace store = hl::handlers::store;
  make_state(core::config::default_config());
  const auto built = hl::main::make_launcher_services(ctx, runtime);
  const struct {
    std::optional<std::string> signed_in;
    std::string user_id;
    bool wishlist_kept;
  } cases[] = {{"u1", "u1", true}, {"u2", "u2", false}, {std::nullopt, "u1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signed_in.value_or("signed out"));
    store::StoreDecorations record;
    record.user_id = "u1";
    record.wishlist = {"g"};
    store::set_decorations(*ctx.areas->store->decorations.get(), record);
    auto cfg = core::config::default_config();
    if (c.signed_in) {
      cfg.auth_user.emplace();
      cfg.auth_user->id = *c.signed_in;
    }
    ctx.account_scope->announce(ctx, hl::AccountChange::changed, cfg, c.signed_in.has_value());
    const auto now = store::decorations(*ctx.areas->store->decorations.get());
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->user_id, c.user_id);
    EXPECT_EQ(now->wishlist.contains("g"), c.wishlist_kept);
  }
}

}  // namespace

namespace {

// Start-up wires every service (none is left at its stand-in) and then hands the context the
// finished services object.
TEST_F(Wired, TheLaunchersServicesLeaveNoServiceAtItsStandIn) {
  make_state(core::config::default_config());
  const auto built = hl::main::make_launcher_services(ctx, runtime);
  EXPECT_EQ(ctx.services, built.services);
  EXPECT_TRUE(hl::unwired(*built.services).empty());
}

// The launcher's services work on the context they were made from, with the finished services,
// whatever becomes of the caller's context afterwards: the account state moves the decorations
// of the services' own store state to the signed-in user.
TEST_F(Wired, TheLaunchersServicesKeepTheContextTheyWereMadeFrom) {
  namespace store = hl::handlers::store;
  make_state(core::config::default_config());
  const auto built = hl::main::make_launcher_services(ctx, runtime);
  const auto decorations = ctx.areas->store->decorations.get();
  store::StoreDecorations record;
  record.user_id = "u1";
  record.wishlist = {"g"};
  store::set_decorations(*decorations, record);
  const hl::HandlerContext wired = ctx;
  ctx = hl::HandlerContext();
  auto cfg = core::config::default_config();
  cfg.auth_user.emplace();
  cfg.auth_user->id = "u2";
  wired.account_scope->announce(wired, hl::AccountChange::began, cfg, true);
  const auto now = store::decorations(*decorations);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->user_id, "u2");
  EXPECT_FALSE(now->wishlist.contains("g"));
}

}  // namespace

namespace {

// The launcher's services and the state they reach end once start-up's context and what it kept
// of them are gone: no service holds itself through another one.
TEST_F(Wired, TheLaunchersServicesEndWithItsContext) {
  make_state(core::config::default_config());
  std::weak_ptr<hl::Services> services;
  std::weak_ptr<hl::AppState> state = ctx.app_state;
  {
    const auto built = hl::main::make_launcher_services(ctx, runtime);
    services = built.services;
  }
  ctx = hl::HandlerContext();
  EXPECT_TRUE(services.expired());
  EXPECT_TRUE(state.expired());
}

}  // namespace
