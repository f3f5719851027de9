// The overlay from a game's side, end to end: the real launcher binary on the local backend
// starts the frame-link test game as an installed game ("--launch"); the game opens the overlay
// through the SDK, plays a script of pointer and key input on the frame link (chat with a friend,
// a profile comment, a hand-over to the launcher, closing windows) and writes the pictures it
// composed. The devserver stores what was sent, and when the game exits the launcher ends and
// reaps the overlay host. Then two friends' launchers: one game hosts a world, the other joins it
// through the SDK.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "core/content/marker.h"
#include "support/child.h"
#include "support/game_server.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kGame = "frame-link";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr auto kLong = 120s;

// The script the game plays at scale 2; positions are the windows' logical pixels (the friends
// window's first row is Bruno, who hosts a world in the demo data).
constexpr const char* kScript = R"(# the friends window, filled from get_friends
wait window_opened 1
wait_frame 1
wait_differs 1 22 222 22 450
save 1 friends
# Bruno's chat: window 2; a message typed into the composer and sent with Enter
click 1 305 222
wait window_opened 2
wait_frame 2
mark 2
click 2 150 505
type 2 oi do jogo
key 2 16777220
wait_change 2 20 120 400 300
save 2 chat
# Bruno's profile: window 3, titled once filled; a comment posted
click 1 269 222
wait window_opened 3
wait window_title 3
wait_green 3 82 92 200 14
mark 3
click 3 190 499
type 3 bom jogo
click 3 413 499
wait_change 3 12 262 436 300
save 3 profile
# "Entrar" hands over to the launcher: the status line pushes the rows down by 28
mark 1
click 1 219 222
wait_marked 1 22 222 22 250
save 1 status_line
close 2
wait window_closed 2
close 3
wait window_closed 3
)";

// One user's launcher: its own home, runtime folder, logs and library with the game installed.
class Launcher {
 public:
  Launcher(const halvotest::DevServer& server, std::string login, std::string password)
      : server_(server), login_(std::move(login)), password_(std::move(password)) {}
  ~Launcher() {
    if (pid_ > 0) stop();
  }

  const fs::path& dir() const { return tmp_.path(); }
  const std::string& token() const { return token_; }
  std::string log() const { return halvotest::launcher_log_text(logs_); }
  fs::path game_log_path() const { return logs_ / "games" / (std::string(kGame) + ".log"); }
  std::string game_log() const { return halvotest::read_file(game_log_path()); }
  bool game_log_has(const std::string& needle) const {
    return game_log().find(needle) != std::string::npos;
  }

  // A signed-in configuration with the game installed in the library and the game's command
  // line as its launch options.
  void install_and_configure(const std::string& launch_options) {
    const fs::path game_dir = library_ / kGame;
    fs::create_directories(game_dir / "bin");
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo-frame-link-game",
                  game_dir / "bin/frame-link-game");
    halvolauncher::core::content::write_installed_marker(game_dir, "1.0.0");
    token_ = server_.login(login_, password_);
    auto me = server_.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token_});
    ASSERT_EQ(me.status, 200) << me.body;
    auto body = nlohmann::json::parse(me.body);
    nlohmann::json cfg = {
        {"api_url", server_.base_url()},
        {"setup_completed", true},
        {"auth_token", token_},
        {"auth_user", body.contains("user") ? body["user"] : body},
        {"server_url", server_.base_url()},
        {"selected_game_id", kGame},
        {"install_dir", library_.string()},
        {"library_folders",
         {{{"path", library_.string()}, {"label", "Biblioteca"}, {"is_default", true}}}},
        {"game_settings", {{kGame, {{"launch_options", launch_options}}}}}};
    std::ofstream(dir() / "config.json") << cfg.dump(2);
  }

  // Starts the launcher with "--launch", the way a desktop shortcut plays a game.
  void start_and_play() {
    fs::create_directories(dir() / "run");
    fs::permissions(dir() / "run", fs::perms::owner_all);
    pid_ = halvotest::start_program(binary(), {"--launch", kGame}, env(), dir() / "out.txt");
    // A "--launch" play waits for the selected game's status check, which may still run when
    // the start's own play is due: hand the play over again until the game runs.
    for (int attempt = 0; attempt < 6 && !fs::exists(game_log_path()); ++attempt)
      if (!halvotest::wait_until([&] { return fs::exists(game_log_path()); }, 10s)) {
        auto handed = halvotest::run_program(binary(), {"--launch", kGame}, env(), 30s);
        EXPECT_EQ(handed.status, 0) << handed.output;
      }
  }
  void stop() {
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(std::exchange(pid_, -1), 30s), 0)
        << halvotest::read_file(dir() / "out.txt");
  }

 private:
  static fs::path binary() { return fs::path(HALVO_BIN_DIR) / "halvolauncher"; }
  std::vector<std::string> env() const {
    return {"HALVOLAUNCHER_CONFIG_PATH=" + (dir() / "config.json").string(),
            "HALVOLAUNCHER_LOGS_DIR=" + logs_.string(),
            "HALVOLAUNCHER_TEST_ENV=1",
            "HOME=" + (dir() / "home").string(),
            "XDG_CONFIG_HOME=" + (dir() / "home/.config").string(),
            "XDG_DATA_HOME=" + (dir() / "home/.local/share").string(),
            "XDG_RUNTIME_DIR=" + (dir() / "run").string(),
            "QT_QPA_PLATFORM=offscreen",
            "SPDLOG_LEVEL=debug"};
  }

  const halvotest::DevServer& server_;
  std::string login_;
  std::string password_;
  halvotest::TempDir tmp_;
  fs::path logs_ = tmp_ / "logs";
  fs::path library_ = tmp_ / "library";
  std::string token_;
  pid_t pid_ = -1;
};

class OverlayGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer({{kGame, "Frame Link", false, std::nullopt, {}}},
                                        {"alice", "bruno"});
    server_->pack(kGame, "1.0.0", {{"bin/frame-link-game", "@bin:halvo-frame-link-game"}},
                  "bin/frame-link-game");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static const halvotest::DevServer& server() { return server_->server(); }

  static halvotest::GameServer* server_;
};
halvotest::GameServer* OverlayGame::server_ = nullptr;

TEST_F(OverlayGame, TheLaunchedGameDrivesTheOverlayAndTheHostEndsWithTheGame) {
  Launcher alice(server(), "alice", "alice123");
  const fs::path script = alice.dir() / "script.txt";
  const fs::path pictures = alice.dir() / "pictures";
  halvotest::write_file(script, kScript);
  alice.install_and_configure("overlay --scale 2 --script " + script.string() + " --out " +
                              pictures.string());
  alice.start_and_play();
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return alice.game_log_has("script done") || alice.game_log_has("script ended"); },
      kLong))
      << alice.game_log() << alice.log();
  const std::string log = alice.game_log();
  ASSERT_NE(log.find("script done"), std::string::npos) << log << alice.log();

  // The first window: the friends window's sizes, then frames the frame-header reader took
  // (the game logs only frames it read), the first one whole at scale 2.
  EXPECT_NE(
      log.find(
          R"(link json {"type":"window_opened","window":1,"title":"Amigos - HalvoLauncher","width":340,"height":600,"min_width":300,"min_height":480,"drag_height":36,"drag_right_inset":100})"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("link frame window=1 width=680 height=1200 x=0 y=0 rect_width=680 "
                     "rect_height=1200"),
            std::string::npos);
  // Chat and profile windows with their sizes, and the profile's title with the real name once
  // it is filled.
  EXPECT_NE(log.find(R"("window":2,"title":"Chat - Bruno","width":440,"height":540)"),
            std::string::npos);
  EXPECT_NE(
      log.find(
          R"("width":460,"height":580,"min_width":380,"min_height":480,"drag_height":38,"drag_right_inset":90})"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("link frame window=3 width=920 height=1160"), std::string::npos);
  EXPECT_NE(log.find(R"(link json {"type":"window_title","window":3,"title":"Perfil - Bruno"})"),
            std::string::npos);
  for (int w : {2, 3})
    EXPECT_NE(log.find(R"(link json {"type":"window_closed","window":)" + std::to_string(w) + "}"),
              std::string::npos);

  // What the game sent reached the backend.
  auto history = server().call("GET", std::string("/api/chat/") + kBrunoId, "",
                               {"Authorization: Bearer " + alice.token()});
  EXPECT_NE(history.body.find("oi do jogo"), std::string::npos) << history.body;
  auto profile = server().call("GET", std::string("/api/users/profile/") + kBrunoId, "",
                               {"Authorization: Bearer " + alice.token()});
  EXPECT_NE(profile.body.find(R"("content":"bom jogo")"), std::string::npos) << profile.body;

  // The game ended: the launcher ended the overlay host and reaped it (no process, not even a
  // zombie, with its id).
  const std::string launcher_text = alice.log();
  std::smatch started;
  ASSERT_TRUE(std::regex_search(launcher_text, started,
                                std::regex("Overlay UI host started.*pid=([0-9]+)")))
      << launcher_text;
  const std::string host_pid = started[1];
  EXPECT_TRUE(halvotest::wait_until([&] { return !fs::exists("/proc/" + host_pid); }, kLong));
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return alice.log().find("Game process exited") != std::string::npos; }, kLong))
      << alice.log();
  // It ended of its own accord on the launcher's request: status 0, no crash line of its own.
  const std::string ended = "Overlay UI host ended pid=" + host_pid + " status=0";
  EXPECT_TRUE(
      halvotest::wait_until([&] { return alice.log().find(ended) != std::string::npos; }, kLong))
      << alice.log();
  EXPECT_EQ(alice.log().find("CRITICAL FATAL PANIC"), std::string::npos) << alice.log();

  // The composed pictures, kept beside the other test artifacts.
  fs::create_directories(HALVO_ARTIFACTS_DIR);
  for (const char* name : {"friends", "chat", "profile", "status_line", "window-1"}) {
    const fs::path picture = pictures / (std::string(name) + ".png");
    ASSERT_TRUE(fs::exists(picture)) << name;
    EXPECT_EQ(halvotest::read_file(picture).substr(0, 8), "\x89PNG\r\n\x1a\n");
    fs::copy_file(picture,
                  fs::path(HALVO_ARTIFACTS_DIR) / ("overlay_game_" + std::string(name) + ".png"),
                  fs::copy_options::overwrite_existing);
  }
  alice.stop();
}

