// The demo game end to end: the real launcher binary on the local backend with the demo data
// plays Nebula Drift (the SDK example game) as an installed game ("--launch") for an account
// that holds none of its achievements. The game hosts a world that the launcher accepts friends
// into, stores its stats with one achievement and then another, and keeps a save file; when it
// exits, the launcher uploads that file by the demo data's cloud-save rule. In its window (the
// offscreen platform) the game's overlay key opens the launcher's overlay over its scene.
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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
#include "ui/theme_colors.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr const char* kGame = "nebula-drift";
constexpr auto kLong = 120s;

std::string hex_of(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Marina's launcher with Nebula Drift installed from the served release and played with
// `launch_options`: its own home, runtime folder, logs and configuration. The game's process
// gets the launcher's environment, `extra_env` included.
class DemoPlay {
 public:
  DemoPlay(const halvotest::GameServer& served, const std::string& launch_options,
           std::vector<std::string> extra_env = {})
      : server_(served.server()) {
    fs::create_directories(game_dir() / "bin");
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo-example-game", game_dir() / "bin/nebula-drift");
    halvolauncher::core::content::write_installed_marker(game_dir(), "1.2.0");
    token_ = server_.login("marina", "marina123");
    auto me = server_.call("GET", "/api/users/me", "", bearer());
    EXPECT_EQ(me.status, 200) << me.body;
    json user = json::parse(me.body);
    if (user.contains("user")) user = json(user["user"]);
    json cfg = {{"api_url", server_.base_url()},
                {"setup_completed", true},
                {"auth_token", token_},
                {"auth_user", user},
                {"server_url", server_.base_url()},
                {"selected_game_id", kGame},
                {"install_dir", library().string()},
                {"library_folders",
                 {{{"path", library().string()}, {"label", "Biblioteca"}, {"is_default", true}}}},
                {"game_settings", {{kGame, {{"launch_options", launch_options}}}}}};
    std::ofstream(dir_ / "config.json") << cfg.dump(2);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    env_ = {"HALVOLAUNCHER_CONFIG_PATH=" + (dir_ / "config.json").string(),
            "HALVOLAUNCHER_LOGS_DIR=" + logs().string(),
            "HALVOLAUNCHER_TEST_ENV=1",
            "HOME=" + (dir_ / "home").string(),
            "XDG_CONFIG_HOME=" + (dir_ / "home/.config").string(),
            "XDG_DATA_HOME=" + (dir_ / "home/.local/share").string(),
            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
            "QT_QPA_PLATFORM=offscreen",
            "SPDLOG_LEVEL=debug"};
    env_.insert(env_.end(), extra_env.begin(), extra_env.end());
  }
  ~DemoPlay() {
    if (pid_ > 0) stop();
  }

  const fs::path& dir() const { return dir_.path(); }
  fs::path library() const { return dir_ / "library"; }
  fs::path game_dir() const { return library() / kGame; }
  fs::path logs() const { return dir_ / "logs"; }
  std::vector<std::string> bearer() const { return {"Authorization: Bearer " + token_}; }
  std::string game_log() const { return halvotest::read_file(game_log_path()); }
  bool game_log_has(const std::string& needle) const {
    return game_log().find(needle) != std::string::npos;
  }
  std::string launcher_log() const { return halvotest::launcher_log_text(logs()); }

  // Starts the launcher with "--launch", the way a desktop shortcut plays a game.
  void start() {
    pid_ = halvotest::start_program(launcher(), {"--launch", kGame}, env_, dir_ / "out.txt");
    // A "--launch" play waits for the selected game's status check, which may still run when
    // the start's own play is due: hand the play over again until the game runs.
    for (int attempt = 0; attempt < 6 && !fs::exists(game_log_path()); ++attempt)
      if (!halvotest::wait_until([&] { return fs::exists(game_log_path()); }, 10s)) {
        auto handed = halvotest::run_program(launcher(), {"--launch", kGame}, env_, 30s);
        EXPECT_EQ(handed.status, 0) << handed.output;
      }
  }
  void stop() {
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(std::exchange(pid_, -1), 30s), 0)
        << halvotest::read_file(dir_ / "out.txt");
  }

 private:
  static fs::path launcher() { return fs::path(HALVO_BIN_DIR) / "halvolauncher"; }
  fs::path game_log_path() const { return logs() / "games" / (std::string(kGame) + ".log"); }

  const halvotest::DevServer& server_;
  halvotest::TempDir dir_;
  std::string token_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
};

