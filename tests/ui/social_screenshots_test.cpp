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
#include "support/ui/rows.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/theme_colors.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Each test builds on one fixture that creates a real main window, hands it row models the fixture
// keeps, and marks a user as signed in with friends loaded. Tests then change state through the
// window's setters or by replacing rows in those models, wait for the items this brings up, and
// grab a named picture. State is not reset inside a test, so the order of steps decides what each
// picture shows. The later tests also check texts, colours, geometry and, for the shadow, single
// pixels of the grab.
int main(int argc, char** argv) { return h::run_screenshot_tests(argc, argv); }

// Rows are written as positional aggregates, so the member order matters: {"@zeca", "z"} is the
// label first and the id second. Both are strings, so a swapped pair would still compile.
struct ShotBlocked {
  std::string label, user_id;
};
// The argument carries only the row type, so no row object is needed to describe the fields. The
// overload sits in the same namespace as ShotBlocked, which lets argument-dependent lookup find it
// through the template argument of std::type_identity.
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
// The members are in alphabetical order and the test fills them by position: body, game_id, id,
// level, time, title, unread. Six of the seven are strings, so a new member put in the middle
// shifts the existing initialisers, often without a type error.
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
// Filled by position like ShotNotice, but with actor first and kind in the fourth place, so rows
// cannot be copied between the two types unchanged.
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

// Builds a friend row from a few values and derives the rest: the id doubles as the username and,
// prefixed, as the friendship id ("bruno" gives "fr-bruno"). Leaving out the account gives 0, as
// for fabio.
ui::FriendItem person(std::string id, std::string name, std::string relation, std::string status,
                      std::string rich = "", int account = 0) {
  ui::FriendItem f;
  f.user_id = id;
  f.username = id;
  f.display_name = name;
  // An empty name falls back to "U", which is what carla's row gets. substr counts bytes, not
  // characters, so a name passed here should begin with an ASCII letter: "Fábio" gives "F", while
  // a leading accented letter would be cut in half.
  f.avatar_letter = name.empty() ? "U" : name.substr(0, 1);
  f.friendship_id = "fr-" + id;
  f.friendship_status = std::move(relation);
  f.status = std::move(status);
  f.rich_presence = std::move(rich);
  f.account_id = account;
  // Reads the member and not the parameter, because rich was moved from two lines up. "Hospedando
  // um mundo" contains the word and sets the flag; an empty text leaves it false.
  f.is_hosting = f.rich_presence.find("Hospedando") != std::string::npos;
  return f;
}

class SocialScreens : public ::testing::Test {
 protected:
  // A fatal failure in here makes GoogleTest skip the test body, so the tests can use win without
  // checking it again.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    // The models go in while still empty. Tests later call set_rows on these same objects and
    // never pass a model again.
    win->side_panel().set_friends(friends);
    win->side_panel().set_blocked_users(blocked);
    win->side_panel().set_chat_messages(messages);
    win->store().set_store_games(games);
    win->inbox().set_announcements(notices);
    win->inbox().set_notifications(notes);
    win->set_logged_in(true);
    win->set_user_display_name("Alice Ramos");
    win->set_user_name("alice");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    // The counts are plain values set apart from the rows. They agree with fill_friends, which has
    // four accepted friends and one incoming request, but a test that empties the rows must also
    // change the counts if it shows them.
    win->side_panel().set_friends_count(4);
    win->side_panel().set_friends_loaded(true);
    win->side_panel().set_pending_requests_count(1);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer at a fixed spot so that no hover look left by the pointer's position gets
    // into the first picture.
    h::hover_away(win->window(), {600, 300});
  }
  // Six rows that cover the relations and statuses: four accepted friends (in game, offline, away,
  // online), one incoming request and one outgoing. Carla has no display name, which exercises the
  // fallback for unnamed friends.
  void fill_friends() {
    auto bruno = person("bruno", "Bruno", "accepted", "in_game", "Hospedando um mundo", 1002);
    // Set before bruno is copied into the row list; a change to the local after set_rows would not
    // reach the model.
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
  // Waits for the animations first, so a picture shows the settled state and not a frame in the
  // middle of a fade. Callers also rely on this wait before they measure positions.
  void shot(const std::string& name) {
    h::wait_for_animations();
    h::grab(win->window(), name);
  }
  // Optional because the window comes from a factory that can fail; it is empty until SetUp has
  // checked the result and moved the window in.
  std::optional<ui::MainWindow> win;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends =
      std::make_shared<ui::RowModel<ui::FriendItem>>();
  std::shared_ptr<ui::RowModel<ShotBlocked>> blocked =
      std::make_shared<ui::RowModel<ShotBlocked>>();
  std::shared_ptr<ui::RowModel<ShotMessage>> messages =
      std::make_shared<ui::RowModel<ShotMessage>>();
  std::shared_ptr<ui::RowModel<ui::StoreGameItem>> games =
      std::make_shared<ui::RowModel<ui::StoreGameItem>>();
  std::shared_ptr<ui::RowModel<ShotNotice>> notices = std::make_shared<ui::RowModel<ShotNotice>>();
  std::shared_ptr<ui::RowModel<ShotNote>> notes = std::make_shared<ui::RowModel<ShotNote>>();
};

