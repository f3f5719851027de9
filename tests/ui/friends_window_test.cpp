// The friends window loaded offscreen: size limits, the header's presence table, the conditional
// blocks (status line, friend code, offline banner, empty state, presence menu), the rows with
// their presence table and buttons, the row click, the add-friend form, the search
// field and every callback with its arguments.
#include "ui/windows/friends_window.h"

#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/friend_item.h"
#include "ui/friend_rows.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Fully transparent: no fill of its own, not a palette colour.
constexpr const char* kNoFill = "#00000000";

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

ui::FriendItem friend_row(std::string id, std::string name, std::string status,
                          std::string rich = "", bool hosting = false, int unread = 0) {
  ui::FriendItem f;
  f.user_id = std::move(id);
  f.display_name = name;
  f.username = "u_" + f.user_id;
  f.avatar_letter = name.empty() ? "" : name.substr(0, 1);
  f.status = std::move(status);
  f.rich_presence = std::move(rich);
  f.is_hosting = hosting;
  f.unread_count = unread;
  f.friendship_status = "accepted";
  return f;
}

class Friends : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::FriendsWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    model = std::make_shared<ui::RowModel<ui::FriendItem>>();
    win->set_friends(model);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {2, 300});
    win->on_set_presence([this](const std::string& s) { calls.push_back("presence " + s); });
    win->on_send_friend_request(
        [this](const std::string& t) { calls.push_back("request [" + t + "]"); });
    win->on_open_chat([this](const std::string& id) { calls.push_back("chat " + id); });
    win->on_view_profile([this](const std::string& id) { calls.push_back("profile " + id); });
    win->on_join_friend([this](const std::string& id, const std::string& g) {
      calls.push_back("join " + id + " " + g);
    });
    win->on_invite_friend([this](const std::string& id, const std::string& n) {
      calls.push_back("invite " + id + " " + n);
    });
    win->on_open_launcher([this] { calls.push_back("launcher"); });
    win->on_minimize([this] { calls.push_back("minimize"); });
    win->on_close([this] { calls.push_back("close"); });
    win->on_copy_friend_code([this] { calls.push_back("copy"); });
  }
  void rows(std::vector<ui::FriendItem> r) {
    win->set_friend_count(static_cast<int>(r.size()));
    model->set_rows(std::move(r));
    h::polish();
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QList<QQuickItem*> all(const char* name) {
    return h::find_items(win->window()->contentItem(), name);
  }
  std::string text(const char* name) { return h::text_of(item(name)).toStdString(); }
  // The rows the list shows.
  int shown_rows() { return item("friend_rows")->property("count").toInt(); }
  // Types `keys` into the focused field, one key at a time.
  void type(const char* keys) {
    for (const char* k = keys; *k != 0; ++k) QTest::keyClick(win->window(), *k);
  }

  std::shared_ptr<ui::RowModel<ui::FriendItem>> model;
  std::optional<ui::FriendsWindow> win;
  std::vector<std::string> calls;
};

TEST_F(Friends, WindowSettingsAndDefaults) {
  auto* w = win->window();
  EXPECT_TRUE(w->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->title(), QStringLiteral("Amigos - HalvoLauncher"));
  EXPECT_EQ(w->width(), 340);
  EXPECT_EQ(w->height(), 600);
  EXPECT_EQ(w->minimumWidth(), 300);
  EXPECT_EQ(w->minimumHeight(), 480);
  // A new window: no status line, no code, no banner, the empty state; the heading counts 0.
  EXPECT_EQ(item("status_line_text"), nullptr);
  EXPECT_EQ(item("FriendCodeLabel"), nullptr);
  EXPECT_EQ(item("offline_banner"), nullptr);
  EXPECT_NE(item("empty_state"), nullptr);
  EXPECT_EQ(text("list_heading"), "TODOS OS AMIGOS (0)");
  EXPECT_EQ(text("user_initial"), "H");
  // Loading hides the empty state.
  win->set_loading(true);
  h::polish();
  EXPECT_EQ(item("empty_state"), nullptr);
}

