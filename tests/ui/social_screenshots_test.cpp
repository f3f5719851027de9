// Screenshots of the main window's social surfaces under a real X server when one is available
// (xvfb-run), kept in test-artifacts/: the side panel's friends view and conversation, the
// community page, the menus and the inbox panels, each in the states people see.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/windows/main_window.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;

int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

struct ShotBlocked {
  std::string label, user_id;
};
constexpr auto row_fields(std::type_identity<ShotBlocked>) {
  return std::tuple{ui::row_field("label", &ShotBlocked::label),
                    ui::row_field("user_id", &ShotBlocked::user_id)};
}
struct ShotMessage {
  std::string content, time;
  bool is_me = false;
};
constexpr auto row_fields(std::type_identity<ShotMessage>) {
  return std::tuple{ui::row_field("content", &ShotMessage::content),
                    ui::row_field("time", &ShotMessage::time),
                    ui::row_field("is_me", &ShotMessage::is_me)};
}
struct ShotGame {
  std::string id, title, tagline, price_label;
  bool is_owned = false;
};
constexpr auto row_fields(std::type_identity<ShotGame>) {
  return std::tuple{ui::row_field("id", &ShotGame::id), ui::row_field("title", &ShotGame::title),
                    ui::row_field("tagline", &ShotGame::tagline),
                    ui::row_field("price_text", &ShotGame::price_label),
                    ui::row_field("owned", &ShotGame::is_owned)};
}
struct ShotNotice {
  std::string body, game_id, id, level, time, title;
  bool unread = false;
};
constexpr auto row_fields(std::type_identity<ShotNotice>) {
  using N = ShotNotice;
  return std::tuple{ui::row_field("body", &N::body),    ui::row_field("game_id", &N::game_id),
                    ui::row_field("id", &N::id),        ui::row_field("level", &N::level),
                    ui::row_field("time", &N::time),    ui::row_field("title", &N::title),
                    ui::row_field("unread", &N::unread)};
}
struct ShotNote {
  std::string actor, body, id, kind, time, title;
  bool unread = false;
};
constexpr auto row_fields(std::type_identity<ShotNote>) {
  using N = ShotNote;
  return std::tuple{ui::row_field("actor", &N::actor),  ui::row_field("body", &N::body),
                    ui::row_field("id", &N::id),        ui::row_field("kind", &N::kind),
                    ui::row_field("time", &N::time),    ui::row_field("title", &N::title),
                    ui::row_field("unread", &N::unread)};
}

namespace {

ui::FriendItem person(std::string id, std::string name, std::string relation, std::string status,
                      std::string rich = "", int account = 0) {
  ui::FriendItem f;
  f.user_id = id;
  f.username = id;
  f.display_name = name;
  f.avatar_letter = name.empty() ? "U" : name.substr(0, 1);
  f.friendship_id = "fr-" + id;
  f.friendship_status = std::move(relation);
  f.status = std::move(status);
  f.rich_presence = std::move(rich);
  f.account_id = account;
  f.is_hosting = f.rich_presence.find("Hospedando") != std::string::npos;
  return f;
}

class SocialScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->set_friends(friends);
    win->set_blocked_users(blocked);
    win->set_chat_messages(messages);
    win->set_store_games(games);
    win->set_announcements(notices);
    win->set_notifications(notes);
    win->set_logged_in(true);
    win->set_user_display_name("Alice Ramos");
    win->set_user_name("alice");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    win->set_friends_count(4);
    win->set_pending_requests_count(1);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {600, 300});
  }
  void fill_friends() {
    auto bruno = person("bruno", "Bruno", "accepted", "in_game", "Hospedando um mundo", 1002);
    bruno.unread_count = 2;
    friends->set_rows({bruno, person("carla", "", "accepted", "offline", "", 1003),
                       person("fabio", "Fábio", "accepted", "away"),
                       person("gabi", "Gabi", "accepted", "online", "", 1005),
                       person("davi", "Davi", "pending_incoming", "online"),
                       person("eva", "Eva", "pending_outgoing", "offline")});
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  void shot(const std::string& name) {
    h::settle(200);
    h::grab(win->window(), name);
  }
  std::optional<ui::MainWindow> win;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends =
      std::make_shared<ui::RowModel<ui::FriendItem>>();
  std::shared_ptr<ui::RowModel<ShotBlocked>> blocked =
      std::make_shared<ui::RowModel<ShotBlocked>>();
  std::shared_ptr<ui::RowModel<ShotMessage>> messages =
      std::make_shared<ui::RowModel<ShotMessage>>();
  std::shared_ptr<ui::RowModel<ShotGame>> games = std::make_shared<ui::RowModel<ShotGame>>();
  std::shared_ptr<ui::RowModel<ShotNotice>> notices = std::make_shared<ui::RowModel<ShotNotice>>();
  std::shared_ptr<ui::RowModel<ShotNote>> notes = std::make_shared<ui::RowModel<ShotNote>>();
};

