// The setup wizard in the real launcher binary on a first start, driven through its windows
// (the window driver in tests/support/window_driver) in a temporary HOME with the saved
// configuration read back: "Instalar" installs the copy, the shortcuts and the autostart entry and
// records the choices; a failing step stays on the installing page until the option is unticked;
// "Concluir" shows the login window, unticked it exits; "Cancelar" quits; the step-4 close acts
// like "Concluir". Reopened from the settings window of a running launcher, both only hide it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>

#include "support/child.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class WizardFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home / "Desktop");
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    const nlohmann::json cfg = {{"api_url", server.base_url()},
                                {"setup_completed", false},
                                {"install_dir", library.string()},
                                {"start_with_system", true},
                                {"auto_update", false},
                                {"menu_shortcut", true}};
    std::ofstream(config_path) << cfg.dump(2);
  }

  pid_t start() {
    std::vector<std::string> env = {"HALVOLAUNCHER_CONFIG_PATH=" + config_path.string(),
                                    "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
                                    "HALVOLAUNCHER_DISABLE_VAULT=1",
                                    "HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                    "XDG_RUNTIME_DIR=" + (tmp / "run").string(),
                                    "QT_QPA_PLATFORM=offscreen",
                                    "SPDLOG_LEVEL=debug"};
    for (auto& e : driver.env()) env.push_back(e);
    return halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
  }
  std::string log_text() const { return halvotest::launcher_log_text(logs); }
  bool wait_for_log(const std::string& needle, std::chrono::milliseconds limit = 30s) {
    return halvotest::wait_until([&] { return log_text().find(needle) != std::string::npos; },
                                 limit);
  }
  nlohmann::json saved_config() const {
    return nlohmann::json::parse(halvotest::read_file(config_path), nullptr, false);
  }
  // From the first page to the installing page with the options as given by the configuration.
  void accept_terms_and_open_options() {
    ASSERT_TRUE(driver.wait_shown("wizard_terms")) << log_text();
    ASSERT_TRUE(driver.click("wizard_terms")) << driver.last_error();
    ASSERT_TRUE(driver.click("wizard_next")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("wizard_install"));
    EXPECT_EQ(driver.text("wizard_library_folder").value_or("?"), library.string());
  }
  void install_until_done() {
    ASSERT_TRUE(driver.click("wizard_install")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("wizard_finish", 60s)) << log_text();
  }
  int wait_exit(pid_t pid) { return halvotest::wait_exit(pid, 30s); }
  void stop(pid_t pid) {
    kill(pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0) << halvotest::read_file(tmp / "out.txt");
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  fs::path home = tmp / "home";
  fs::path library = tmp / "Jogos";
  fs::path logs = tmp / "logs";
  fs::path config_path = tmp / "config.json";
  halvotest::WindowDriver driver{tmp / "driver"};
};

TEST_F(WizardFlow, InstallCreatesTheCopyShortcutsAndAutostartThenConcluirShowsTheLogin) {
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("SetupWizardWindow shown first_start=true")) << log_text();
  accept_terms_and_open_options();
  install_until_done();

  const fs::path copy = home / ".local/share/halvostudios/halvolauncher/data/bin/halvolauncher";
  EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
  const std::string exec_line = "Exec=\"" + copy.string() + "\"";
  for (const fs::path& entry : {home / "Desktop/HalvoLauncher.desktop",
                                home / ".local/share/applications/HalvoLauncher.desktop",
                                home / ".config/autostart/HalvoLauncher.desktop"}) {
    ASSERT_TRUE(fs::exists(entry)) << entry;
    EXPECT_NE(halvotest::read_file(entry).find(exec_line), std::string::npos)
        << entry << "\n"
        << halvotest::read_file(entry);
  }
  const auto cfg = saved_config();
  ASSERT_FALSE(cfg.is_discarded()) << halvotest::read_file(config_path);
  EXPECT_TRUE(cfg.value("setup_completed", false));
  EXPECT_TRUE(cfg.value("start_with_system", false));
  EXPECT_FALSE(cfg.value("auto_update", true));
  EXPECT_TRUE(cfg.value("menu_shortcut", false));
  bool default_is_library = false;
  for (const auto& f : cfg.value("library_folders", nlohmann::json::array()))
    if (f.value("is_default", false) && f.value("path", "") == library.string())
      default_is_library = true;
  EXPECT_TRUE(default_is_library) << cfg.dump(2);

  // "Concluir" with "Abrir o HalvoLauncher agora" ticked: no session, so the login window.
  ASSERT_TRUE(driver.click("wizard_finish")) << driver.last_error();
  ASSERT_TRUE(wait_for_log("LoginWindow shown successfully")) << log_text();
  ASSERT_TRUE(wait_for_log("SetupWizardWindow hidden safely")) << log_text();
  EXPECT_TRUE(driver.wait_hidden("wizard_finish"));
  stop(pid);
}