void serve_nebula_drift(halvotest::GameServer& served) {
  served.pack(kGame, "1.2.0", {{"bin/nebula-drift", "@bin:halvo-example-game"}},
              "bin/nebula-drift");
}

TEST(DemoGame, UnlocksAchievementsHostsAWorldAndItsSaveReachesTheCloud) {
  halvotest::GameServer served({{kGame, "Nebula Drift", false, std::nullopt, {}}});
  serve_nebula_drift(served);
  const halvotest::DevServer& server = served.server();

  // Marina owns Nebula Drift and has played none of it: her launcher has it installed.
  DemoPlay play(served, "--seconds 14");
  const fs::path game_dir = play.game_dir();
  const std::vector<std::string> bearer = play.bearer();
  auto held = json::parse(server.call("GET", std::string("/api/stats/") + kGame, "", bearer).body);
  ASSERT_TRUE(held["achievements"].empty()) << held.dump();
  auto game_log = [&] { return play.game_log(); };
  auto launcher_log = [&] { return play.launcher_log(); };
  play.start();

  // The world is hosted and the launcher accepts friends into it.
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return game_log().find("hosting 127.0.0.1:") != std::string::npos; }, kLong))
      << game_log() << launcher_log();
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        return launcher_log().find("P2P: accepting friends into the hosted game") !=
               std::string::npos;
      },
      kLong))
      << launcher_log();

  // The game ran its time and ended; then its save file went to the cloud.
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return launcher_log().find("Game process exited") != std::string::npos; }, kLong))
      << game_log() << launcher_log();
  const std::string played = game_log();
  for (const char* line :
       {"connected marina", "stored stats with first_flight", "stored stats with dying_sun"})
    EXPECT_NE(played.find(line), std::string::npos) << line << "\n" << played;
  // The launcher answered each store with what it unlocked.
  for (const char* unlocked : {"first_flight", "dying_sun"})
    EXPECT_NE(played.find(std::string(R"("api_name":")") + unlocked), std::string::npos)
        << unlocked << "\n"
        << played;

  const std::string save = halvotest::read_file(game_dir / "saves/slot1.sav");
  ASSERT_NE(save.find("Nebula Drift"), std::string::npos) << save;
  EXPECT_FALSE(fs::exists(game_dir / "saves/slot1.sav.part"));
  json cloud;
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        cloud = json::parse(
            server.call("GET", std::string("/__devserver/cloud/files/marina/") + kGame).body);
        return cloud.contains("0/slot1.sav");
      },
      kLong))
      << cloud.dump() << launcher_log();
  EXPECT_EQ(cloud.size(), 1u) << cloud.dump();
  EXPECT_EQ(cloud["0/slot1.sav"].value("content_hex", ""), hex_of(save)) << cloud.dump();

  // The backend holds both achievements and the stats of the second store.
  auto stats = json::parse(server.call("GET", std::string("/api/stats/") + kGame, "", bearer).body);
  EXPECT_EQ(stats["achievements"].get<std::set<std::string>>(),
            (std::set<std::string>{"dying_sun", "first_flight"}))
      << stats.dump();
  EXPECT_EQ(stats["stats"].value("systems_visited", 0.0), 3.0) << stats.dump();
  EXPECT_GT(stats["stats"].value("flight_hours", 0.0), 0.0) << stats.dump();

  play.stop();
}

// The game's own steps (HALVO_DEMO_SCRIPT): positions are the game window's logical pixels. The
// game places the host's first window, the friends window (340 x 600), at 24, 24; its close
// button is 21 px in from the window's right edge, 18 px down.
constexpr int kFriendsX = 24, kFriendsY = 24, kFriendsWidth = 340, kFriendsHeight = 600;
constexpr const char* kOverlayScript =
    R"(# Shift+Tab opens the overlay: the friends window composed over the scene
overlay_key
wait_overlay open
wait_frame 1
save open
# Shift+Tab again hides it; the link stays
overlay_key
wait_overlay hidden
save hidden
# and shows it again at once; wheel and keys go to the window under the pointer and in focus
overlay_key
wait_overlay open
wheel 194 324 -120
type ola
# the friends window's close button: the host closes it, the link says so, the overlay closes
click 343 42
wait_window_closed 1
wait_overlay closed
save closed
wait_file host-ended
quit
)";

// The pixels of the game's picture inside the friends window's place that equal `colour`.
int pixels_of(const QImage& picture, QRgb colour) {
  int n = 0;
  for (int y = kFriendsY; y < kFriendsY + kFriendsHeight && y < picture.height(); ++y)
    for (int x = kFriendsX; x < kFriendsX + kFriendsWidth && x < picture.width(); ++x)
      n += picture.pixel(x, y) == colour;
  return n;
}

