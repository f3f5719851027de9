// Signing in through the real launcher binary against the devserver, driven through its windows
// (the window driver in tests/support/window_driver), with the real keyring in a temporary HOME and
// the saved configuration read back: the login form signs in and the main window follows; switching
// account offers the saved account, so does a restart, and picking it signs in; switching account
// on the own profile shows the next account's whole profile; a picked account
// whose session the server refuses or cannot check is no longer the active session; removing a
// saved account revokes its token; closing the login window quits the launcher.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "support/child.h"
#include "support/desktop_session.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The launcher's own keyring: an unlocked gnome-keyring on a private session bus, kept in a
// throw-away home. Every test signs in the same demo account, whose entry would otherwise be
// shared by the launchers of tests running at the same time.
class PrivateKeyring {
 public:
  explicit PrivateKeyring(const fs::path& home) {
    if (!bus_.ok()) return;
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::vector<std::string> env = {
        "DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / "data").string(), "XDG_RUNTIME_DIR=" + (home / "run").string()};
    pid_ = halvotest::start_program(
        "/bin/sh",
        {"-c",
         "exec gnome-keyring-daemon --foreground --unlock --components=secrets <<EOF\n"
         "halvo-test\nEOF\n"},
        env, home / "daemon.txt");
    ready_ = halvotest::wait_until(
        [&] {
          const auto r = halvotest::run_program(
              "/usr/bin/gdbus",
              {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
               "org.freedesktop.secrets"},
              env, 30s);
          return r.status == 0 && r.output.find("true") != std::string::npos;
        },
        30s);
  }
  ~PrivateKeyring() {
    if (pid_ > 0) halvotest::terminate_child(pid_);
  }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  bool ready() const { return ready_; }
  std::string bus_entry() const { return "DBUS_SESSION_BUS_ADDRESS=" + bus_.address(); }

 private:
  halvotest::SessionBus bus_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class SignInFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      GTEST_SKIP() << "needs keyring: no D-Bus session (run ./test.sh)";
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    keyring.emplace(tmp / "keyring");
    ASSERT_TRUE(keyring->ready()) << halvotest::read_file(tmp / "keyring/daemon.txt");
    fresh_config();
  }
  void fresh_config() {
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
                                    "SPDLOG_LEVEL=debug",
                                    keyring->bus_entry()};
    for (auto& e : driver.env()) env.push_back(e);
    return halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
  }
  std::string log_text() const { return halvotest::launcher_log_text(logs); }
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
  // Signs alice in through the login form, then "Trocar Conta" shows the picker with her account.
  // Returns the token the launcher uses (read from its requests to the server).
  std::string sign_in_and_open_picker(halvotest::WindowDriver& driver) {
    if (!driver.wait_shown("username_field")) return {};
    if (!driver.type("username_field", "alice") || !driver.type("password_field", "alice123") ||
        !driver.click("submit_button"))
      return {};
    if (!wait_for_log("User session activated successfully") || !main_window_shown(driver))
      return {};
    if (!driver.click("brand_button") || !driver.wait_shown("account_switch") ||
        !driver.click("account_switch") || !driver.wait_shown("saved_account_title"))
      return {};
    std::string token;
    for (const auto& r : server.requests()) {
      const std::string auth = r["headers"].value("authorization", "");
      if (auth.starts_with("Bearer ")) token = auth.substr(7);
    }
    return token;
  }
  std::size_t requests_to(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.value("path", "") == path;
    return n;
  }
  // Whether the saved configuration holds no active session (token or user).
  ::testing::AssertionResult no_active_session() const {
    const auto cfg = nlohmann::json::parse(halvotest::read_file(config_path), nullptr, false);
    if (cfg.is_discarded()) return ::testing::AssertionFailure() << "unreadable configuration";
    for (const char* key : {"auth_token", "auth_user"})
      if (cfg.contains(key) && !cfg[key].is_null())
        return ::testing::AssertionFailure() << key << " is set: " << cfg.dump(2);
    return ::testing::AssertionSuccess();
  }
  // Waits until the saved configuration holds no active session (it is written after the check).
  ::testing::AssertionResult session_ends() const {
    if (halvotest::wait_until([&] { return bool(no_active_session()); }, 30s))
      return ::testing::AssertionSuccess();
    return no_active_session();
  }
  void stop(pid_t pid) {
    kill(pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0) << halvotest::read_file(tmp / "out.txt");
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  std::optional<PrivateKeyring> keyring;
  fs::path logs = tmp / "logs";  // per run of the launcher where a test starts several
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
    // The account is among the saved accounts; the password is nowhere in the file. The save
    // goes through the save queue, so the file may follow the log line a moment later.
    nlohmann::json cfg;
    halvotest::wait_until(
        [&] {
          cfg = nlohmann::json::parse(halvotest::read_file(config_path), nullptr, false);
          return !cfg.is_discarded() && cfg.contains("saved_accounts") &&
                 cfg["saved_accounts"].size() == 1u;
        },
        30s);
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

// "Trocar de conta" from the user menu while the own profile is shown: once the next account has
// signed in, every section of the page is that account's, as a visit to the page shows it.
TEST_F(SignInFlow, SwitchingAccountOnTheOwnProfileShowsTheNextAccountsWholeProfile) {
  halvotest::WindowDriver driver{tmp / "driver"};
  pid_t pid = start(driver);
  ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
  ASSERT_TRUE(driver.type("username_field", "alice")) << driver.last_error();
  ASSERT_TRUE(driver.type("password_field", "alice123")) << driver.last_error();
  ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
  ASSERT_TRUE(wait_for_log("User session activated successfully")) << log_text();
  ASSERT_TRUE(main_window_shown(driver));
  ASSERT_TRUE(driver.click("profile_tab")) << driver.last_error();
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return driver.text("profile_friends_title").value_or("") == "AMIGOS (2)"; }, 30s))
      << driver.text("profile_friends_title").value_or("(not shown)");

  ASSERT_TRUE(driver.click("profile_button")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("user_switch"));
  ASSERT_TRUE(driver.click("user_switch")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("add_account_button")) << log_text();
  ASSERT_TRUE(driver.click("add_account_button")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("username_field"));
  ASSERT_TRUE(driver.type("username_field", "marina")) << driver.last_error();
  ASSERT_TRUE(driver.type("password_field", "marina123")) << driver.last_error();
  ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
  ASSERT_TRUE(wait_for_log("User session activated successfully", 2)) << log_text();
  ASSERT_TRUE(main_window_shown(driver));

  // What the backend holds for marina's own profile.
  const std::string token = server.login("marina", "marina123");
  const auto me = nlohmann::json::parse(
      server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).body);
  const auto profile = nlohmann::json::parse(
      server
          .call("GET", "/api/users/profile/" + me.value("user", me)["id"].get<std::string>(), "",
                {"Authorization: Bearer " + token})
          .body);
  ASSERT_EQ(profile["friends"].size(), 4u) << profile.dump(2);
  const std::string comments =
      "COMENTÁRIOS DO PERFIL (" + std::to_string(profile["comments"].size()) + ")";
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return driver.text("profile_header_name").value_or("") == "Marina Costa" &&
               driver.text("profile_friends_title").value_or("") == "AMIGOS (4)" &&
               driver.text("profile_comments_title").value_or("") == comments;
      },
      30s))
      << driver.text("profile_header_name").value_or("(no name)") << " | "
      << driver.text("profile_friends_title").value_or("(no friends title)") << " | "
      << driver.text("profile_comments_title").value_or("(no comments title)");
  EXPECT_FALSE(driver.visible("profile_friends_empty").value_or(true));
  stop(pid);
}

