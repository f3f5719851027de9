// Pictures of the friends window and the chat window in their states, taken on a real X server
// (xvfb-run when there is no display) into test-artifacts/: each test also checks that the
// picture shows the state it is named after.
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/chat_window.h"
#include "ui/windows/friends_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Runs two fixtures that each build a real window, feed it made-up data through its setters and a
// shared row model, and walk it through its states in one long test. A state is set on the window
// or model, then `shot` lets animations finish and saves a picture under the state's name. Setters
// are not undone between pictures, so each picture inherits what the earlier steps left and the
// order of steps matters. Selected states are also checked by finding an item or comparing a pixel
// with a theme colour.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

// Builds an accepted friend from the few fields that vary. For id "1", name "Bruno" and game
// "stonewake" the username becomes "u1", the avatar letter "B" and the game title the fixed
// "Stonewake Saga"; an empty game leaves the title empty too. The letter is the name's first byte,
// so names here must start with an ASCII character.
ui::FriendItem row(std::string id, std::string name, std::string status, std::string rich = "",
                   bool hosting = false, int unread = 0, std::string game = "") {
  ui::FriendItem f;
  f.user_id = id;
  f.display_name = name;
  f.username = "u" + id;
  f.avatar_letter = name.substr(0, 1);
  f.status = std::move(status);
  f.rich_presence = std::move(rich);
  f.is_hosting = hosting;
  f.unread_count = unread;
  f.current_game_id = game;
  f.current_game_title = game.empty() ? "" : "Stonewake Saga";
  f.friendship_status = "accepted";
  return f;
}

class FriendsShots : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::FriendsWindow::create();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference `win`
    // without checking it.
    ASSERT_TRUE(w) << w.error().chain();
    win.emplace(std::move(*w));
    model = std::make_shared<ui::RowModel<ui::FriendItem>>();
    win->set_friends(model);
    win->set_username("alice");
    win->set_display_name("Alice Ramos");
    win->set_user_initial("A");
    win->set_friend_code(1001);
    win->set_logged_in(true);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {2, 590});
  }
  void list() {
    model->set_rows({row("1", "Bruno", "in_game", "Hospedando um mundo", true, 0, "stonewake"),
                     row("2", "Carla", "online", "", false, 3), row("3", "Davi", "away"),
                     row("4", "Edu", "offline")});
    // The count is set separately from the rows and has to be kept equal to the four above.
    win->set_friend_count(4);
  }
  QImage shot(const std::string& name) {
    h::wait_for_animations();
    return h::grab(win->window(), "friends_window_" + name);
  }
  std::optional<ui::FriendsWindow> win;
  // Shared with the window, so a later `set_rows` changes the list without calling `set_friends`
  // again.
  std::shared_ptr<ui::RowModel<ui::FriendItem>> model;
};

TEST_F(FriendsShots, States) {
  win->set_loading(true);
  EXPECT_FALSE(shot("loading").isNull());
  win->set_loading(false);
  // Relies on the model still having no rows, so it must come before `list()`.
  EXPECT_NE(h::find_item(win->window(), "empty_state"), nullptr);
  shot("empty");
  win->set_logged_in(false);
  win->set_display_name("");
  win->set_username("");
  win->set_user_initial("U");
  win->set_friend_code(0);
  win->set_status_message("Faça login para ver seus amigos.");
  shot("signed_out");
  win->set_display_name("Alice Ramos");
  win->set_user_initial("A");
  win->set_friend_code(1001);
  win->set_status_message("Código #1001 copiado!");
  list();
  const auto img = shot("list_status_line");
  // The hosting friend's row shows its green ring.
  auto* avatar = h::find_items(win->window()->contentItem(), "friend_avatar").value(0);
  // `value(0)` gives null when no avatar was found, which stops the test here before the pointer
  // is used.
  ASSERT_NE(avatar, nullptr);
  // Samples 1 px in from the avatar's left edge and 17 px down, on the ring rather than the
  // letter.
  EXPECT_EQ(h::pixel(img, h::scene_rect(avatar).topLeft() + QPointF(1, 17)),
            QColor(colors::kGreen));
  win->set_hosting_world(true);
  win->set_status_message("");
  shot("list_hosting_invite");
  win->set_effective_status("offline");
  shot("offline_banner");
  win->set_effective_status("online");
  win->state().set_presence_menu_open(true);
  shot("presence_menu");
  win->state().set_presence_menu_open(false);
  // The test narrows the rows to the match for "car" itself; the search text is set separately.
  model->set_rows({row("2", "Carla", "online", "", false, 3)});
  win->state().set_search_text("car");
  shot("search_filtered");
}

class ChatShots : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::ChatWindow::create();
    ASSERT_TRUE(w) << w.error().chain();
    win.emplace(std::move(*w));
    model = std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
    win->set_messages(model);
    win->set_friend_id("b");
    win->set_friend_name("Bruno");
    win->set_friend_initial("B");
    win->set_friend_status("in_game");
    win->set_friend_game("Stonewake Saga");
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {2, 530});
  }
  QImage shot(const std::string& name) {
    h::wait_for_animations();
    return h::grab(win->window(), "chat_window_" + name);
  }
  std::optional<ui::ChatWindow> win;
  std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> model;
};

TEST_F(ChatShots, States) {
  win->set_loading_history(true);
  shot("loading");
  win->set_loading_history(false);
  EXPECT_NE(h::find_item(win->window(), "empty_notice_title"), nullptr);
  shot("empty");
  // Values are positional, so their order must follow the item's fields; the last one marks the
  // user's own message.
  model->set_rows({{"Oi Alice! Bora jogar?", "m1", "b", "B", "Bruno", "18:07", false},
                   {"Bora! Só um minuto.", "", "", "A", "Alice Ramos", "18:08", true}});
  const auto img = shot("conversation");
  // Index 1 is the second row, the user's own message; a missing bubble gives null.
  auto* own = h::find_items(win->window()->contentItem(), "message_bubble").value(1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(h::pixel(img, h::scene_rect(own).center()), QColor(colors::kBlueDark));
  win->set_friend_typing(true);
  shot("typing");
  win->set_friend_typing(false);
  h::click(h::find_item(win->window(), "message_report_button"));
  EXPECT_NE(h::find_item(win->window(), "ChatReportPopup"), nullptr);
  shot("report_popup");
  h::click(h::find_item(win->window(), "report_backdrop_area"), {5, 5});
  win->set_overlay_mode(true);
  shot("overlay_mode");
  win->set_send_error("Não foi possível entregar a mensagem: Falha ao enviar mensagem");
  win->set_unsent_text("Bora! Só um minuto.");
  shot("overlay_not_delivered");
  win->window()->resize(380, 480);
  // An X server applies a resize asynchronously, so grabbing without this wait could catch the old
  // size.
  h::wait_for_size(win->window(), {380, 480});
  shot("overlay_not_delivered_minimum");
}

}  // namespace