TEST_F(Friends, HeaderPresenceTable) {
  const struct {
    const char* effective;
    const char* persona;
    const char* text;
    const char* text_color;
    const char* ring;
  } cases[] = {
      {"in_game", "away", "Em jogo (Ausente)", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>},
      {"in_game", "online", "Em jogo", colors::name<colors::kGreen>, colors::name<colors::kGreen>},
      {"online", "online", "Disponível", colors::name<colors::kBlueLight>,
       colors::name<colors::kBlue>},
      {"away", "away", "Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>},
      {"invisible", "invisible", "Invisível", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>},
      {"", "online", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>},
  };
  for (const auto& c : cases) {
    win->set_effective_status(c.effective);
    win->set_persona_status(c.persona);
    h::polish();
    EXPECT_EQ(text("user_presence_text"), c.text) << c.effective;
    EXPECT_EQ(h::color_of(item("user_presence_text")), QColor(c.text_color)) << c.effective;
    EXPECT_EQ(h::color_of(item("user_avatar"), "border.color"), QColor(c.ring)) << c.effective;
    EXPECT_EQ(h::color_of(item("user_presence_dot")), QColor(c.ring)) << c.effective;
  }
  win->set_username("alice");
  h::polish();
  EXPECT_EQ(text("user_name"), "alice");
  win->set_display_name("Alice Ramos");
  win->set_friend_code(10002);
  h::polish();
  EXPECT_EQ(text("user_name"), "Alice Ramos");
  EXPECT_EQ(text("FriendCodeLabel"), "#10002");
  win->set_friend_code(-1);
  h::polish();
  EXPECT_EQ(item("FriendCodeLabel"), nullptr);
}

TEST_F(Friends, StatusLineTakesItsRowFromTheList) {
  const auto list_height = [&] { return h::scene_rect(item("friend_list")).height(); };
  const double before = list_height();
  win->set_status_message("Enviando solicitação...");
  h::polish();
  ASSERT_NE(item("status_line_text"), nullptr);
  EXPECT_EQ(text("status_line_text"), "Enviando solicitação...");
  EXPECT_EQ(h::color_of(item("status_line_text")), QColor(colors::kBlueLight));
  EXPECT_DOUBLE_EQ(list_height(), before - 28);
  win->set_status_message("");
  h::polish();
  EXPECT_EQ(item("status_line_text"), nullptr);
  EXPECT_DOUBLE_EQ(list_height(), before);
}

TEST_F(Friends, OfflineBannerGoesOnlineAtOnce) {
  win->set_effective_status("offline");
  h::polish();
  ASSERT_NE(item("offline_banner"), nullptr);
  EXPECT_EQ(text("offline_banner_title"), "Você está no Modo Offline");
  h::click(item("offline_banner_button"));
  h::polish();
  EXPECT_EQ(win->get_effective_status(), "online");
  EXPECT_EQ(item("offline_banner"), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"presence online"});
}

TEST_F(Friends, PresenceMenu) {
  win->set_persona_status("online");
  h::click(item("presence_selector"));
  h::polish();
  EXPECT_TRUE(win->get_presence_menu_open());
  ASSERT_NE(item("StatusMenu"), nullptr);
  EXPECT_NE(item("status_menu_online_check"), nullptr);
  EXPECT_EQ(h::color_of(item("status_menu_online_label")), QColor(colors::kBlueLight));
  EXPECT_EQ(h::color_of(item("status_menu_away_label")), QColor(colors::kLight));
  h::click(item("status_menu_invisible"));
  h::polish();
  EXPECT_FALSE(win->get_presence_menu_open());
  EXPECT_EQ(win->get_persona_status(), "invisible");
  EXPECT_EQ(calls, std::vector<std::string>{"presence invisible"});
  // A key that is no entry: nothing checked. The backdrop only closes.
  win->set_persona_status("in_game");
  win->state().set_presence_menu_open(true);
  h::polish();
  for (const char* key : {"online", "away", "invisible", "offline"}) {
    const std::string name = std::string("status_menu_") + key + "_check";
    auto* loader = item(name.c_str());
    ASSERT_NE(loader, nullptr) << key;
    EXPECT_FALSE(loader->property("active").toBool()) << key;
  }
  h::click(item("StatusMenuBackdrop"), {5, 300});
  h::polish();
  EXPECT_FALSE(win->get_presence_menu_open());
  EXPECT_EQ(calls.size(), 1u);
}

// The presence chooser sits at (68, 62), 160 x 130, and casts its shadow on all four sides (no
// offset), darkening the window just outside its edges and nothing farther away.
TEST_F(Friends, PresenceMenuCastsItsShadowOnEverySide) {
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const QImage closed = h::grab(win->window());
    h::click(item("presence_selector"));
    ASSERT_TRUE(h::wait_until([&] { return item("StatusMenu") != nullptr; }));
    h::hover_away(win->window(), {2, 300});
    h::polish();
    const QRectF menu = h::scene_rect(item("StatusMenu"));
    EXPECT_EQ(menu, QRectF(68, 62, 160, 130));
    EXPECT_EQ(h::scene_rect(item("status_menu_body")), menu);
    const QImage open = h::grab(win->window(), "friends_window_presence_chooser_shadow");
    const QPointF c = menu.center();
    const struct {
      const char* side;
      QPointF near, far;
    } sides[] = {
        {"top", {c.x(), menu.top() - 2}, {c.x(), menu.top() - 20}},
        {"bottom", {c.x(), menu.bottom() + 2}, {c.x(), menu.bottom() + 20}},
        {"left", {menu.left() - 2, c.y()}, {menu.left() - 20, c.y()}},
        {"right", {menu.right() + 2, c.y()}, {menu.right() + 20, c.y()}},
    };
    for (const auto& side : sides) {
      SCOPED_TRACE(side.side);
      EXPECT_LT(h::pixel(open, side.near).lightness(), h::pixel(closed, side.near).lightness());
      EXPECT_EQ(h::pixel(open, side.far), h::pixel(closed, side.far));
    }
    h::click(item("StatusMenuBackdrop"), {5, 300});
    ASSERT_TRUE(h::wait_until([&] { return item("StatusMenu") == nullptr; }));
  }
}

