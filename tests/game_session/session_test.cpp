// Game sessions end to end: a real game process (tests/programs/test_game) launched with the
// session environment against the local backend, its exit noticed, playtime recorded and
// reported, and its cloud saves synced before and after play.
#include "game_session/session.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "core/cloud_sync/local.h"
#include "core/cloud_sync/pending.h"
#include "core/cloud_sync/sync.h"
#include "core/launch/owed_playtime.h"
#include "core/runtime.h"
#include "game_session/cloud.h"
#include "game_session/left_running.h"
#include "platform/process.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace gs = halvolauncher::game_session;
namespace core = halvolauncher::core;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::ScopedEnv;
using nlohmann::json;

namespace {

// The application around a session: its state behind one lock and what reached the window.
struct TestApp {
  std::mutex mu;
  std::condition_variable cv;
  core::config::LauncherConfig config = core::config::default_config();
  std::optional<halvolauncher::RunningGame> running_game;
  std::string selected;
  std::vector<gs::GamePanelState> panels;
  std::vector<std::string> panel_games;
  std::vector<std::string> notices, playtime_texts;
  // Panel titles and notice messages, in the order they came.
  std::vector<std::string> events;
  int saves = 0, refreshes = 0, releases = 0, presence = 0, sdk_ends = 0, achievements = 0;
  std::optional<halvolauncher::RunningGame> running_seen_by_presence;

  void note(const std::function<void()>& fn) {
    {
      std::lock_guard lock(mu);
      fn();
    }
    cv.notify_all();
  }
  bool wait(const std::function<bool()>& done,
            std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, done);
  }
  bool ended() { return !panels.empty() && panels.back().title == gs::kReadyTitle; }
};

// The session's host on the TestApp: its state under the app's lock, every follow-up recorded.
class TestHost final : public gs::SessionHost {
 public:
  explicit TestHost(TestApp& app) : a_(&app) {}
  void with_state(const std::function<void(gs::SessionFields&)>& fn) const override {
    std::lock_guard lock(a_->mu);
    gs::SessionFields f{a_->config, a_->running_game, core::GameId(a_->selected)};
    fn(f);
  }
  void save_config(core::config::LauncherConfig) const override {
    a_->note([&] { ++a_->saves; });
  }
  void post_panel(const gs::GamePanelState& p) const override {
    a_->note([&] {
      // The panels are compared without their game, which panel_games keeps.
      a_->panel_games.push_back(p.game_id.str());
      a_->panels.push_back(p);
      a_->panels.back().game_id = {};
      a_->events.push_back("panel " + p.title);
    });
  }
  void post_notice(const std::string& t, const std::string& m,
                   const std::string& d) const override {
    a_->note([&] {
      a_->notices.push_back(t + "|" + m + "|" + d);
      a_->events.push_back("notice " + m);
    });
  }
  void post_playtime_text(const std::string& t) const override {
    a_->note([&] { a_->playtime_texts.push_back(t); });
  }
  void refresh_selected_game() const override {
    a_->note([&] { ++a_->refreshes; });
  }
  void play_released(const core::GameId&) const override {
    a_->note([&] { ++a_->releases; });
  }
  void sync_presence() const override {
    a_->note([&] {
      ++a_->presence;
      if (a_->running_game) a_->running_seen_by_presence = a_->running_game;
    });
  }
  void end_sdk_session() const override {
    a_->note([&] { ++a_->sdk_ends; });
  }
  void reload_achievements() const override {
    a_->note([&] { ++a_->achievements; });
  }

 private:
  TestApp* a_;
};

class GameSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new halvotest::DevServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  halvotest::TempHome home;
  const fs::path& tmp_root = home.root();
  std::unique_ptr<halvotest::LogCapture> log = std::make_unique<halvotest::LogCapture>();
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::shared_ptr<TestApp> app = std::make_shared<TestApp>();
  gs::Host host = make_host();
  std::string game = "game-" + std::to_string(counter_++);
  fs::path install = tmp_root / "install";
  std::string token;

  void SetUp() override {
    fs::create_directories(install);
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "game.bin");
    server_->clear_faults();
    app->selected = game;
    app->config.api_url = server_->base_url();
  }
  void TearDown() override { runtime.shutdown(std::chrono::seconds(5)); }

  gs::Host make_host() {
    auto h = std::make_shared<TestHost>(*app);
    h->runtime = &runtime;
    return h;
  }

  // A fresh session of a demo account and its user record.
  static std::pair<std::string, core::auth::AuthUserInfo> session_of(const std::string& login,
                                                                     const std::string& password) {
    const std::string session = server_->login(login, password);
    auto me = json::parse(
        server_->call("GET", "/api/users/me", "", {"Authorization: Bearer " + session}).body);
    if (me.contains("user")) me = me["user"];
    core::auth::AuthUserInfo user;
    user.id = me["id"];
    user.username = me["username"];
    user.email = me["email"];
    return {session, user};
  }
  // Signs the launcher in as that account (no token: as alice, kept in `token`).
  void sign_in(const std::string& login = "alice", const std::string& password = "alice123") {
    auto [session, user] = session_of(login, password);
    if (login == "alice") token = session;
    std::lock_guard lock(app->mu);
    app->config.auth_token = session;
    app->config.auth_user = user;
  }
  std::string user_id() {
    std::lock_guard lock(app->mu);
    return app->config.auth_user ? app->config.auth_user->id : std::string();
  }
  // The game's cloud saves: every "*.sav" file of its "saves" folder; the game writes one.
  void use_cloud_saves(const std::string& text) {
    auto rules = json::array(
        {{{"os", "all"}, {"root", "gamedir"}, {"path", "saves"}, {"pattern", "*.sav"}}});
    ASSERT_EQ(server_
                  ->call("POST", "/__devserver/cloud/rules",
                         json{{"game_id", game}, {"rules", rules}}.dump())
                  .status,
              204);
    fs::create_directories(install / "saves");
    // The old variables go first: each restores what it found when it ends.
    save_text_.reset();
    save_file_.reset();
    save_file_ =
        std::make_unique<ScopedEnv>("TEST_GAME_SAVE_FILE", (install / "saves/slot.sav").c_str());
    save_text_ = std::make_unique<ScopedEnv>("TEST_GAME_SAVE_TEXT", text.c_str());
  }
  // What the backend holds of the account's save of the game, in hex.
  std::string cloud_save_hex(const std::string& login = "alice") const {
    auto files =
        json::parse(server_->call("GET", "/__devserver/cloud/files/" + login + "/" + game).body);
    return files.contains("0/slot.sav") ? files["0/slot.sav"].value("content_hex", "") : "";
  }
  static std::string hex_of(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char ch : text) {
      hex += kDigits[ch >> 4];
      hex += kDigits[ch & 15];
    }
    return hex;
  }
  // The game in the default library folder, where a sign-in and a start find it.
  void install_in_library() {
    install = tmp_root / "library" / game;
    fs::create_directories(install);
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "game.bin",
                  fs::copy_options::overwrite_existing);
    std::lock_guard lock(app->mu);
    app->config.install_dir = tmp_root / "library";
    app->config.library_folders = {{tmp_root / "library", "Biblioteca", true}};
  }
  // The game installed and selected, alice signed in and the game writing `save` as its cloud
  // save; alice's user id.
  std::string alice_with_cloud_saves(const std::string& save) {
    install_in_library();
    app->selected = game;
    sign_in();
    const std::string alice = user_id();
    use_cloud_saves(save);
    return alice;
  }
  // The account's cloud copy of the save, with its time.
  void put_cloud_save(const std::string& login, const std::string& content,
                      const std::string& updated_at) {
    auto r = server_->call("POST", "/__devserver/cloud/files",
                           json{{"user", login},
                                {"game_id", game},
                                {"path", "0/slot.sav"},
                                {"content", content},
                                {"updated_at", updated_at}}
                               .dump());
    ASSERT_EQ(r.status, 204) << r.body;
  }
  // The contents of the files in the account's backup folder of the game.
  std::vector<std::string> backups_of(const std::string& user) const {
    std::vector<std::string> out;
    std::error_code ec;
    const auto dir = core::cloud_sync::backup_dir(user, game);
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
      if (e.is_regular_file()) out.push_back(read_file(e.path()));
    return out;
  }
  // With it, a game runs until end_game().
  ScopedEnv run_until_ended() const {
    fs::remove(end_file());
    return ScopedEnv("TEST_GAME_UNTIL_FILE", end_file().c_str());
  }
  void end_game() const { halvotest::write_file(end_file(), ""); }
  fs::path end_file() const { return tmp_root / "end-of-game"; }
  // The test game as a launcher that was then killed left it: it runs until end_game() and is
  // killed when its holder goes, so that a case that fails leaves no game behind.
  struct LeftGame {
    halvolauncher::platform::process::Child child;
    std::string start;  // its start token
    ~LeftGame() {
      child.kill();
      (void)child.wait_for(std::chrono::seconds(10));
    }
  };
  std::unique_ptr<LeftGame> start_left_game() const {
    namespace pp = halvolauncher::platform::process;
    fs::remove(end_file());
    auto child = pp::spawn({.program = (install / "game.bin").string(),
                            .args = {},
                            .working_dir = install,
                            .env = {{"TEST_GAME_UNTIL_FILE", end_file().string()}},
                            .output = nullptr});
    if (!child) return nullptr;
    auto start = pp::start_token(child->pid());
    if (!start) {
      child->kill();
      (void)child->wait_for(std::chrono::seconds(10));
      return nullptr;
    }
    return std::unique_ptr<LeftGame>(new LeftGame{std::move(*child), std::move(*start)});
  }
  bool has_notice(const std::string& notice) {
    return std::find(app->notices.begin(), app->notices.end(), notice) != app->notices.end();
  }
  // The requests' indexes in the devserver's log: the first of `method` `path`, or -1.
  static long request_index(const json& requests, const std::string& method,
                            const std::string& path) {
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (requests[i].value("method", "") == method && requests[i].value("path", "") == path)
        return static_cast<long>(i);
    return -1;
  }

  gs::LaunchRequest request() {
    return gs::play_request(core::GameId(game), "Jogo de Teste", install, "game.bin", 42);
  }

  // Until the session is over, its end work too (its play lease released).
  void play_and_wait() {
    const int before = app->refreshes;
    gs::launch_game(request(), host);
    ASSERT_TRUE(app->wait([&] {
      const bool failed = !app->panels.empty() && app->panels.back().title == gs::kStartFailedTitle;
      return failed || ((app->ended() || app->refreshes > before) &&
                        !host->jobs.holds_any(core::library::JobKind::play));
    }));
  }
  std::string game_log() const { return read_file(gs::game_log_path(game)); }
  static std::optional<std::string> env_of(const std::string& log, const std::string& name) {
    std::smatch m;
    if (std::regex_search(log, m, std::regex("env " + name + "=([^\n]*)\n"))) return m[1].str();
    return std::nullopt;
  }
  static std::vector<std::string> args_of(const std::string& log) {
    std::vector<std::string> out;
    std::regex re("arg=([^\n]*)\n");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator();
         ++it)
      out.push_back((*it)[1]);
    return out;
  }

  static halvotest::DevServer* server_;
  static inline int counter_ = 0;

  std::unique_ptr<ScopedEnv> save_file_, save_text_;
};
halvotest::DevServer* GameSession::server_ = nullptr;

