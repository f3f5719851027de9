// The header menus in the real main window, offscreen: each menu in its fixed box, and every
// entry closing its menu and then raising its callback with its arguments, after the entry's
// click handler has returned; the friends menu's presence rows and the header dropdowns.
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->set_logged_in(true);
    // Every callback a menu entry raises logs its name, its argument and the state it saw.
    auto log = [this](std::string what) {
      calls.push_back(what + " menu " + std::to_string(open_menu()) + " choice " +
                      win->get_presence_choice());
    };
    win->on_switch_account([=] { log("switch_account"); });
    win->on_sign_out([=] { log("sign_out"); });
    win->on_sign_out_all_devices([=] { log("sign_out_all_devices"); });
    win->on_change_status([=](const std::string& s) { log("change_status " + s); });
    win->on_refresh_library([=] { log("refresh_library"); });
    win->on_open_settings([=] { log("open_settings"); });
    win->on_exit_launcher([=] { log("exit_launcher"); });
    win->on_navigate([=](int p) { log("navigate " + std::to_string(p)); });
    win->on_open_friends_window([=] { log("open_friends_window"); });
    win->on_show_recent_players([=] { log("show_recent_players"); });
    win->on_show_server_browser([=] { log("show_server_browser"); });
    win->on_open_redeem_dialog([=] { log("open_redeem_dialog"); });
    win->on_recheck_selected_game([=] { log("recheck_selected_game"); });
    win->on_open_game_folder([=] { log("open_game_folder"); });
    win->on_open_support([=] { log("open_support"); });
    win->on_open_privacy_policy([=] { log("open_privacy_policy"); });
    win->on_open_legal_info([=] { log("open_legal_info"); });
    win->on_open_subscriber_agreement([=] { log("open_subscriber_agreement"); });
    win->on_open_logs_folder([=] { log("open_logs_folder"); });
    win->on_open_system_info([=] { log("open_system_info"); });
    win->on_open_about([=] { log("open_about"); });
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {600, 300});
  }
  int open_menu() { return win->window()->property("open_menu").toInt(); }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  std::optional<ui::MainWindow> win;
  std::vector<std::string> calls;
};

TEST_F(Menus, EachMenuOpensInItsFixedBox) {
  struct Case {
    const char* opener;
    const char* menu;
    double x, y, w, h;  // x < 0: from the window's right edge
  };
  const Case cases[] = {
      {"brand_button", "account_menu", 8, 32, 210, 226},
      {"view_menu_button", "view_menu", 136, 32, 200, 236},
      {"friends_menu_button", "friends_menu", 184, 32, 240, 236},
      {"games_menu_button", "games_menu", 242, 32, 240, 164},
      {"help_menu_button", "help_menu", 298, 32, 220, 236},
      {"profile_button", "user_menu", -340, 32, 200, 212},
  };
  for (const int width : {1040, 1400}) {
    win->window()->resize(width, 700);
    h::settle();
    for (const auto& c : cases) {
      h::click(item(c.opener));
      auto* menu = item(c.menu);
      ASSERT_NE(menu, nullptr) << c.menu;
      const QRectF r = h::scene_rect(menu);
      const double x = c.x < 0 ? width + c.x : c.x;
      EXPECT_EQ(r, QRectF(x, c.y, c.w, c.h)) << c.menu << " at " << width;
      h::click(item("menu_layer_area"), {width - 20.0, 680});
      ASSERT_EQ(open_menu(), 0);
    }
  }
  // The longest games entry fits inside the panel.
  h::click(item("games_menu_button"));
  auto* verify = item("games_verify_text");
  EXPECT_LE(h::scene_rect(verify).right(), h::scene_rect(item("games_menu")).right() - 6);
}