TEST_F(Friends, RowsPresenceButtonsAndRowClick) {
  auto in_game = friend_row("g1", "Gabi", "in_game", "Hospedando um mundo", true, 12);
  in_game.current_game_id = "stonewake";
  in_game.current_game_title = "Stonewake Saga";
  auto plain_game = friend_row("g2", "Gil", "in_game");
  plain_game.current_game_id = "stonewake";
  plain_game.current_game_title = "Stonewake Saga";
  rows({in_game, plain_game, friend_row("o1", "Olga", "online"), friend_row("a1", "Ana", "away"),
        friend_row("x1", "Xavi", "offline"), friend_row("c1", "Caps", "Online"),
        friend_row("e1", "", "invisible")});
  const auto names = all("friend_name");
  const auto lines = all("friend_status");
  ASSERT_EQ(names.size(), 7);
  const struct {
    const char* line;
    const char* line_color;
    const char* name_color;
  } expected[] = {
      {"Hospedando um mundo", colors::name<colors::kGreen>, colors::name<colors::kWhite>},
      {"Jogando: Stonewake Saga", colors::name<colors::kGreen>, colors::name<colors::kWhite>},
      {"Online", colors::name<colors::kBlueLight>, colors::name<colors::kWhite>},
      {"Ausente", colors::name<colors::kAmber>, colors::name<colors::kWhite>},
      {"Offline", colors::name<colors::kMuted>, colors::name<colors::kIdle>},
      {"Offline", colors::name<colors::kMuted>, colors::name<colors::kWhite>},
      {"Offline", colors::name<colors::kMuted>, colors::name<colors::kWhite>}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(h::text_of(lines[i]).toStdString(), expected[i].line) << i;
    EXPECT_EQ(h::color_of(lines[i]), QColor(expected[i].line_color)) << i;
    EXPECT_EQ(h::color_of(names[i]), QColor(expected[i].name_color)) << i;
  }
  EXPECT_EQ(h::text_of(names[6]).toStdString(), "u_e1");
  // Only the hosting friend in game has "Entrar"; nobody has "Convidar" until the user hosts.
  EXPECT_EQ(all("friend_join_button").size(), 1);
  EXPECT_EQ(all("friend_invite_button").size(), 0);
  EXPECT_EQ(all("friend_unread_badge").size(), 1);
  win->set_hosting_world(true);
  h::polish();
  EXPECT_EQ(all("friend_invite_button").size(), 6);  // every row but the exact "offline" one
  h::click(all("friend_join_button")[0]);
  h::click(all("friend_invite_button")[0]);
  h::click(all("friend_profile_button")[2]);
  h::click(all("friend_chat_button")[3]);
  EXPECT_EQ(calls, (std::vector<std::string>{"join g1 stonewake", "invite g1 u_g1", "profile o1",
                                             "chat a1"}));
  // A click on a row opens that friend's chat; a double click is two clicks. A click on a button
  // in the row invokes only that button.
  calls.clear();
  auto* area = all("friend_row_area")[2];
  h::click(area, {150, 26});
  EXPECT_EQ(calls, std::vector<std::string>{"chat o1"});
  calls.clear();
  QTest::mouseDClick(win->window(), Qt::LeftButton, {}, area->mapToScene({150, 26}).toPoint());
  h::polish();
  EXPECT_EQ(calls, (std::vector<std::string>{"chat o1", "chat o1"}));
  calls.clear();
  h::click(all("friend_profile_button")[2]);
  EXPECT_EQ(calls, std::vector<std::string>{"profile o1"});
  win->set_hosting_world(false);
  h::polish();
  EXPECT_EQ(all("friend_invite_button").size(), 0);
}