TEST_F(GameSession, SignedInSession) {
  sign_in();
  {
    std::lock_guard lock(app->mu);
    app->config.extra_args = {"-opt"};
    app->config.game_settings[game].launch_options = "FOO=1 HALVO_GAME_ID=evil %command% -fps 60";
  }
  play_and_wait();
  const std::string out = game_log();
  auto ticket = env_of(out, "HALVO_SESSION_TICKET");
  ASSERT_TRUE(ticket.has_value()) << out;
  EXPECT_EQ(env_of(out, "HALVO_AUTH_TOKEN"), ticket);
  EXPECT_NE(*ticket, token);
  auto tickets = json::parse(server_->call("GET", "/__devserver/tickets").body);
  EXPECT_EQ(tickets.back()["ticket"], *ticket);
  EXPECT_EQ(tickets.back()["game_id"], game);
  EXPECT_EQ(env_of(out, "HALVO_GAME_ID"), game);
  EXPECT_EQ(env_of(out, "HALVO_API_URL"), server_->base_url());
  EXPECT_EQ(env_of(out, "HALVO_USERNAME"), "alice");
  EXPECT_TRUE(env_of(out, "HALVO_USER_ID").has_value());
  EXPECT_EQ(env_of(out, "HALVO_SDK_ENDPOINT"), gs::sdk_endpoint_name());
  EXPECT_EQ(env_of(out, "FOO"), "1");
  EXPECT_TRUE(std::regex_match(env_of(out, "HALVO_LAUNCHER_IPC_TOKEN").value_or(""),
                               std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(args_of(out), (std::vector<std::string>{"-opt", "--username", "alice", "-fps", "60"}));

  std::lock_guard lock(app->mu);
  ASSERT_GE(app->panels.size(), 4u);
  EXPECT_EQ(app->panels[0], (gs::GamePanelState{"Iniciando jogo...", "Preparando sessão segura",
                                                std::pair{"INICIANDO...", false}}));
  EXPECT_EQ(app->panels[1],
            (gs::GamePanelState{"Sincronizando saves na nuvem...", "", std::nullopt}));
  EXPECT_EQ(app->panels[2], (gs::GamePanelState{"Jogo em execução", "Divirta-se!",
                                                std::pair{"JOGANDO...", false}}));
  EXPECT_EQ(app->panels.back(),
            (gs::GamePanelState{"Pronto para jogar", "", std::pair{"JOGAR", true}}));
  ASSERT_TRUE(app->running_seen_by_presence.has_value());
  EXPECT_EQ(app->running_seen_by_presence->rich_presence, "Jogando Jogo de Teste");
  EXPECT_EQ(app->running_seen_by_presence->app_id, 42u);
  EXPECT_EQ(app->running_seen_by_presence->ipc_token.size(), 64u);
  EXPECT_FALSE(app->running_game.has_value());
  EXPECT_FALSE(host->jobs.refusal(core::GameId(game), core::library::JobKind::play));
  EXPECT_EQ(app->presence, 2);
  EXPECT_EQ(app->sdk_ends, 1);
  EXPECT_EQ(app->achievements, 1);
  EXPECT_EQ(app->config.playtime_seconds[game], 1u);  // a short session still counts one second
  EXPECT_EQ(app->playtime_texts,
            (std::vector<std::string>{core::config::playtime_text(app->config, game)}));
  EXPECT_TRUE(app->notices.empty());
}

// Argument and variable values reach the game but never the launcher's log: secret-looking
// values planted in the extra arguments and in the launch options are absent from every line.
TEST_F(GameSession, LaunchArgumentValuesNeverReachTheLog) {
  sign_in();
  const std::vector<std::string> secrets{"s3cr3t-extra-7f2a9c", "s3cr3t-option-41be0d",
                                         "s3cr3t-env-d09c11"};
  {
    std::lock_guard lock(app->mu);
    app->config.extra_args = {"--password=" + secrets[0]};
    app->config.game_settings[game].launch_options =
        "FOO=" + secrets[2] + " %command% --token " + secrets[1];
  }
  play_and_wait();
  const std::string out = game_log();
  EXPECT_EQ(args_of(out), (std::vector<std::string>{"--password=" + secrets[0], "--username",
                                                    "alice", "--token", secrets[1]}));
  EXPECT_EQ(env_of(out, "FOO"), secrets[2]);
  const std::string logged = log->text();
  ASSERT_NE(logged.find("Game process exited"), std::string::npos) << logged;
  for (const auto& secret : secrets) EXPECT_EQ(log->count(secret), 0) << logged;
}

TEST_F(GameSession, OfflineAndSignedOut) {
  sign_in();
  {
    std::lock_guard lock(app->mu);
    app->config.offline_mode = true;
  }
  server_->clear_requests();
  play_and_wait();
  std::string out = game_log();
  EXPECT_EQ(env_of(out, "HALVO_USERNAME"), "alice");
  EXPECT_FALSE(env_of(out, "HALVO_SESSION_TICKET").has_value());
  EXPECT_FALSE(env_of(out, "HALVO_AUTH_TOKEN").has_value());
  EXPECT_EQ(args_of(out), (std::vector<std::string>{"--username", "alice"}));
  EXPECT_TRUE(server_->requests().empty());

  {
    std::lock_guard lock(app->mu);
    app->config.offline_mode = false;
    app->config.auth_token.reset();
    app->config.auth_user.reset();
    app->config.extra_args = {"-username", "--username=bob"};
    app->panels.clear();
  }
  play_and_wait();
  out = game_log();
  for (const char* v :
       {"HALVO_GAME_ID", "HALVO_API_URL", "HALVO_LAUNCHER_IPC_TOKEN", "HALVO_SDK_ENDPOINT"})
    EXPECT_TRUE(env_of(out, v).has_value()) << v;
  for (const char* v :
       {"HALVO_USERNAME", "HALVO_USER_ID", "HALVO_SESSION_TICKET", "HALVO_AUTH_TOKEN"})
    EXPECT_FALSE(env_of(out, v).has_value()) << v;
  EXPECT_EQ(args_of(out), (std::vector<std::string>{"-username", "--username=bob"}));
}

TEST_F(GameSession, OneGameAtATime) {
  ScopedEnv sleep("TEST_GAME_SLEEP_MS", "500");
  gs::launch_game(request(), host);
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->ended(); }));
  EXPECT_EQ(log->count("Launch ignored: a game is already running"), 1);
  std::lock_guard lock(app->mu);
  EXPECT_EQ(std::count_if(app->panels.begin(), app->panels.end(),
                          [](const auto& p) { return p.title == gs::kLaunchingTitle; }),
            1);
}

TEST_F(GameSession, FailedStartReturnsToReady) {
  auto bad = request();
  bad.exec = "missing.bin";
  gs::launch_game(bad, host);
  ASSERT_TRUE(app->wait(
      [&] { return !app->panels.empty() && app->panels.back().title == gs::kStartFailedTitle; }));
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(app->panels.back().message,
              "Executável não encontrado em: " + (install / "missing.bin").string());
    EXPECT_EQ(app->panels.back().action, (std::pair<std::string, bool>{"JOGAR", true}));
    EXPECT_FALSE(host->jobs.refusal(core::GameId(game), core::library::JobKind::play));
    EXPECT_EQ(app->presence, 0);
  }
  play_and_wait();
  EXPECT_TRUE(app->ended());
  EXPECT_EQ(log->count("Failed to launch game: "), 1);
}

TEST_F(GameSession, RefusedTicketStartsWithoutIdentity) {
  sign_in();
  server_->add_fault({{"path", "/api/tickets"}, {"status", 401}, {"body", "{}"}, {"times", 1}});
  play_and_wait();
  EXPECT_FALSE(env_of(game_log(), "HALVO_SESSION_TICKET").has_value());
  EXPECT_FALSE(env_of(game_log(), "HALVO_AUTH_TOKEN").has_value());
  EXPECT_EQ(
      log->count("Could not issue game session ticket (Falha ao emitir ticket de sessão do jogo "
                 "(HTTP 401 Unauthorized)); starting without online identity"),
      1);
}

