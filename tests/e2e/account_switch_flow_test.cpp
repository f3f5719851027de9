// An account's end in the real launcher binary, driven by clicks through its windows (the window
// driver in tests/support/window_driver) against the devserver with the demo data: "Encerrar
// sessão" while alice plays Nebula Drift (the SDK example game) tells her that the game runs on,
// and the game's playtime and save land under alice, whose session is revoked only after that; a
// save whose upload failed is told, kept and sent at the next sign-in; a checkout, or a side-panel
// conversation with a draft, open when "Trocar Conta" is clicked does not come back for the next
// account, and nothing is sent under it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "core/content/marker.h"
#include "support/child.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr const char* kGame = "nebula-drift";
constexpr auto kLong = 120s;

class AccountSwitchFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    games.pack(kGame, "1.2.0", {{"bin/nebula-drift", "@bin:halvo-example-game"}},
               "bin/nebula-drift");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      EXPECT_EQ(halvotest::wait_exit(pid_, 30s), 0) << halvotest::read_file(tmp / "out.txt");
    }
  }

  // Starts alice's launcher with Nebula Drift installed (played with `launch_options`).
  void start_alice(const std::string& launch_options) {
    fs::create_directories(game_dir() / "bin");
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvo-example-game", game_dir() / "bin/nebula-drift");
    halvolauncher::core::content::write_installed_marker(game_dir(), "1.2.0");
    token_ = server.login("alice", "alice123");
    json user = json::parse(server.call("GET", "/api/users/me", "", bearer()).body);
    if (user.contains("user")) user = json(user["user"]);
    json cfg = {{"api_url", server.base_url()},
                {"server_url", server.base_url()},
                {"setup_completed", true},
                {"auth_token", token_},
                {"auth_user", user},
                {"selected_game_id", kGame},
                {"install_dir", library().string()},
                {"library_folders",
                 {{{"path", library().string()}, {"label", "Biblioteca"}, {"is_default", true}}}},
                {"game_settings", {{kGame, {{"launch_options", launch_options}}}}}};
    std::ofstream(tmp / "config.json") << cfg.dump(2);
    env_ = halvotest::launcher_env(tmp.path(), logs);
    env_.push_back("SPDLOG_LEVEL=debug");
    for (auto& e : driver.env()) env_.push_back(e);
    pid_ = halvotest::start_program(launcher(), {}, env_, tmp / "out.txt");
  }
  // Starts alice's launcher and plays the game with a click on the library page's "JOGAR";
  // returns once the game has connected to the launcher as alice.
  void play(int seconds) {
    ASSERT_NO_FATAL_FAILURE(start_alice("--seconds " + std::to_string(seconds)));
    ASSERT_TRUE(driver.wait_shown("library_tab")) << log_text();
    ASSERT_TRUE(driver.click("library_tab")) << driver.last_error();
    ASSERT_TRUE(halvotest::wait_until(
        [&] { return driver.text("library_action_label").value_or("") == "JOGAR"; }, kLong))
        << driver.text("library_action_label").value_or("(not shown)") << log_text();
    ASSERT_TRUE(driver.click("library_action_area")) << driver.last_error();
    ASSERT_TRUE(halvotest::wait_until(
        [&] { return game_log().find("connected alice") != std::string::npos; }, kLong))
        << game_log() << log_text();
  }

  static fs::path launcher() { return fs::path(HALVO_BIN_DIR) / "halvolauncher"; }
  fs::path library() const { return tmp / "library"; }
  fs::path game_dir() const { return library() / kGame; }
  fs::path game_log_path() const { return logs / "games" / (std::string(kGame) + ".log"); }
  std::string game_log() const { return halvotest::read_file(game_log_path()); }
  std::vector<std::string> bearer() const { return {"Authorization: Bearer " + token_}; }
  std::string log_text() const {
    return halvotest::launcher_log_text(logs) + halvotest::read_file(tmp / "out.txt");
  }
  // How many times a sign-in activated a session in the main window (a start with a stored session
  // is not one).
  std::size_t activations() const {
    const std::string text = halvotest::launcher_log_text(logs);
    std::size_t n = 0;
    for (auto at = text.find("User session activated successfully"); at != std::string::npos;
         at = text.find("User session activated successfully", at + 1))
      ++n;
    return n;
  }
  bool wait_text(const std::string& item, const std::string& text) {
    return halvotest::wait_until([&] { return driver.text(item).value_or("") == text; }, 30s);
  }
  // Opens the menu of `opener` and clicks its entry.
  void menu(const std::string& opener, const std::string& entry) {
    ASSERT_TRUE(driver.wait_shown(opener)) << log_text();
    ASSERT_TRUE(driver.click(opener)) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown(entry)) << driver.focus();
    ASSERT_TRUE(driver.click(entry)) << driver.last_error();
  }
  // "Trocar Conta", then bruno signs in through the login form of the account picker.
  void switch_to_bruno() {
    ASSERT_NO_FATAL_FAILURE(menu("brand_button", "account_switch"));
    ASSERT_TRUE(driver.wait_shown("add_account_button")) << log_text();
    ASSERT_TRUE(driver.click("add_account_button")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
    ASSERT_TRUE(driver.type("username_field", "bruno")) << driver.last_error();
    ASSERT_TRUE(driver.type("password_field", "bruno123")) << driver.last_error();
    ASSERT_TRUE(driver.click("submit_button")) << driver.last_error();
    ASSERT_TRUE(halvotest::wait_until([&] { return activations() == 1; }, kLong)) << log_text();
  }
  // The position in the devserver's request log of the first request to `path` with alice's
  // session; -1 when none came.
  int position_of(const json& requests, const std::string& path) const {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const auto& r = requests[i];
      if (r.value("path", "") != path) continue;
      const auto& headers = r.at("headers");
      const std::string auth = headers.value("authorization", headers.value("Authorization", ""));
      if (auth == "Bearer " + token_) return static_cast<int>(i);
    }
    return -1;
  }

  halvotest::GameServer games{{{kGame, "Nebula Drift", false, std::nullopt, {}}}};
  const halvotest::DevServer& server = games.server();
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
  halvotest::WindowDriver driver{tmp / "driver"};
  std::vector<std::string> env_;
  std::string token_;
  pid_t pid_ = 0;
};

