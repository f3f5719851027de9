// The community page in the real main window, offscreen: which cards exist signed in and out,
// the header and the centred column, the friends card (accepted friends only, presence table,
// profile and chat actions), the search card, the games card and the relays to the main
// window's callbacks.
#include <QAccessible>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "support/ui/rows.h"
#include "ui/accepted_friends.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/store_game_item.h"
#include "ui/theme_colors.h"
#include "ui/windows/account_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Types the text into the focused field, one key at a time.
void type_text(QWindow* window, const QString& text) {
  for (const QChar ch : text) QTest::keyClick(window, ch.toLatin1());
}

ui::FriendItem friend_row(std::string user_id, std::string display_name, std::string status,
                          std::string relation = "accepted", std::string rich_presence = "") {
  ui::FriendItem f;
  f.user_id = user_id;
  f.username = user_id;
  f.display_name = std::move(display_name);
  f.avatar_letter = f.display_name.empty() ? "" : f.display_name.substr(0, 1);
  f.status = std::move(status);
  f.friendship_status = std::move(relation);
  f.rich_presence = std::move(rich_presence);
  f.friendship_id = "f-" + user_id;
  return f;
}

class CommunityScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->side_panel().set_friends(friends);
    // The friends list as a finished sync leaves it; the loads' own states are tested apart.
    win->side_panel().set_friends_loaded(true);
    win->store().set_store_games(games);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {600, 300});
    win->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return page() != nullptr; }));
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QQuickItem* page() { return item("community_page_body"); }
  // The item of a Loader slot of the page, or null while it is inactive.
  QQuickItem* section(const char* slot) {
    auto* l = item(slot);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  QQuickItem* child(QQuickItem* under, const char* name) {
    return h::find_item(under, QString::fromUtf8(name));
  }
  // The friend rows of the card, top to bottom (a list view's rows are not in tree order).
  QList<QQuickItem*> rows_of(QQuickItem* card) {
    auto rows = h::find_items(card, QStringLiteral("community_friend_row"));
    rows.removeIf([](QQuickItem* r) { return !r->isVisible(); });
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
      return h::scene_rect(a).y() < h::scene_rect(b).y();
    });
    return rows;
  }

  std::optional<ui::MainWindow> win;
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends =
      std::make_shared<ui::RowModel<ui::FriendItem>>();
  std::shared_ptr<ui::RowModel<ui::StoreGameItem>> games =
      std::make_shared<ui::RowModel<ui::StoreGameItem>>();
};

// The cards below the header, in column order, for each sign-in state and catalog.
TEST_F(CommunityScreen, CardsFollowTheSignInStateAndTheCatalog) {
  struct Case {
    bool logged_in;
    std::size_t games;
    std::vector<const char*> present;
  };
  const Case cases[] = {
      {false, 0, {"community_sign_in_slot"}},
      {false, 2, {"community_sign_in_slot", "community_games_slot"}},
      {true, 0, {"find_players_slot", "community_friends_slot"}},
      {true, 3, {"find_players_slot", "community_friends_slot", "community_games_slot"}},
  };
  const char* all[] = {"community_sign_in_slot", "find_players_slot", "community_friends_slot",
                       "community_games_slot"};
  for (const auto& c : cases) {
    win->set_logged_in(c.logged_in);
    std::vector<ui::StoreGameItem> rows;
    for (std::size_t i = 0; i < c.games; ++i)
      rows.push_back(h::store_game("g" + std::to_string(i), "Jogo", "", "GRÁTIS", false));
    games->set_rows(rows);
    h::polish();
    double below = h::scene_rect(item("community_header")).bottom();
    for (const char* slot : all) {
      const bool expected =
          std::find(c.present.begin(), c.present.end(), std::string_view(slot)) != c.present.end();
      EXPECT_EQ(section(slot) != nullptr, expected) << slot << " " << c.logged_in << c.games;
    }
    for (const char* slot : c.present) {
      auto* s = section(slot);
      ASSERT_NE(s, nullptr) << slot;
      const QRectF r = h::scene_rect(s);
      EXPECT_DOUBLE_EQ(r.y(), below + 16) << slot;  // packed from the top, 16 apart
      below = r.bottom();
    }
  }
  // The same page instance followed every change.
  EXPECT_NE(page(), nullptr);
}

