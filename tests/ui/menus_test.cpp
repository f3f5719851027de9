// The header menus in the real main window, offscreen: each menu in its fixed box, and every
// entry closing its menu and then raising its callback with its arguments, after the entry's
// click handler has returned; the friends menu's presence rows and the header dropdowns.
#include <QAccessible>
#include <QFont>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/theme_colors.h"
#include "ui/windows/account_area.h"
#include "ui/windows/community_area.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Fully transparent: no fill of its own, not a palette colour.
constexpr const char* kNoFill = "#00000000";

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
    win->account().on_switch_account([=] { log("switch_account"); });
    win->account().on_sign_out([=] { log("sign_out"); });
    win->account().on_sign_out_all_devices([=] { log("sign_out_all_devices"); });
    win->on_change_status([=](const std::string& s) { log("change_status " + s); });
    win->library().on_refresh_library([=] { log("refresh_library"); });
    win->on_open_settings([=] { log("open_settings"); });
    win->on_exit_launcher([=] { log("exit_launcher"); });
    win->on_navigate([=](ui::Page p) { log("navigate " + std::to_string(static_cast<int>(p))); });
    win->side_panel().on_open_friends_window([=] { log("open_friends_window"); });
    win->community().on_show_recent_players([=] { log("show_recent_players"); });
    win->community().on_show_server_browser([=] { log("show_server_browser"); });
    win->store().on_open_redeem_dialog([=] { log("open_redeem_dialog"); });
    win->library().on_recheck_selected_game([=] { log("recheck_selected_game"); });
    win->library().on_open_game_folder([=] { log("open_game_folder"); });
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
      {"profile_button", "user_menu", -340, 32, 0, 212},  // w 0: grows to its labels
  };
  for (const int width : {1040, 1400}) {
    win->window()->resize(width, 700);
    h::wait_for_size(win->window(), QSize(width, 700));
    for (const auto& c : cases) {
      h::click(item(c.opener));
      auto* menu = item(c.menu);
      ASSERT_NE(menu, nullptr) << c.menu;
      const QRectF r = h::scene_rect(menu);
      const double x = c.x < 0 ? width + c.x : c.x;
      const double w = c.w > 0 ? c.w : std::max(200.0, r.width());
      EXPECT_EQ(r, QRectF(x, c.y, w, c.h)) << c.menu << " at " << width;
      h::click(item("menu_layer_area"), {width - 20.0, 680});
      ASSERT_EQ(open_menu(), 0);
    }
  }
  // The longest games entry fits inside the panel.
  h::click(item("games_menu_button"));
  auto* verify = item("games_verify_text");
  EXPECT_LE(h::scene_rect(verify).right(), h::scene_rect(item("games_menu")).right() - 6);
}

// The entries and separators of each bar menu at their places from the panel's top (6 px padding,
// 28 px rows, 1 px separators, 2 px gaps, spare room left below), every label 8 px in.
TEST_F(Menus, BarMenusStackTheirRowsFromTheTop) {
  const struct {
    const char* opener;
    const char* menu;
    std::vector<const char*> entries;
    std::vector<double> rows;
  } cases[] = {
      {"brand_button",
       "account_menu",
       {"account_switch", "account_sign_out", "account_sign_out_all", "account_presence",
        "account_update", "account_settings", "account_exit"},
       {6, 36, 66, 96, 129, 159, 192}},
      {"view_menu_button",
       "view_menu",
       {"view_library", "view_downloads", "view_friends", "view_players", "view_servers",
        "view_inventory", "view_news"},
       {6, 36, 66, 99, 129, 162, 192}},
      {"games_menu_button",
       "games_menu",
       {"games_library", "games_store", "games_redeem", "games_verify", "games_folder"},
       {6, 36, 66, 99, 129}},
      {"help_menu_button",
       "help_menu",
       {"help_support", "help_privacy", "help_legal", "help_agreement", "help_logs",
        "help_system_info", "help_about"},
       {6, 36, 66, 96, 129, 159, 192}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    h::click(item(c.opener));
    auto* menu = item(c.menu);
    ASSERT_NE(menu, nullptr);
    const QRectF panel = h::scene_rect(menu);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const QRectF r = h::scene_rect(item(c.entries[i])).translated(-panel.topLeft());
      EXPECT_EQ(r, QRectF(6, c.rows[i], panel.width() - 12, 28)) << c.entries[i];
      auto* label = item((std::string(c.entries[i]) + "_text").c_str());
      EXPECT_DOUBLE_EQ(h::scene_rect(label).x() - h::scene_rect(item(c.entries[i])).x(), 8)
          << c.entries[i];
    }
    h::click(item("menu_layer_area"), {1000, 600});
    ASSERT_EQ(open_menu(), 0);
  }
}