// "Encerrar sessão" from the user menu while alice's game runs: the launcher says that the game
// runs on under the account that started it and shows the login window; the game keeps alice's
// session to its end, its playtime and its save file land under alice, and only then is her
// session revoked.
TEST_F(AccountSwitchFlow, ASignOutWhileTheGameRunsKeepsTheGameOnItsAccountToItsEnd) {
  // The game runs past the shortest session the launcher reports.
  ASSERT_NO_FATAL_FAILURE(play(70));
  server.clear_requests();
  ASSERT_NO_FATAL_FAILURE(menu("profile_button", "user_sign_out"));
  EXPECT_TRUE(wait_text("notice_title", "JOGO EM EXECUÇÃO")) << driver.focus() << log_text();
  // The notice's lines are shown one after the other: its message is waited for, not read at once.
  EXPECT_TRUE(wait_text("notice_message", "O jogo continua aberto com a conta que o iniciou."))
      << driver.text("notice_message").value_or("") << log_text();
  ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
  // The game still runs on alice's session.
  EXPECT_EQ(server.call("GET", "/api/users/me", "", bearer()).status, 200);
  EXPECT_EQ(position_of(server.requests(), "/api/auth/logout"), -1);

  ASSERT_TRUE(halvotest::wait_until(
      [&] { return log_text().find("Game process exited") != std::string::npos; }, kLong))
      << game_log() << log_text();
  // The save went up as alice's.
  json cloud;
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        cloud = json::parse(
            server.call("GET", std::string("/__devserver/cloud/files/alice/") + kGame).body);
        return cloud.contains("0/slot1.sav");
      },
      kLong))
      << cloud.dump() << log_text();
  // The playtime too, and the session went after both.
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return server.call("GET", "/api/users/me", "", bearer()).status == 401; }, kLong))
      << log_text();
  const json requests = server.requests();
  const int playtime = position_of(requests, "/api/users/me/playtime");
  const int upload = position_of(requests, std::string("/api/cloud/") + kGame + "/commit");
  const int logout = position_of(requests, "/api/auth/logout");
  EXPECT_GE(playtime, 0) << requests.dump();
  EXPECT_GE(upload, 0) << requests.dump();
  EXPECT_GT(logout, playtime) << requests.dump();
  EXPECT_GT(logout, upload) << requests.dump();
  bool alice_played = false;
  for (const auto& report : json::parse(server.call("GET", "/__devserver/playtime").body))
    if (report.value("game_id", "") == kGame)
      alice_played = report.value("user_id", "") == "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
  EXPECT_TRUE(alice_played);
  // Nothing is left to revoke at the next start.
  EXPECT_FALSE(fs::exists(tmp / "home/.local/share/halvolauncher/halvolauncher/data" /
                          "pending-revokes.json"));
}