TEST_F(GameSession, PlaytimeStepsAndReports) {
  sign_in();
  host->playtime_step = std::chrono::seconds(1);
  ScopedEnv sleep("TEST_GAME_SLEEP_MS", "2300");
  play_and_wait();
  {
    std::lock_guard lock(app->mu);
    EXPECT_GE(app->saves, 3);  // two steps while running, one at the end
    EXPECT_GE(app->config.playtime_seconds[game], 3u);
  }
  auto reports = [&] { return json::parse(server_->call("GET", "/__devserver/playtime").body); };
  const auto before = reports().size();  // under a minute: nothing reported
  const gs::SessionAccount alice{server_->base_url(), token, user_id()};
  gs::submit_playtime(host, alice, core::GameId(game), 59);
  gs::submit_playtime(host, alice, core::GameId(game), 150);
  gs::submit_playtime(host, alice, core::GameId(game), 200000);
  gs::submit_playtime(host, std::nullopt, core::GameId(game), 150);  // an offline launch
  for (int i = 0; i < 200 && reports().size() < before + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto all = reports();
  ASSERT_EQ(all.size(), before + 2);
  std::vector<long long> seconds = {all[before]["seconds"], all[before + 1]["seconds"]};
  std::sort(seconds.begin(), seconds.end());
  EXPECT_EQ(seconds, (std::vector<long long>{150, 86400}));

  auto refused = gs::report_playtime(*host->backend->on(server_->base_url()), "not-a-session",
                                     core::GameId(game), 100);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Erro ao registrar tempo de jogo (401 Unauthorized)");
  EXPECT_EQ(log->count("Playtime not reported: Erro ao registrar tempo de jogo (401 Unauthorized)"),
            1);
}

// A playtime report is owed from before its request: refused (the session ended during the
// game) or unanswered, it stays kept and is made at the account's next sign-in, once.
TEST_F(GameSession, ARefusedPlaytimeReportIsMadeAtTheNextSignIn) {
  namespace owed = halvolauncher::core::launch::owed_playtime;
  sign_in();
  const std::string alice = user_id();
  auto reports = [&] { return json::parse(server_->call("GET", "/__devserver/playtime").body); };
  const auto before = reports().size();
  server_->call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token});
  gs::submit_playtime(host, gs::SessionAccount{server_->base_url(), token, alice},
                      core::GameId(game), 71);
  ASSERT_TRUE(log->wait_for("Playtime not reported"));
  host->runtime->spawn_blocking([] {}).wait();
  ASSERT_TRUE(halvotest::wait_until([&] { return owed::load(alice).size() == 1; },
                                    std::chrono::seconds(10)));
  EXPECT_EQ(owed::load(alice)[0].seconds, 71u);
  EXPECT_EQ(reports().size(), before);

  sign_in();
  gs::report_owed_playtime(host, gs::SessionAccount{server_->base_url(), token, alice});
  auto all = reports();
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all[before]["seconds"], 71);
  EXPECT_TRUE(owed::load(alice).empty());
  gs::report_owed_playtime(host, gs::SessionAccount{server_->base_url(), token, alice});
  EXPECT_EQ(reports().size(), before + 1);
}

TEST_F(GameSession, ExitRechecksAnotherSelectedGame) {
  ScopedEnv sleep("TEST_GAME_SLEEP_MS", "300");
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));
  {
    std::lock_guard lock(app->mu);
    app->selected = "another-game";
  }
  ASSERT_TRUE(app->wait([&] { return app->refreshes > 0; }));
  std::lock_guard lock(app->mu);
  EXPECT_FALSE(app->ended());
  EXPECT_TRUE(app->playtime_texts.empty());
  EXPECT_FALSE(host->jobs.refusal(core::GameId(game), core::library::JobKind::play));
}

TEST_F(GameSession, CloudSavesAroundPlay) {
  sign_in();
  auto rules =
      json::array({{{"os", "all"}, {"root", "gamedir"}, {"path", "saves"}, {"pattern", "*.sav"}}});
  ASSERT_EQ(server_
                ->call("POST", "/__devserver/cloud/rules",
                       json{{"game_id", game}, {"rules", rules}}.dump())
                .status,
            204);
  ASSERT_EQ(server_
                ->call("POST", "/__devserver/cloud/files",
                       json{{"user", "alice"},
                            {"game_id", game},
                            {"path", "0/slot.sav"},
                            {"content", "from cloud"}}
                           .dump())
                .status,
            204);
  // The game reads nothing but writes its save; the upload after play sends it.
  ScopedEnv save_file("TEST_GAME_SAVE_FILE", (install / "saves/slot.sav").c_str());
  ScopedEnv save_text("TEST_GAME_SAVE_TEXT", "after play");
  play_and_wait();
  auto uploaded = [&] {
    auto files = json::parse(server_->call("GET", "/__devserver/cloud/files/alice/" + game).body);
    return files.contains("0/slot.sav") &&
           files["0/slot.sav"]["content_hex"] == "616674657220706c6179";
  };
  ASSERT_TRUE(halvotest::wait_until(uploaded, std::chrono::seconds(5)));
  // The upload logs after the server holds the file; a later place in the game's sync queue
  // runs only once the upload's place has ended, so its line is written by then. The log is
  // read only after that, since reading it stops the capture.
  host->sync_gate->reserve(halvolauncher::core::GameId(game)).wait();
  EXPECT_EQ(log->count("Cloud saves synced (down)"), 1);
  EXPECT_EQ(log->count("downloaded=1"), 1);
  EXPECT_EQ(log->count("Cloud saves synced (up)"), 1);
}