// The layer exists for any positive value: a value without a menu shows none, yet the first
// click is still taken and closes; zero and negative values leave no layer.
TEST_F(Menus, LayerForValuesWithoutAMenu) {
  for (const int value : {9, 42}) {
    win->window()->setProperty("open_menu", value);
    h::polish();
    ASSERT_NE(item("menu_layer"), nullptr) << value;
    for (const char* menu : {"account_menu", "view_menu", "friends_menu", "games_menu", "help_menu",
                             "platform_notices", "notifications_header_panel", "user_menu"})
      EXPECT_EQ(item(menu), nullptr) << value << " " << menu;
    h::click(item("menu_layer_area"), {600, 400});
    h::polish();
    EXPECT_EQ(open_menu(), 0) << value;
    EXPECT_EQ(item("menu_layer"), nullptr) << value;
  }
  win->window()->setProperty("open_menu", -1);
  h::polish();
  EXPECT_EQ(item("menu_layer"), nullptr);
  EXPECT_TRUE(calls.empty());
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
    h::polish();
    EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.entry;
    EXPECT_EQ(item("menu_layer"), nullptr) << c.entry;
    calls.clear();
  }
}

// The user menu: the children stacked at their fixed places, the header following the presence
// keys and the names, the entries' colours by hover, what is exposed to accessibility, and a
// click on the header leaving the menu open.
TEST_F(Menus, UserMenuHeaderEntriesAndPresence) {
  win->set_user_initial("A");
  win->set_user_name("ana123");
  win->set_user_display_name("Ana");
  h::click(item("profile_button"));
  auto* menu = item("user_menu");
  ASSERT_NE(menu, nullptr);
  const QPointF origin = h::scene_rect(menu).topLeft();
  const auto at = [&](const char* name) {
    auto* i = item(name);
    EXPECT_NE(i, nullptr) << name;
    return i ? h::scene_rect(i).translated(-origin) : QRectF();
  };
  const double row = h::scene_rect(menu).width() - 16;
  const struct {
    const char* name;
    QRectF rect;
  } places[] = {
      {"user_menu_header", {8, 8, row, 40}},       {"user_menu_separator", {8, 52, row, 1}},
      {"user_profile", {8, 57, row, 30}},          {"user_switch", {8, 91, row, 30}},
      {"user_sign_out", {8, 130, row, 30}},        {"user_sign_out_all", {8, 164, row, 30}},
      {"user_menu_avatar", {14, 12, 30, 30}},      {"user_profile_icon", {16, 65.5, 13, 13}},
      {"user_sign_out_icon", {16, 138.5, 13, 13}},
  };
  for (const auto& p : places) EXPECT_EQ(at(p.name), p.rect) << p.name;
  EXPECT_DOUBLE_EQ(at("user_profile_text").x(), 8 + 29);
  EXPECT_DOUBLE_EQ(at("user_menu_name").x(), 8 + 44);
  EXPECT_DOUBLE_EQ(at("user_menu_status").x(), at("user_menu_dot").right() + 4);
  auto* avatar = item("user_menu_avatar");
  EXPECT_DOUBLE_EQ(avatar->property("radius").toDouble(), 6);
  EXPECT_EQ(h::color_of(avatar), QColor(colors::kLine));
  const struct {
    const char* name;
    int size, weight;
  } fonts[] = {{"user_menu_badge", 13, 800},
               {"user_menu_name", 11, 700},
               {"user_menu_status", 10, 600},
               {"user_profile_text", 11, 600}};
  for (const auto& f : fonts) {
    const QFont font = item(f.name)->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), f.size) << f.name;
    EXPECT_EQ(font.weight(), f.weight) << f.name;
  }

  // Presence: the frame and dot, the text colour and the text, by the effective key; the chosen
  // key only tells "Em jogo (Ausente)" from "Em jogo".
  const struct {
    const char* status;
    const char* choice;
    const char* frame;
    const char* color;
    const char* text;
  } presences[] = {
      {"in_game", "away", colors::name<colors::kGreen>, colors::name<colors::kGreen>,
       "Em jogo (Ausente)"},
      {"in_game", "online", colors::name<colors::kGreen>, colors::name<colors::kGreen>, "Em jogo"},
      {"online", "online", colors::name<colors::kBlue>, colors::name<colors::kBlueLight>,
       "Disponível"},
      {"away", "away", colors::name<colors::kAmber>, colors::name<colors::kAmber>, "Ausente"},
      {"invisible", "invisible", colors::name<colors::kBorderStrong>, colors::name<colors::kMuted>,
       "Invisível"},
      {"offline", "offline", colors::name<colors::kBorderStrong>, colors::name<colors::kMuted>,
       "Offline"},
      {"Online", "online", colors::name<colors::kBorderStrong>, colors::name<colors::kMuted>,
       "Offline"},
      {"busy", "online", colors::name<colors::kBorderStrong>, colors::name<colors::kMuted>,
       "Offline"},
  };
  for (const auto& c : presences) {
    SCOPED_TRACE(c.status);
    win->set_presence_status(c.status);
    win->set_presence_choice(c.choice);
    h::polish();
    EXPECT_EQ(h::color_of(avatar, "border.color"), QColor(c.frame));
    EXPECT_DOUBLE_EQ(QQmlProperty::read(avatar, "border.width").toDouble(), 2);
    EXPECT_EQ(h::color_of(item("user_menu_dot")), QColor(c.frame));
    EXPECT_EQ(h::color_of(item("user_menu_status")), QColor(c.color));
    EXPECT_EQ(h::text_of(item("user_menu_status")), QString::fromUtf8(c.text));
  }
  // The name falls back to the user name; with neither the header keeps its height.
  EXPECT_EQ(h::text_of(item("user_menu_name")), QStringLiteral("Ana"));
  win->set_user_display_name("");
  h::polish();
  EXPECT_EQ(h::text_of(item("user_menu_name")), QStringLiteral("ana123"));
  win->set_user_name("");
  h::polish();
  EXPECT_EQ(h::text_of(item("user_menu_name")), QString());
  EXPECT_DOUBLE_EQ(item("user_menu_header")->height(), 40);

  // Accessibility: the letter, the name, the presence text and the labels as texts, the icons
  // as unlabelled images; the avatar box, the dot and the rows expose nothing.
  win->set_user_display_name("Ana");
  h::polish();
  const struct {
    const char* name;
    QAccessible::Role role;
    const char* text;
  } exposed[] = {
      {"user_menu_badge", QAccessible::StaticText, "A"},
      {"user_menu_name", QAccessible::StaticText, "Ana"},
      {"user_menu_status", QAccessible::StaticText, "Offline"},
      {"user_profile_text", QAccessible::StaticText, "Ver meu perfil"},
      {"user_sign_out_all_text", QAccessible::StaticText, "Sair de todos os dispositivos"},
      {"user_switch_icon", QAccessible::Graphic, ""},
  };
  for (const auto& e : exposed) {
    EXPECT_EQ(h::accessible_role(item(e.name)), e.role) << e.name;
    EXPECT_EQ(h::accessible_text(item(e.name)), QString::fromUtf8(e.text)) << e.name;
  }
  for (const char* quiet : {"user_menu_avatar", "user_menu_dot", "user_profile", "user_sign_out"})
    EXPECT_FALSE(h::is_accessible(item(quiet))) << quiet;

  // Entry colours: background idle and hovered (faded over 120 ms), icon and label idle and
  // hovered.
  const struct {
    const char* entry;
    const char* hover_fill;
    const char* icon_idle;
    const char* icon_hover;
    const char* label_idle;
  } entries[] = {
      {"user_profile", colors::name<colors::kLine>, colors::name<colors::kIdle>,
       colors::name<colors::kBlueLight>, colors::name<colors::kLight>},
      {"user_switch", colors::name<colors::kLine>, colors::name<colors::kIdle>,
       colors::name<colors::kBlueLight>, colors::name<colors::kLight>},
      {"user_sign_out", colors::name<colors::kRedDark>, colors::name<colors::kRed>,
       colors::name<colors::kWhite>, colors::name<colors::kRed>},
      {"user_sign_out_all", colors::name<colors::kRedDark>, colors::name<colors::kRed>,
       colors::name<colors::kWhite>, colors::name<colors::kRed>},
  };
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    auto* entry = item(e.entry);
    auto* icon = item((std::string(e.entry) + "_icon").c_str());
    auto* label = item((std::string(e.entry) + "_text").c_str());
    h::hover(item("user_menu_header"));
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(entry), QColor(0, 0, 0, 0)); }));
    EXPECT_EQ(h::color_of(icon), QColor(e.icon_idle));
    EXPECT_EQ(h::color_of(label), QColor(e.label_idle));
    EXPECT_EQ(entry->property("fade").toInt(), 120);
    h::hover(entry);
    EXPECT_EQ(h::color_of(icon), QColor(e.icon_hover));
    EXPECT_EQ(h::color_of(label), QColor(colors::kWhite));
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(entry), QColor(e.hover_fill)); }));
  }
  // A click on the header or a separator does nothing.
  h::click(item("user_menu_header"));
  h::click(item("user_menu_separator"));
  h::polish();
  EXPECT_EQ(open_menu(), 8);
  EXPECT_TRUE(calls.empty());
}