// The save of a game whose upload failed at its end stays pending (the user is told); once alice
// signs in again from the account picker after "Trocar Conta", it is sent under her account and
// she is told.
TEST_F(AccountSwitchFlow, APendingUploadIsToldAndMadeAtTheNextSignIn) {
  server.add_fault({{"path", std::string("/api/cloud/") + kGame + "/upload"},
                    {"method", "POST"},
                    {"status", 503}});
  ASSERT_NO_FATAL_FAILURE(play(5));
  ASSERT_TRUE(halvotest::wait_until(
      [&] { return log_text().find("Game process exited") != std::string::npos; }, kLong))
      << log_text();
  ASSERT_TRUE(wait_text("notice_message", "Não foi possível enviar seus saves para a nuvem."))
      << driver.text("notice_message").value_or("(no notice)") << log_text();
  const fs::path pending = tmp / "home/.local/share/halvolauncher/halvolauncher/data/cloud" /
                           "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41" / "nebula-drift.pending";
  ASSERT_TRUE(halvotest::wait_until([&] { return fs::exists(pending); }, kLong)) << log_text();
  const auto cloud_files = [&] {
    return json::parse(
        server.call("GET", std::string("/__devserver/cloud/files/alice/") + kGame).body);
  };
  EXPECT_FALSE(cloud_files().contains("0/slot1.sav"));

  server.clear_faults();
  ASSERT_NO_FATAL_FAILURE(menu("brand_button", "account_switch"));
  ASSERT_TRUE(driver.wait_shown("saved_account_area")) << log_text();
  ASSERT_TRUE(driver.click("saved_account_area")) << driver.last_error();
  // The main window is on screen again, however soon after the switch the sign-in came.
  EXPECT_TRUE(driver.wait_shown("brand_button")) << driver.focus() << log_text();
  EXPECT_TRUE(
      wait_text("notice_message", "Os saves que estavam pendentes foram enviados para a nuvem."))
      << driver.text("notice_message").value_or("(no notice)") << log_text();
  EXPECT_TRUE(halvotest::wait_until([&] { return cloud_files().contains("0/slot1.sav"); }, kLong))
      << log_text();
  EXPECT_TRUE(halvotest::wait_until([&] { return !fs::exists(pending); }, kLong));
}