// A step that fails (the applications folder is a file) ends on the installing page with the
// step's error and "Voltar às opções", every later step still run and setup not completed;
// unticking that option and installing again completes setup.
TEST_F(WizardFlow, AFailingStepStaysOnTheInstallingPageUntilTheOptionIsUnticked) {
  fs::create_directories(home / ".local/share");
  std::ofstream(home / ".local/share/applications") << "not a folder";
  pid_t pid = start();
  accept_terms_and_open_options();
  ASSERT_TRUE(driver.click("wizard_install")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("wizard_back_to_options", 60s)) << log_text();
  const std::string error = driver.text("wizard_status").value_or("");
  EXPECT_NE(error.find("Menu"), std::string::npos) << error;
  EXPECT_FALSE(driver.visible("wizard_finish").value_or(true));
  EXPECT_TRUE(fs::exists(home / ".config/autostart/HalvoLauncher.desktop"));
  const auto failed_cfg = saved_config();
  EXPECT_TRUE(failed_cfg.is_discarded() || !failed_cfg.value("setup_completed", false))
      << failed_cfg.dump(2);
  EXPECT_NE(log_text().find("Setup wizard installation failed: "), std::string::npos);

  ASSERT_TRUE(driver.click("wizard_back_to_options"));
  ASSERT_TRUE(driver.wait_shown("wizard_menu_shortcut"));
  ASSERT_TRUE(driver.click("wizard_menu_shortcut"));
  install_until_done();
  const auto cfg = saved_config();
  EXPECT_TRUE(cfg.value("setup_completed", false)) << cfg.dump(2);
  EXPECT_FALSE(cfg.value("menu_shortcut", true));
  stop(pid);
}

// How the first-start wizard ends: the action on its last page, what the log says, and whether
// the launcher quits or goes on with the login window.
TEST_F(WizardFlow, EndingTheFirstStartWizard) {
  struct Case {
    const char* name;
    bool install;  // reach step 4 first
    std::vector<const char*> clicks;
    const char* log;
    bool exits;
  };
  const Case cases[] = {
      {"Concluir unticked",
       true,
       {"wizard_launch", "wizard_finish"},
       "User chose not to launch HalvoLauncher after setup. Exiting cleanly.",
       true},
      {"Cancelar on the first page",
       false,
       {"wizard_cancel"},
       "setup wizard closed before completion",
       true},
      {"the step-4 close", true, {"wizard_close"}, "LoginWindow shown successfully", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(logs);
    SetUp();
    halvotest::WindowDriver fresh{tmp / (std::string("driver-") + std::to_string(&c - cases))};
    std::swap(driver, fresh);
    pid_t pid = start();
    ASSERT_TRUE(driver.wait_shown("wizard_terms")) << log_text();
    if (c.install) {
      accept_terms_and_open_options();
      install_until_done();
    }
    for (const char* item : c.clicks)
      ASSERT_TRUE(driver.click(item)) << item << driver.last_error();
    ASSERT_TRUE(wait_for_log(c.log)) << log_text();
    if (c.exits) {
      EXPECT_EQ(wait_exit(pid), 0) << halvotest::read_file(tmp / "out.txt");
    } else {
      EXPECT_TRUE(driver.wait_hidden("wizard_finish"));
      stop(pid);
    }
    std::swap(driver, fresh);
  }
}

// A signed-in launcher opens the wizard from its settings window; finishing it unticked and
// cancelling it only hide it, and the launcher goes on.
TEST_F(WizardFlow, AWizardOpenedFromTheSettingsWindowOnlyHides) {
  const std::string token = server.login("alice", "alice123");
  auto me = server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token});
  ASSERT_EQ(me.status, 200) << me.body;
  auto body = nlohmann::json::parse(me.body);
  auto cfg = nlohmann::json::parse(halvotest::read_file(config_path));
  cfg["setup_completed"] = true;
  cfg["auth_token"] = token;
  cfg["auth_user"] = body.contains("user") ? body["user"] : body;
  std::ofstream(config_path) << cfg.dump(2);
  pid_t pid = start();
  ASSERT_TRUE(wait_for_log("Account state applied signed_in=true")) << log_text();
  struct Case {
    const char* name;
    bool install;
    std::vector<const char*> clicks;
  };
  const Case cases[] = {{"Concluir unticked", true, {"wizard_launch", "wizard_finish"}},
                        {"Cancelar", false, {"wizard_cancel"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(driver.wait_shown("brand_button")) << log_text();
    ASSERT_TRUE(driver.click("brand_button")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("account_settings"));
    ASSERT_TRUE(driver.click("account_settings")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("settings_open_wizard")) << log_text();
    ASSERT_TRUE(driver.click("settings_open_wizard")) << driver.last_error();
    ASSERT_TRUE(wait_for_log("SetupWizardWindow shown first_start=false")) << log_text();
    if (c.install) {
      accept_terms_and_open_options();
      install_until_done();
    } else {
      ASSERT_TRUE(driver.wait_shown("wizard_cancel"));
    }
    for (const char* item : c.clicks)
      ASSERT_TRUE(driver.click(item)) << item << driver.last_error();
    EXPECT_TRUE(driver.wait_hidden(c.install ? "wizard_finish" : "wizard_cancel"));
    // Still running, its main window shown.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
    bool main_shown = false;
    for (const auto& t : driver.windows())
      main_shown = main_shown || t.starts_with("HalvoLauncher - ");
    EXPECT_TRUE(main_shown);
  }
  const std::string text = log_text();
  EXPECT_EQ(text.find("User chose not to launch"), std::string::npos) << text;
  EXPECT_EQ(text.find("setup wizard closed before completion"), std::string::npos) << text;
  stop(pid);
}

}  // namespace