TEST_F(GameSession, ACloudSaveThatDoesNotFitNamesTheFullDisk) {
  sign_in();
  auto rules = json::array({{{"os", "all"}, {"root", "gamedir"}, {"path", "saves"}}});
  server_->call("POST", "/__devserver/cloud/rules",
                json{{"game_id", game}, {"rules", rules}}.dump());
  ASSERT_EQ(server_
                ->call("POST", "/__devserver/cloud/files",
                       json{{"user", "alice"},
                            {"game_id", game},
                            {"path", "0/big.sav"},
                            {"content", std::string(200'000, 's')}}
                           .dump())
                .status,
            204);
  // The saves folder is a small file system of its own.
  fs::create_directories(install / "saves");
  ASSERT_EQ(::mount("tmpfs", (install / "saves").c_str(), "tmpfs", 0, "size=65536"), 0)
      << std::strerror(errno);
  play_and_wait();
  ::umount2((install / "saves").c_str(), MNT_DETACH);
  EXPECT_TRUE(app->ended());
  std::lock_guard lock(app->mu);
  EXPECT_NE(std::find(app->notices.begin(), app->notices.end(),
                      "SAVES NA NUVEM|Não foi possível baixar seus saves da nuvem.|Espaço "
                      "insuficiente em disco. O jogo vai abrir com os saves deste computador."),
            app->notices.end())
      << testing::PrintToString(app->notices);
}

TEST_F(GameSession, FailedCloudDownloadStillPlays) {
  sign_in();
  auto rules = json::array({{{"os", "all"}, {"root", "gamedir"}, {"path", "saves"}}});
  server_->call("POST", "/__devserver/cloud/rules",
                json{{"game_id", game}, {"rules", rules}}.dump());
  server_->add_fault(
      {{"path", "/api/cloud/" + game}, {"method", "GET"}, {"status", 500}, {"body", ""}});
  play_and_wait();
  EXPECT_TRUE(app->ended());
  std::lock_guard lock(app->mu);
  EXPECT_NE(std::find(app->notices.begin(), app->notices.end(),
                      "SAVES NA NUVEM|Não foi possível baixar seus saves da nuvem.|O jogo vai "
                      "abrir com os saves deste computador."),
            app->notices.end());
}

// Alice launches the game and Bruno signs in while it runs: the game stays Alice's. The running
// game carries her session for the SDK server, and the report at its end goes out under her
// session, not under the one signed in by then.
TEST_F(GameSession, AGameStaysWithTheAccountThatLaunchedItAfterASwitch) {
  sign_in();
  const std::string alice = user_id();
  use_cloud_saves("alice's save");
  host->min_playtime_report = std::chrono::seconds(0);
  auto until = run_until_ended();
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(app->running_game->session_token, token);
    ASSERT_TRUE(app->running_game->user.has_value());
    EXPECT_EQ(app->running_game->user->username, "alice");
  }
  sign_in("bruno", "bruno123");
  auto reports = [&] { return json::parse(server_->call("GET", "/__devserver/playtime").body); };
  const auto before = reports().size();
  end_game();
  ASSERT_TRUE(app->wait([&] { return app->ended(); }));
  ASSERT_TRUE(
      halvotest::wait_until([&] { return reports().size() > before; }, std::chrono::seconds(10)));
  const auto report = reports().back();
  EXPECT_EQ(report["game_id"], game);
  EXPECT_EQ(report["user_id"], alice);
  // The save went up to the account that launched the game, under its session.
  EXPECT_TRUE(halvotest::wait_until([&] { return cloud_save_hex() == "616c69636527732073617665"; },
                                    std::chrono::seconds(10)));
  host->sync_gate->reserve(core::GameId(game)).wait();
  EXPECT_FALSE(core::cloud_sync::is_pending(alice, core::GameId(game)));
}

// The game's upload is owed from its start: the record is on disk while the game runs, naming its
// process (a quit or a crash then still owes it; a launcher started anew leaves it to the game's
// end while that process runs) and while the upload's first request is under way, and it goes
// with the commit.
TEST_F(GameSession, TheUploadIsOwedBeforeItStartsAndWaitsForTheRunningGame) {
  // The game in the default library folder, where a sign-in finds it.
  install = tmp_root / "library" / game;
  fs::create_directories(install);
  fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "game.bin");
  {
    std::lock_guard lock(app->mu);
    app->config.install_dir = tmp_root / "library";
    app->config.library_folders = {{tmp_root / "library", "Biblioteca", true}};
  }
  sign_in();
  const std::string alice = user_id();
  use_cloud_saves("owed save");
  const std::string hex = "6f7765642073617665";
  auto until = run_until_ended();
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));
  EXPECT_TRUE(core::cloud_sync::is_pending(alice, core::GameId(game)));

  // A launcher started anew while that one's game runs (the first one quit, or crashed, after
  // the game wrote its save): the record names the game's process, which still runs, so its
  // sign-in leaves the upload to the game's end.
  halvotest::write_file(install / "saves/slot.sav", "owed save");
  auto fresh = std::make_shared<TestApp>();
  {
    std::lock_guard lock(app->mu);
    fresh->config = app->config;
  }
  auto fresh_host = std::make_shared<TestHost>(*fresh);
  fresh_host->runtime = &runtime;
  gs::upload_pending_saves(fresh_host, gs::SessionAccount{server_->base_url(), token, alice});
  EXPECT_EQ(cloud_save_hex(), "");
  EXPECT_TRUE(core::cloud_sync::is_pending(alice, core::GameId(game)));
  EXPECT_TRUE(core::cloud_sync::owed_process(alice, core::GameId(game)).has_value());
  {
    std::lock_guard lock(fresh->mu);
    EXPECT_TRUE(fresh->notices.empty()) << testing::PrintToString(fresh->notices);
  }

  // This game's own end: owed again before its upload's first request, which is held here.
  server_->add_fault({{"path", "/api/cloud/" + game}, {"method", "GET"}, {"hold", true}});
  server_->clear_requests();
  end_game();
  ASSERT_TRUE(app->wait([&] { return !app->running_game.has_value(); }));
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return request_index(server_->requests(), "GET", "/api/cloud/" + game) >= 0; },
      std::chrono::seconds(10)));
  EXPECT_TRUE(core::cloud_sync::is_pending(alice, core::GameId(game)));
  EXPECT_FALSE(core::cloud_sync::owed_process(alice, core::GameId(game)).has_value());
  server_->clear_faults();
  host->sync_gate->reserve(core::GameId(game)).wait();
  EXPECT_FALSE(core::cloud_sync::is_pending(alice, core::GameId(game)));
  EXPECT_EQ(cloud_save_hex(), hex);
}

// Alice signs out while her game runs and the revoke of her session is handed to the session's
// holds: her session keeps working until the game has ended and its saves went up and its
// playtime was reported under it; only then is it revoked.
TEST_F(GameSession, ASignOutDuringTheGameRevokesTheSessionOnlyAfterTheEndWork) {
  sign_in();
  use_cloud_saves("saved while signed out");
  host->min_playtime_report = std::chrono::seconds(0);
  auto until = run_until_ended();
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));

  {
    std::lock_guard lock(app->mu);
    app->config.auth_token.reset();
    app->config.auth_user.reset();
  }
  std::atomic<bool> revoked{false};
  const auto bearer = "Authorization: Bearer " + token;
  server_->clear_requests();
  ASSERT_TRUE(host->holds->defer(token, [&] {
    EXPECT_EQ(server_->call("POST", "/api/auth/logout", "", {bearer}).status, 200);
    app->note([&] { revoked = true; });
  }));
  EXPECT_EQ(server_->call("GET", "/api/users/me", "", {bearer}).status, 200);
  EXPECT_FALSE(revoked);

  end_game();
  ASSERT_TRUE(app->wait([&] { return revoked.load(); }));
  EXPECT_EQ(cloud_save_hex(), "7361766564207768696c65207369676e6564206f7574");
  const auto requests = server_->requests();
  const long commit = request_index(requests, "POST", "/api/cloud/" + game + "/commit");
  const long playtime = request_index(requests, "POST", "/api/users/me/playtime");
  const long logout = request_index(requests, "POST", "/api/auth/logout");
  EXPECT_GE(commit, 0) << requests.dump(1);
  EXPECT_GE(playtime, 0) << requests.dump(1);
  EXPECT_GT(logout, commit);
  EXPECT_GT(logout, playtime);
  EXPECT_FALSE(host->holds->held(token));
  EXPECT_FALSE(host->holds->defer(token, [] {}));
  EXPECT_EQ(server_->call("GET", "/api/users/me", "", {bearer}).status, 401);
  std::lock_guard lock(app->mu);
  EXPECT_TRUE(app->notices.empty()) << testing::PrintToString(app->notices);
}

