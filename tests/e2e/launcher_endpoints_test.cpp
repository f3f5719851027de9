// The real launcher binary on its local endpoints: a self-update's swap and restart, after which
// the new process serves the game SDK although the previous one let its SDK endpoint go only
// after the instance pipe; and a client that connects to the instance pipe and sends nothing,
// which neither keeps a second start from being served nor SIGTERM from ending the launcher.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/instance/instance_pipe.h"
#include "core/self_update.h"
#include "game_session/process.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"
#include "platform/local_socket.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace ls = halvolauncher::platform::local_socket;
namespace instance = halvolauncher::core::instance;
namespace self_update = halvolauncher::core::self_update;
using namespace std::chrono_literals;

namespace {

// The launcher's environment (support/child.h) set in this process too, so that a launcher this
// process starts itself (the update's restart) and its endpoints share it.
class LauncherEnvironment {
 public:
  LauncherEnvironment(const fs::path& dir, const fs::path& logs) {
    for (const std::string& entry : halvotest::launcher_env(dir, logs)) {
      const auto eq = entry.find('=');
      env_.push_back(std::make_unique<halvotest::ScopedEnv>(entry.substr(0, eq),
                                                            entry.substr(eq + 1).c_str()));
    }
    env_.push_back(std::make_unique<halvotest::ScopedEnv>("HALVOLAUNCHER_PROFILE", nullptr));
  }