TEST_F(CommunityScreen, HeaderAndTheCentredColumnAtEachWidth) {
  auto* title = item("community_title");
  auto* subtitle = item("community_subtitle");
  auto* globe = item("community_globe");
  EXPECT_EQ(h::text_of(title), QStringLiteral("COMUNIDADE"));
  EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 20);
  EXPECT_EQ(title->property("font").value<QFont>().weight(), 900);
  EXPECT_EQ(
      h::text_of(subtitle),
      QStringLiteral("Encontre jogadores, veja o que seus amigos estão jogando e visite perfis."));
  EXPECT_EQ(h::color_of(subtitle), QColor(colors::kIdle));
  EXPECT_EQ(h::color_of(globe), QColor(colors::kBlueLight));
  EXPECT_EQ(h::accessible_role(globe), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_role(title), QAccessible::StaticText);
  EXPECT_EQ(h::accessible_text(title), QStringLiteral("COMUNIDADE"));
  EXPECT_EQ(h::accessible_text(subtitle), h::text_of(subtitle));

  struct Case {
    int width;
    double padding;
    double inner;
  };
  for (const Case c : {Case{1000, 24, 952}, Case{1280, 24, 1232}, Case{1600, 184, 1232}}) {
    win->window()->resize(c.width, 700);
    h::wait_for_size(win->window(), QSize(c.width, 700));
    const QRectF header = h::scene_rect(item("community_header"));
    const QRectF prompt = h::scene_rect(section("community_sign_in_slot"));
    EXPECT_DOUBLE_EQ(header.x(), c.padding) << c.width;
    EXPECT_DOUBLE_EQ(prompt.x(), c.padding) << c.width;
    EXPECT_DOUBLE_EQ(prompt.width(), c.inner) << c.width;
    EXPECT_DOUBLE_EQ(header.y() - h::scene_rect(page()).y(), 24) << c.width;
    // The globe sits centred against the two lines, the titles 32 px from the row's edge.
    const QRectF g = h::scene_rect(globe);
    EXPECT_EQ(g.size(), QSizeF(22, 22));
    EXPECT_DOUBLE_EQ(g.center().y(), header.center().y());
    EXPECT_DOUBLE_EQ(h::scene_rect(title).x(), c.padding + 32);
    EXPECT_DOUBLE_EQ(h::scene_rect(subtitle).y(), h::scene_rect(title).bottom() + 2);
  }
}

TEST_F(CommunityScreen, SignInPromptOpensTheAccountDialog) {
  int opened = 0;
  win->account().on_open_account_dialog([&] { ++opened; });
  auto* prompt = section("community_sign_in_slot");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(h::text_of(child(prompt, "community_sign_in_title")),
            QStringLiteral("ENTRE PARA PARTICIPAR"));
  auto* description = child(prompt, "community_sign_in_description");
  EXPECT_EQ(h::text_of(description),
            QStringLiteral("Faça login para ver seus amigos, visitar perfis e comentar."));
  EXPECT_EQ(h::color_of(description), QColor(colors::kLight));
  auto* button = child(prompt, "community_sign_in_button");
  EXPECT_EQ(h::text_of(child(prompt, "community_sign_in_button_label")), QStringLiteral("ENTRAR"));
  EXPECT_DOUBLE_EQ(button->height(), 30);
  EXPECT_DOUBLE_EQ(button->width(),
                   child(prompt, "community_sign_in_button_label")->implicitWidth() + 24);
  EXPECT_DOUBLE_EQ(h::scene_rect(button).right() + 16, h::scene_rect(prompt).right());
  EXPECT_EQ(h::color_of(button), QColor(colors::kBlueSelection));
  EXPECT_EQ(h::color_of(button, "border.color"), QColor(colors::kBlue));
  EXPECT_FALSE(h::is_accessible(button));
  h::hover(button);
  ASSERT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(colors::kBlue); }));
  h::click(button);
  EXPECT_EQ(opened, 1);
  // Signing in swaps the prompt for the search and friends cards on the same page.
  auto* before = page();
  win->set_logged_in(true);
  h::polish();
  EXPECT_EQ(section("community_sign_in_slot"), nullptr);
  EXPECT_NE(section("find_players_slot"), nullptr);
  EXPECT_EQ(page(), before);
}