TEST_F(SocialScreens, SidePanelFriendsView) {
  win->window()->resize(1280, 900);
  h::wait_for_size(win->window(), QSize(1280, 900));
  fill_friends();
  blocked->set_rows({{"@zeca", "z"}, {"Ivo (@ivo)", "i"}});
  win->side_panel().set_friend_request_status("Pedido de amizade enviado para @gabi!");
  win->side_panel().set_friends_panel_visible(true);
  // The panel's item may not exist right after the setter, so the test polls for it before taking
  // the picture.
  ASSERT_TRUE(h::wait_until([&] { return item("friends_panel") != nullptr; }));
  shot("social_side_panel_friends");
  h::click(item("friend_block_button"));  // arms bruno's block button
  // Nothing resets the armed button in between, so the next picture is meant to hold both states
  // at once: the block button armed and the blocked list open.
  h::click(item("blocked_users_header"));
  shot("social_side_panel_armed_block_and_blocked_open");
  win->set_presence_status("offline");
  // The rows, the request message and both counts are separate inputs, so each is cleared by
  // itself to reach the empty state.
  friends->set_rows({});
  blocked->set_rows({});
  win->side_panel().set_friend_request_status("");
  win->side_panel().set_friends_count(0);
  win->side_panel().set_pending_requests_count(0);
  shot("social_side_panel_offline_and_empty");
  // Checked after the picture is taken, so a failure still leaves the image to look at.
  EXPECT_NE(item("offline_banner"), nullptr);
}

TEST_F(SocialScreens, SidePanelConversation) {
  win->window()->resize(1280, 900);
  h::wait_for_size(win->window(), QSize(1280, 900));
  win->side_panel().set_chat_friend_name("Bruno");
  win->side_panel().set_chat_friend_initial("B");
  win->side_panel().set_chat_friend_status("in_game");
  win->side_panel().set_chat_friend_account_id(1002);
  // Loading is switched on before the panel becomes visible, so the conversation opens in that
  // state and not in the empty one.
  win->side_panel().set_chat_loading(true);
  win->side_panel().set_side_panel_view(1);
  win->side_panel().set_friends_panel_visible(true);
  ASSERT_TRUE(h::wait_until([&] { return item("chat_panel") != nullptr; }));
  shot("social_chat_loading");
  // The message model has no rows yet, so ending the load here gives the empty conversation; the
  // rows follow only after that picture.
  win->side_panel().set_chat_loading(false);
  shot("social_chat_empty");
  // Each row is content, time, is_me. The set mixes both sides, a long text, a message of one
  // emoji and two messages with the same time.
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
      {h::store_game("nebula-drift", "Nebula Drift", "Explore a nebulosa com amigos", "R$ 49,90",
                     true),
       h::store_game("pixel-harvest", "Pixel Harvest", "Uma fazenda em pixels", "GRÁTIS", false),
       h::store_game("stonewake", "Stonewake", "Desperte as pedras antigas", "R$ 19,90", false)});
  // Undoes the sign-in from SetUp, since this page is shot first for a visitor who is signed out.
  win->set_logged_in(false);
  win->set_current_page(2);
  ASSERT_TRUE(h::wait_until([&] { return item("community_page_body") != nullptr; }));
  shot("social_community_signed_out");
  win->set_logged_in(true);
  fill_friends();
  shot("social_community_signed_in");
  // friends_loaded is still true from SetUp, so an empty list here means having no friends, not a
  // list that is still to be read.
  friends->set_rows({});
  shot("social_community_no_friends");
  // The load state's card at the default and the minimum window size: the friends list not yet
  // read, then not loaded.
  for (QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    // Gives each size its own picture names, such as "social_community_loading_1040x640"; without
    // it the second size would reuse the names of the first.
    const std::string at = "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
    win->side_panel().set_friends_loaded(false);
    ASSERT_TRUE(h::wait_until([&] { return item("community_load_state") != nullptr; }));
    shot("social_community_loading" + at);
    // friends_loaded stays false here: the failed state is reached from the loading state, and the
    // retry item is the sign that the card has changed.
    win->side_panel().set_friends_load_failed(true);
    ASSERT_TRUE(h::wait_until([&] { return item("community_load_retry") != nullptr; }));
    shot("social_community_load_failed" + at);
    // Both flags go back before the next size. Were the failure flag left set, the second round's
    // loading picture would start from the failed state.
    win->side_panel().set_friends_load_failed(false);
    win->side_panel().set_friends_loaded(true);
  }
}