// What follows the pointer, value by value: the row's background (fading) and border (at once),
// the profile and chat buttons' backgrounds and icons, the join and invite buttons, the copy-code
// icon and the add button; and what the row exposes to accessibility, in tree order.
TEST_F(Friends, RowAndBarHoverColoursAndRowAccessibility) {
  auto host = friend_row("g1", "Gabi", "in_game", "", true, 12);
  host.current_game_id = "stonewake";
  win->set_hosting_world(true);
  rows({host});
  auto* row = all("friend_name").at(0)->parentItem()->parentItem()->parentItem();
  ASSERT_NE(row, nullptr);
  const auto find = [&](QQuickItem* under, const char* name) {
    return h::find_item(under, QString::fromUtf8(name));
  };
  // The first SvgIcon under a button is its icon.
  const auto icon_of = [](QQuickItem* button) -> QQuickItem* {
    for (auto* c : button->childItems())
      if (c->property("svg").isValid()) return c;
    return nullptr;
  };
  const struct {
    const char* what;
    QQuickItem* area_owner;  // the element the pointer rests on
    QQuickItem* element;     // the element whose colour follows
    const char* property;
    const char* idle;
    const char* hovered;
  } cases[] = {
      {"row fill", row, row, "color", colors::name<colors::kBar>, colors::name<colors::kHover>},
      {"row border", row, row, "border.color", colors::name<colors::kBorder>,
       colors::name<colors::kBorderStrong>},
      {"profile fill", find(row, "friend_profile_button"), find(row, "friend_profile_button"),
       "color", kNoFill, colors::name<colors::with_alpha(colors::kBlue, 0x33)>},
      {"profile icon", find(row, "friend_profile_button"),
       icon_of(find(row, "friend_profile_button")), "color", colors::name<colors::kMuted>,
       colors::name<colors::kBlueLight>},
      {"chat fill", find(row, "friend_chat_button"), find(row, "friend_chat_button"), "color",
       kNoFill, colors::name<colors::with_alpha(colors::kBlueDark, 0x33)>},
      {"chat icon", find(row, "friend_chat_button"), icon_of(find(row, "friend_chat_button")),
       "color", colors::name<colors::kMuted>, colors::name<colors::kBlueLight>},
      {"invite fill", find(row, "friend_invite_button"), find(row, "friend_invite_button"), "color",
       colors::name<colors::kBlue>, colors::name<colors::kBlueLight>},
      {"join fill", find(row, "friend_join_button"), find(row, "friend_join_button"), "color",
       colors::name<colors::kGreenDark>, colors::name<colors::kGreenDark>},
      {"copy fill", item("copy_code_button"), item("copy_code_button"), "color",
       colors::name<colors::kLine>, colors::name<colors::kLine>},
      {"copy icon", item("copy_code_button"), icon_of(item("copy_code_button")), "color",
       colors::name<colors::kIdle>, colors::name<colors::kBlueLight>},
      {"add fill", item("add_friend_button"), item("add_friend_button"), "color",
       colors::name<colors::kBlueDark>, colors::name<colors::kBlueDark>},
  };
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.area_owner, nullptr);
    ASSERT_NE(c.element, nullptr);
    h::hover_away(win->window(), {2, 300});
    EXPECT_TRUE(
        h::wait_until([&] { return same(h::color_of(c.element, c.property), QColor(c.idle)); }));
    // Hover a corner of the element so that the row's own buttons stay out of the way.
    h::hover(c.area_owner, {2, 2});
    EXPECT_TRUE(
        h::wait_until([&] { return same(h::color_of(c.element, c.property), QColor(c.hovered)); }));
  }
  // The row's fill and the buttons' fills fade over 120 ms; the border switches at once.
  for (const char* b : {"friend_profile_button", "friend_chat_button", "friend_invite_button"})
    EXPECT_EQ(find(row, b)->property("fade").toInt(), 120) << b;

  std::vector<std::pair<QAccessible::Role, QString>> exposed;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (!i->isVisible()) return;
    if (h::is_accessible(i)) exposed.emplace_back(h::accessible_role(i), h::accessible_text(i));
    for (auto* c : i->childItems()) walk(c);
  };
  walk(row);
  const std::vector<std::pair<QAccessible::Role, QString>> expected = {
      {QAccessible::StaticText, "G"},
      {QAccessible::StaticText, "Gabi"},
      {QAccessible::StaticText, "Em jogo"},
      {QAccessible::StaticText, "Entrar"},
      {QAccessible::StaticText, "Convidar"},
      {QAccessible::StaticText, "12"},
      {QAccessible::Graphic, ""},
      {QAccessible::Graphic, ""},
  };
  EXPECT_EQ(exposed, expected);
}

