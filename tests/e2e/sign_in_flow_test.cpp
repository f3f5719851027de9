// Signing in through the real launcher binary against the devserver, driven through its windows
// (the window driver in tests/support/window_driver), with the real keyring in a temporary HOME and
// the saved configuration read back: the login form signs in and the main window follows; switching
// account offers the saved account, so does a restart, and picking it signs in.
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
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class SignInFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      GTEST_SKIP() << "needs a D-Bus session with a keyring (tests/ctest-session)";
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    std::ofstream(config_path) << nlohmann::json{
        {"api_url", server.base_url()},
        {"setup_completed", true}}.dump(2);
  }
  pid_t start(halvotest::WindowDriver& driver) {
    std::vector<std::string> env = {"HALVOLAUNCHER_CONFIG_PATH=" + config_path.string(),
                                    "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
                                    "HOME=" + (tmp / "home").string(),
                                    "XDG_CONFIG_HOME=" + (tmp / "home/.config").string(),
                                    "XDG_DATA_HOME=" + (tmp / "home/.local/share").string(),
                                    "XDG_RUNTIME_DIR=" + (tmp / "run").string(),
                                    "QT_QPA_PLATFORM=offscreen",
                                    "SPDLOG_LEVEL=debug"};
    for (auto& e : driver.env()) env.push_back(e);
    return halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
  }
  std::string log_text() const {
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(logs, ec))
      if (e.path().filename().string().starts_with("halvolauncher.log."))
        all += halvotest::read_file(e.path());
    return all;
  }
  std::size_t count_in_log(const std::string& needle) const {
    const std::string text = log_text();
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  bool wait_for_log(const std::string& needle, std::size_t times = 1) {
    return halvotest::wait_until([&] { return count_in_log(needle) >= times; }, 30s);
  }
  bool main_window_shown(halvotest::WindowDriver& driver) {
    return halvotest::wait_until(
        [&] {
          bool main = false, login = false;
          for (const auto& t : driver.windows()) {
            main = main || t.starts_with("HalvoLauncher - ");
            login = login || t == "Entrar no HalvoLauncher";
          }
          return main && !login;
        },
        30s);
  }
  void stop(pid_t pid) {
    kill(pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0) << halvotest::read_file(tmp / "out.txt");
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
  fs::path config_path = tmp / "config.json";
};

TEST_F(SignInFlow, TheLoginFormSignsInAndARestartOffersTheSavedAccount) {
  {
    halvotest::WindowDriver driver{tmp / "driver-1"};
    pid_t pid = start(driver);
    ASSERT_TRUE(wait_for_log("LoginWindow shown successfully")) << log_text();
    ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
    ASSERT_TRUE(driver.type("username_field", "alice")) << driver.last_error();
    ASSERT_TRUE(driver.type("password_field", "alice123")) << driver.last_error();
    ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
    ASSERT_TRUE(wait_for_log("Account state applied signed_in=true")) << log_text();
    ASSERT_TRUE(wait_for_log("User session activated successfully")) << log_text();
    EXPECT_TRUE(main_window_shown(driver));
    // The account is among the saved accounts; the password is nowhere in the file.
    const auto cfg = nlohmann::json::parse(halvotest::read_file(config_path), nullptr, false);
    ASSERT_FALSE(cfg.is_discarded());
    ASSERT_TRUE(cfg.contains("saved_accounts")) << cfg.dump(2);
    ASSERT_EQ(cfg["saved_accounts"].size(), 1u) << cfg.dump(2);
    EXPECT_EQ(cfg.dump().find("alice123"), std::string::npos);
    // "Trocar Conta" in the account menu ends the session and keeps the account: the picker.
    ASSERT_TRUE(driver.click("brand_button")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("account_switch"));
    ASSERT_TRUE(driver.click("account_switch")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("saved_account_title")) << log_text();
    stop(pid);
  }
  {
    // A restart offers the saved account; picking it signs in.
    halvotest::WindowDriver driver{tmp / "driver-2"};
    pid_t pid = start(driver);
    ASSERT_TRUE(driver.wait_shown("saved_account_title")) << log_text();
    EXPECT_EQ(driver.text("saved_account_title").value_or(""), "Alice Ramos");
    EXPECT_EQ(count_in_log("User session activated successfully"), 1u);
    ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
    ASSERT_TRUE(wait_for_log("User session activated successfully", 2)) << log_text();
    EXPECT_TRUE(main_window_shown(driver));
    stop(pid);
  }
}

}  // namespace