// The card lists and counts accepted friends only; requests in either direction stay out, and a
// relation that changes in place joins or leaves the list.
TEST_F(CommunityScreen, FriendsCardListsAcceptedFriendsOnly) {
  win->set_logged_in(true);
  h::polish();
  auto* card = section("community_friends_slot");
  ASSERT_NE(card, nullptr);
  auto* header = child(card, "community_friends_title");
  EXPECT_EQ(h::text_of(header), QStringLiteral("AMIGOS (0)"));
  EXPECT_EQ(h::accessible_text(header), QStringLiteral("AMIGOS (0)"));
  ASSERT_NE(child(card, "community_friends_empty"), nullptr);
  EXPECT_EQ(h::text_of(child(card, "community_friends_empty_message")),
            QStringLiteral("Você ainda não adicionou amigos."));
  EXPECT_EQ(h::text_of(child(card, "community_add_friends_button_label")),
            QStringLiteral("ADICIONAR AMIGOS"));

  std::vector<ui::FriendItem> rows = {
      friend_row("bruno", "Bruno", "in_game", "accepted", "Hospedando um mundo"),
      friend_row("davi", "Davi", "online", "pending_incoming"),
      friend_row("carla", "", "offline"),
      friend_row("eva", "Eva", "online", "pending_outgoing"),
      friend_row("fabio", "Fábio", "away"),
  };
  friends->set_rows(rows);
  h::polish();
  EXPECT_EQ(h::text_of(header), QStringLiteral("AMIGOS (3)"));
  EXPECT_EQ(child(card, "community_friends_empty"), nullptr);
  auto names = [&] {
    QStringList out;
    for (auto* r : rows_of(card)) out << h::text_of(child(r, "community_friend_name"));
    return out;
  };
  EXPECT_EQ(names(), (QStringList{"Bruno", "carla", "Fábio"}));
  // 48 px rows 12 apart under the header.
  const auto listed = rows_of(card);
  ASSERT_EQ(listed.size(), 3);
  EXPECT_DOUBLE_EQ(h::scene_rect(listed[0]).y(), h::scene_rect(header).bottom() + 12);
  for (qsizetype i = 0; i < listed.size(); ++i) {
    EXPECT_DOUBLE_EQ(listed[i]->height(), 48);
    EXPECT_DOUBLE_EQ(h::scene_rect(listed[i]).x(), h::scene_rect(card).x() + 16);
    if (i > 0) {
      EXPECT_DOUBLE_EQ(h::scene_rect(listed[i]).y(), h::scene_rect(listed[i - 1]).bottom() + 12);
    }
  }

  // The request from davi is accepted: the row changes in place and joins the card.
  rows[1].friendship_status = "accepted";
  friends->set_rows(rows);
  h::polish();
  EXPECT_EQ(h::text_of(header), QStringLiteral("AMIGOS (4)"));
  EXPECT_EQ(names(), (QStringList{"Bruno", "Davi", "carla", "Fábio"}));
  friends->set_rows({});
  h::polish();
  EXPECT_EQ(h::text_of(header), QStringLiteral("AMIGOS (0)"));
  EXPECT_NE(child(card, "community_friends_empty"), nullptr);
}

