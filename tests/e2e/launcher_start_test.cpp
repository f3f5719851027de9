// Starting the real launcher binary: it writes today's log file with the first line and the
// start line, and a SIGTERM ends it cleanly with status 0.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string today_log_text(const fs::path& dir) {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with("halvolauncher.log."))
      all += halvotest::read_file(e.path());
  return all;
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return pred();
}

// Waits for the child; kills it when it does not end in time. Returns the wait status or -1.
int wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(LauncherStart, WritesTodaysLogAndQuitsCleanlyOnSigterm) {
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  ASSERT_TRUE(fs::exists(binary)) << binary;

  halvotest::ScopedEnv logs_env("HALVOLAUNCHER_LOGS_DIR", logs.c_str());
  halvotest::ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
  halvotest::ScopedEnv home("HOME", (tmp / "home").c_str());
  halvotest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  halvotest::ScopedEnv filter("SPDLOG_LEVEL", nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = (tmp / "stdout.txt").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string arg0 = binary.string();
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, arg0.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  const bool started = wait_until(
      [&] {
        return today_log_text(logs).find("Starting HalvoLauncher v0.3.19") != std::string::npos;
      },
      30s);
  // The launcher catches SIGTERM before it writes the start line.
  kill(pid, SIGTERM);
  int status = wait_for_exit(pid, 30s);
  ASSERT_TRUE(started) << today_log_text(logs) << halvotest::read_file(out);
  ASSERT_NE(status, -1) << "launcher did not end after SIGTERM";
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(logs)) files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  const std::string name = files.front().filename().string();
  EXPECT_TRUE(name.starts_with("halvolauncher.log.")) << name;
  EXPECT_EQ(name.size(), std::string("halvolauncher.log.YYYY-MM-DD").size()) << name;

  const std::string text = today_log_text(logs);
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("HalvoLauncher logging initialized successfully"), std::string::npos)
      << first;
  EXPECT_NE(first.find("version=\"0.3.19\""), std::string::npos) << first;
  EXPECT_NE(first.find("log_dir=\"" + logs.string() + "\""), std::string::npos) << first;
  EXPECT_LT(text.find("HalvoLauncher logging initialized successfully"),
            text.find("Starting HalvoLauncher v0.3.19"));
  // Shut-down flushed the writer: the last line made it to the file.
  EXPECT_NE(text.find("Event loop stopped; shutting down HalvoLauncher"), std::string::npos)
      << text;
}

}  // namespace