// Two friends, each with a launcher: Bruno's game hosts a UDP echo world and announces it; Alice's
// game asks its launcher to join Bruno and gets back a local address, where one datagram goes
// through both bridges (ICE over loopback, the devserver relaying the signals) to Bruno's world
// and its echo comes back.
TEST_F(OverlayGame, AFriendsGameJoinsAHostedWorldThroughTheSdk) {
  Launcher bruno(server(), "bruno", "bruno123");
  bruno.install_and_configure("host --echoes 1 --seconds 120");
  bruno.start_and_play();
  ASSERT_TRUE(
      halvotest::wait_until([&] { return bruno.game_log_has("hosting 127.0.0.1:"); }, kLong))
      << bruno.game_log() << bruno.log();
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return bruno.log().find("P2P: accepting friends into the hosted game") != std::string::npos;
      },
      kLong))
      << bruno.log();

  Launcher alice(server(), "alice", "alice123");
  alice.install_and_configure(std::string("join --friend ") + kBrunoId +
                              " --payload eco-de-alice --seconds 120");
  alice.start_and_play();
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return alice.game_log_has("echo round trip ") || alice.game_log_has("failed: "); },
      kLong))
      << alice.game_log() << alice.log() << "\n-- bruno --\n"
      << bruno.game_log() << bruno.log();
  const std::string joined = alice.game_log();
  EXPECT_TRUE(std::regex_search(
      joined,
      std::regex(
          "sdk "
          "\\{\"type\":\"join_ready\",\"request_id\":1,\"address\":\"127\\.0\\.0\\.1:[0-9]+\"\\}")))
      << joined;
  EXPECT_TRUE(
      std::regex_search(joined, std::regex("echo round trip 127\\.0\\.0\\.1:[0-9]+ eco-de-alice")))
      << joined << alice.log() << bruno.log();
  EXPECT_TRUE(halvotest::wait_until([&] { return bruno.game_log_has("host done"); }, kLong))
      << bruno.game_log();
  EXPECT_NE(bruno.game_log().find("echoed 12 bytes"), std::string::npos) << bruno.game_log();
  alice.stop();
  bruno.stop();
}

}  // namespace