// The presence chooser's rows: hover lightens any row, also the selected one, over its own
// fill, from the moment the chooser opens under the pointer until the pointer leaves the row;
// the label keeps the selected colour and turns white on other rows; the labels and the check
// mark are the only texts exposed.
TEST_F(Friends, PresenceMenuHoverAndAccessibility) {
  win->set_persona_status("away");
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  // The click on the name opens the chooser with its top row under the pointer; a pointer that
  // leaves at once leaves the row idle.
  h::click(item("presence_selector"));
  ASSERT_TRUE(h::wait_until([&] { return item("StatusMenu") != nullptr; }));
  const QPointF at_name = h::scene_rect(item("presence_selector")).center();
  ASSERT_TRUE(h::scene_rect(item("status_menu_online")).contains(at_name));
  h::hover_away(win->window(), {2, 300});
  EXPECT_TRUE(h::wait_until(
      [&] { return same(h::color_of(item("status_menu_online")), QColor(Qt::transparent)); }));
  EXPECT_EQ(h::color_of(item("status_menu_online_label")), QColor(colors::kLight));
  // Opened again under the resting pointer, the row shows its hover until the pointer leaves.
  h::click(item("StatusMenuBackdrop"), {20, 300});
  ASSERT_FALSE(win->get_presence_menu_open());
  h::click(item("presence_selector"));
  ASSERT_TRUE(h::wait_until([&] { return item("StatusMenu") != nullptr; }));
  EXPECT_TRUE(h::wait_until(
      [&] { return same(h::color_of(item("status_menu_online")), QColor(colors::kPressed)); }));
  EXPECT_EQ(h::color_of(item("status_menu_online_label")), QColor(colors::kWhite));
  h::grab(win->window(), "friends_window_presence_chooser_hovered");
  h::hover_away(win->window(), {2, 300});
  EXPECT_TRUE(h::wait_until(
      [&] { return same(h::color_of(item("status_menu_online")), QColor(Qt::transparent)); }));
  EXPECT_EQ(h::color_of(item("status_menu_online_label")), QColor(colors::kLight));
  const struct {
    const char* key;
    const char* fill_idle;
    const char* label_idle;
    const char* label_hovered;
    int weight;
  } cases[] = {
      {"online", kNoFill, colors::name<colors::kLight>, colors::name<colors::kWhite>, 600},
      {"away", colors::name<colors::kLine>, colors::name<colors::kAmber>,
       colors::name<colors::kAmber>, 700},
      {"offline", kNoFill, colors::name<colors::kLight>, colors::name<colors::kWhite>, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto* entry = item(("status_menu_" + std::string(c.key)).c_str());
    auto* label = item(("status_menu_" + std::string(c.key) + "_label").c_str());
    ASSERT_NE(entry, nullptr);
    h::hover(item("status_menu_invisible"));  // the pointer on another row
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(entry), QColor(c.fill_idle)); }));
    EXPECT_EQ(h::color_of(label), QColor(c.label_idle));
    EXPECT_EQ(label->property("font").value<QFont>().weight(), c.weight);
    h::hover(entry);
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(entry), QColor(colors::kPressed)); }));
    EXPECT_EQ(h::color_of(label), QColor(c.label_hovered));
  }
  std::vector<std::pair<QAccessible::Role, QString>> exposed;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (!i->isVisible()) return;
    if (h::is_accessible(i)) exposed.emplace_back(h::accessible_role(i), h::accessible_text(i));
    for (auto* c : i->childItems()) walk(c);
  };
  walk(item("StatusMenu"));
  walk(item("StatusMenuBackdrop"));
  const std::vector<std::pair<QAccessible::Role, QString>> expected = {
      {QAccessible::StaticText, "Disponível"}, {QAccessible::StaticText, "Ausente"},
      {QAccessible::StaticText, "✓"},          {QAccessible::StaticText, "Invisível"},
      {QAccessible::StaticText, "Offline"},
  };
  EXPECT_EQ(exposed, expected);
}

TEST_F(Friends, AddFriendFormAndTitleButtons) {
  auto* field = item("add_friend_field");
  ASSERT_NE(field, nullptr);
  h::click(item("add_friend_button"));
  EXPECT_TRUE(calls.empty());
  field->setProperty("text", "  #10002 ");
  h::click(item("add_friend_button"));
  EXPECT_EQ(calls, std::vector<std::string>{"request [  #10002 ]"});
  EXPECT_EQ(field->property("text").toString(), QString());
  calls.clear();
  for (const char* b : {"open_launcher_button", "minimize_button", "close_button"})
    h::click(item(b));
  h::click(item("copy_code_button"));
  EXPECT_EQ(calls, (std::vector<std::string>{"launcher", "minimize", "close", "copy"}));
}