// An upload after play that cannot be made (the backend does not answer; Alice's session was
// revoked elsewhere while she played) is kept as pending for her on disk: a new host, as after a
// restart, makes it before her next launch of the game or at her next sign-in, and she is told
// both times.
TEST_F(GameSession, AFailedUploadIsKeptPendingAndMadeBeforeTheNextLaunchOrAtTheNextSignIn) {
  enum class Failure { backend_down, session_gone };
  enum class Retry { next_launch, next_sign_in };
  const struct {
    const char* name;
    Failure failure;
    Retry retry;
  } cases[] = {
      {"backend down, made before the next launch", Failure::backend_down, Retry::next_launch},
      {"session gone, made at the next sign-in", Failure::session_gone, Retry::next_sign_in}};
  const std::string failed = "SAVES NA NUVEM|" + std::string(gs::kUploadFailedMessage) + "|" +
                             std::string(gs::kUploadFailedDetail);
  const std::string sent = "SAVES NA NUVEM|" + std::string(gs::kPendingSentMessage) + "|" +
                           std::string(gs::kPendingSentKeptDetail);
  const std::string base = game;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game = base + "-" + std::to_string(n++);
    app->selected = game;
    // The game in the default library folder, where a sign-in finds it.
    install = tmp_root / "library" / game;
    fs::create_directories(install);
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo_test_game", install / "game.bin");
    {
      std::lock_guard lock(app->mu);
      app->config.install_dir = tmp_root / "library";
      app->config.library_folders = {{tmp_root / "library", "Biblioteca", true}};
    }
    {
      std::lock_guard lock(app->mu);
      app->notices.clear();
      app->events.clear();
      app->panels.clear();
    }
    sign_in();
    const std::string alice = user_id();
    const std::string text = std::string("save of ") + c.name;
    use_cloud_saves(text);
    if (c.failure == Failure::backend_down) {
      server_->add_fault({{"path", "/api/cloud/" + game + "/upload"}, {"drop", true}});
      play_and_wait();
    } else {
      auto until = run_until_ended();
      gs::launch_game(request(), host);
      ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));
      server_->call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token});
      end_game();
      ASSERT_TRUE(app->wait([&] { return app->ended(); }));
    }
    ASSERT_TRUE(app->wait([&] { return has_notice(failed); }))
        << testing::PrintToString(app->notices);
    EXPECT_TRUE(core::cloud_sync::is_pending(alice, core::GameId(game)));
    EXPECT_EQ(core::cloud_sync::pending_games(alice),
              (std::vector<core::GameId>{core::GameId(game)}));
    EXPECT_EQ(cloud_save_hex(), "");
    server_->clear_faults();

    host = make_host();
    {
      std::lock_guard lock(app->mu);
      app->events.clear();
    }
    if (c.retry == Retry::next_launch) {
      // The game writes nothing this time: what goes up is the save kept from before.
      save_file_.reset();
      play_and_wait();
      std::lock_guard lock(app->mu);
      const auto& ev = app->events;
      const auto made =
          std::find(ev.begin(), ev.end(), "notice " + std::string(gs::kPendingSentMessage));
      const auto running = std::find(ev.begin(), ev.end(), "panel Jogo em execução");
      EXPECT_LT(made, running) << testing::PrintToString(ev);
    } else {
      // Meanwhile the shared folder holds another save (another account played): what goes
      // up is the one kept at the game's end.
      halvotest::write_file(install / "saves/slot.sav", "another account's save");
      sign_in();
      gs::upload_pending_saves(host, gs::SessionAccount{server_->base_url(), token, alice});
    }
    const std::string hex = hex_of(text);
    EXPECT_TRUE(
        halvotest::wait_until([&] { return cloud_save_hex() == hex; }, std::chrono::seconds(10)));
    host->sync_gate->reserve(core::GameId(game)).wait();
    EXPECT_FALSE(core::cloud_sync::is_pending(alice, core::GameId(game)));
    EXPECT_TRUE(core::cloud_sync::pending_games(alice).empty());
    std::lock_guard lock(app->mu);
    EXPECT_EQ(std::count(app->notices.begin(), app->notices.end(), sent), 1)
        << testing::PrintToString(app->notices);
  }
}

// Two accounts on one computer, distinguishable saves. alice plays and writes A2; every session
// of hers ends while it runs ("Sair de todos os dispositivos"), so its end upload is refused and
// owed. bruno signs in here and plays: his newer cloud copy B1 comes down into the shared folder.
// alice signs in again: her cloud holds A2, the save her game left, and bruno's holds his own.
TEST_F(GameSession, AnOwedUploadAfterAnotherAccountPlayedSendsTheOwingAccountsLastSave) {
  const std::string alice = alice_with_cloud_saves("A2");
  auto until = run_until_ended();
  gs::launch_game(request(), host);
  ASSERT_TRUE(app->wait([&] { return app->running_game.has_value(); }));
  ASSERT_EQ(
      server_->call("POST", "/api/auth/logout-all", "", {"Authorization: Bearer " + token}).status,
      200);
  {
    std::lock_guard lock(app->mu);
    app->config.auth_token.reset();
    app->config.auth_user.reset();
  }
  end_game();
  const std::string failed = "SAVES NA NUVEM|" + std::string(gs::kUploadFailedMessage) + "|" +
                             std::string(gs::kUploadFailedDetail);
  ASSERT_TRUE(app->wait([&] { return has_notice(failed); }))
      << testing::PrintToString(app->notices);
  host->sync_gate->reserve(core::GameId(game)).wait();
  ASSERT_TRUE(core::cloud_sync::is_pending(alice, core::GameId(game)));
  EXPECT_EQ(cloud_save_hex(), "");

  // bruno's copy is newer than alice's last play: it comes down over A2.
  put_cloud_save("bruno", "B1", "2099-01-01T00:00:00Z");
  sign_in("bruno", "bruno123");
  save_file_.reset();  // bruno's play only reads
  play_and_wait();
  host->sync_gate->reserve(core::GameId(game)).wait();
  EXPECT_EQ(read_file(install / "saves/slot.sav"), "B1");

  sign_in();
  gs::upload_pending_saves(host, gs::SessionAccount{server_->base_url(), token, alice});
  EXPECT_EQ(cloud_save_hex("alice"), hex_of("A2"));
  EXPECT_EQ(cloud_save_hex("bruno"), hex_of("B1"));
  EXPECT_FALSE(core::cloud_sync::is_pending(alice, core::GameId(game)));
  EXPECT_TRUE(has_notice("SAVES NA NUVEM|" + std::string(gs::kPendingSentMessage) + "|" +
                         std::string(gs::kPendingSentKeptDetail)))
      << testing::PrintToString(app->notices);
}