// Each status chosen in the Friends menu is logged once as it comes back from the server, also
// when coming back online opens a new connection (whose handshake and first message both carry
// it). Offline closes the connection: nothing comes back.
TEST_F(SignInFlow, EachOwnStatusChangeIsLoggedOnce) {
  halvotest::WindowDriver driver{tmp / "driver"};
  pid_t pid = start(driver);
  ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
  ASSERT_TRUE(driver.type("username_field", "alice")) << driver.last_error();
  ASSERT_TRUE(driver.type("password_field", "alice123")) << driver.last_error();
  ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
  ASSERT_TRUE(wait_for_log("User session activated successfully")) << log_text();
  ASSERT_TRUE(main_window_shown(driver));
  const std::string line = "Sincronização remota de status do jogador: ";
  // The session's own status, once for the connection's handshake and first message.
  ASSERT_TRUE(wait_for_log(line + "online")) << log_text();
  const struct {
    const char* status;
    bool comes_back;
  } changes[] = {{"away", true},     {"offline", false},  {"online", true}, {"invisible", true},
                 {"offline", false}, {"invisible", true}, {"away", true}};
  std::size_t expected = 1;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.status);
    ASSERT_TRUE(driver.click("friends_menu_button")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown(std::string("presence_") + c.status));
    ASSERT_TRUE(driver.click(std::string("presence_") + c.status)) << driver.last_error();
    ASSERT_TRUE(wait_for_log("User requested status change to: ", std::size_t(&c - changes) + 1))
        << log_text();
    if (!c.comes_back) continue;
    ++expected;
    ASSERT_TRUE(wait_for_log(line, expected)) << log_text();
  }
  // Every repeat of an earlier status came on the connection before the last one's answer.
  EXPECT_EQ(count_in_log(line), expected) << log_text();
  stop(pid);
}