// The user menu at W - 340, 212 high and at least 200 wide, shows every label whole at 11 px:
// each label starts 29 px into its row, is never elided and its drawn text ends at least 8 px
// inside the row, each row 8 px inside the panel. A label too wide for a 200 px panel (with the
// installed font "Sair de todos os dispositivos" is) makes the panel grow to it, within the
// window at the minimum width.
TEST_F(Menus, UserMenuLabelsAreNeverCut) {
  const char* entries[] = {"user_profile", "user_switch", "user_sign_out", "user_sign_out_all"};
  for (const int width : {980, 1040, 1600}) {
    SCOPED_TRACE(width);
    win->window()->resize(width, 700);
    h::wait_for_size(win->window(), QSize(width, 700));
    h::click(item("profile_button"));
    auto* menu = item("user_menu");
    ASSERT_NE(menu, nullptr);
    h::polish(win->window());
    const QRectF panel = h::scene_rect(menu);
    EXPECT_EQ(panel.topLeft(), QPointF(width - 340, 32));
    EXPECT_DOUBLE_EQ(panel.height(), 212);
    EXPECT_GE(panel.width(), 200);
    EXPECT_LE(panel.right(), width);
    double widest = 0;
    for (const char* e : entries) {
      SCOPED_TRACE(e);
      const QRectF r = h::scene_rect(item(e));
      auto* label = item((std::string(e) + "_text").c_str());
      const QRectF l = h::scene_rect(label);
      const double drawn = label->property("contentWidth").toDouble();
      EXPECT_EQ(label->property("elide").toInt(), Qt::ElideNone);
      EXPECT_DOUBLE_EQ(l.x(), r.x() + 29);
      EXPECT_GT(drawn, 0);
      EXPECT_LE(l.x() + drawn, r.right() - 8);
      EXPECT_DOUBLE_EQ(r.x(), panel.x() + 8);
      EXPECT_DOUBLE_EQ(r.right(), panel.right() - 8);
      const QVariantMap info = label->property("fontInfo").value<QVariantMap>();
      EXPECT_EQ(info.value("pixelSize").toInt(), 11);
      widest = std::max(widest, 29 + label->implicitWidth() + 8);
    }
    // No wider than the widest entry needs.
    EXPECT_DOUBLE_EQ(panel.width(), std::max(200.0, std::ceil(widest + 16)));
    // The label that needs the room is the long sign-out one.
    EXPECT_GT(item("user_sign_out_all_text")->implicitWidth(), 147);
    h::grab(win->window(), "user_menu_" + std::to_string(width));
    h::click(item("menu_layer_area"), {40.0, 680});
    ASSERT_EQ(open_menu(), 0);
  }
}