// Each menu and inbox panel in the state it is shot in, with the facts of that state: the
// entries' texts, the presence shown and its colours, the inbox's loading, empty and filled
// states; and each header dropdown alone under its hovered tab.
TEST_F(SocialScreens, MenusAndPanels) {
  // One expected value of one item inside the open panel. Values are kept as text for both kinds:
  // a colour is turned into a QColor when it is compared.
  struct Fact {
    const char* item;
    const char* property;  // "text" or a colour property
    const char* value;
  };
  // One step of the walk: before sets the state, opener is clicked, and panel is the item that
  // must then exist. With card left null no rows are counted, which differs from a card name with
  // cards at 0, where the test requires that no row is visible.
  struct Menu {
    const char* opener;
    std::function<void()> before;
    std::string name;
    const char* panel;
    std::vector<Fact> facts;
    const char* card = nullptr;  // the panel's rows, counted
    int cards = 0;
  };
  // The facts of the profile menu for one presence. The dot and the avatar's border share the
  // frame colour, while the status text has its own: online uses the light blue for text and the
  // plain blue for the frame.
  const auto user = [](const char* text, const char* text_colour, const char* frame) {
    return std::vector<Fact>{{"user_menu_name", "text", "Alice Ramos"},
                             {"user_menu_status", "text", text},
                             {"user_menu_status", "color", text_colour},
                             {"user_menu_dot", "color", frame},
                             {"user_menu_avatar", "border.color", frame}};
  };
  // The entries run in order on one window and keep what earlier ones set. The first needs the
  // state before the update is announced, and the choice "away" made for the friends menu is still
  // in place when the profile menu is shot as online. Moving an entry can change what the others
  // show.
  const Menu menus[] = {
      {"brand_button",
       [] {},
       "social_menu_launcher",
       "account_menu",
       {{"account_update", "text", "Verificar se há atualizações..."},
        {"account_update_text", "color", colors::name<colors::kLight>},
        {"account_presence", "text", "Ficar Offline"}}},
      {"brand_button",
       [&] { win->set_update_available(true); },
       "social_menu_launcher_update",
       "account_menu",
       {{"account_update", "text", "Atualizar o HalvoLauncher agora"},
        {"account_update_text", "color", colors::name<colors::kGreen>}}},
      {"view_menu_button",
       [] {},
       "social_menu_view",
       "view_menu",
       {{"view_friends", "text", "Amigos e Conversas"}}},
      {"friends_menu_button",
       [&] { win->set_presence_choice("away"); },
       "social_menu_friends",
       "friends_menu",
       {{"friends_list_entry", "text", "Ver Lista de Amigos (4 amigos)"},
        {"presence_away_text", "color", colors::name<colors::kAmber>},
        {"presence_mark", "text", "✓"},
        {"presence_mark", "color", colors::name<colors::kAmber>},
        {"presence_online_text", "color", colors::name<colors::kLight>}}},
      {"games_menu_button",
       [] {},
       "social_menu_games",
       "games_menu",
       {{"games_verify", "text", "Verificar Integridade dos Arquivos"}}},
      {"help_menu_button",
       [] {},
       "social_menu_help",
       "help_menu",
       {{"help_about", "text", "Sobre o HalvoLauncher"}}},
      {"profile_button", [&] { win->set_presence_status("online"); }, "social_menu_user_online",
       "user_menu",
       user("Disponível", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>)},
      {"profile_button", [&] { win->set_presence_status("in_game"); }, "social_menu_user_in_game",
       "user_menu",
       user("Em jogo (Ausente)", colors::name<colors::kGreen>, colors::name<colors::kGreen>)},
      {"profile_button",
       [&] {
         // Sets the status and the choice together. The offline entry that follows sets only the
         // status, so the choice stays "away" there.
         win->set_presence_status("away");
         win->set_presence_choice("away");
       },
       "social_menu_user_away", "user_menu",
       user("Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>)},
      {"profile_button", [&] { win->set_presence_status("offline"); }, "social_menu_user_offline",
       "user_menu",
       user("Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>)},
      {"profile_button",
       [&] {
         win->set_presence_status("invisible");
         win->set_presence_choice("invisible");
       },
       "social_menu_user_invisible", "user_menu",
       user("Invisível", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>)},
      {"announcements_button",
       [&] { win->inbox().set_inbox_loading(true); },
       "social_notices_loading",
       "platform_notices",
       {{"notices_empty", "text", "Carregando..."}},
       "notice_card",
       0},
      {"announcements_button",
       [&] { win->inbox().set_inbox_loading(false); },
       "social_notices_empty",
       "platform_notices",
       {{"notices_empty", "text", "Nenhum aviso no momento."}},
       "notice_card",
       0},
      {"announcements_button",
       [&] {
         // The loading flag was cleared by the entry before, and the rows arrive only now, so the
         // empty state could be shot first. The three rows differ in level, the first has no body
         // and is the only unread one, and only the second names a game.
         notices->set_rows(
             {{"", "", "1", "warning", "há 2 horas", "Manutenção programada às 03h", true},
              {"A versão 1.2 chegou com o modo cooperativo e melhorias de desempenho em todos os "
               "mapas.",
               "nebula-drift", "2", "update", "ontem", "Nebula Drift 1.2", false},
              {"Participe do evento de fim de semana.", "", "3", "info", "há 3 dias",
               "Evento da comunidade", false}});
       },
       "social_notices_rows",
       "platform_notices",
       {},
       "notice_card",
       3},
      {"notifications_button",
       [&] { win->inbox().set_inbox_loading(true); },
       "social_notifications_loading",
       "notifications_header_panel",
       {{"notifications_empty", "text", "Carregando..."}},
       "notification_card",
       0},
      {"notifications_button",
       [&] { win->inbox().set_inbox_loading(false); },
       "social_notifications_empty",
       "notifications_header_panel",
       {{"notifications_empty", "text", "Você não tem notificações."}},
       "notification_card",
       0},
      {"notifications_button",
       [&] {
         // The inbox has one loading flag for both panels; the two entries before this one
         // switched it on again and off. These rows vary the kind, and the first has an actor but
         // no body while the second has a body but no actor.
         notes->set_rows(
             {{"davi", "", "1", "friend_request", "agora", "Davi quer ser seu amigo", true},
              {"", "Nebula Drift foi adicionado à sua biblioteca.", "2", "purchase", "ontem",
               "Compra concluída", false},
              {"carla", "Que perfil bonito! Vamos jogar juntas no fim de semana? Me chama lá.", "3",
               "profile_comment", "há 1 hora", "Carla comentou no seu perfil", true}});
       },
       "social_notifications_rows",
       "notifications_header_panel",
       {},
       "notification_card",
       3},
  };
  // Taken once, as nothing in this test resizes the window.
  const QRectF window_rect(0, 0, win->window()->width(), win->window()->height());
  for (const auto& m : menus) {
    SCOPED_TRACE(m.name);
    // Runs while the menu is closed, so the menu opens with its state already in place.
    m.before();
    h::click(item(m.opener));
    auto* panel = item(m.panel);
    ASSERT_NE(panel, nullptr);
    // Comes before the checks on purpose of order: the picture exists even if a fact fails, and
    // its wait for animations lets the panel settle before its rectangle is measured.
    shot(m.name);
    EXPECT_TRUE(window_rect.contains(h::scene_rect(panel)));
    for (const auto& f : m.facts) {
      SCOPED_TRACE(std::string(f.item) + " " + f.property);
      // Searches inside the panel and not the whole window, so an item of the same name elsewhere
      // cannot satisfy the check.
      auto* it = h::find_item(panel, QString::fromUtf8(f.item));
      ASSERT_NE(it, nullptr);
      EXPECT_TRUE(it->isVisible());
      // The string_view makes this compare characters; two plain const char pointers would be
      // compared by address.
      if (std::string_view(f.property) == "text")
        EXPECT_EQ(h::text_of(it), QString::fromUtf8(f.value));
      else
        EXPECT_EQ(h::color_of(it, f.property), QColor(f.value));
    }
    if (m.card) {
      int visible = 0;
      // Adds 1 for a visible card and 0 for a hidden one, so items that exist but are not shown do
      // not count.
      for (auto* c : h::find_items(panel, QString::fromUtf8(m.card))) visible += c->isVisible();
      EXPECT_EQ(visible, m.cards);
    }
    h::click(item("menu_layer_area"), {600, 600});
    // Waits until the layer is gone, so that the next opener is clicked with no menu left open.
    ASSERT_TRUE(h::wait_until([&] { return item("menu_layer") == nullptr; }));
  }
  // The four header dropdowns on hover, each alone and under its tab.
  const struct {
    const char* tab;
    const char* dropdown;
  } dropdowns[] = {{"store_tab", "store_dropdown"},
                   {"library_tab", "library_dropdown"},
                   {"community_tab", "community_dropdown"},
                   {"profile_tab", "profile_dropdown"}};
  // Looks inside the given dropdown because the name "dropdown_panel" is shared by all four. A
  // panel that is missing and one that is hidden both count as closed.
  const auto open = [&](const char* dropdown) {
    auto* p = h::find_item(item(dropdown), QStringLiteral("dropdown_panel"));
    return p && p->isVisible();
  };
  for (const auto& d : dropdowns) {
    SCOPED_TRACE(d.tab);
    h::hover(item(d.tab));
    ASSERT_TRUE(h::wait_until([&] { return open(d.dropdown); }));
    shot(std::string("social_header_dropdown_") + d.tab);
    // Compares addresses to find the entry under test, so each round expects exactly one open
    // dropdown and three closed ones.
    for (const auto& other : dropdowns)
      EXPECT_EQ(open(other.dropdown), &other == &d) << other.dropdown;
    const QRectF tab = h::scene_rect(item(d.tab));
    const QRectF panel =
        h::scene_rect(h::find_item(item(d.dropdown), QStringLiteral("dropdown_panel")));
    // The left edges must match exactly, while the strict comparison below requires a gap between
    // the tab and the panel.
    EXPECT_DOUBLE_EQ(panel.x(), tab.x());
    EXPECT_GT(panel.y(), tab.bottom());
    h::hover_away(win->window(), {600, 600});
    // The next round expects the other dropdowns to be closed, so this one has to be gone before
    // the pointer moves on.
    ASSERT_TRUE(h::wait_until([&] { return !open(d.dropdown); }));
  }
}

// The dropdown's shadow is a blur: below the panel's bottom edge the pixels lighten step by step
// over the blur's reach back to the background, rather than in a few hard bands. Shader effects
// draw on a real X server only.
TEST_F(SocialScreens, DropdownShadowIsABlur) {
  if (h::grabs_are_blank())
    GTEST_SKIP() << "the threaded render loop's run reads no pixels: its grabs are blank";
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs Xvfb: shader effects are drawn on an X server only";
  h::click(item("friends_menu_button"));
  auto* menu = item("friends_menu");
  ASSERT_NE(menu, nullptr);
  // Waits for full opacity, because a menu still fading in would have a paler shadow and give
  // other pixel values.
  ASSERT_TRUE(h::wait_until([&] { return menu->parentItem()->opacity() == 1.0; }));
  const QRectF r = h::scene_rect(menu);
  const QImage picture = h::grab(win->window(), "social_menu_shadow");
  // A column under the panel's left part, where the page below has nothing drawn.
  const double x = r.left() + 40;
  // Sampled 40 px below the panel, well past the 24 px that the column covers, so the reference
  // itself lies outside the measured shadow.
  const int background = h::pixel(picture, {x, r.bottom() + 40}).lightness();
  std::vector<int> column;
  for (int dy = 1; dy <= 24; ++dy)
    column.push_back(h::pixel(picture, {x, r.bottom() + dy}).lightness());
  // Lightness runs from 0 to 255. With a background of 30, for example, the first pixel under the
  // panel may be at most 22.
  EXPECT_LE(column.front(), background - 8) << "a shadow right below the panel";
  // Equal neighbours still count as sorted, so this alone would accept a few flat bands; the count
  // of distinct levels below rules those out.
  EXPECT_TRUE(std::is_sorted(column.begin(), column.end())) << "it lightens away from the panel";
  EXPECT_EQ(column.back(), background) << "and ends at the background";
  // The set drops repeated values. Three hard bands followed by the background would leave only
  // four levels and fail the minimum of six.
  const std::set<int> levels(column.begin(), column.end());
  EXPECT_GE(levels.size(), 6u) << "in many small steps";
  // Beside the panel the shadow stays within the blur's reach.
  EXPECT_EQ(h::pixel(picture, {r.right() + 24, r.center().y()}).lightness(), background);
}

}  // namespace