// The plain switch: alice's game ends normally (A2 goes up as hers), "Trocar Conta" to bruno,
// whose older cloud copy is B1, and he plays: his cloud copy comes down over alice's save, which
// is kept in her backup folder; his cloud keeps B1.
TEST_F(GameSession, AfterASwitchTheOtherAccountsSaveNeverGoesUpAsThisOnes) {
  const std::string alice = alice_with_cloud_saves("A2");
  play_and_wait();
  ASSERT_TRUE(halvotest::wait_until([&] { return cloud_save_hex("alice") == hex_of("A2"); },
                                    std::chrono::seconds(10)));
  host->sync_gate->reserve(core::GameId(game)).wait();

  put_cloud_save("bruno", "B1", "2000-01-01T00:00:00Z");
  sign_in("bruno", "bruno123");
  save_file_.reset();  // bruno's play only reads
  play_and_wait();
  host->sync_gate->reserve(core::GameId(game)).wait();
  EXPECT_EQ(cloud_save_hex("bruno"), hex_of("B1"));
  EXPECT_EQ(cloud_save_hex("alice"), hex_of("A2"));
  EXPECT_EQ(read_file(install / "saves/slot.sav"), "B1");
  EXPECT_EQ(backups_of(alice), std::vector<std::string>{"A2"});
  // Told, naming alice's backup folder.
  const std::string told = "SAVES NA NUVEM|" + std::string(gs::kConflictMessage) + "|" +
                           std::string(gs::kConflictDetailPrefix) +
                           core::cloud_sync::backup_dir(alice, game).string() + "/";
  std::lock_guard lock(app->mu);
  EXPECT_EQ(std::count_if(app->notices.begin(), app->notices.end(),
                          [&](const std::string& n) { return n.starts_with(told); }),
            1)
      << testing::PrintToString(app->notices);
}

// A game that a killed launcher left running: its owed record names its process. A launcher
// started anew counts it as running while that same process (pid and start token) runs: its
// play lease is held (no second copy, nothing of its files touched), its owed upload waits for
// its end, and then the saves as the game left them go up. A record whose pid now names another
// process (another start token) or no process is not held: its upload is made at the sign-in.
TEST_F(GameSession, AGameLeftRunningByAKilledLauncherIsHeldUntilItEnds) {
  enum class Named { same_process, other_start, ended_process };
  const struct {
    const char* name;
    Named named;
  } cases[] = {{"the same process", Named::same_process},
               {"another start token", Named::other_start},
               {"an ended process", Named::ended_process}};
  const std::string base = game;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game = base + "-" + std::to_string(n++);
    app->selected = game;
    install_in_library();
    {
      std::lock_guard lock(app->mu);
      app->notices.clear();
      app->panels.clear();
    }
    sign_in();
    const std::string alice = user_id();
    const core::GameId id(game);
    use_cloud_saves("left running save");
    // The killed launcher had downloaded before play (the rules kept), then started the game.
    core::cloud_sync::CloudClient client(server_->base_url(), token);
    ASSERT_TRUE(core::cloud_sync::download_saves(client, alice, id, install).has_value());
    namespace pp = halvolauncher::platform::process;
    auto left_game = start_left_game();
    ASSERT_TRUE(left_game);
    pp::Child* child = &left_game->child;
    ASSERT_TRUE(halvotest::wait_until([&] { return fs::exists(install / "saves/slot.sav"); },
                                      std::chrono::seconds(10)));
    core::cloud_sync::OwedProcess named{child->pid(), left_game->start};
    std::optional<pp::Child> ended;
    if (c.named == Named::other_start) {
      named.start += "1";
    } else if (c.named == Named::ended_process) {
      auto gone = pp::spawn({.program = (install / "game.bin").string(),
                             .args = {},
                             .working_dir = install,
                             .env = {{"TEST_GAME_SAVE_FILE", ""}},
                             .output = nullptr});
      ASSERT_TRUE(gone.has_value());
      named = {gone->pid(), pp::start_token(gone->pid()).value_or("0:0")};
      ASSERT_TRUE(gone->wait_for(std::chrono::seconds(10)).has_value());
      ended = std::move(*gone);
    }
    ASSERT_TRUE(core::cloud_sync::mark_pending(alice, id, named));
    ASSERT_EQ(core::cloud_sync::owed_process(alice, id), named);

    host = make_host();
    auto left = gs::LeftRunning::start(host, std::chrono::milliseconds(50));
    const gs::SessionAccount account{server_->base_url(), token, alice};
    if (c.named == Named::same_process) {
      EXPECT_EQ(left->held(), std::vector<core::GameId>{id});
      EXPECT_EQ(host->jobs.play_phase(id), core::library::PlayPhase::running);
      auto verify = host->jobs.refusal(id, core::library::JobKind::verify);
      ASSERT_TRUE(verify.has_value());
      EXPECT_EQ(verify->reason, core::library::kCloseGameText);
      gs::launch_game(request(), host);
      EXPECT_TRUE(
          log->wait_for("Launch ignored: a game is already running", 1, std::chrono::seconds(5)));
      // The sign-in's owed uploads leave it to its end.
      gs::upload_pending_saves(host, account);
      EXPECT_EQ(cloud_save_hex(), "");
      EXPECT_TRUE(core::cloud_sync::is_pending(alice, id));
      // The game writes on; its end is what goes up.
      halvotest::write_file(install / "saves/slot.sav", "written at the end");
      end_game();
      ASSERT_TRUE(child->wait_for(std::chrono::seconds(10)).has_value());
      EXPECT_TRUE(
          halvotest::wait_until([&] { return cloud_save_hex() == hex_of("written at the end"); },
                                std::chrono::seconds(10)));
      EXPECT_TRUE(halvotest::wait_until([&] { return !host->jobs.play_phase(id); },
                                        std::chrono::seconds(10)));
      EXPECT_TRUE(left->held().empty());
      EXPECT_TRUE(app->wait([&] { return app->releases > 0; }));
      host->sync_gate->reserve(id).wait();
      EXPECT_FALSE(core::cloud_sync::is_pending(alice, id));
    } else {
      EXPECT_TRUE(left->held().empty());
      EXPECT_FALSE(host->jobs.play_phase(id).has_value());
      EXPECT_FALSE(host->jobs.refusal(id, core::library::JobKind::verify).has_value());
      gs::upload_pending_saves(host, account);
      EXPECT_EQ(cloud_save_hex(), hex_of("left running save"));
      EXPECT_FALSE(core::cloud_sync::is_pending(alice, id));
      end_game();
      EXPECT_TRUE(child->wait_for(std::chrono::seconds(10)).has_value());
    }
    left.reset();
  }
}

