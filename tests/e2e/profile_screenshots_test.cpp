// The main window on the profile page (page 3) under a real X server when one is available
// (xvfb-run), else offscreen: screenshots of each look of the page in test-artifacts/.
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/friend_item.h"
#include "ui/inventory_item_view.h"
#include "ui/profile_rows.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

namespace {

template <class T>
std::shared_ptr<ui::RowModel<T>> rows(std::vector<T> list) {
  auto model = std::make_shared<ui::RowModel<T>>();
  model->set_rows(std::move(list));
  return model;
}

class ProfileScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    win->window()->resize(1280, 900);
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {5, 5});
  }
  QQuickItem* item(const char* name) { return h::find_item(win->window(), name); }
  void signed_in() {
    win->set_logged_in(true);
    win->set_user_name("alice");
    win->set_user_display_name("Alice Ramos");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    win->set_profile_user_id("id-alice");
    win->set_profile_user_name("alice");
    win->set_profile_bio("Exploradora de mundos abertos.");
    win->set_profile_country("Brasil");
    win->set_profile_playtime_text("12,5 h");
  }
  void lists() {
    ui::ProfileCommentItem c;
    c.id = "c1";
    c.author_id = "id-bruno";
    c.author_username = "bruno";
    c.author_display_name = "Bruno Lima";
    c.author_avatar_letter = "B";
    c.content = "Bora jogar Nebula Drift hoje à noite?";
    c.created_label = "há 2 h";
    c.can_delete = true;
    win->set_profile_comments(rows<ui::ProfileCommentItem>({c}));
    win->set_profile_comment_count(1);
    ui::FriendItem f;
    f.user_id = "id-bruno";
    f.username = "bruno";
    f.display_name = "Bruno Lima";
    f.avatar_letter = "B";
    f.status = "in_game";
    ui::FriendItem g = f;
    g.user_id = "id-carla";
    g.username = "carla";
    g.display_name = "Carla";
    g.avatar_letter = "C";
    g.status = "away";
    win->set_profile_friends(rows<ui::FriendItem>({f, g}));
    win->set_profile_friends_count(2);
    win->set_profile_mutual_friends(rows<ui::FriendItem>({g}));
    win->set_profile_mutual_count(1);
    ui::RecentGameItem r;
    r.title = "Nebula Drift";
    r.playtime = "7,5 h";
    r.last_played = "ontem";
    win->set_profile_recent_games(rows<ui::RecentGameItem>({r}));
  }
  void inventory() {
    auto make = [](std::string id, std::string name, std::string rarity, std::string icon,
                   QColor color) {
      ui::InventoryItemView v;
      v.id = std::move(id);
      v.name = std::move(name);
      v.rarity_label = std::move(rarity);
      v.rarity_icon = std::move(icon);
      v.type_label = "Cosmético";
      v.description = "Um item exclusivo da conta.";
      v.rarity_color = color;
      v.rarity_tint = color;
      v.rarity_tint.setAlpha(0x28);
      return v;
    };
    items = {make("i1", "Casco Dourado", "LENDÁRIO", "trophy", QColor("#f59e0b")),
             make("i2", "Chapéu de Palha", "ÉPICO", "flame", QColor("#a855f7")),
             make("i3", "Exploradora", "RARO", "sparkles", QColor("#60a5fa")),
             make("i4", "Sementes", "COMUM", "box", QColor("#a3a3a3"))};
    win->set_inventory_items(rows<ui::InventoryItemView>(items));
    win->set_inventory_count(4);
  }
  void show() {
    win->set_current_page(3);
    h::settle(250);
  }
  void shot(const std::string& name) { h::grab(win->window(), "profile_" + name); }
  std::optional<ui::MainWindow> win;
  std::vector<ui::InventoryItemView> items;
};

TEST_F(ProfileScreens, SignInPrompt) {
  show();
  ASSERT_NE(item("profile_login_prompt"), nullptr);
  shot("sign_in_prompt");
}

TEST_F(ProfileScreens, OwnProfileWithAndWithoutLists) {
  signed_in();
  show();
  shot("own_empty");
  lists();
  inventory();
  h::settle(150);
  ASSERT_NE(item("profile_comment_author"), nullptr);
  shot("own_with_lists");
}

TEST_F(ProfileScreens, AnotherUsersProfileWithMutualFriends) {
  signed_in();
  lists();
  win->set_profile_is_own(false);
  win->set_profile_user_id("id-bruno");
  win->set_profile_user_name("bruno");
  win->set_profile_display_name("Bruno Lima");
  win->set_profile_initial("B");
  win->set_profile_status("in_game");
  win->set_profile_account_id(1002);
  win->set_profile_country("Portugal");
  show();
  ASSERT_NE(item("mutual_friends_section"), nullptr);
  shot("other_user");
}

TEST_F(ProfileScreens, EditFormWithAndWithoutPhoto) {
  signed_in();
  show();
  h::click(item("profile_edit_button"));
  ASSERT_NE(item("profile_edit_form"), nullptr);
  shot("edit_form_no_photo");
  h::click(item("profile_edit_cancel"));
  QImage photo(128, 128, QImage::Format_ARGB32);
  photo.fill(QColor("#3b82f6"));
  win->set_user_avatar(photo);
  h::click(item("profile_edit_button"));
  h::click(item("country_chip_2"));
  ASSERT_NE(item("remove_photo_button"), nullptr);
  shot("edit_form_photo_chip");
}

TEST_F(ProfileScreens, ReportDialogs) {
  signed_in();
  lists();
  show();
  h::click(item("profile_comment_report"));
  ASSERT_NE(item("profile_report_dialog"), nullptr);
  shot("report_comment");
  h::click(item("report_cancel"));
  win->set_profile_is_own(false);
  h::settle(100);
  h::click(item("profile_report_button"));
  ASSERT_NE(item("profile_report_dialog"), nullptr);
  shot("report_user");
}

TEST_F(ProfileScreens, InventoryStates) {
  signed_in();
  inventory();
  show();
  shot("inventory_no_selection");
  win->set_selected_inventory_index(1);
  win->set_selected_inventory_item(ui::to_record(items[1]));
  win->set_inventory_item_selected(true);
  h::settle(100);
  shot("inventory_selected");
  win->set_starter_pack_message("Resgatando Pacote de Fundador...");
  h::settle(100);
  shot("inventory_claim_running");
  win->set_starter_pack_claimed(true);
  win->set_starter_pack_message(
      "Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário.");
  h::settle(100);
  ASSERT_NE(item("inventory_message"), nullptr);
  shot("inventory_claimed");
}

TEST_F(ProfileScreens, AvatarOverlayAndUpload) {
  signed_in();
  show();
  h::hover(item("profile_avatar_area"));
  ASSERT_NE(item("profile_avatar_overlay"), nullptr);
  shot("avatar_hover");
  win->set_avatar_uploading(true);
  h::hover_away(win->window(), {5, 5});
  h::settle(100);
  shot("avatar_uploading");
}

}  // namespace