// Shift+Tab in the game's window opens the launcher's overlay: the host starts, its friends
// window is composed over the game's scene, the key hides and shows it, the game's pointer,
// wheel and key input reach it, and its close button (a click in the game's window) closes it on
// the host, after which the game ends the link and the host ends.
TEST(DemoGame, ItsOverlayKeyOpensTheLauncherOverlayOverItsScene) {
  halvotest::GameServer served({{kGame, "Nebula Drift", false, std::nullopt, {}}});
  serve_nebula_drift(served);
  halvotest::TempDir scratch;
  const fs::path script = scratch / "script.txt", out = scratch / "pictures";
  halvotest::write_file(script, kOverlayScript);
  DemoPlay play(served, "--seconds 600",
                {"HALVO_DEMO_SCRIPT=" + script.string(), "HALVO_DEMO_OUT=" + out.string()});
  play.start();

  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return play.game_log_has("wait_file host-ended") || play.game_log_has("script failed");
      },
      kLong))
      << play.game_log() << play.launcher_log();
  ASSERT_FALSE(play.game_log_has("script failed")) << play.game_log() << play.launcher_log();
  const std::string log = play.game_log();
  for (const char* line :
       {"overlay requested", "overlay link connected", "overlay open",
        "overlay window 1 opened at 24,24", "overlay window 1 drawn", "overlay hidden",
        "overlay window 1 closed", "overlay link closed", "overlay closed"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // One host served the whole play (shown again without a new one), and it ended once the game
  // closed the link, while the game still runs.
  const std::string launcher_text = play.launcher_log();
  std::smatch started;
  ASSERT_TRUE(std::regex_search(launcher_text, started,
                                std::regex("Overlay UI host started.*pid=([0-9]+)")))
      << launcher_text;
  const std::string host_pid = started[1];
  EXPECT_TRUE(halvotest::wait_until([&] { return !fs::exists("/proc/" + host_pid); }, kLong));
  EXPECT_EQ(launcher_text.find("Overlay UI host started", started.position(0) + 1),
            std::string::npos)
      << launcher_text;
  EXPECT_EQ(play.launcher_log().find("Overlay link closed on a bad message"), std::string::npos)
      << play.launcher_log();
  EXPECT_NE(play.launcher_log().find("In-game overlay state changed"), std::string::npos);
  halvotest::write_file(out / "host-ended", "");
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return play.launcher_log().find("Game process exited") != std::string::npos; }, kLong))
      << play.game_log() << play.launcher_log();
  EXPECT_TRUE(play.game_log_has("script done")) << play.game_log();

  // The composed picture: the friends window's opaque pixels exactly where the game placed it,
  // its frame in the overlay's colour; neither once it is hidden or closed.
  const QImage open(QString::fromStdString((out / "open.png").string()));
  const QImage window(QString::fromStdString((out / "open-window-1.png").string()));
  const QImage hidden(QString::fromStdString((out / "hidden.png").string()));
  const QImage closed(QString::fromStdString((out / "closed.png").string()));
  ASSERT_FALSE(open.isNull());
  ASSERT_EQ(window.size(), QSize(kFriendsWidth, kFriendsHeight));
  ASSERT_FALSE(hidden.isNull());
  ASSERT_FALSE(closed.isNull());
  int opaque = 0, same = 0;
  for (int y = 0; y < window.height(); y += 7)
    for (int x = 0; x < window.width(); x += 7) {
      const QRgb p = window.pixel(x, y);
      if (qAlpha(p) != 255) continue;
      ++opaque;
      same += open.pixel(kFriendsX + x, kFriendsY + y) == p;
    }
  EXPECT_GT(opaque, 1000);
  EXPECT_EQ(same, opaque);
  const QRgb bar = halvolauncher::ui::colors::kBar;
  EXPECT_GT(pixels_of(open, bar), 1000);
  EXPECT_EQ(pixels_of(hidden, bar), 0);
  EXPECT_EQ(pixels_of(closed, bar), 0);

  fs::create_directories(HALVO_ARTIFACTS_DIR);
  for (const char* name : {"open", "hidden", "closed"})
    fs::copy_file(
        out / (std::string(name) + ".png"),
        fs::path(HALVO_ARTIFACTS_DIR) / ("demo_game_overlay_" + std::string(name) + ".png"),
        fs::copy_options::overwrite_existing);
  play.stop();
}

}  // namespace
