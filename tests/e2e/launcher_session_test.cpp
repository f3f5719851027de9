// The real launcher binary on the local backend: with a saved session it shows the user signed
// in, without one signed out; the start-up lines come in order; a second start hands over and
// exits; SIGTERM ends the run in order within the time limit.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "support/child.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LauncherSession : public ::testing::Test {
 protected:
  fs::path binary() const { return fs::path(HALVO_BIN_DIR) / "halvolauncher"; }
  std::vector<std::string> env() const {
    return {"HALVOLAUNCHER_CONFIG_PATH=" + (tmp / "config.json").string(),
            "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
            "HALVOLAUNCHER_TEST_ENV=1",
            "HOME=" + (tmp / "home").string(),
            "XDG_CONFIG_HOME=" + (tmp / "home/.config").string(),
            "XDG_DATA_HOME=" + (tmp / "home/.local/share").string(),
            "XDG_RUNTIME_DIR=" + (tmp / "run").string(),
            "QT_QPA_PLATFORM=offscreen",
            "SPDLOG_LEVEL=debug"};
  }
  void write_config(bool with_session) {
    nlohmann::json cfg = {{"api_url", server.base_url()}, {"setup_completed", true}};
    if (with_session) {
      const std::string token = server.login("alice", "alice123");
      auto me = server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token});
      ASSERT_EQ(me.status, 200) << me.body;
      auto body = nlohmann::json::parse(me.body);
      cfg["auth_token"] = token;
      cfg["auth_user"] = body.contains("user") ? body["user"] : body;
    }
    std::ofstream(tmp / "config.json") << cfg.dump(2);
  }
  pid_t start(const std::vector<std::string>& args = {}) {
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    return halvotest::start_program(binary(), args, env(), tmp / "out.txt");
  }
  bool wait_for_log(const std::string& needle, std::chrono::milliseconds limit = 30s) {
    return halvotest::wait_until(
        [&] { return halvotest::launcher_log_text(logs).find(needle) != std::string::npos; },
        limit);
  }
  // Positions of the needles in the log; each must follow the one before.
  void expect_in_order(const std::vector<std::string>& needles) {
    const std::string text = halvotest::launcher_log_text(logs);
    std::size_t at = 0;
    for (const auto& n : needles) {
      const auto found = text.find(n, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << n << "\n" << text;
      at = found + n.size();
    }
  }
  bool requested(const std::string& path) const {
    for (const auto& r : server.requests())
      if (r.value("path", "") == path) return true;
    return false;
  }
  // Sends SIGTERM; the process must end with 0 within the runtime's 2 s limit plus start-up slack
  // (under the race detector, drawing with software OpenGL on a render thread, a window's end
  // alone takes seconds: the bound there only tells a stop from a hang).
  void stop(pid_t pid) {
#if defined(__SANITIZE_THREAD__)
    constexpr auto kBound = 20s;
#else
    constexpr auto kBound = 5s;
#endif
    kill(pid, SIGTERM);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = halvotest::wait_exit(pid, kBound * 2);
    EXPECT_EQ(status, 0) << halvotest::read_file(tmp / "out.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kBound);
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
};

TEST_F(LauncherSession, WithASavedSessionTheUserIsSignedInAndStaysSo) {
  write_config(true);
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("Account state applied signed_in=true"))
      << halvotest::launcher_log_text(logs);
  // The session check answers 200: the backend saw the token once and the user stays signed in.
  ASSERT_TRUE(halvotest::wait_until([&] { return requested("/api/users/me"); }, 10s));
  stop(pid);
  expect_in_order({"HalvoLauncher logging initialized successfully",
                   "Starting HalvoLauncher v0.3.19", "Account state applied signed_in=false",
                   "Account state applied signed_in=true", "Termination signal received",
                   "Event loop stopped; shutting down HalvoLauncher"});
  EXPECT_EQ(halvotest::launcher_log_text(logs).find("signed out"), std::string::npos);
}

TEST_F(LauncherSession, WithoutASessionTheUserIsSignedOutAndNoSessionIsChecked) {
  write_config(false);
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("Account state applied signed_in=false"));
  // A check would be started with the account state, and the clean shut-down lets running work
  // finish: once stop() returned, every request the launcher made has reached the backend.
  stop(pid);
  const std::string text = halvotest::launcher_log_text(logs);
  EXPECT_EQ(text.find("signed_in=true"), std::string::npos);
  for (const auto& r : server.requests()) EXPECT_NE(r.value("path", ""), "/api/users/me");
}

TEST_F(LauncherSession, WithoutASessionTheLoginWindowIsShown) {
  write_config(false);
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("LoginWindow shown successfully")) << halvotest::launcher_log_text(logs);
  stop(pid);
  EXPECT_EQ(halvotest::launcher_log_text(logs).find("Failed to instantiate LoginWindow"),
            std::string::npos);
}

// A first start (setup not completed) shows the setup wizard in place of the launcher's windows.
TEST_F(LauncherSession, AFirstStartShowsTheSetupWizard) {
  std::ofstream(tmp / "config.json")
      << nlohmann::json{{"api_url", server.base_url()}, {"setup_completed", false}}.dump(2);
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("SetupWizardWindow shown first_start=true"))
      << halvotest::launcher_log_text(logs);
  stop(pid);
  const std::string text = halvotest::launcher_log_text(logs);
  EXPECT_EQ(text.find("LoginWindow shown successfully"), std::string::npos) << text;
  EXPECT_EQ(text.find("Falha ao instanciar SetupWizardWindow"), std::string::npos);
}

TEST_F(LauncherSession, ARefusedSessionSignsOut) {
  write_config(true);
  server.add_fault({{"path", "/api/users/me"}, {"status", 401}});
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("Stored session was refused by the backend; signed out"))
      << halvotest::launcher_log_text(logs);
  ASSERT_TRUE(wait_for_log("Account state applied signed_in=false\n", 5s));
  stop(pid);
  expect_in_order({"Account state applied signed_in=true", "Stored session was refused",
                   "Account state applied signed_in=false"});
}

TEST_F(LauncherSession, ASecondStartHandsOverAndExits) {
  write_config(false);
  pid_t first = start();
  ASSERT_TRUE(wait_for_log("Account state applied"));
  auto second = halvotest::run_program(binary(), {}, env(), 30s);
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(wait_for_log(
      "Another instance of HalvoLauncher is already running. Notified and exiting gracefully."));
  stop(first);
}

}  // namespace