// The controls of the header and of the two bars, at the default and the minimum size: the
// copy-code button 10 down and 14 from the right edge; the search bar's icon 12 in and the field
// over the rest of the bar to 12 px from its right edge; the add-friend field 10 in over what the
// 72 px button leaves, the button 10 px from the right edge; the fields and the button at the top
// edge of their bars.
TEST_F(Friends, BarControlsSitAtTheirPlaces) {
  const struct {
    const char* control;
    const char* bar;
    double y, height;
    double x, right_inset;  // in the window: x, and the distance of the right edge from W
  } cases[] = {
      {"copy_code_button", "user_header", 10, 32, -1, 14},
      {"search_icon", "search_bar", 15, 14, 12, -1},
      {"search_field", "search_bar", 0, 30, 34, 12},
      {"add_friend_field", "add_friend_bar", 0, 30, 10, 10 + 72 + 8},
      {"add_friend_button", "add_friend_bar", 0, 30, -1, 10},
  };
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const double W = size.width();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.control);
      const QRectF r = h::scene_rect(item(c.control));
      const QRectF bar = h::scene_rect(item(c.bar));
      if (c.x >= 0) {
        EXPECT_DOUBLE_EQ(r.x(), c.x);
      }
      if (c.right_inset >= 0) {
        EXPECT_DOUBLE_EQ(r.right(), W - c.right_inset);
      }
      EXPECT_DOUBLE_EQ(r.y() - bar.y(), c.y);
      EXPECT_DOUBLE_EQ(r.height(), c.height);
      EXPECT_LE(r.bottom(), bar.bottom());
    }
    EXPECT_DOUBLE_EQ(h::scene_rect(item("add_friend_button")).width(), 72);
    EXPECT_GE(h::scene_rect(item("search_field")).width(), 160);
    EXPECT_GE(h::scene_rect(item("add_friend_field")).width(), 160);
  }
}

// The main column fills the window: the bands from the top edge to the bottom edge at the
// default and the minimum size, the title buttons 8 px from the right edge; the frame's 1 px
// border shows over the bars at every edge, and just inside the four corners, outside the
// frame's 10 px rounding, nothing is painted.
TEST_F(Friends, BandsFillTheWindowInsideTheRoundedFrame) {
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const double W = size.width();
    const double H = size.height();
    EXPECT_EQ(h::scene_rect(item("title_bar")), QRectF(0, 0, W, 36));
    EXPECT_EQ(h::scene_rect(item("user_header")), QRectF(0, 37, W, 82));
    EXPECT_EQ(h::scene_rect(item("search_bar")), QRectF(0, 119, W, 44));
    EXPECT_EQ(h::scene_rect(item("friend_list")), QRectF(0, 163, W, H - 163 - 48));
    EXPECT_EQ(h::scene_rect(item("add_friend_bar")), QRectF(0, H - 48, W, 48));
    EXPECT_DOUBLE_EQ(h::scene_rect(item("close_button")).right(), W - 8);
    EXPECT_DOUBLE_EQ(h::scene_rect(item("copy_code_button")).right(), W - 14);
    const QImage picture =
        h::grab(win->window(), "friends_window_frame_" + std::to_string(size.width()));
    for (const QPointF edge : {QPointF(W / 2, 0), QPointF(W / 2, H - 1), QPointF(0, H / 2),
                               QPointF(W - 1, H / 2), QPointF(0, 18), QPointF(W - 1, H - 24)})
      EXPECT_EQ(h::pixel(picture, edge), QColor(colors::kBorder)) << edge.x() << "," << edge.y();
    EXPECT_EQ(h::pixel(picture, {W / 2, 1}), QColor(colors::kBar));
    const QColor clear = h::pixel(picture, {0, 0});
    EXPECT_TRUE(clear.alpha() == 0 || clear == QColor(Qt::black)) << clear.name().toStdString();
    for (const QPointF corner :
         {QPointF(1, 1), QPointF(W - 2, 1), QPointF(1, H - 2), QPointF(W - 2, H - 2)})
      EXPECT_EQ(h::pixel(picture, corner), clear) << corner.x() << "," << corner.y();
  }
}

// A name or a status line longer than the room beside the row's buttons ends in "…" before
// them, at the default and the minimum width; a short one is drawn whole.
TEST_F(Friends, LongNamesAndStatusLinesElideBeforeTheButtons) {
  auto host = friend_row("h1", "Bartolomeu Fernandes de Albuquerque", "in_game",
                         "Hospedando um mundo na Ilha das Tempestades", true, 3);
  host.current_game_id = "stonewake";
  rows({host, friend_row("o1", "Olga", "online")});
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    const auto names = all("friend_name");
    const auto lines = all("friend_status");
    ASSERT_EQ(names.size(), 2);
    const double buttons = h::scene_rect(all("friend_join_button").at(0)).x();
    for (auto* text : {names[0], lines[0]}) {
      SCOPED_TRACE(text->objectName().toStdString());
      EXPECT_TRUE(text->property("truncated").toBool());
      EXPECT_EQ(text->property("elide").toInt(), Qt::ElideRight);
      const QRectF r = h::scene_rect(text);
      EXPECT_LE(r.x() + text->property("contentWidth").toDouble(), buttons);
      EXPECT_LE(r.right(), buttons);
    }
    for (auto* text : {names[1], lines[1]}) EXPECT_FALSE(text->property("truncated").toBool());
    // The heading and its hint, each whole, apart.
    const QRectF heading = h::scene_rect(item("list_heading"));
    const QRectF hint_box = h::scene_rect(item("list_hint"));
    EXPECT_FALSE(heading.intersects(hint_box));
    EXPECT_FALSE(item("list_hint")->property("truncated").toBool());
  }
  h::grab(win->window(), "friends_window_long_names");
}