// Picking a saved account checks its session first. A revoked token shows the expired text on
// the login form's first tab; a failed check keeps the picker with the failure's own text and
// lets the row be picked again. Either way the account is no longer the active session.
TEST_F(SignInFlow, PickingAnAccountWhoseSessionFailsEndsTheActiveSession) {
  enum class Break { revoked, status_503, dropped };
  const struct Case {
    Break fault;
    bool login_form;
    std::string shown;
  } cases[] = {
      {Break::revoked, true, "Sessão expirada para esta conta. Faça login com sua senha."},
      {Break::status_503, false, "Sessão expirada (503 Service Unavailable)"},
      {Break::dropped, false, "Não foi possível validar sessão"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ++run;
    server.clear_faults();
    fresh_config();
    logs = tmp / ("logs-" + std::to_string(run));
    halvotest::WindowDriver driver{tmp / ("driver-" + std::to_string(run))};
    pid_t pid = start(driver);
    const std::string token = sign_in_and_open_picker(driver);
    ASSERT_FALSE(token.empty()) << driver.last_error() << log_text();
    // The sign-up tab was the last one shown: the expired session must bring back the first.
    ASSERT_TRUE(driver.click("add_account_button")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("signup_tab"));
    ASSERT_TRUE(driver.click("signup_tab")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("signup_form"));
    ASSERT_TRUE(driver.click("back_link_area")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("saved_account_area"));

    if (c.fault == Break::revoked)
      server.call("POST", "/api/auth/logout", "", {"Authorization: Bearer " + token});
    if (c.fault == Break::status_503)
      server.add_fault({{"path", "/api/users/me"}, {"status", 503}});
    if (c.fault == Break::dropped) server.add_fault({{"path", "/api/users/me"}, {"drop", true}});
    const std::size_t checks = requests_to("/api/users/me");
    ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
    ASSERT_TRUE(halvotest::wait_until(
        [&] { return driver.text("error_text").value_or("") == c.shown; }, 30s))
        << driver.text("error_text").value_or("(no error shown)") << log_text();
    EXPECT_TRUE(session_ends());
    if (c.login_form) {
      EXPECT_TRUE(driver.visible("login_form").value_or(false));
      EXPECT_FALSE(driver.visible("signup_form").value_or(true));
      EXPECT_FALSE(driver.visible("saved_account_area").value_or(true));
    } else {
      // The picker stays and is no longer busy: picking again checks the session again.
      ASSERT_TRUE(driver.visible("saved_account_area").value_or(false));
      EXPECT_FALSE(driver.visible("login_form").value_or(true));
      ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
      EXPECT_TRUE(
          halvotest::wait_until([&] { return requests_to("/api/users/me") >= checks + 2; }, 30s));
      EXPECT_TRUE(wait_for_log("Saved-account session check failed", 2)) << log_text();
      EXPECT_TRUE(halvotest::wait_until(
          [&] { return driver.text("error_text").value_or("") == c.shown; }, 30s));
      EXPECT_TRUE(session_ends());
    }
    EXPECT_TRUE(driver.windows() == std::vector<std::string>{"Entrar no HalvoLauncher"})
        << log_text();
    stop(pid);
  }
}

// The backend forgot every session of the account while the launcher was closed. The next start
// finds its stored session refused: the login window comes instead of a signed-out main window,
// on the sign-in form with the account's user name and the notice; back on the picker, one click
// on the saved account brings that form again at once.
TEST_F(SignInFlow, AStoredSessionTheBackendForgotLeadsToTheSignInForm) {
  std::string token;
  {
    halvotest::WindowDriver driver{tmp / "driver-1"};
    pid_t pid = start(driver);
    token = sign_in_and_open_picker(driver);
    ASSERT_FALSE(token.empty()) << driver.last_error() << log_text();
    // Back into the account: the session stays stored for the next start.
    ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
    ASSERT_TRUE(wait_for_log("User session activated successfully", 2)) << log_text();
    ASSERT_TRUE(main_window_shown(driver));
    stop(pid);
  }
  ASSERT_EQ(
      server.call("POST", "/api/auth/logout-all", "", {"Authorization: Bearer " + token}).status /
          100,
      2);
  logs = tmp / "logs-2";
  halvotest::WindowDriver driver{tmp / "driver-2"};
  pid_t pid = start(driver);
  // The start's session check or the first other request refused (the presence link's) ends the
  // account, whichever answers first; both lead to the same form.
  ASSERT_TRUE(wait_for_log("Account ended reason=\"refused\"")) << log_text();
  const std::string expired = "Sessão expirada para esta conta. Faça login com sua senha.";
  const auto on_sign_in_form = [&] {
    return halvotest::wait_until(
        [&] {
          return driver.text("error_text").value_or("") == expired &&
                 driver.visible("login_form").value_or(false) &&
                 driver.windows() == std::vector<std::string>{"Entrar no HalvoLauncher"};
        },
        30s);
  };
  EXPECT_TRUE(on_sign_in_form()) << driver.text("error_text").value_or("(no notice)") << "\n"
                                 << log_text();
  EXPECT_EQ(driver.text("username_field").value_or(""), "alice");
  EXPECT_TRUE(session_ends());

  // The picker, then one click on the account whose session the backend refuses.
  ASSERT_TRUE(driver.click("back_link_area")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("saved_account_area"));
  const std::size_t checks = requests_to("/api/users/me");
  ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
  EXPECT_TRUE(on_sign_in_form()) << driver.text("error_text").value_or("(no notice)") << "\n"
                                 << log_text();
  EXPECT_EQ(driver.text("username_field").value_or(""), "alice");
  EXPECT_EQ(requests_to("/api/users/me"), checks + 1);
  // The password typed there signs the account in again.
  ASSERT_TRUE(driver.type("password_field", "alice123")) << driver.last_error();
  ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
  EXPECT_TRUE(main_window_shown(driver)) << log_text();
  stop(pid);
}

// The row's remove button revokes the account's token on the server and drops the account; with
// no account left the login form is shown.
TEST_F(SignInFlow, RemovingASavedAccountRevokesItsToken) {
  halvotest::WindowDriver driver{tmp / "driver"};
  pid_t pid = start(driver);
  const std::string token = sign_in_and_open_picker(driver);
  ASSERT_FALSE(token.empty()) << driver.last_error() << log_text();
  ASSERT_EQ(server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).status,
            200);
  // The token is kept in the keyring, not in the configuration file.
  EXPECT_EQ(halvotest::read_file(config_path).find(token), std::string::npos);
  ASSERT_TRUE(driver.click("remove_area")) << driver.last_error();
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token}).status ==
               401;
      },
      30s));
  EXPECT_TRUE(driver.wait_hidden("saved_account_area"));
  EXPECT_TRUE(driver.wait_shown("login_form"));
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        const auto cfg = nlohmann::json::parse(halvotest::read_file(config_path), nullptr, false);
        return !cfg.is_discarded() &&
               (!cfg.contains("saved_accounts") || cfg["saved_accounts"].empty());
      },
      30s))
      << halvotest::read_file(config_path);
  EXPECT_TRUE(no_active_session());
  stop(pid);
}

// The login window's close button, on the picker and on the login form, ends the launcher.
TEST_F(SignInFlow, ClosingTheLoginWindowQuitsTheLauncher) {
  const struct Case {
    std::string name;
    bool with_account;
  } cases[] = {{"login form", false}, {"picker", true}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++run;
    fresh_config();
    logs = tmp / ("logs-" + std::to_string(run));
    halvotest::WindowDriver driver{tmp / ("driver-" + std::to_string(run))};
    pid_t pid = start(driver);
    if (c.with_account) {
      ASSERT_FALSE(sign_in_and_open_picker(driver).empty()) << driver.last_error() << log_text();
    } else {
      ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
    }
    ASSERT_TRUE(driver.click("login_close")) << driver.last_error();
    const int status = halvotest::wait_exit(pid, 30s);
    if (status < 0) kill(pid, SIGKILL);
    EXPECT_EQ(status, 0) << halvotest::read_file(tmp / "out.txt") << log_text();
  }
}

}  // namespace