TEST_F(CommunityScreen, FriendRowsShowThePagesPresenceTable) {
  win->set_logged_in(true);
  struct Case {
    std::string status;
    std::string rich_presence;
    const char* line;
    const char* colour;
  };
  const Case cases[] = {
      {"in_game", "Hospedando um mundo", "Hospedando um mundo", colors::name<colors::kGreen>},
      {"in_game", "", "Em jogo", colors::name<colors::kGreen>},
      {"online", "", "Disponível", colors::name<colors::kBlue>},
      {"away", "", "Ausente", colors::name<colors::kAmber>},
      {"offline", "", "Offline", colors::name<colors::kBorderStrong>},
      {"invisible", "", "Offline", colors::name<colors::kBorderStrong>},
      {"In_Game", "x", "Offline", colors::name<colors::kBorderStrong>},
      {"busy", "", "Offline", colors::name<colors::kBorderStrong>},
      {"", "", "Offline", colors::name<colors::kBorderStrong>},
  };
  for (const auto& c : cases) {
    friends->set_rows({friend_row("u1", "Ana", c.status, "accepted", c.rich_presence)});
    h::polish();
    auto* row = item("community_friend_row");
    ASSERT_NE(row, nullptr);
    auto* line = child(row, "community_friend_presence");
    EXPECT_EQ(h::text_of(line), QString::fromUtf8(c.line)) << c.status;
    EXPECT_EQ(h::color_of(line), QColor(c.colour)) << c.status;
    EXPECT_EQ(h::color_of(child(row, "community_friend_avatar"), "border.color"), QColor(c.colour))
        << c.status;
  }
  // Names and letters: the display name, else the user name; "U" without a letter.
  auto f = friend_row("u2", "", "online");
  f.username = "zeca";
  f.avatar_letter = "";
  friends->set_rows({f});
  h::polish();
  auto* row = item("community_friend_row");
  EXPECT_EQ(h::text_of(child(row, "community_friend_name")), QStringLiteral("zeca"));
  EXPECT_EQ(h::text_of(child(row, "community_friend_letter")), QStringLiteral("U"));
  // A long name is elided; the button keeps its width at the row's right edge.
  f.display_name = std::string(300, 'W');
  friends->set_rows({f});
  h::polish();
  auto* name = child(row, "community_friend_name");
  auto* button = child(row, "community_friend_message");
  EXPECT_TRUE(name->property("truncated").toBool());
  EXPECT_DOUBLE_EQ(button->width(),
                   child(row, "community_friend_message_label")->implicitWidth() + 24);
  EXPECT_DOUBLE_EQ(h::scene_rect(button).right(), h::scene_rect(row).right() - 10);
  EXPECT_LE(h::scene_rect(name).right(), h::scene_rect(button).x() - 12);
}

// A row opens the profile (page 3, then the callback, after the click handler has returned);
// "MENSAGEM" opens the conversation only; the empty state's button opens the friends window.
TEST_F(CommunityScreen, FriendActionsReachTheMainWindow) {
  std::vector<std::string> profiles, chats;
  int friends_window = 0;
  int page_when_raised = -1;
  win->on_open_profile([&](const std::string& id) {
    profiles.push_back(id);
    page_when_raised = win->get_current_page();
  });
  win->side_panel().on_open_chat([&](const std::string& id) { chats.push_back(id); });
  win->side_panel().on_open_friends_window([&] { ++friends_window; });
  win->set_logged_in(true);
  h::polish();
  h::click(item("community_add_friends_button"));
  EXPECT_EQ(friends_window, 1);
  EXPECT_EQ(win->get_current_page(), 2);

  friends->set_rows({friend_row("id-bruno", "Bruno", "online")});
  h::polish();
  h::click(item("community_friend_message"));
  EXPECT_EQ(chats, std::vector<std::string>{"id-bruno"});
  EXPECT_TRUE(profiles.empty());
  EXPECT_EQ(win->get_current_page(), 2);

  h::click(item("community_friend_row"), {20, 24});
  ASSERT_TRUE(h::wait_until([&] { return !profiles.empty(); }));
  EXPECT_EQ(profiles, std::vector<std::string>{"id-bruno"});
  EXPECT_EQ(page_when_raised, 3);
  EXPECT_EQ(chats.size(), 1u);
  ASSERT_TRUE(h::wait_until([&] { return page() == nullptr; }));
}