// Every entry: open_menu is 0 and the state is written when the callback runs with its argument,
// and the menu is gone.
TEST_F(Menus, EveryEntryClosesThenRaisesItsCallback) {
  struct Case {
    const char* opener;
    const char* entry;
    const char* expected;
  };
  const Case cases[] = {
      {"brand_button", "account_switch", "switch_account menu 0 choice online"},
      {"brand_button", "account_sign_out", "sign_out menu 0 choice online"},
      {"brand_button", "account_sign_out_all", "sign_out_all_devices menu 0 choice online"},
      {"brand_button", "account_presence", "change_status offline menu 0 choice offline"},
      {"brand_button", "account_presence", "change_status online menu 0 choice online"},
      {"brand_button", "account_update", "refresh_library menu 0 choice online"},
      {"brand_button", "account_settings", "open_settings menu 0 choice online"},
      {"brand_button", "account_exit", "exit_launcher menu 0 choice online"},
      {"view_menu_button", "view_library", "navigate 1 menu 0 choice online"},
      {"view_menu_button", "view_downloads", "navigate 4 menu 0 choice online"},
      {"view_menu_button", "view_friends", "open_friends_window menu 0 choice online"},
      {"view_menu_button", "view_players", "show_recent_players menu 0 choice online"},
      {"view_menu_button", "view_servers", "show_server_browser menu 0 choice online"},
      {"view_menu_button", "view_inventory", "navigate 3 menu 0 choice online"},
      {"view_menu_button", "view_news", "navigate 2 menu 0 choice online"},
      {"friends_menu_button", "friends_list_entry", "open_friends_window menu 0 choice online"},
      {"friends_menu_button", "friends_send_request", "open_friends_window menu 0 choice online"},
      {"friends_menu_button", "friends_edit_profile", "navigate 3 menu 0 choice online"},
      {"friends_menu_button", "presence_away", "change_status away menu 0 choice away"},
      {"friends_menu_button", "presence_invisible",
       "change_status invisible menu 0 choice invisible"},
      {"friends_menu_button", "presence_offline", "change_status offline menu 0 choice offline"},
      {"friends_menu_button", "presence_online", "change_status online menu 0 choice online"},
      {"games_menu_button", "games_library", "navigate 1 menu 0 choice online"},
      {"games_menu_button", "games_store", "navigate 0 menu 0 choice online"},
      {"games_menu_button", "games_redeem", "open_redeem_dialog menu 0 choice online"},
      {"games_menu_button", "games_verify", "recheck_selected_game menu 0 choice online"},
      {"games_menu_button", "games_folder", "open_game_folder menu 0 choice online"},
      {"help_menu_button", "help_support", "open_support menu 0 choice online"},
      {"help_menu_button", "help_privacy", "open_privacy_policy menu 0 choice online"},
      {"help_menu_button", "help_legal", "open_legal_info menu 0 choice online"},
      {"help_menu_button", "help_agreement", "open_subscriber_agreement menu 0 choice online"},
      {"help_menu_button", "help_logs", "open_logs_folder menu 0 choice online"},
      {"help_menu_button", "help_system_info", "open_system_info menu 0 choice online"},
      {"help_menu_button", "help_about", "open_about menu 0 choice online"},
      {"profile_button", "user_profile", "navigate 3 menu 0 choice online"},
      {"profile_button", "user_switch", "switch_account menu 0 choice online"},
      {"profile_button", "user_sign_out", "sign_out menu 0 choice online"},
      {"profile_button", "user_sign_out_all", "sign_out_all_devices menu 0 choice online"},
  };
  for (const auto& c : cases) {
    h::click(item(c.opener));
    const int menu = open_menu();
    ASSERT_GT(menu, 0) << c.entry;
    auto* entry = item(c.entry);
    ASSERT_NE(entry, nullptr) << c.entry;
    h::click(entry);
    ASSERT_TRUE(h::wait_until([&] { return !calls.empty(); })) << c.entry;
    h::settle();
    EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.entry;
    EXPECT_EQ(item("menu_layer"), nullptr) << c.entry;
    calls.clear();
  }
}