// Every launch records its game's process, with cloud saves or without, signed in or not, until
// its end work. A game whose launcher was killed is held by the next one while that process runs
// (no second copy, JOGANDO): its end releases it and owes its playtime since its start to the
// online launch's account (reported at once while it is signed in), none for a signed-out one.
TEST_F(GameSession, AnyGameLeftRunningIsHeldAndItsPlaytimeOwed) {
  namespace owed = halvolauncher::core::launch::owed_playtime;
  namespace pp = halvolauncher::platform::process;
  auto reports = [&] { return json::parse(server_->call("GET", "/__devserver/playtime").body); };
  auto record_of = [](const std::string& g) -> std::optional<owed::Running> {
    for (auto& r : owed::load_running(64))
      if (r.game_id.str() == g) return r;
    return std::nullopt;
  };
  const struct {
    const char* name;
    bool signed_in;
  } cases[] = {{"signed in", true}, {"signed out", false}};
  const std::string base = game;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game = base + "-" + std::to_string(n++);
    app->selected = game;
    install_in_library();
    if (c.signed_in) {
      sign_in();
    } else {
      std::lock_guard lock(app->mu);
      app->config.auth_token.reset();
      app->config.auth_user.reset();
    }
    const std::string alice = user_id();
    const core::GameId id(game);

    // This launcher's game: recorded while it runs, its record gone after its end.
    {
      auto until = run_until_ended();
      gs::launch_game(request(), host);
      ASSERT_TRUE(halvotest::wait_until([&] { return record_of(game).has_value(); },
                                        std::chrono::seconds(10)));
      const auto r = *record_of(game);
      EXPECT_EQ(r.user,
                c.signed_in ? core::cloud_sync::safe_name(alice) : std::string(owed::kNoAccount));
      EXPECT_TRUE(gs::owed_process_runs({r.pid, r.start}));
      end_game();
      ASSERT_TRUE(halvotest::wait_until([&] { return !host->jobs.play_phase(id); },
                                        std::chrono::seconds(10)));
      host->runtime->spawn_blocking([] {}).wait();
      EXPECT_TRUE(halvotest::wait_until([&] { return !record_of(game).has_value(); },
                                        std::chrono::seconds(10)));
    }

    // A launcher killed while its game runs left its record: the next start holds the game.
    auto left_game = start_left_game();
    ASSERT_TRUE(left_game);
    pp::Child* child = &left_game->child;
    const auto now = owed::unix_now();
    ASSERT_TRUE(owed::keep_running(alice, id, child->pid(), left_game->start, now - 120));
    const auto before = reports().size();

    host = make_host();
    auto left = gs::LeftRunning::start(host, std::chrono::milliseconds(50));
    EXPECT_EQ(left->held(), std::vector<core::GameId>{id});
    EXPECT_EQ(host->jobs.play_phase(id), core::library::PlayPhase::running);
    gs::launch_game(request(), host);
    EXPECT_TRUE(
        log->wait_for("Launch ignored: a game is already running", 1, std::chrono::seconds(5)));
    end_game();
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(10)).has_value());
    EXPECT_TRUE(halvotest::wait_until([&] { return !host->jobs.play_phase(id); },
                                      std::chrono::seconds(10)));
    EXPECT_TRUE(left->held().empty());
    EXPECT_FALSE(record_of(game).has_value());
    auto all = reports();
    if (c.signed_in) {
      ASSERT_EQ(all.size(), before + 1);
      EXPECT_GE(all[before]["seconds"].get<int>(), 120);
      EXPECT_TRUE(owed::load(alice).empty());
    } else {
      EXPECT_EQ(all.size(), before);
    }
    left.reset();

    // A record whose pid now names another process (another start token) holds nothing and goes.
    ASSERT_TRUE(owed::keep_running(alice, id, static_cast<int>(::getpid()), "0-1", now));
    left = gs::LeftRunning::start(host, std::chrono::milliseconds(50));
    EXPECT_TRUE(left->held().empty());
    EXPECT_FALSE(host->jobs.play_phase(id).has_value());
    EXPECT_FALSE(record_of(game).has_value());
    left.reset();
  }
}

// A game left running shows as the running game (presence, the SDK's expected session) of its
// own account only, like a game this launcher started, and without that account's session (the
// game has its own): not while another account is signed in, again when its account is back (on
// the account's change or at the next look), and no more once it has ended.
TEST_F(GameSession, AGameLeftRunningShowsAsRunningOnlyUnderItsAccount) {
  namespace owed = halvolauncher::core::launch::owed_playtime;
  install_in_library();
  sign_in();
  const std::string alice = user_id();
  const core::GameId id(game);
  auto left_game = start_left_game();
  ASSERT_TRUE(left_game);
  // A title from the catalog with a line break and past its bound reads back cut, in one line.
  const auto now = owed::unix_now();
  ASSERT_TRUE(owed::keep_running(alice, id, left_game->child.pid(), left_game->start, now, 42,
                                 "Jogo de Teste\n" + std::string(300, 'x')));
  auto shown = [&] {
    std::lock_guard lock(app->mu);
    return app->running_game;
  };

  sign_in("bruno", "bruno123");
  host = make_host();
  auto left = gs::LeftRunning::start(host, std::chrono::milliseconds(50));
  EXPECT_EQ(left->held(), std::vector<core::GameId>{id});
  EXPECT_EQ(host->jobs.play_phase(id), core::library::PlayPhase::running);
  EXPECT_FALSE(shown().has_value());

  sign_in();
  left->account_changed();
  auto game_shown = shown();
  ASSERT_TRUE(game_shown.has_value());
  EXPECT_EQ(game_shown->game_id, id);
  EXPECT_EQ(game_shown->app_id, 42u);
  EXPECT_EQ(game_shown->title,
            "Jogo de Teste" + std::string(owed::kMaxRunningTitleChars - 13, 'x'));
  EXPECT_FALSE(game_shown->session_token.has_value());
  ASSERT_TRUE(game_shown->user.has_value());
  EXPECT_EQ(game_shown->user->id, alice);
  EXPECT_EQ(game_shown->ipc_token.size(), 64u);
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(app->running_seen_by_presence, game_shown);
  }

  sign_in("bruno", "bruno123");
  left->account_changed();
  EXPECT_FALSE(shown().has_value());
  // Without a word of the change, the next look shows it again under its account.
  sign_in();
  EXPECT_TRUE(halvotest::wait_until([&] { return shown().has_value(); }, std::chrono::seconds(10)));

  end_game();
  ASSERT_TRUE(left_game->child.wait_for(std::chrono::seconds(10)).has_value());
  EXPECT_TRUE(
      halvotest::wait_until([&] { return !host->jobs.play_phase(id); }, std::chrono::seconds(10)));
  EXPECT_FALSE(shown().has_value());
  left.reset();
}
}  // namespace

namespace {

// The SDK's example game, started as a session: it finds the launcher's session environment
// (endpoint and IPC token) instead of reporting that it runs without a launcher.
TEST_F(GameSession, SdkExampleGameGetsTheSessionEnvironment) {
  const fs::path example = fs::path(HALVO_BIN_DIR) / "halvo-example-game";
  ASSERT_TRUE(fs::exists(example)) << "the SDK example game is not built: " << example;
  fs::copy_file(example, install / "example");
  auto req = request();
  req.exec = "example";
  req.extra_args = {"--seconds", "1"};
  gs::launch_game(req, host);
  ASSERT_TRUE(app->wait([&] { return app->ended(); }));
  EXPECT_EQ(game_log().find("no launcher"), std::string::npos) << game_log();
  EXPECT_EQ(log->count("Game process exited"), 1);
}

}  // namespace