 private:
  std::vector<std::unique_ptr<halvotest::ScopedEnv>> env_;
};

// The process at the other end of a local socket.
pid_t peer_pid(const halvolauncher::platform::Stream& stream) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(stream.native_handle(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.pid;
}

// Processes running `program` (the copy this test made), for the clean-up after a failure.
std::vector<pid_t> processes_of(const fs::path& program) {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink(e.path() / "exe", ec);
    if (!ec && exe == program) out.push_back(std::stoi(name));
  }
  return out;
}

TEST(LauncherEndpoints, AfterASelfUpdateTheRestartedLauncherAnswersAGamesHello) {
  halvotest::DevServer api;
  halvotest::DevServer updates(halvotest::DevServerOptions{
      .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  const fs::path launcher = tmp / "bin/halvolauncher";
  fs::create_directories(launcher.parent_path());
  fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvolauncher", launcher);
  const nlohmann::json release{
      {"version", "0.3.20"},
      {"package_file", (fs::path(HALVO_BIN_DIR) / "halvolauncher").string()}};
  ASSERT_EQ(updates.call("POST", "/__devserver/launcher-release", release.dump()).status, 204);
  std::ofstream(tmp / "config.json") << nlohmann::json{
      {"api_url", api.base_url()},
      {"update_url", updates.base_url()},
      {"update_ca_file", updates.ca_file()},
      {"auto_update", false},
      {"setup_completed", true}}.dump();
  LauncherEnvironment env(tmp.path(), logs);

  // This process stands in for the launcher being replaced: it owns the instance pipe and the
  // game SDK endpoint while the update is applied.
  auto old_instance = std::make_optional(ls::Listener::create(instance::pipe_name().value()));
  ASSERT_TRUE(*old_instance) << old_instance->error().chain();
  const std::string sdk_name = halvolauncher::game_session::sdk_endpoint_name();
  auto old_sdk = std::make_optional(ls::Listener::create(sdk_name));
  ASSERT_TRUE(*old_sdk) << old_sdk->error().chain();

  self_update::UpdateSource source;
  source.base_url = updates.base_url();
  source.ca_file = updates.ca_file();
  source.loopback = true;
  source.target = launcher;
  auto found = self_update::fetch_manifest(source);
  ASSERT_TRUE(found && *found) << (found ? "no update found" : found.error().chain());
  const std::vector<std::string> restart_args{"--silent"};
  const auto applied = self_update::download_and_apply(**found, {}, restart_args, source);
  ASSERT_TRUE(applied.ok()) << (applied.error ? applied.error->chain() : "stopped");
  // The restarted launcher's own check finds nothing to install again.
  updates.call("DELETE", "/__devserver/launcher-release");

  // The instance pipe goes first; the SDK endpoint only once the new launcher went on with its
  // start-up (it waits for it, or it has started the SDK server without it).
  old_instance.reset();
  const bool went_on = halvotest::wait_until(
      [&] {
        const std::string text = halvotest::launcher_log_text(logs);
        return text.find("Waiting for the previous launcher to release the game SDK endpoint") !=
                   std::string::npos ||
               text.find("Game SDK server disabled") != std::string::npos;
      },
      30s);
  old_sdk.reset();

  std::optional<halvolauncher::platform::Stream> game;
  halvotest::wait_until(
      [&] {
        auto connected = ls::connect(sdk_name);
        if (connected && peer_pid(*connected) != getpid()) game = std::move(*connected);
        return game.has_value();
      },
      20s);
  std::optional<halvo_sdk::ServerMessage> answer;
  pid_t new_launcher = -1;
  if (game) {
    new_launcher = peer_pid(*game);
    halvo_sdk::client::Hello hello{1, "not-a-token", "the-mirehold", "test"};
    ASSERT_TRUE(game->write_all(halvo_sdk::write_client_message(hello).value()));
    ASSERT_TRUE(game->set_receive_timeout(20s));
    auto line = game->read_line(64 * 1024);
    if (line && *line) {
      auto message = halvo_sdk::read_server_message(**line);
      if (message) answer = *message;
    }
  }
  int new_launcher_exit = 0;
  if (new_launcher > 0) {
    kill(new_launcher, SIGTERM);
    new_launcher_exit = halvotest::wait_exit(new_launcher, 30s);
  }
  for (pid_t pid : processes_of(launcher)) {
    kill(pid, SIGKILL);
    halvotest::wait_exit(pid, 10s);
  }
  // Read once the launchers have ended: their log writer has written every line by then.
  const std::string text = halvotest::launcher_log_text(logs);
  EXPECT_EQ(new_launcher_exit, 0) << text;

  EXPECT_TRUE(went_on) << text;
  ASSERT_TRUE(game) << "nothing serves the game SDK endpoint after the restart\n" << text;
  ASSERT_TRUE(answer) << "the restarted launcher did not answer the hello\n" << text;
  // No game runs in the new launcher: the hello is answered with its refusal.
  EXPECT_TRUE(std::holds_alternative<halvo_sdk::server::Rejected>(*answer)) << text;
  EXPECT_NE(text.find("Game SDK server listening"), std::string::npos) << text;
  EXPECT_EQ(text.find("Game SDK server disabled"), std::string::npos) << text;
}

// A client on the instance pipe that sends nothing: a second start is still served (SHOW) and a
// SIGTERM still ends the launcher with status 0 while that client stays connected.
TEST(LauncherEndpoints, AnIdleInstancePipeClientHoldsNeitherASecondStartNorSigterm) {
  halvotest::DevServer api;
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  std::ofstream(tmp / "config.json")
      << nlohmann::json{{"api_url", api.base_url()}, {"setup_completed", true}}.dump();
  const std::vector<std::string> env = halvotest::launcher_env(tmp.path(), logs);
  const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  const pid_t pid = halvotest::start_program(binary, {"--silent"}, env, tmp / "out.txt");
  ASSERT_GT(pid, 0);
  const bool listening = halvotest::wait_until(
      [&] {
        return halvotest::launcher_log_text(logs).find("Game SDK server listening") !=
               std::string::npos;
      },
      30s);

  std::optional<halvolauncher::platform::Stream> idle;
  {
    LauncherEnvironment same(tmp.path(), logs);
    auto connected = ls::connect(instance::pipe_name().value());
    if (connected) idle = std::move(*connected);
  }
  const auto second = halvotest::run_program(binary, {}, env, 20s);
  const bool shown = halvotest::wait_until(
      [&] {
        return halvotest::launcher_log_text(logs).find(
                   "Received SHOW command from another instance") != std::string::npos;
      },
      10s);
  kill(pid, SIGTERM);
  const int status = halvotest::wait_exit(pid, 30s);
  const std::string text = halvotest::launcher_log_text(logs);
  ASSERT_TRUE(listening) << text;
  ASSERT_TRUE(idle) << "could not connect to the instance pipe";
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(shown) << text;
  EXPECT_EQ(status, 0) << "SIGTERM did not end the launcher while the idle client stayed\n" << text;
}

}  // namespace