// The friends menu's current presence row: its own colour at weight 700 with the mark 8 px
// after the label; any other key makes no row current.
TEST_F(Menus, PresenceRowsMarkTheChosenStatus) {
  struct Row {
    const char* name;
    const char* key;
    const char* colour;
  };
  const Row rows[] = {{"presence_online", "online", "#3b82f6"},
                      {"presence_away", "away", "#f59e0b"},
                      {"presence_invisible", "invisible", "#a3a3a3"},
                      {"presence_offline", "offline", "#383838"}};
  h::click(item("friends_menu_button"));
  for (const char* choice : {"online", "away", "invisible", "offline", "in_game", ""}) {
    win->set_presence_choice(choice);
    h::settle();
    for (const auto& r : rows) {
      const bool current = std::string_view(choice) == r.key;
      auto* text = item((std::string(r.name) + "_text").c_str());
      auto* slot = item((std::string(r.name) + "_mark_slot").c_str());
      auto* mark = slot->property("item").value<QQuickItem*>();
      EXPECT_EQ(mark != nullptr, current) << choice << " " << r.name;
      EXPECT_EQ(text->property("font").value<QFont>().weight(), current ? 700 : 600)
          << choice << " " << r.name;
      EXPECT_DOUBLE_EQ(h::scene_rect(text).x() - h::scene_rect(item(r.name)).x(), 24);
      if (current) {
        EXPECT_EQ(h::color_of(text), QColor(r.colour)) << r.name;
        EXPECT_EQ(h::color_of(mark), QColor(r.colour)) << r.name;
        EXPECT_DOUBLE_EQ(h::scene_rect(mark).x(),
                         h::scene_rect(text).x() + text->implicitWidth() + 8);
      } else {
        EXPECT_EQ(h::color_of(text), QColor("#d9d9d9")) << choice << " " << r.name;
      }
    }
  }
}

TEST_F(Menus, CommunityDropdownInventoryOpensTheProfilePage) {
  int page = -1;
  win->on_navigate([&](int p) { page = p; });
  h::hover(item("community_tab"));
  ASSERT_TRUE(h::wait_until([&] {
    return item("nav_community_inventory") != nullptr &&
           item("nav_community_inventory")->isVisible();
  }));
  h::hover(item("nav_community_inventory"));
  h::click(item("nav_community_inventory"));
  ASSERT_TRUE(h::wait_until([&] { return page != -1; }));
  EXPECT_EQ(page, 3);
}

// The header dropdowns: each opens while the pointer rests on its tab's hotspot (the tab's width,
// the tab row's 40 px height) or on its panel, which lies 39 px below the row's top (y 71) at the
// tab's x, in its fixed size; moving straight down from the tab into the panel keeps it open.
// The profile group follows its tab as the tab grows with the user's name.
TEST_F(Menus, HeaderDropdownsOpenUnderTheirTabs) {
  struct Case {
    const char* tab;
    const char* dropdown;
    double w, h;
  };
  const Case cases[] = {
      {"store_tab", "store_dropdown", 210, 110},
      {"library_tab", "library_dropdown", 220, 110},
      {"community_tab", "community_dropdown", 210, 104},
      {"profile_tab", "profile_dropdown", 230, 140},
  };
  auto panel_of = [&](const char* dropdown) {
    return h::find_item(item(dropdown), QStringLiteral("dropdown_panel"));
  };
  auto open = [&](const char* dropdown) {
    auto* p = panel_of(dropdown);
    return p && p->isVisible();
  };
  auto shown = [&] {
    std::vector<std::string> out;
    for (const auto& c : cases)
      if (open(c.dropdown)) out.push_back(c.dropdown);
    return out;
  };
  for (const char* name : {"Alice", "Alice Ramos da Silva Pereira"}) {
    win->set_user_display_name(name);
    h::settle();
    const QRectF row = h::scene_rect(item("tab_row"));
    ASSERT_EQ(row.top(), 32);
    ASSERT_EQ(row.height(), 40);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.tab) + " with " + name);
      const QRectF tab = h::scene_rect(item(c.tab));
      h::hover_away(win->window(), {tab.center().x(), tab.center().y()});
      ASSERT_TRUE(h::wait_until([&] { return open(c.dropdown); }));
      EXPECT_EQ(shown(), std::vector<std::string>{c.dropdown});
      EXPECT_EQ(h::scene_rect(panel_of(c.dropdown)), QRectF(tab.x(), 71, c.w, c.h));
      // Straight down: the row below the tab's button, the panel's first pixel, its padding.
      for (const double y : {row.bottom() - 2, 71.5, 74.0}) {
        h::hover_away(win->window(), {tab.center().x(), y});
        h::settle();
        EXPECT_TRUE(open(c.dropdown)) << "at y " << y;
      }
      // The tab's right end is still its hotspot.
      h::hover_away(win->window(), {tab.right() - 2, row.top() + 2});
      h::settle();
      EXPECT_TRUE(open(c.dropdown)) << "at the tab's right end";
      h::hover_away(win->window(), {600, 500});
      ASSERT_TRUE(h::wait_until([&] { return shown().empty(); }));
    }
  }
}

}  // namespace
