// The demo game end to end: the real launcher binary on the local backend with the demo data
// plays Nebula Drift (the SDK example game) as an installed game ("--launch") for an account
// that holds none of its achievements. The game hosts a world that the launcher accepts friends
// into, stores its stats with one achievement and then another, and keeps a save file; when it
// exits, the launcher uploads that file by the demo data's cloud-save rule.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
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

TEST(DemoGame, UnlocksAchievementsHostsAWorldAndItsSaveReachesTheCloud) {
  halvotest::GameServer served({{kGame, "Nebula Drift", false, std::nullopt, {}}});
  served.pack(kGame, "1.2.0", {{"bin/nebula-drift", "@bin:halvo-example-game"}},
              "bin/nebula-drift");
  const halvotest::DevServer& server = served.server();

  // Marina owns Nebula Drift and has played none of it: her launcher has it installed.
  halvotest::TempDir dir;
  const fs::path logs = dir / "logs", library = dir / "library";
  const fs::path game_dir = library / kGame;
  fs::create_directories(game_dir / "bin");
  fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo-example-game", game_dir / "bin/nebula-drift");
  halvolauncher::core::content::write_installed_marker(game_dir, "1.2.0");
  const std::string token = server.login("marina", "marina123");
  const std::vector<std::string> bearer = {"Authorization: Bearer " + token};
  auto me = server.call("GET", "/api/users/me", "", bearer);
  ASSERT_EQ(me.status, 200) << me.body;
  auto user = json::parse(me.body);
  if (user.contains("user")) user = json(user["user"]);
  auto held = json::parse(server.call("GET", std::string("/api/stats/") + kGame, "", bearer).body);
  ASSERT_TRUE(held["achievements"].empty()) << held.dump();
  json cfg = {{"api_url", server.base_url()},
              {"setup_completed", true},
              {"auth_token", token},
              {"auth_user", user},
              {"server_url", server.base_url()},
              {"selected_game_id", kGame},
              {"install_dir", library.string()},
              {"library_folders",
               {{{"path", library.string()}, {"label", "Biblioteca"}, {"is_default", true}}}},
              {"game_settings", {{kGame, {{"launch_options", "--seconds 14"}}}}}};
  std::ofstream(dir / "config.json") << cfg.dump(2);
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  const std::vector<std::string> env = {
      "HALVOLAUNCHER_CONFIG_PATH=" + (dir / "config.json").string(),
      "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
      "HALVOLAUNCHER_TEST_ENV=1",
      "HOME=" + (dir / "home").string(),
      "XDG_CONFIG_HOME=" + (dir / "home/.config").string(),
      "XDG_DATA_HOME=" + (dir / "home/.local/share").string(),
      "XDG_RUNTIME_DIR=" + (dir / "run").string(),
      "QT_QPA_PLATFORM=offscreen",
      "SPDLOG_LEVEL=debug"};
  const fs::path launcher = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  const fs::path game_log_path = logs / "games" / (std::string(kGame) + ".log");
  auto game_log = [&] { return halvotest::read_file(game_log_path); };
  auto launcher_log = [&] { return halvotest::launcher_log_text(logs); };

  pid_t pid = halvotest::start_program(launcher, {"--launch", kGame}, env, dir / "out.txt");
  // A "--launch" play waits for the selected game's status check, which may still run when the
  // start's own play is due: hand the play over again until the game runs.
  for (int attempt = 0; attempt < 6 && !fs::exists(game_log_path); ++attempt)
    if (!halvotest::wait_until([&] { return fs::exists(game_log_path); }, 10s)) {
      auto handed = halvotest::run_program(launcher, {"--launch", kGame}, env, 30s);
      EXPECT_EQ(handed.status, 0) << handed.output;
    }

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

  ::kill(pid, SIGTERM);
  EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0) << halvotest::read_file(dir / "out.txt");
}

}  // namespace