// A long friends list at the default and the minimum window size: the card is as high as all
// its rows, but only the rows in and near the page's viewport exist; wherever the page is
// scrolled (a jump, then a notch of the wheel), the rows that show sit at their places in list
// order with no gap, and a click on one opens that friend's profile.
TEST_F(CommunityScreen, ALongFriendsListMakesOnlyTheRowsItShows) {
  constexpr int kFriends = 2000;
  std::vector<ui::FriendItem> rows;
  for (int i = 0; i < kFriends; ++i)
    rows.push_back(friend_row("id-" + std::to_string(i), "Amigo " + std::to_string(i), "online"));
  friends->set_rows(rows);
  std::vector<std::string> profiles;
  win->on_open_profile([&](const std::string& id) { profiles.push_back(id); });
  win->set_logged_in(true);
  h::polish();
  quint64 stamp = 1'000'000'000;
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return section("community_friends_slot") != nullptr; }));
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    auto* scroll = item("community_scroll");
    auto* card = section("community_friends_slot");
    // The rows start 12 px under the card's title and end 16 px above its bottom edge.
    const auto rows_top = [&] {
      return h::scene_rect(child(card, "community_friends_title")).bottom() + 12;
    };
    EXPECT_DOUBLE_EQ(h::scene_rect(card).bottom() - 16 - rows_top(), kFriends * 60 - 12);
    const QRectF view = h::scene_rect(scroll);
    const double bottom = scroll->property("contentHeight").toDouble() - scroll->height();
    for (const double fraction : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(fraction);
      scroll->setProperty("contentY", bottom * fraction);
      h::polish();
      if (fraction < 1.0) {
        const QPoint at = view.center().toPoint();
        QWheelEvent wheel(at, win->window()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(stamp += 1000);
        const double before = scroll->property("contentY").toDouble();
        QCoreApplication::sendEvent(win->window(), &wheel);
        ASSERT_TRUE(
            h::wait_until([&] { return scroll->property("contentY").toDouble() > before; }));
        ASSERT_TRUE(h::wait_until([&] { return !scroll->property("moving").toBool(); }));
        h::polish();
      }
      const auto shown = rows_of(card);
      ASSERT_FALSE(shown.empty());
      EXPECT_LE(shown.size(), 3 * (size.height() / 60 + 1));
      const QRectF top(0, rows_top(), 1, kFriends * 60 - 12);
      for (qsizetype k = 0; k < shown.size(); ++k) {
        const QRectF r = h::scene_rect(shown[k]);
        const int index = static_cast<int>(std::lround((r.y() - top.y()) / 60));
        EXPECT_DOUBLE_EQ(r.y(), top.y() + index * 60.0);
        EXPECT_EQ(h::text_of(child(shown[k], "community_friend_name")),
                  QString::fromStdString("Amigo " + std::to_string(index)));
        if (k > 0) {
          EXPECT_DOUBLE_EQ(r.y(), h::scene_rect(shown[k - 1]).bottom() + 12);
        }
      }
      // The viewport's part of the list is covered by rows from its top to its bottom.
      const double list_top = std::max(view.top(), top.top());
      const double list_bottom = std::min(view.bottom(), top.bottom());
      EXPECT_LE(h::scene_rect(shown.front()).top(), list_top);
      EXPECT_GE(h::scene_rect(shown.back()).bottom(), list_bottom);
      // A row fully in view opens its friend's profile.
      QQuickItem* target = nullptr;
      for (auto* r : shown)
        if (h::scene_rect(r).top() >= view.top() && h::scene_rect(r).bottom() <= view.bottom())
          target = r;
      ASSERT_NE(target, nullptr);
      const QString name = h::text_of(child(target, "community_friend_name"));
      h::click(target, {20, 24});
      ASSERT_TRUE(h::wait_until([&] { return !profiles.empty(); }));
      EXPECT_EQ(QString::fromStdString(profiles.back()), "id-" + name.mid(6));
      profiles.clear();
      win->set_current_page(2);
      ASSERT_TRUE(h::wait_until([&] { return section("community_friends_slot") != nullptr; }));
      scroll = item("community_scroll");
      card = section("community_friends_slot");
      h::polish();
    }
  }
}

TEST_F(CommunityScreen, SearchSendsTheTypedTextUnchangedAndEmptiesTheField) {
  std::vector<std::string> profiles;
  win->on_open_profile([&](const std::string& id) { profiles.push_back(id); });
  win->set_logged_in(true);
  h::polish();
  auto* card = section("find_players_slot");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(h::text_of(child(card, "find_players_title")), QStringLiteral("ENCONTRAR JOGADORES"));
  auto* field = item("find_players_field");
  auto* button = item("find_players_button");
  EXPECT_EQ(field->property("placeholder_text").toString(),
            QStringLiteral("@usuario ou #código de amigo"));
  EXPECT_DOUBLE_EQ(field->height(), 30);
  EXPECT_DOUBLE_EQ(h::scene_rect(field).right() + 10, h::scene_rect(button).x());
  EXPECT_DOUBLE_EQ(h::scene_rect(button).right(), h::scene_rect(card).right() - 16);

  // Empty: grey and inert, Enter does nothing.
  EXPECT_EQ(h::color_of(button), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(item("find_players_button_label")), QColor(colors::kMuted));
  h::click(button);
  h::click(field);
  QTest::keyClick(win->window(), Qt::Key_Return);
  h::polish();
  EXPECT_TRUE(profiles.empty());

  struct Case {
    QString typed;
    bool by_enter;
  };
  const Case cases[] = {{"@carla", false}, {"#1002", true}, {"bruno", false}, {"   ", true}};
  for (const auto& c : cases) {
    win->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return item("find_players_field") != nullptr; }));
    field = item("find_players_field");
    button = item("find_players_button");
    h::click(field);
    type_text(win->window(), c.typed);
    h::polish();
    EXPECT_EQ(page()->property("search_query").toString(), c.typed);
    EXPECT_EQ(h::color_of(item("find_players_button_label")), QColor(colors::kWhite));
    ASSERT_TRUE(h::wait_until([&] { return h::color_of(button) != QColor(colors::kLine); }));
    const std::size_t before = profiles.size();
    if (c.by_enter)
      QTest::keyClick(win->window(), Qt::Key_Return);
    else
      h::click(button);
    ASSERT_TRUE(h::wait_until([&] { return profiles.size() == before + 1; }))
        << c.typed.toStdString();
    EXPECT_EQ(profiles.back(), c.typed.toStdString());
    EXPECT_EQ(win->get_current_page(), 3);
  }
}

