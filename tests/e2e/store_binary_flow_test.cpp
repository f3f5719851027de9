// The store's flows in the real launcher binary against the devserver, driven through its main
// window (the window driver in tests/support/window_driver) and checked on the devserver's own
// account records: a game found with the store search opens its page, its wishlist button adds
// and removes it, the configured trailer stills' host serves the carousel's trailer still, a
// wallet purchase from the page's checkout owns the game, charges the wallet and opens the
// library, and the games menu's product activation redeems a game key and refuses an unknown code.
#include <algorithm>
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

class StoreBinaryFlow : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      EXPECT_EQ(halvotest::wait_exit(pid_, 30s), 0) << halvotest::read_file(tmp / "out.txt");
    }
  }

  // Starts the launcher with the user's session in its configuration, on the store page.
  // `settings` are further configuration keys.
  void start_as(const std::string& user, const std::string& password,
                const nlohmann::json& settings = nlohmann::json::object()) {
    fs::create_directories(tmp / "run");
    fs::permissions(tmp / "run", fs::perms::owner_all);
    token_ = server.login(user, password);
    nlohmann::json config = {{"api_url", server.base_url()},
                             {"setup_completed", true},
                             {"auth_token", token_},
                             {"auth_user", me()}};
    config.update(settings);
    std::ofstream(tmp / "config.json") << config.dump(2);
    std::vector<std::string> env = {"HALVOLAUNCHER_CONFIG_PATH=" + (tmp / "config.json").string(),
                                    "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
                                    "HALVOLAUNCHER_DISABLE_VAULT=1",
                                    "HOME=" + (tmp / "home").string(),
                                    "XDG_CONFIG_HOME=" + (tmp / "home/.config").string(),
                                    "XDG_DATA_HOME=" + (tmp / "home/.local/share").string(),
                                    "XDG_RUNTIME_DIR=" + (tmp / "run").string(),
                                    "QT_QPA_PLATFORM=offscreen",
                                    "SPDLOG_LEVEL=debug"};
    for (auto& e : driver.env()) env.push_back(e);
    pid_ = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
    ASSERT_TRUE(driver.wait_shown("store_tab")) << log_text();
    ASSERT_TRUE(driver.click("store_tab")) << driver.last_error();
    ASSERT_TRUE(driver.wait_shown("store_search")) << log_text();
  }
  std::string log_text() const {
    return halvotest::launcher_log_text(logs) + halvotest::read_file(tmp / "out.txt");
  }
  nlohmann::json me() const {
    return nlohmann::json::parse(
        server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token_}).body)["user"];
  }
  bool owns(const std::string& id) const {
    const auto ids = me().value("owned_game_ids", std::vector<std::string>{});
    return std::ranges::find(ids, id) != ids.end();
  }
  bool wishlisted(const std::string& id) const {
    return server.call("GET", "/api/users/me/wishlist", "", {"Authorization: Bearer " + token_})
               .body.find("\"" + id + "\"") != std::string::npos;
  }
  bool wait_text(const std::string& item, const std::string& text) {
    return halvotest::wait_until([&] { return driver.text(item).value_or("") == text; }, 30s);
  }
  // Searches the store for the title and opens the one row the search leaves.
  void open_page(const std::string& title) {
    // The search is typed again while the list does not show the one row it leaves: a key typed
    // while the field was still taking focus, or while the catalog was being installed, may not
    // have reached the filter.
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          driver.type("store_search", title);  // selects what the field holds, then types
          if (driver.text("store_search").value_or("") != title) return false;
          return halvotest::wait_until(
              [&] { return driver.text("store_game_row_title").value_or("") == title; }, 5s);
        },
        60s))
        << describe();
    ASSERT_TRUE(driver.click("store_game_row_0")) << driver.last_error();
    ASSERT_TRUE(wait_text("store_game_title", title)) << describe();
  }
  // What the window shows where the flows look, for failure messages.
  std::string describe() {
    std::string d = "focus: " + driver.focus() + "\nwindows:";
    for (const auto& w : driver.windows()) d += " [" + w + "]";
    for (const char* item : {"store_search", "store_all_games_title", "store_game_row_title",
                             "store_game_title", "store_game_wishlist_label"})
      d += std::string("\n") + item + ": " + driver.text(item).value_or("(not shown)");
    return d + "\nlast driver error: " + driver.last_error() + "\n" + log_text();
  }
  // Types the text into the field until the field holds it (a key typed while the field was
  // still taking focus is typed again).
  void fill(const std::string& item, const std::string& text) {
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          if (driver.text(item).value_or("") != text) driver.type(item, text);
          return driver.text(item).value_or("") == text;
        },
        30s))
        << item << ": " << driver.text(item).value_or("-") << " " << driver.last_error();
  }
  // Scrolls the item into view and clicks it.
  void press(const std::string& item) {
    ASSERT_TRUE(driver.wait_shown(item)) << item << "\n" << log_text();
    ASSERT_TRUE(driver.scroll_to(item)) << driver.last_error();
    ASSERT_TRUE(driver.click(item)) << driver.last_error();
  }

  halvotest::DevServer server;
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
  halvotest::WindowDriver driver{tmp / "driver"};
  std::string token_;
  pid_t pid_ = 0;
};