TEST_F(SocialScreens, SidePanelFriendsView) {
  win->window()->resize(1280, 900);
  fill_friends();
  blocked->set_rows({{"@zeca", "z"}, {"Ivo (@ivo)", "i"}});
  win->set_friend_request_status("Pedido de amizade enviado para @gabi!");
  win->set_friends_panel_visible(true);
  ASSERT_TRUE(h::wait_until([&] { return item("friends_panel") != nullptr; }));
  shot("social_side_panel_friends");
  h::click(item("friend_block_button"));  // arms bruno's block button
  h::click(item("blocked_users_header"));
  shot("social_side_panel_armed_block_and_blocked_open");
  win->set_presence_status("offline");
  friends->set_rows({});
  blocked->set_rows({});
  win->set_friend_request_status("");
  win->set_friends_count(0);
  win->set_pending_requests_count(0);
  shot("social_side_panel_offline_and_empty");
  EXPECT_NE(item("offline_banner"), nullptr);
}

TEST_F(SocialScreens, SidePanelConversation) {
  win->window()->resize(1280, 900);
  win->set_chat_friend_name("Bruno");
  win->set_chat_friend_initial("B");
  win->set_chat_friend_status("in_game");
  win->set_chat_friend_account_id(1002);
  win->set_chat_loading(true);
  win->set_side_panel_view(1);
  win->set_friends_panel_visible(true);
  ASSERT_TRUE(h::wait_until([&] { return item("chat_panel") != nullptr; }));
  shot("social_chat_loading");
  win->set_chat_loading(false);
  shot("social_chat_empty");
  messages->set_rows({{"Oi! Bora jogar Nebula Drift hoje?", "20:14", false},
                      {"Bora! Abro o mundo às 21h.", "20:15", true},
                      {"Fechado. Levo a Carla também, ela comprou o jogo ontem e quer muito "
                       "testar o modo cooperativo com a gente.",
                       "20:16", false},
                      {"👍", "20:16", true}});
  shot("social_chat_messages");
}

TEST_F(SocialScreens, CommunityPage) {
  games->set_rows(
      {{"nebula-drift", "Nebula Drift", "Explore a nebulosa com amigos", "R$ 49,90", true},
       {"pixel-harvest", "Pixel Harvest", "Uma fazenda em pixels", "GRÁTIS", false},
       {"stonewake", "Stonewake", "Desperte as pedras antigas", "R$ 19,90", false}});
  win->set_logged_in(false);
  win->set_current_page(2);
  ASSERT_TRUE(h::wait_until([&] { return item("community_page_body") != nullptr; }));
  shot("social_community_signed_out");
  win->set_logged_in(true);
  fill_friends();
  shot("social_community_signed_in");
  friends->set_rows({});
  shot("social_community_no_friends");
}