// The friends menu's current presence row: its own colour at weight 700 with the mark 8 px
// after the label; any other key makes no row current.
TEST_F(Menus, PresenceRowsMarkTheChosenStatus) {
  struct Row {
    const char* name;
    const char* key;
    const char* colour;
    const char* dot;
  };
  const Row rows[] = {
      {"presence_online", "online", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>},
      {"presence_away", "away", colors::name<colors::kAmber>, colors::name<colors::kAmber>},
      {"presence_invisible", "invisible", colors::name<colors::kIdle>, colors::name<colors::kIdle>},
      {"presence_offline", "offline", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>}};
  h::click(item("friends_menu_button"));
  for (const char* choice : {"online", "away", "invisible", "offline", "in_game", ""}) {
    win->set_presence_choice(choice);
    h::polish();
    for (const auto& r : rows) {
      const bool current = std::string_view(choice) == r.key;
      auto* text = item((std::string(r.name) + "_text").c_str());
      auto* slot = item((std::string(r.name) + "_mark_slot").c_str());
      auto* mark = slot->property("item").value<QQuickItem*>();
      EXPECT_EQ(mark != nullptr, current) << choice << " " << r.name;
      EXPECT_EQ(text->property("font").value<QFont>().weight(), current ? 700 : 600)
          << choice << " " << r.name;
      EXPECT_DOUBLE_EQ(h::scene_rect(text).x() - h::scene_rect(item(r.name)).x(), 24);
      // The dot keeps its colour; the current label and mark take the lighter label colour,
      // hovered or not.
      EXPECT_EQ(h::color_of(item((std::string(r.name) + "_dot").c_str())), QColor(r.dot));
      if (current) {
        EXPECT_EQ(h::color_of(text), QColor(r.colour)) << r.name;
        EXPECT_EQ(h::color_of(mark), QColor(r.colour)) << r.name;
        h::hover(item(r.name));
        EXPECT_EQ(h::color_of(text), QColor(r.colour)) << r.name;
        h::hover(item("friends_list_entry"));
        EXPECT_DOUBLE_EQ(h::scene_rect(mark).x(),
                         h::scene_rect(text).x() + text->implicitWidth() + 8);
      } else {
        EXPECT_EQ(h::color_of(text), QColor(colors::kLight)) << choice << " " << r.name;
      }
    }
  }
}