TEST_F(CommunityScreen, GamesCardShowsOwnershipOrPriceAndOpensTheStorePage) {
  std::vector<std::string> calls;
  win->on_navigate([&](ui::Page page) {
    calls.push_back("navigate " + std::to_string(static_cast<int>(page)));
  });
  win->store().on_open_store_game([&](const std::string& id) { calls.push_back("game " + id); });
  games->set_rows(
      {h::store_game("nebula-drift", "Nebula Drift", "Explore a nebulosa", "R$ 49,90", true),
       h::store_game("pixel-harvest", "Pixel Harvest", "Fazenda em pixels", "GRÁTIS", false),
       h::store_game("stonewake", std::string(400, 'T'), "", "R$ 19,90", false)});
  h::polish();
  auto* card = section("community_games_slot");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(h::text_of(child(card, "community_games_title")), QStringLiteral("JOGOS NA HALVO"));
  auto listed = h::find_items(card, "community_game_row");
  std::sort(listed.begin(), listed.end(), [](QQuickItem* a, QQuickItem* b) {
    return h::scene_rect(a).y() < h::scene_rect(b).y();
  });
  ASSERT_EQ(listed.size(), 3);
  struct Expect {
    const char* status;
    const char* colour;
  };
  const Expect expected[] = {{"NA BIBLIOTECA", colors::name<colors::kGreen>},
                             {"GRÁTIS", colors::name<colors::kBlueLight>},
                             {"R$ 19,90", colors::name<colors::kBlueLight>}};
  for (int i = 0; i < 3; ++i) {
    auto* status = child(listed[i], "community_game_status");
    EXPECT_EQ(h::text_of(status), QString::fromUtf8(expected[i].status)) << i;
    EXPECT_EQ(h::color_of(status), QColor(expected[i].colour)) << i;
    EXPECT_DOUBLE_EQ(listed[i]->height(), 48);
    EXPECT_DOUBLE_EQ(h::scene_rect(status).right(), h::scene_rect(listed[i]).right() - 12);
  }
  EXPECT_EQ(h::text_of(child(listed[0], "community_game_tagline")),
            QStringLiteral("Explore a nebulosa"));
  EXPECT_TRUE(child(listed[2], "community_game_title")->property("truncated").toBool());
  // The card's height: title, then 60 px per row, and the padding.
  const double title_h = child(card, "community_games_title")->height();
  EXPECT_DOUBLE_EQ(card->height(), title_h + 3 * 60 + 32);

  // A click on the status label opens the game too: navigate(0) first, then the game.
  h::click(child(listed[1], "community_game_status"));
  EXPECT_EQ(calls, (std::vector<std::string>{"navigate 0", "game pixel-harvest"}));

  // A bought game turns green in place; an empty catalog removes the card.
  games->set_row(
      1, h::store_game("pixel-harvest", "Pixel Harvest", "Fazenda em pixels", "GRÁTIS", true));
  h::polish();
  EXPECT_EQ(h::text_of(child(listed[1], "community_game_status")), QStringLiteral("NA BIBLIOTECA"));
  games->set_rows({});
  h::polish();
  EXPECT_EQ(section("community_games_slot"), nullptr);
}