// The list heading and its hint "Duplo clique para abrir chat" are drawn whole whatever the count's
// digits, at the default and the minimum size: side by side where both fit, else the hint under
// the heading; neither overlaps the other nor passes the list's edge.
TEST_F(Friends, TheHeadingAndItsHintFitAtEverySize) {
  for (const int count : {0, 7, 100, 10000, 1000000}) {
    win->set_friend_count(count);
    for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
      SCOPED_TRACE(std::to_string(count) + " at " + std::to_string(size.width()));
      win->window()->resize(size);
      h::wait_for_size(win->window(), size);
      h::polish();
      auto* heading = item("list_heading");
      auto* hint = item("list_hint");
      ASSERT_NE(heading, nullptr);
      ASSERT_NE(hint, nullptr);
      EXPECT_EQ(h::text_of(heading).toStdString(),
                "TODOS OS AMIGOS (" + std::to_string(count) + ")");
      EXPECT_EQ(h::text_of(hint), QStringLiteral("Duplo clique para abrir chat"));
      for (auto* text : {heading, hint}) {
        SCOPED_TRACE(text->objectName().toStdString());
        EXPECT_FALSE(text->property("truncated").toBool());
        const QRectF r = h::scene_rect(text);
        EXPECT_GE(r.x(), 10);
        EXPECT_LE(r.x() + text->property("contentWidth").toDouble(), size.width() - 10);
      }
      EXPECT_FALSE(h::scene_rect(heading).intersects(h::scene_rect(hint)));
      // The heading's line holds both: what follows it stands below them.
      EXPECT_LE(h::scene_rect(hint).bottom(),
                h::scene_rect(item("list_heading_row")).bottom() + 0.5);
    }
  }
}

// The search typed in the field shows the rows whose name holds it, the heading counting them; a
// search that matches nobody says so under the heading; emptying the field shows every row again.
TEST_F(Friends, ASearchCountsWhatItShowsAndSaysWhenNothingMatches) {
  auto filter = ui::make_search_filter(model.get(), *win);
  win->set_friends(filter);
  rows({friend_row("a1", "Ana", "online"), friend_row("b1", "Bruno", "offline"),
        friend_row("b2", "Beatriz", "online")});
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    auto* field = item("search_field");
    ASSERT_NE(field, nullptr);
    h::click(field);
    type("b");
    h::polish();
    EXPECT_EQ(text("list_heading"), "RESULTADOS DA BUSCA (2)");
    EXPECT_EQ(shown_rows(), 2);
    EXPECT_EQ(item("no_results"), nullptr);
    type("zz");
    h::polish();
    EXPECT_EQ(win->get_search_text(), "bzz");
    EXPECT_EQ(text("list_heading"), "RESULTADOS DA BUSCA (0)");
    EXPECT_EQ(shown_rows(), 0);
    auto* none = item("no_results");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(h::text_of(none), QStringLiteral("Nenhum amigo encontrado na busca."));
    EXPECT_FALSE(none->property("truncated").toBool());
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(h::scene_rect(none).intersects(h::scene_rect(item("list_hint"))));
    EXPECT_EQ(item("empty_state"), nullptr);
    for (int i = 0; i < 3; ++i) QTest::keyClick(win->window(), Qt::Key_Backspace);
    h::polish();
    EXPECT_EQ(win->get_search_text(), "");
    EXPECT_EQ(text("list_heading"), "TODOS OS AMIGOS (3)");
    EXPECT_EQ(shown_rows(), 3);
    EXPECT_EQ(item("no_results"), nullptr);
  }
  h::grab(win->window(), "friends_window_search");
}

