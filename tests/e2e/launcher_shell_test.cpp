// The real launcher binary: "--apply-installer-options" writes the configuration and the
// autostart entry and ends with status 0 (also when it fails), and a second start hands over
// to the running launcher and exits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both tests start the real binary with its home, XDG folders and logs below temporary folders
// made anew for each test, so no settings or running instance of the user's take part.
class LauncherShell : public ::testing::Test {
 protected:
  // The XDG rules want the runtime folder open to its owner alone.
  void SetUp() override { ::chmod(runtime_.path().c_str(), 0700); }

  std::vector<std::string> env() const {
    return {"HOME=" + home_.path().string(),
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
            "XDG_RUNTIME_DIR=" + runtime_.path().string(),
            "HALVOLAUNCHER_LOGS_DIR=" + (home_ / "logs").string(),
            "HALVOLAUNCHER_DISABLE_VAULT=1",
            "QT_QPA_PLATFORM=offscreen"};
  }

  const fs::path binary_ = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  halvotest::TempDir home_;
  halvotest::TempDir runtime_;
};

TEST_F(LauncherShell, ApplyInstallerOptions) {
  const fs::path config = home_ / "config.json";
  auto env = this->env();
  // This entry has to stay last: the failing case below replaces it through env.back().
  env.push_back("HALVOLAUNCHER_CONFIG_PATH=" + config.string());
  // One switch is given as a word and the other as a digit: "0" must come out as false in both the
  // file and the log line.
  auto r = halvotest::run_program(
      binary_, {"--apply-installer-options", "--autostart=true", "--auto-update=0"}, env, 30s);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string cfg = halvotest::read_file(config);
  EXPECT_NE(cfg.find("\"setup_completed\": true"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("\"start_with_system\": true"), std::string::npos);
  EXPECT_NE(cfg.find("\"auto_update\": false"), std::string::npos);
  // The closing newline is part of the match, so the entry may pass no argument after "--silent".
  EXPECT_NE(halvotest::read_file(home_ / ".config/autostart/HalvoLauncher.desktop")
                .find("Exec=\"" + binary_.string() + "\" \"--silent\"\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("Installer options applied autostart=true auto_update=false"),
            std::string::npos)
      << r.output;

  // A configuration that cannot be saved: logged, and still status 0.
  halvotest::write_file(home_ / "a-file", "x");
  // A path below a regular file cannot be created, whatever the user's rights, so the save fails
  // for root too.
  env.back() = "HALVOLAUNCHER_CONFIG_PATH=" + (home_ / "a-file" / "config.json").string();
  auto failed =
      halvotest::run_program(binary_, {"--apply-installer-options", "--autostart=0"}, env, 30s);
  EXPECT_EQ(failed.status, 0);
  EXPECT_NE(failed.output.find("Failed to apply installer options: "), std::string::npos)
      << failed.output;
  // This run asked for autostart off, so the entry still being there shows that the failed save
  // left it alone.
  EXPECT_TRUE(fs::exists(home_ / ".config/autostart/HalvoLauncher.desktop"));  // nothing changed
}

TEST_F(LauncherShell, SecondStartHandsOverAndExits) {
  const fs::path out = home_ / "first.txt";
  pid_t first = halvotest::start_program(binary_, {"--minimized"}, env(), out);
  ASSERT_GT(first, 0);
  // The name ends in the user id: for user 1000 it is "halvolauncher-instance-1000".
  const fs::path socket = runtime_ / ("halvolauncher-instance-" + std::to_string(getuid()));
  // Without this wait the second start could come up before the first listens and find nobody to
  // hand over to.
  ASSERT_TRUE(halvotest::wait_until([&] { return fs::exists(socket); }, 20s))
      << halvotest::read_file(out);
  auto second = halvotest::run_program(binary_, {}, env(), 30s);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(
      second.output.find(
          "Another instance of HalvoLauncher is already running. Notified and exiting gracefully."),
      std::string::npos)
      << second.output;
  // The second process may end before the first has logged the message, so the file is polled.
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        return halvotest::read_file(out).find("Received SHOW command from another instance") !=
               std::string::npos;
      },
      10s))
      << halvotest::read_file(out);
  kill(first, SIGTERM);
  EXPECT_EQ(halvotest::wait_exit(first, 20s), 0);
}

}  // namespace