// "Sair de todos os dispositivos" answered 503 once: the user is told that the sessions could not
// be ended, the launcher makes the sign-out again by itself, the other device's session ends,
// and the user is told when it was made.
TEST_F(AccountSwitchFlow, ASignOutEverywhereTheBackendRefusedOnceIsMadeLater) {
  ASSERT_NO_FATAL_FAILURE(start_alice(""));
  const std::string other_device = server.login("alice", "alice123");
  const std::vector<std::string> other = {"Authorization: Bearer " + other_device};
  server.add_fault({{"path", "/api/auth/logout-all"}, {"status", 503}, {"times", 1}});
  ASSERT_NO_FATAL_FAILURE(menu("profile_button", "user_sign_out_all"));
  // Told in the popup: the main window has given way to the login window.
  EXPECT_TRUE(wait_text("toast_message", "Não foi possível encerrar as sessões no servidor"))
      << driver.text("toast_message").value_or("(no notice)") << log_text();
  EXPECT_EQ(server.call("GET", "/api/users/me", "", other).status, 200);
  ASSERT_TRUE(driver.wait_shown("username_field")) << log_text();
  EXPECT_TRUE(halvotest::wait_until(
      [&] { return server.call("GET", "/api/users/me", "", other).status == 401; }, 60s))
      << log_text();
  EXPECT_EQ(server.call("GET", "/api/users/me", "", bearer()).status, 401);
  EXPECT_TRUE(
      wait_text("toast_message", "As sessões da conta foram encerradas em todos os dispositivos."))
      << driver.text("toast_message").value_or("(no notice)") << log_text();
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        return !fs::exists(tmp / "home/.local/share/halvolauncher/halvolauncher/data" /
                           "pending-revokes.json");
      },
      30s));
}

// A checkout open on alice's store page when "Trocar Conta" is clicked: once bruno has signed in
// through the login window, no checkout is shown.
TEST_F(AccountSwitchFlow, NoCheckoutSurvivesASwitch) {
  ASSERT_NO_FATAL_FAILURE(start_alice(""));
  ASSERT_TRUE(driver.wait_shown("store_tab")) << log_text();
  ASSERT_TRUE(driver.click("store_tab")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("store_search")) << log_text();
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        driver.type("store_search", "Turbo Kart Zero");
        return halvotest::wait_until(
            [&] { return driver.text("store_game_row_title").value_or("") == "Turbo Kart Zero"; },
            5s);
      },
      60s))
      << log_text();
  ASSERT_TRUE(driver.click("store_game_row_0")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("store_purchase_button")) << log_text();
  ASSERT_TRUE(driver.scroll_to("store_purchase_button")) << driver.last_error();
  ASSERT_TRUE(driver.click("store_purchase_button")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("checkout_confirm")) << log_text();

  ASSERT_NO_FATAL_FAILURE(switch_to_bruno());
  ASSERT_TRUE(driver.wait_shown("store_tab")) << log_text();
  EXPECT_TRUE(driver.wait_hidden("checkout_confirm")) << log_text();
  EXPECT_EQ(driver.visible("checkout_confirm"), std::optional<bool>(false));
}

// A conversation open in the side panel with a draft typed in its composer when "Trocar Conta"
// is clicked: once bruno has signed in, neither the conversation nor the draft is shown, and no
// message went out under either account.
TEST_F(AccountSwitchFlow, NoConversationOrDraftSurvivesASwitch) {
  ASSERT_NO_FATAL_FAILURE(start_alice(""));
  ASSERT_TRUE(driver.wait_shown("community_tab")) << log_text();
  ASSERT_TRUE(driver.click("community_tab")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("community_friend_message")) << log_text();
  ASSERT_TRUE(driver.click("community_friend_message")) << driver.last_error();
  ASSERT_TRUE(driver.wait_shown("chat_message_field")) << log_text();
  const std::string draft = "rascunho da alice";
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        if (driver.text("chat_message_field").value_or("") != draft)
          driver.type("chat_message_field", draft);
        return driver.text("chat_message_field").value_or("") == draft;
      },
      30s))
      << driver.last_error();
  server.clear_requests();

  ASSERT_NO_FATAL_FAILURE(switch_to_bruno());
  ASSERT_TRUE(driver.wait_shown("community_tab")) << log_text();
  EXPECT_TRUE(driver.wait_hidden("chat_message_field")) << log_text();
  EXPECT_EQ(driver.visible("chat_panel"), std::optional<bool>(false));
  for (const auto& r : server.requests())
    EXPECT_FALSE(r.value("method", "") == "POST" && r.value("path", "").starts_with("/api/chat/"))
        << r.dump();
}

}  // namespace
