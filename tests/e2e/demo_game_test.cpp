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
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "core/content/marker.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "halvo_sdk/server_message.h"
#include "platform/local_socket.h"
#include "platform/socket_stream.h"
#include "support/child.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "ui/theme_colors.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
namespace platform = halvolauncher::platform;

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
// button is 21 px in from the window's right edge, 18 px down; its search field spans 34 to 328
// across and 119 to 149 down, its clear button near its right end.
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
# and shows it again at once; a click in its search field and keys typed there: the field's
# clear button, shown only while it holds text, appears
overlay_key
wait_overlay open
wheel 194 324 -120
mark 1
click 214 158
type zz
wait_change 1 298 122 26 24
save typed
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
  DemoPlay play(served, "--seconds 240",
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
  for (const char* name : {"open", "hidden", "typed", "closed"})
    fs::copy_file(
        out / (std::string(name) + ".png"),
        fs::path(HALVO_ARTIFACTS_DIR) / ("demo_game_overlay_" + std::string(name) + ".png"),
        fs::copy_options::overwrite_existing);
  play.stop();
}

// Stands in for the launcher's two ends for a game started on its own: the SDK endpoint (the
// hello welcomed, "open_overlay_ui" answered with the link's endpoint, "overlay_state" noted)
// and an overlay host that, after the game's link hello, sends what `host` writes; when `host`
// returns false the host ends the link, else the game does.
class StandInLauncher {
 public:
  using Host = std::function<bool(platform::Stream&)>;
  explicit StandInLauncher(Host host) {
    static int made = 0;
    const std::string suffix = std::to_string(::getpid()) + "-" + std::to_string(++made);
    auto sdk = platform::local_socket::Listener::create("demo-sdk-" + suffix);
    auto link = platform::local_socket::Listener::create("demo-link-" + suffix);
    EXPECT_TRUE(sdk && link);
    if (!sdk || !link) return;
    sdk_ = std::move(*sdk);
    link_ = std::move(*link);
    sdk_thread_ = std::thread([this] { serve_sdk(); });
    link_thread_ = std::thread([this, host = std::move(host)] { serve_link(host); });
  }
  ~StandInLauncher() {
    sdk_.shutdown();
    link_.shutdown();
    {
      std::lock_guard lock(mutex_);
      for (auto* s : open_) s->shutdown();
    }
    if (sdk_thread_.joinable()) sdk_thread_.join();
    if (link_thread_.joinable()) link_thread_.join();
  }
  std::vector<std::string> game_env() const {
    return {"HALVO_SDK_ENDPOINT=" + sdk_.path().string(), "HALVO_LAUNCHER_IPC_TOKEN=ipc-token",
            "HALVO_GAME_ID=" + std::string(kGame)};
  }
  bool hello_seen() const { return hello_seen_; }
  // The "open" of each "overlay_state" the game sent, in order.
  std::vector<bool> overlay_states() {
    std::lock_guard lock(mutex_);
    return overlay_states_;
  }

 private:
  static constexpr const char* kLinkToken = "link-token";

  // Keeps a serving thread's stream where the destructor can wake its reader, for as long as the
  // thread holds it.
  class Tracked {
   public:
    Tracked(StandInLauncher& owner, platform::Stream* s) : owner_(owner), s_(s) {
      std::lock_guard lock(owner_.mutex_);
      owner_.open_.push_back(s_);
    }
    ~Tracked() {
      std::lock_guard lock(owner_.mutex_);
      std::erase(owner_.open_, s_);
    }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