// The launcher menu's update entry, by update state and hover: its fill, text colour and weight
// follow the state live while the menu is open, and the hover never takes the green away.
TEST_F(Menus, UpdateEntryColoursFollowTheUpdateState) {
  const struct {
    bool available;
    bool hovered;
    const char* fill;
    const char* text;
    int weight;
  } cases[] = {
      {false, false, kNoFill, colors::name<colors::kLight>, 600},
      {false, true, colors::name<colors::kLine>, colors::name<colors::kWhite>, 600},
      {true, false, colors::name<colors::kHover>, colors::name<colors::kGreen>, 700},
      {true, true, colors::name<colors::kPressed>, colors::name<colors::kGreen>, 700},
  };
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  h::click(item("brand_button"));
  auto* entry = item("account_update");
  auto* label = item("account_update_text");
  ASSERT_NE(entry, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.available ? "available" : "none") +
                 (c.hovered ? " hovered" : " idle"));
    win->set_update_available(c.available);
    h::hover(c.hovered ? entry : item("account_settings"));
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(entry), QColor(c.fill)); }));
    EXPECT_EQ(h::color_of(label), QColor(c.text));
    EXPECT_EQ(label->property("font").value<QFont>().weight(), c.weight);
  }
}

TEST_F(Menus, CommunityDropdownInventoryOpensTheProfilePage) {
  int page = -1;
  win->on_navigate([&](ui::Page p) { page = static_cast<int>(p); });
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
// A tab that is not the current page fills kHover while the pointer is over it, although the
// header dropdowns lie over the tab row, and only then: leaving it for the band below it or its
// open dropdown (which stays open), for the page, the free area, the row's end or the current
// tab fades the fill back out. At the default and the minimum size.
TEST_F(Menus, TabHoverFollowsThePointerUnderTheDropdowns) {
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  const auto fill_of = [&](const char* tab) { return h::color_of(item(tab)); };
  const auto dropdown_of = [](std::string_view tab) {
    return tab == "store_tab"       ? "store_dropdown"
           : tab == "community_tab" ? "community_dropdown"
                                    : "profile_dropdown";
  };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    ASSERT_EQ(win->get_current_page(), 1);
    // A tab under the pointer while the header dropdowns come up (at sign-in) loses its fill
    // as soon as the pointer leaves it.
    win->set_logged_in(false);
    h::polish();
    h::hover_away(win->window(), h::scene_rect(item("store_tab")).center());
    EXPECT_TRUE(h::wait_until([&] { return same(fill_of("store_tab"), QColor(colors::kHover)); }));
    win->set_logged_in(true);
    h::polish();
    h::hover_away(win->window(), {600, 400});
    EXPECT_TRUE(h::wait_until([&] { return same(fill_of("store_tab"), QColor(Qt::transparent)); }));
    for (const char* tab : {"store_tab", "community_tab", "profile_tab"}) {
      SCOPED_TRACE(tab);
      const QRectF r = h::scene_rect(item(tab));
      const struct {
        const char* where;
        QPointF at;
      } exits[] = {
          {"the band below it", {r.center().x(), r.bottom() + 2}},
          {"its dropdown", {r.center().x(), 90}},
          {"below the dropdown", {r.center().x(), size.height() - 80.0}},
          {"the free area", {600, 400}},
          {"the tab row's end", {size.width() - 10.0, r.center().y()}},
          {"the current tab", h::scene_rect(item("library_tab")).center()},
      };
      for (const auto& e : exits) {
        SCOPED_TRACE(e.where);
        h::hover_away(win->window(), r.center());
        EXPECT_TRUE(h::wait_until([&] { return same(fill_of(tab), QColor(colors::kHover)); }));
        h::hover_away(win->window(), e.at);
        EXPECT_TRUE(h::wait_until([&] { return same(fill_of(tab), QColor(Qt::transparent)); }));
        if (e.at.y() < 100 && e.at.x() == r.center().x()) {
          auto* panel = h::find_item(item(dropdown_of(tab)), QStringLiteral("dropdown_panel"));
          EXPECT_TRUE(panel && panel->isVisible());
        }
      }
    }
    h::hover_away(win->window(), {600, 400});
    h::polish();
  }
}