// A catalog of thousands of games below a long friends list, at the default and the minimum
// window size: the card keeps the height of all its rows, each row at its own place, but only
// the rows in or near the viewport exist, whatever the scroll position and when the friends card
// above grows; a shown row still opens its game.
TEST_F(CommunityScreen, ALargeCatalogMakesOnlyTheGameRowsItShows) {
  constexpr int kGames = 2000;
  const auto people = [&](int n) {
    std::vector<ui::FriendItem> out;
    for (int i = 0; i < n; ++i)
      out.push_back(friend_row("id-" + std::to_string(i), "Amigo " + std::to_string(i), "online"));
    return out;
  };
  std::vector<ui::StoreGameItem> rows;
  for (int i = 0; i < kGames; ++i)
    rows.push_back(h::store_game("g-" + std::to_string(i), "Jogo " + std::to_string(i), "Tagline",
                                 i % 2 == 0 ? "GRÁTIS" : "R$ 9,90", i % 3 == 0));
  games->set_rows(rows);
  std::vector<std::string> opened;
  win->store().on_open_store_game([&](const std::string& id) { opened.push_back(id); });
  win->set_logged_in(true);
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    friends->set_rows(people(30));
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    win->set_current_page(1);
    win->set_current_page(2);
    ASSERT_TRUE(h::wait_until([&] { return section("community_games_slot") != nullptr; }));
    h::polish();
    auto* scroll = item("community_scroll");
    auto* card = section("community_games_slot");
    const double title_h = child(card, "community_games_title")->height();
    EXPECT_DOUBLE_EQ(card->height(), title_h + kGames * 60 + 32);
    const auto rows_top = [&] {
      return h::scene_rect(child(card, "community_games_title")).bottom() + 12;
    };
    const QRectF view = h::scene_rect(scroll);
    const auto check_rows = [&] {
      auto shown = h::find_items(card, QStringLiteral("community_game_row"));
      shown.removeIf([](QQuickItem* r) { return !r->isVisible(); });
      std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
        return h::scene_rect(a).y() < h::scene_rect(b).y();
      });
      ASSERT_FALSE(shown.empty());
      EXPECT_LE(shown.size(), 3 * (size.height() / 60 + 1));
      for (QQuickItem* row : shown) {
        const QRectF r = h::scene_rect(row);
        const int index = static_cast<int>(std::lround((r.y() - rows_top()) / 60));
        ASSERT_GE(index, 0);
        EXPECT_DOUBLE_EQ(r.y(), rows_top() + index * 60.0);
        EXPECT_DOUBLE_EQ(r.height(), 48);
        EXPECT_EQ(h::text_of(child(row, "community_game_title")),
                  QStringLiteral("Jogo %1").arg(index));
        EXPECT_EQ(h::text_of(child(row, "community_game_status")),
                  index % 3 == 0   ? QStringLiteral("NA BIBLIOTECA")
                  : index % 2 == 0 ? QStringLiteral("GRÁTIS")
                                   : QStringLiteral("R$ 9,90"));
      }
      // The catalog's part inside the viewport is covered by rows from its top to its bottom.
      const double list_top = std::max(view.top(), rows_top());
      const double list_bottom = std::min(view.bottom(), rows_top() + kGames * 60 - 12);
      if (list_top < list_bottom) {
        EXPECT_LE(h::scene_rect(shown.front()).top(), list_top);
        EXPECT_GE(h::scene_rect(shown.back()).bottom(), list_bottom);
      }
    };
    const double bottom = scroll->property("contentHeight").toDouble() - scroll->height();
    // The top of the page (the card below the viewport), a place in the friends card, the
    // catalog's middle and its end.
    const double friends_end =
        h::scene_rect(section("community_friends_slot")).bottom() - view.top();
    for (const double at : {0.0, friends_end - 100, bottom / 2, bottom}) {
      SCOPED_TRACE(at);
      scroll->setProperty("contentY", at);
      h::polish();
      check_rows();
    }
    // Twenty more friends move the card 1,200 px down under the same scroll position.
    scroll->setProperty("contentY", bottom / 2);
    h::polish();
    const double card_y = h::scene_rect(card).y();
    friends->set_rows(people(50));
    h::polish();
    EXPECT_DOUBLE_EQ(h::scene_rect(card).y(), card_y + 20 * 60);
    check_rows();
    // At the end of the page, the last game's row opens its game.
    scroll->setProperty("contentY",
                        scroll->property("contentHeight").toDouble() - scroll->height());
    h::polish();
    auto last = h::find_items(card, QStringLiteral("community_game_row"));
    const auto found = std::find_if(last.begin(), last.end(), [&](QQuickItem* r) {
      return r->isVisible() &&
             h::text_of(child(r, "community_game_title")) == QStringLiteral("Jogo 1999");
    });
    ASSERT_NE(found, last.end());
    h::click(*found, {20, 24});
    EXPECT_EQ(opened, std::vector<std::string>{"g-1999"});
    opened.clear();
  }
}