   private:
    StandInLauncher& owner_;
    platform::Stream* s_;
  };
  void serve_sdk() {
    auto stream = sdk_.accept();
    if (!stream) return;
    const Tracked tracked(*this, &*stream);
    auto hello = stream->read_line(halvo_sdk::kMaxLineBytes);
    if (!hello || !*hello) return;
    halvo_sdk::SdkUser user{"5b8e2f10-6c3a-4d7e-a1f9-3e2d4c5b6a01", "marina", "Marina Costa"};
    auto welcome = halvo_sdk::write_server_message(
        halvo_sdk::server::Welcome{halvo_sdk::kProtocolVersion, user});
    if (!welcome || !stream->write_all(*welcome)) return;
    for (;;) {
      auto line = stream->read_line(halvo_sdk::kMaxLineBytes);
      if (!line || !*line) return;
      auto message = halvo_sdk::read_client_message(**line);
      if (!message) continue;
      if (auto* state = std::get_if<halvo_sdk::client::OverlayState>(&*message)) {
        std::lock_guard lock(mutex_);
        overlay_states_.push_back(state->open);
      }
      if (auto* open = std::get_if<halvo_sdk::client::OpenOverlayUi>(&*message)) {
        auto answer = halvo_sdk::write_server_message(
            halvo_sdk::server::OverlayUi{open->request_id, link_.path().string(), kLinkToken});
        if (!answer || !stream->write_all(*answer)) return;
      }
    }
  }
  void serve_link(const Host& host) {
    auto stream = link_.accept();
    if (!stream) return;
    const Tracked tracked(*this, &*stream);
    halvo_sdk::LinkReader reader([&](std::span<char> b) -> std::optional<std::size_t> {
      auto got = stream->read_some(b.size());
      if (!got) return std::nullopt;
      std::copy(got->begin(), got->end(), b.begin());
      return got->size();
    });
    auto hello = reader.next();
    if (!hello || !*hello || !std::holds_alternative<halvo_sdk::LinkJson>(**hello)) return;
    auto read = halvo_sdk::read_game_message(std::get<halvo_sdk::LinkJson>(**hello).text);
    if (!read || !std::holds_alternative<halvo_sdk::overlay::Hello>(*read) ||
        std::get<halvo_sdk::overlay::Hello>(*read).token != kLinkToken)
      return;
    hello_seen_ = true;
    if (!host(*stream)) return stream->shutdown();
    // The game's input until it ends the link.
    for (auto m = reader.next(); m && *m; m = reader.next()) {
    }
  }

  platform::local_socket::Listener sdk_;
  platform::local_socket::Listener link_;
  std::mutex mutex_;
  std::vector<platform::Stream*> open_;
  std::vector<bool> overlay_states_;
  std::atomic<bool> hello_seen_{false};
  std::thread sdk_thread_;
  std::thread link_thread_;
};

void send_host(platform::Stream& s, const halvo_sdk::HostMessage& m) {
  auto bytes = halvo_sdk::encode_host_message(m);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(s.write_all(*bytes));
}
void send_frame(platform::Stream& s, halvo_sdk::FrameHeader h) {
  auto bytes = halvo_sdk::encode_link_frame(
      h, std::string(std::size_t(h.rect_width) * h.rect_height * 4, '\xff'));
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(s.write_all(*bytes));
}

int count_of(const std::string& text, const std::regex& pattern) {
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                           std::sregex_iterator()));
}

// An overlay host that claims a picture past the game's bound and opens more windows than the
// game keeps: the game keeps the picture it had, at most 16 windows and their pictures, and
// plays on.
TEST(DemoGame, AnOverlayHostPastTheGamesBoundsIsKeptWithinThem) {
  StandInLauncher launcher([](platform::Stream& s) {
    namespace ov = halvo_sdk::overlay;
    send_host(s, ov::WindowOpened{1, "Amigos", 8, 8, 8, 8, 4, 4});
    send_frame(s, {1, 8, 8, 0, 0, 8, 8});
    // 128 MiB of picture for one changed pixel.
    send_frame(s, {1, 8192, 4096, 0, 0, 1, 1});
    for (std::uint32_t w = 2; w <= 30; ++w) {
      send_host(s, ov::WindowOpened{w, "Chat", 2, 2, 2, 2, 1, 1});
      send_frame(s, {w, 2, 2, 0, 0, 2, 2});
    }
    // The last word, after which the game's state is what the host's messages left.
    send_host(s, ov::WindowClosed{2});
    return true;
  });
  halvotest::TempDir dir;
  const fs::path script = dir / "script.txt", out = dir / "pictures";
  halvotest::write_file(script,
                        "overlay_key\nwait_overlay open\nwait_window_closed 2\nsave flood\nquit\n");
  std::vector<std::string> env = launcher.game_env();
  env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "HALVO_DEMO_SCRIPT=" + script.string(),
                         "HALVO_DEMO_OUT=" + out.string()});
  fs::create_directories(dir / "game");
  const pid_t pid = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvo-example-game",
                                             {"--plain", "--seconds", "120"}, env, dir / "out.txt");
  EXPECT_EQ(halvotest::wait_exit(pid, kLong), 0) << halvotest::read_file(dir / "out.txt");
  const std::string log = halvotest::read_file(dir / "out.txt");
  EXPECT_TRUE(launcher.hello_seen());
  EXPECT_NE(log.find("script done"), std::string::npos) << log;

  const QImage first(QString::fromStdString((out / "flood-window-1.png").string()));
  EXPECT_EQ(first.size(), QSize(8, 8)) << log;
  EXPECT_EQ(count_of(log, std::regex("overlay window [0-9]+ opened")), 16) << log;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(out))
    pictures += e.path().filename().string().starts_with("flood-window-");
  // Window 2 was closed.
  EXPECT_EQ(pictures, 15);
}

// Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the game plays in the
// console as it always did: it opens no window (which would fail there) and ends after its run
// time.
TEST(DemoGame, PlaysInTheConsoleWithoutADisplay) {
  StandInLauncher launcher([](platform::Stream&) { return true; });
  halvotest::TempDir dir;
  std::vector<std::string> env = launcher.game_env();
  env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
  auto run = halvotest::run_program(fs::path(HALVO_BIN_DIR) / "halvo-example-game",
                                    {"--plain", "--seconds", "2"}, env, kLong);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("connected marina"), std::string::npos) << run.output;
}

// Started into a friend's world (the launcher's "+connect" and HALVO_JOIN_HOST), the game says
// whose world it plays in and hosts no world of its own, whichever of the two names the address.
TEST(DemoGame, StartedIntoAFriendsWorldItNamesTheHostAndHostsNothing) {
  struct Case {
    const char* how;
    std::vector<std::string> args, env;
  } cases[] = {
      {"+connect", {"+connect", "127.0.0.1:4567"}, {"HALVO_JOIN_HOST=bruno"}},
      {"HALVO_SERVER", {}, {"HALVO_SERVER=127.0.0.1:4567", "HALVO_JOIN_HOST=bruno"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    StandInLauncher launcher([](platform::Stream&) { return true; });
    std::vector<std::string> env = launcher.game_env();
    env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    env.insert(env.end(), c.env.begin(), c.env.end());
    // In a folder of the test's own: the game writes its save file below its working folder.
    halvotest::TempDir dir;
    std::string command = "cd \"$0\" && exec \"$1\" --seconds 2";
    for (const auto& a : c.args) command += " '" + a + "'";
    auto run = halvotest::run_program("/bin/sh",
                                      {"-c", command, dir.path().string(),
                                       (fs::path(HALVO_BIN_DIR) / "halvo-example-game").string()},
                                      env, kLong);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("joined bruno's world at 127.0.0.1:4567"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("connected marina"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("hosting "), std::string::npos) << run.output;
  }
}

// The overlay closes as the link says: every window minimised or a hand-over to the launcher
// hides it (the key shows it again, minimised windows too); the host's end of the link closes
// it. The launcher hears each change ("overlay_state").
TEST(DemoGame, ItsOverlayClosesAsTheLinkSays) {
  namespace ov = halvo_sdk::overlay;
  struct Case {
    const char* name;
    std::vector<halvo_sdk::HostMessage> after_first_frame;
    bool host_ends_link;
    const char* script;  // after the first frame of window 1
    std::vector<bool> states;
  };
  const std::vector<Case> cases = {
      {"every window minimised",
       {ov::WindowMinimized{1}},
       false,
       "wait_overlay hidden\noverlay_key\nwait_overlay open\n",
       {true, false, true}},
      {"a hand-over to the launcher",
       {ov::OpenLauncher{}},
       false,
       "wait_overlay hidden\noverlay_key\nwait_overlay open\n",
       {true, false, true}},
      {"the host ends the link", {}, true, "wait_overlay closed\n", {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInLauncher launcher([&c](platform::Stream& s) {
      send_host(s, ov::WindowOpened{1, "Amigos", 40, 30, 40, 30, 10, 10});
      send_frame(s, {1, 40, 30, 0, 0, 40, 30});
      for (const auto& m : c.after_first_frame) send_host(s, m);
      return !c.host_ends_link;
    });
    halvotest::TempDir dir;
    const fs::path script = dir / "script.txt";
    halvotest::write_file(script, std::string("overlay_key\nwait_frame 1\n") + c.script + "quit\n");
    std::vector<std::string> env = launcher.game_env();
    env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "HALVO_DEMO_SCRIPT=" + script.string()});
    auto run = halvotest::run_program(fs::path(HALVO_BIN_DIR) / "halvo-example-game",
                                      {"--plain", "--seconds", "120"}, env, kLong);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("script done"), std::string::npos) << run.output;
    if (c.host_ends_link) {
      EXPECT_NE(run.output.find("overlay link ended"), std::string::npos) << run.output;
    }
    // The last "overlay_state" may still be on its way when the game ends.
    EXPECT_TRUE(halvotest::wait_until([&] { return launcher.overlay_states() == c.states; }, 10s))
        << run.output;
  }
}

}  // namespace