TEST_F(StoreBinaryFlow, AWalletPurchaseFromTheGamePageOpensTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(start_as("alice", "alice123"));
  ASSERT_NO_FATAL_FAILURE(open_page("Turbo Kart Zero"));
  ASSERT_NO_FATAL_FAILURE(press("store_purchase_button"));
  ASSERT_TRUE(wait_text("checkout_confirm_label", "CONFIRMAR (R$ 29,90)")) << log_text();
  ASSERT_NO_FATAL_FAILURE(press("checkout_confirm"));
  ASSERT_TRUE(driver.wait_shown("checkout_open_library")) << log_text();
  EXPECT_TRUE(owns("turbo-kart-zero"));
  EXPECT_EQ(me()["wallet_balance_cents"], 9560);
  ASSERT_NO_FATAL_FAILURE(press("checkout_open_library"));
  ASSERT_TRUE(driver.wait_hidden("checkout_confirm"));
  // The success panel's library button leaves the store for the library page.
  EXPECT_TRUE(driver.wait_shown("library_rows"));
  EXPECT_TRUE(driver.wait_hidden("store_search"));
}

TEST_F(StoreBinaryFlow, TheGamePageWishlistButtonAddsAndRemovesTheGame) {
  ASSERT_NO_FATAL_FAILURE(start_as("carla", "carla123"));
  ASSERT_NO_FATAL_FAILURE(open_page("Eco de Pedra"));
  struct Step {
    const char* label;
    bool listed;
  } steps[] = {{"♥ Na lista de desejos", true}, {"♡ Lista de desejos", false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.label);
    ASSERT_NO_FATAL_FAILURE(press("store_game_wishlist_button"));
    ASSERT_TRUE(wait_text("store_game_wishlist_label", s.label)) << describe();
    EXPECT_TRUE(halvotest::wait_until([&] { return wishlisted("eco-de-pedra") == s.listed; }, 30s));
  }
}

// The demo configuration points the trailer stills' host at the local backend: the store home
// asks it, not the video service, for the featured game's trailer still.
TEST_F(StoreBinaryFlow, TheTrailerStillComesFromTheConfiguredHost) {
  ASSERT_NO_FATAL_FAILURE(
      start_as("alice", "alice123", {{"trailer_still_url", server.base_url()}}));
  EXPECT_TRUE(halvotest::wait_until(
      [&] {
        for (const auto& r : server.requests())
          if (r.value("path", "") == "/vi/dQw4w9WgXcQ/hqdefault.jpg") return true;
        return false;
      },
      30s))
      << log_text();
}

TEST_F(StoreBinaryFlow, TheGamesMenuActivatesAKeyAndRefusesAnUnknownCode) {
  ASSERT_NO_FATAL_FAILURE(start_as("carla", "carla123"));
  ASSERT_NO_FATAL_FAILURE(press("games_menu_button"));
  ASSERT_NO_FATAL_FAILURE(press("games_redeem"));
  struct Code {
    const char* typed;
    const char* notice;
  } codes[] = {{"NEBUL-A2345-GHJKL", "redeem_success_notice"},
               {"ZZZZZ-ZZZZZ-ZZZZZ", "redeem_error_notice"}};
  for (const auto& c : codes) {
    SCOPED_TRACE(c.typed);
    ASSERT_NO_FATAL_FAILURE(fill("redeem_code_field", c.typed));
    ASSERT_NO_FATAL_FAILURE(press("redeem_button"));
    ASSERT_TRUE(driver.wait_shown(c.notice)) << log_text();
  }
  // The key added its game; the unknown code changed nothing.
  EXPECT_EQ(me()["owned_game_ids"], nlohmann::json::array({"nebula-drift"})) << me().dump();
  EXPECT_EQ(me()["wallet_balance_cents"], 500);
}

}  // namespace