TEST_F(CommunityScreen, EachVisitStartsFreshAndFadesIn) {
  win->set_logged_in(true);
  h::polish();
  page()->setProperty("search_query", "@alguém");
  auto* first = page();
  win->set_current_page(1);
  win->set_current_page(2);
  ASSERT_TRUE(h::wait_until([&] { return page() != nullptr && page() != first; }));
  EXPECT_LT(page()->opacity(), 1.0);
  EXPECT_EQ(page()->property("search_query").toString(), QString());
  ASSERT_TRUE(h::wait_until([&] { return page()->opacity() == 1.0; }));
}

// The accepted-friends view over a friends model and over anything else.
// What a screen reader finds on the page: first the heading, an unnamed image, then the title and
// the subtitle named by their texts, before anything of the page's areas; no scroll bar and no
// action, signed in or out.
TEST_F(CommunityScreen, TheHeadingComesFirstToAssistiveTechnology) {
  struct Node {
    QAccessible::Role role;
    QString name;
    bool acts;
  };
  // The accessible nodes of the page's own subtree, in the window's tree order.
  auto walk = [&] {
    std::vector<Node> nodes;
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* at) {
      for (int i = 0; i < at->childCount(); ++i) {
        QAccessibleInterface* c = at->child(i);
        if (c == nullptr) continue;
        auto* item = qobject_cast<QQuickItem*>(c->object());
        bool inside = false;
        for (auto* p = item; p != nullptr && !inside; p = p->parentItem()) inside = p == page();
        if (inside) {
          // Qt Quick offers its focus request on every text; nothing else counts as an action.
          auto* actions = c->actionInterface();
          QStringList names = actions ? actions->actionNames() : QStringList();
          names.removeAll(QAccessibleActionInterface::setFocusAction());
          nodes.push_back({c->role(), c->text(QAccessible::Name), !names.isEmpty()});
        }
        visit(c);
      }
    };
    visit(QAccessible::queryAccessibleInterface(win->window()));
    return nodes;
  };
  const QString subtitle = QString::fromUtf8(
      "Encontre jogadores, veja o que seus amigos estão jogando e visite perfis.");
  for (bool signed_in : {false, true}) {
    SCOPED_TRACE(signed_in);
    win->set_logged_in(signed_in);
    h::polish();
    const auto nodes = walk();
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].role, QAccessible::Graphic);
    EXPECT_EQ(nodes[0].name, QString());
    EXPECT_EQ(nodes[1].role, QAccessible::StaticText);
    EXPECT_EQ(nodes[1].name, QStringLiteral("COMUNIDADE"));
    EXPECT_EQ(nodes[2].role, QAccessible::StaticText);
    EXPECT_EQ(nodes[2].name, subtitle);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(nodes[i].acts) << i;
    for (const auto& n : nodes) EXPECT_NE(n.role, QAccessible::ScrollBar) << n.name.toStdString();
    auto* title = QAccessible::queryAccessibleInterface(item("community_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(QAccessible::Description), QString());
    EXPECT_EQ(title->text(QAccessible::Value), QString());
  }
}

TEST(AcceptedFriendsModel, FollowsItsSourceAndSurvivesItsEnd) {
  ui::AcceptedFriendsModel accepted;
  EXPECT_EQ(accepted.count(), 0);
  ASSERT_NE(accepted.rows(), nullptr);
  auto source = std::make_unique<ui::RowModel<ui::FriendItem>>();
  source->set_rows(
      {friend_row("a", "A", "online"), friend_row("b", "B", "online", "pending_incoming")});
  accepted.set_source(source.get());
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(accepted.rows()->rowCount(), 1);
  source->append(friend_row("c", "C", "away"));
  EXPECT_EQ(accepted.count(), 2);
  source.reset();
  EXPECT_EQ(accepted.source(), nullptr);
  EXPECT_EQ(accepted.count(), 0);
  ui::EmptyListModel other;
  accepted.set_source(&other);
  EXPECT_EQ(accepted.count(), 0);
}

}  // namespace