TEST_F(Friends, SearchFieldWritesTheSearchText) {
  auto* field = item("search_field");
  ASSERT_NE(field, nullptr);
  QMetaObject::invokeMethod(field, "set_text", Q_ARG(QVariant, QString("bru")));
  EXPECT_EQ(win->get_search_text(), "bru");
  EXPECT_EQ(field->property("placeholder_text").toString(), QStringLiteral("Buscar amigos..."));
  // The bar's looks: the pointer changes nothing, the focus turns the field's frame blue; the
  // field's input is a text input.
  auto* bar = item("search_bar");
  QQuickItem* icon = nullptr;
  for (auto* c : bar->childItems())
    if (c->property("svg").isValid()) icon = c;
  ASSERT_NE(icon, nullptr);
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered);
    if (hovered)
      h::hover(bar, {4, 4});
    else
      h::hover_away(win->window(), {2, 590});
    EXPECT_EQ(h::color_of(bar), QColor(colors::kBar));
    EXPECT_EQ(h::color_of(icon), QColor(colors::kMuted));
    EXPECT_EQ(h::color_of(field, "border.color"), QColor(colors::kBorderStrong));
  }
  h::click(field);
  EXPECT_TRUE(
      h::wait_until([&] { return h::color_of(field, "border.color") == QColor(colors::kBlue); }));
  auto* node = h::find_item(field, QStringLiteral("text_field_node"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(h::accessible_role(node), QAccessible::EditableText);
  EXPECT_FALSE(h::is_accessible(bar));
}

}  // namespace

// Ten thousand friends: at the default and the minimum size the list makes only the rows in and
// near its viewport (reused as it scrolls), the wheel moves through them, and at the end the
// last friend's row is there and answers its click.
TEST_F(Friends, ALongListMakesOnlyTheRowsNearItsViewportAsTheWheelTurns) {
  constexpr int kFriends = 10000;
  std::vector<ui::FriendItem> many;
  many.reserve(kFriends);
  for (int i = 0; i < kFriends; ++i)
    many.push_back(friend_row("id" + std::to_string(i), "Amigo " + std::to_string(i), "online"));
  rows(std::move(many));
  auto* view = item("friend_rows");
  ASSERT_NE(view, nullptr);
  quint64 stamp = 5000;
  const auto content_y = [&] { return view->property("contentY").toDouble(); };
  // One notch down over the list; waits for the list to move and come to rest.
  const auto wheel = [&] {
    const QPoint at = h::scene_rect(item("friend_list")).center().toPoint();
    QWheelEvent e(at, win->window()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    e.setTimestamp(stamp += 1000);
    const double before = content_y();
    QCoreApplication::sendEvent(win->window(), &e);
    EXPECT_TRUE(h::wait_until([&] { return content_y() > before; }));
    EXPECT_TRUE(h::wait_until([&] { return !view->property("moving").toBool(); }));
    h::polish();
  };
  // Rows made at all (shown or kept for reuse): a few screens' worth, never the list.
  const auto made = [&] { return all("friend_row_area").size(); };
  // The name on the first or the last row that the list shows.
  const auto name_at = [&](bool bottom) {
    const QRectF list = h::scene_rect(item("friend_list"));
    std::string out;
    double best = bottom ? -1e18 : 1e18;
    for (auto* name : all("friend_name")) {
      // The name's column, in the row's full-height line.
      const QRectF r = h::scene_rect(name->parentItem()->parentItem());
      if (!name->isVisible() || !list.intersects(r)) continue;
      if (bottom ? r.y() > best : r.y() < best) {
        best = r.y();
        out = h::text_of(name).toStdString();
      }
    }
    return out;
  };
  for (const QSize size : {QSize(340, 600), QSize(300, 480)}) {
    SCOPED_TRACE(size.height());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    QMetaObject::invokeMethod(view, "positionViewAtBeginning");
    h::polish();
    EXPECT_EQ(name_at(false), "Amigo 0");
    EXPECT_LT(made(), 60) << made();
    for (int i = 0; i < 10; ++i) wheel();
    EXPECT_NE(name_at(false), "Amigo 0");
    EXPECT_NE(name_at(false), "");
    EXPECT_LT(made(), 60) << made();
    // Near the end, then the wheel to it.
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, kFriends - 30),
                              Q_ARG(int, 0));
    h::polish();
    for (int i = 0; i < 100 && !view->property("atYEnd").toBool(); ++i) wheel();
    EXPECT_TRUE(view->property("atYEnd").toBool());
    EXPECT_EQ(name_at(true), "Amigo 9999");
    EXPECT_LT(made(), 60) << made();
  }
  QQuickItem* last = nullptr;
  const QRectF list = h::scene_rect(item("friend_list"));
  for (auto* area : all("friend_row_area"))
    if (area->isVisible() && list.contains(h::scene_rect(area).center()) &&
        h::text_of(h::find_item(area->parentItem(), "friend_name")) == QStringLiteral("Amigo 9999"))
      last = area;
  ASSERT_NE(last, nullptr);
  h::click(last);
  EXPECT_TRUE(h::wait_until([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, std::vector<std::string>{"chat id9999"});
}