TEST_F(SocialScreens, MenusAndPanels) {
  struct Menu {
    const char* opener;
    std::function<void()> before;
    std::string name;
  };
  const Menu menus[] = {
      {"brand_button", [] {}, "social_menu_launcher"},
      {"brand_button", [&] { win->set_update_available(true); }, "social_menu_launcher_update"},
      {"view_menu_button", [] {}, "social_menu_view"},
      {"friends_menu_button", [&] { win->set_presence_choice("away"); }, "social_menu_friends"},
      {"games_menu_button", [] {}, "social_menu_games"},
      {"help_menu_button", [] {}, "social_menu_help"},
      {"profile_button", [&] { win->set_presence_status("online"); }, "social_menu_user_online"},
      {"profile_button", [&] { win->set_presence_status("in_game"); }, "social_menu_user_in_game"},
      {"profile_button",
       [&] {
         win->set_presence_status("away");
         win->set_presence_choice("away");
       },
       "social_menu_user_away"},
      {"profile_button", [&] { win->set_presence_status("offline"); }, "social_menu_user_offline"},
      {"profile_button",
       [&] {
         win->set_presence_status("invisible");
         win->set_presence_choice("invisible");
       },
       "social_menu_user_invisible"},
      {"announcements_button", [&] { win->set_inbox_loading(true); }, "social_notices_loading"},
      {"announcements_button", [&] { win->set_inbox_loading(false); }, "social_notices_empty"},
      {"announcements_button",
       [&] {
         notices->set_rows(
             {{"", "", "1", "warning", "há 2 horas", "Manutenção programada às 03h", true},
              {"A versão 1.2 chegou com o modo cooperativo e melhorias de desempenho em todos os "
               "mapas.",
               "nebula-drift", "2", "update", "ontem", "Nebula Drift 1.2", false},
              {"Participe do evento de fim de semana.", "", "3", "info", "há 3 dias",
               "Evento da comunidade", false}});
       },
       "social_notices_rows"},
      {"notifications_button", [&] { win->set_inbox_loading(true); },
       "social_notifications_loading"},
      {"notifications_button", [&] { win->set_inbox_loading(false); },
       "social_notifications_empty"},
      {"notifications_button",
       [&] {
         notes->set_rows(
             {{"davi", "", "1", "friend_request", "agora", "Davi quer ser seu amigo", true},
              {"", "Nebula Drift foi adicionado à sua biblioteca.", "2", "purchase", "ontem",
               "Compra concluída", false},
              {"carla", "Que perfil bonito! Vamos jogar juntas no fim de semana? Me chama lá.", "3",
               "profile_comment", "há 1 hora", "Carla comentou no seu perfil", true}});
       },
       "social_notifications_rows"},
  };
  for (const auto& m : menus) {
    m.before();
    h::click(item(m.opener));
    shot(m.name);
    h::click(item("menu_layer_area"), {600, 600});
    h::settle();
  }
  // The four header dropdowns on hover.
  for (const char* tab : {"store_tab", "library_tab", "community_tab", "profile_tab"}) {
    h::hover(item(tab));
    shot(std::string("social_header_dropdown_") + tab);
    h::hover_away(win->window(), {600, 600});
    h::settle();
  }
}

// The dropdown's shadow is a blur: below the panel's bottom edge the pixels lighten step by step
// over the blur's reach back to the background, rather than in a few hard bands. Shader effects
// draw on a real X server only.
TEST_F(SocialScreens, DropdownShadowIsABlur) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "no X server: shader effects are not drawn";
  h::click(item("friends_menu_button"));
  auto* menu = item("friends_menu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(h::wait_until([&] { return menu->parentItem()->opacity() == 1.0; }));
  const QRectF r = h::scene_rect(menu);
  const QImage picture = h::grab(win->window(), "social_menu_shadow");
  // A column under the panel's left part, where the page below has nothing drawn.
  const double x = r.left() + 40;
  const int background = h::pixel(picture, {x, r.bottom() + 40}).lightness();
  std::vector<int> column;
  for (int dy = 1; dy <= 24; ++dy)
    column.push_back(h::pixel(picture, {x, r.bottom() + dy}).lightness());
  EXPECT_LE(column.front(), background - 8) << "a shadow right below the panel";
  EXPECT_TRUE(std::is_sorted(column.begin(), column.end())) << "it lightens away from the panel";
  EXPECT_EQ(column.back(), background) << "and ends at the background";
  const std::set<int> levels(column.begin(), column.end());
  EXPECT_GE(levels.size(), 6u) << "in many small steps";
  // Beside the panel the shadow stays within the blur's reach.
  EXPECT_EQ(h::pixel(picture, {r.right() + 24, r.center().y()}).lightness(), background);
}

}  // namespace