// "Carteira" in the profile dropdown opens the product-key dialog while the pointer still rests
// on the dropdown: the dropdown closes, so nothing of it stands over the dialog's dimmed layer
// (the window drawn there is the same as with the pointer away). It opens again on its tab once
// the dialog has closed. At the default and the minimum size.
TEST_F(Menus, ADialogOpenedFromAHeaderDropdownClosesIt) {
  win->store().on_open_redeem_dialog([this] { win->store().set_redeem_dialog_visible(true); });
  auto panel = [&] {
    return h::find_item(item("profile_dropdown"), QStringLiteral("dropdown_panel"));
  };
  auto open = [&] {
    auto* p = panel();
    return p && p->isVisible();
  };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const QRectF tab = h::scene_rect(item("profile_tab"));
    h::hover_away(win->window(), tab.center());
    ASSERT_TRUE(h::wait_until(open));
    auto* wallet = item("nav_profile_wallet");
    ASSERT_NE(wallet, nullptr);
    const QPointF rest = h::scene_rect(wallet).center();
    h::hover_away(win->window(), rest);
    h::click(wallet);
    ASSERT_TRUE(h::wait_until([&] { return item("activate_product_dialog_frame") != nullptr; }));
    EXPECT_TRUE(h::wait_until([&] { return !open(); }));
    h::wait_for_animations(win->window());
    const QImage resting = h::grab(win->window());
    EXPECT_FALSE(open()) << "the pointer still rests where the dropdown was";
    h::hover_away(win->window(), {size.width() - 10.0, size.height() - 10.0});
    h::wait_for_animations(win->window());
    const QImage away = h::grab(win->window());
    const QRect box(static_cast<int>(tab.x()), 71, 230, 140);
    EXPECT_EQ(resting.copy(box), away.copy(box));
    win->store().set_redeem_dialog_visible(false);
    h::polish(win->window());
    h::hover_away(win->window(), tab.center());
    EXPECT_TRUE(h::wait_until(open));
    h::hover_away(win->window(), {600, 500});
    ASSERT_TRUE(h::wait_until([&] { return !open(); }));
  }
}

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
  // A closed dropdown holds no panel: it is made when the dropdown opens and dropped when it
  // closes.
  h::polish();
  for (const auto& c : cases) EXPECT_EQ(panel_of(c.dropdown), nullptr) << c.dropdown;
  for (const char* name : {"Alice", "Alice Ramos da Silva Pereira"}) {
    win->set_user_display_name(name);
    h::polish();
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
        h::polish();
        EXPECT_TRUE(open(c.dropdown)) << "at y " << y;
      }
      // The tab's right end is still its hotspot.
      h::hover_away(win->window(), {tab.right() - 2, row.top() + 2});
      h::polish();
      EXPECT_TRUE(open(c.dropdown)) << "at the tab's right end";
      h::hover_away(win->window(), {600, 500});
      ASSERT_TRUE(h::wait_until([&] { return shown().empty(); }));
      EXPECT_EQ(panel_of(c.dropdown), nullptr);
    }
  }
}

}  // namespace
