// The platform notices and notifications panels in the real main window, offscreen: empty and
// loading texts, cards by level and kind with their colours and icons, unread borders, one- and
// two-line bodies, the 420 px cap, and where each card click leads.
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/inbox_rows.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Opens the launcher's main window offscreen and checks its two inbox panels against rows the
// tests write themselves. The fixture hands the window two shared row models and turns each
// callback into a string in one list, together with the open menu or current page at that moment,
// so a test can see in which order the window acted. A test fills a model, opens a panel by
// clicking its header button or by setting the open_menu property, then reads texts, colours and
// rectangles of items found by name. Waiting for the expected number of calls and taking the list
// out are one step, so an unexpected extra call also fails the comparison.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Googletest builds a new fixture for each test, so the window, the models and the recorded calls
// start fresh and no test depends on the menu or rows another one left.
class InboxPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    // Has to come before the dereference below: on failure the fatal assertion leaves SetUp, the
    // test body is not run, and the error chain is printed.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->set_logged_in(true);
    // The window gets the shared pointers once. Later set_rows calls on the same models reach an
    // open panel without handing them over again.
    win->inbox().set_announcements(notices);
    win->inbox().set_notifications(notes);
    // The open menu is read inside the callback. A recorded "menu 0" therefore proves that the
    // panel was closed before the game was opened, not merely at some point afterwards.
    win->store().on_open_store_game_from_library([this](const std::string& id) {
      calls.push_back("game " + id + " menu " + std::to_string(open_menu()));
    });
    win->side_panel().on_open_friends_window(
        [this] { calls.push_back("friends menu " + std::to_string(open_menu())); });
    win->on_navigate(
        [this](ui::Page p) { calls.push_back("navigate " + std::to_string(static_cast<int>(p))); });
    // Records the page that is current while the callback runs, so "profile @carla page 3" shows
    // that the page had already changed from 1 to 3 when the profile was asked for.
    win->on_open_profile([this](const std::string& id) {
      calls.push_back("profile " + id + " page " + std::to_string(win->get_current_page()));
    });
    // The handler empties the model itself, playing the part of the owner of the rows. The panel's
    // own reaction to an empty list can then be checked after the click.
    win->inbox().on_clear_notifications([this] {
      calls.push_back("clear");
      notes->set_rows({});
    });
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // In a window 1040 wide the panels start at x 650 and 690, so a pointer at x 600 lies to the
    // left of both and hovers none of their cards.
    h::hover_away(win->window(), {600, 300});
  }
  // Reads the window's menu number: 6 while the notices panel is open, 7 for the notifications
  // panel and 0 when no menu is open.
  int open_menu() { return win->window()->property("open_menu").toInt(); }
  // Looks the item up again on each call and gives null when it is absent. Panels are removed on
  // closing, so a pointer kept from before a close must not be used after it.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Searches below one item. Names such as inbox_card_title repeat in each card, so a search from
  // the window could not tell the cards apart.
  QQuickItem* child(QQuickItem* under, const char* name) {
    return h::find_item(under, QString::fromUtf8(name));
  }
  // Waits for at least n calls, then returns the whole list and leaves it empty for the next step.
  // On a timeout the expectation fails without stopping the test, and the shorter list is
  // returned.
  std::vector<std::string> raised(std::size_t n) {
    EXPECT_TRUE(h::wait_until([&] { return calls.size() >= n; }));
    h::polish();
    return std::exchange(calls, {});
  }

  std::optional<ui::MainWindow> win;
  std::vector<std::string> calls;
  // Kept here as well as in the window, so a test can change the rows while a panel is open.
  std::shared_ptr<ui::RowModel<ui::PlatformNoticeEntry>> notices =
      std::make_shared<ui::RowModel<ui::PlatformNoticeEntry>>();
  std::shared_ptr<ui::RowModel<ui::NotificationEntry>> notes =
      std::make_shared<ui::RowModel<ui::NotificationEntry>>();
};

TEST_F(InboxPanels, NoticesPanelEmptyLoadingAndCardsByLevel) {
  // Loading is switched on before the panel opens, with no rows in the model. The same text item
  // must first say that it is loading and then, once the flag falls, that there is nothing to
  // show.
  win->inbox().set_inbox_loading(true);
  h::click(item("announcements_button"));
  auto* panel = item("platform_notices");
  ASSERT_NE(panel, nullptr);
  // The panel is 340 wide and starts 390 from the window's right edge, which leaves 50 px beside
  // it: at width 1040 it covers x 650 to 990.
  EXPECT_EQ(h::scene_rect(panel).topLeft(), QPointF(win->window()->width() - 390, 32));
  EXPECT_DOUBLE_EQ(panel->width(), 340);
  EXPECT_EQ(h::text_of(item("notices_empty")), QStringLiteral("Carregando..."));
  win->inbox().set_inbox_loading(false);
  EXPECT_EQ(h::text_of(item("notices_empty")), QStringLiteral("Nenhum aviso no momento."));

  // One notice with the looks expected of its card. The tint is the colour of the icon and, made
  // translucent, of the badge behind it.
  struct Case {
    ui::PlatformNoticeEntry row;
    const char* tint;
    double body_height;  // 0: no body
  };
  // One character more than the fourth row's body. 62 characters give one line of 14 px and 63
  // give two lines, 28 px, so the pair pins the point where the body grows.
  const std::string long_body(63, 'a');
  // The row fields are filled by position: body, game id, id, level, time, title, unread. The last
  // row spells its level "Warning" and expects blue instead of amber, so the level is matched by
  // exact case.
  const Case cases[] = {
      {{"", "", "1", "warning", "há 2 horas", "Manutenção", true}, colors::name<colors::kAmber>, 0},
      {{"Versão 1.2 disponível", "nebula-drift", "2", "update", "ontem", "Atualização", false},
       colors::name<colors::kGreen>,
       14},
      {{long_body, "", "3", "info", "há 3 dias", "Aviso geral", false},
       colors::name<colors::kBlueLight>,
       28},
      {{std::string(62, 'b'), "", "4", "Warning", "agora", "Maiúsculas", false},
       colors::name<colors::kBlueLight>,
       14},
  };
  std::vector<ui::PlatformNoticeEntry> rows;
  for (const auto& c : cases) rows.push_back(c.row);
  notices->set_rows(rows);
  h::polish();
  // Here the empty text stays in the tree and is merely hidden. The notifications panel differs:
  // its empty text is gone once there are rows.
  EXPECT_FALSE(item("notices_empty")->isVisible());
  const auto cards = h::find_items(panel, "notice_card");
  // The count is a fatal check because the loop below indexes the cards directly.
  ASSERT_EQ(cards.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(h::text_of(child(cards[i], "inbox_card_title")), QString::fromStdString(c.row.title));
    EXPECT_EQ(h::text_of(child(cards[i], "inbox_card_time")), QString::fromStdString(c.row.time));
    EXPECT_EQ(h::color_of(child(cards[i], "inbox_card_icon")), QColor(c.tint)) << i;
    QColor fill(c.tint);
    // An alpha of 33 out of 255 is about 13 percent, laid over the same red, green and blue as the
    // icon.
    fill.setAlpha(33);
    EXPECT_EQ(h::color_of(child(cards[i], "inbox_card_badge")), fill) << i;
    EXPECT_EQ(h::color_of(cards[i], "border.color"),
              QColor(c.row.unread ? colors::name<colors::kBlueA54>
                                  : colors::name<colors::kBorderStrong>));
    auto* body = child(cards[i], "notice_body_slot");
    // A notice with an empty body must leave its slot inactive, so the height is compared just for
    // the rows that have one.
    EXPECT_EQ(body->property("active").toBool(), c.body_height > 0) << i;
    if (c.body_height > 0) {
      EXPECT_DOUBLE_EQ(body->height(), c.body_height) << i;
    }
    EXPECT_DOUBLE_EQ(cards[i]->width(), 320);
  }
  EXPECT_LE(panel->height(), 420);

  // A notice without a game is inert; one with a game closes the panel, then opens the game.
  h::click(cards[0]);
  h::polish();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(open_menu(), 6);
  h::click(cards[1]);
  EXPECT_EQ(raised(1), std::vector<std::string>{"game nebula-drift menu 0"});
}

TEST_F(InboxPanels, NoticesPanelIsCappedAt420AndScrolls) {
  std::vector<ui::PlatformNoticeEntry> rows;
  // The initialiser stops after the title, so the unread flag keeps its default. Thirty cards are
  // far more than fit below the cap.
  for (int i = 0; i < 30; ++i)
    rows.push_back({"corpo", "", std::to_string(i), "info", "agora", "Aviso " + std::to_string(i)});
  notices->set_rows(rows);
  h::click(item("announcements_button"));
  h::polish();
  auto* panel = item("platform_notices");
  EXPECT_DOUBLE_EQ(panel->height(), 420);
  auto* list = item("notices_list");
  // Content taller than the list is what makes it scrollable; together with the next check it
  // shows that the surplus is scrolled and not drawn past the panel.
  EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
  EXPECT_LE(h::scene_rect(list).bottom(), h::scene_rect(panel).bottom());
}

// The notices panel's column: padding 10 at the top and bottom, spacing 8, every cell at x 10
// and 320 wide; the header keeps its one-line height, the separator 1; the panel is as tall as
// the column up to 420, where the list takes the rest.
TEST_F(InboxPanels, NoticesPanelColumnPaddingAndSpacing) {
  // The three counts reach the three layouts: the empty text, a panel as tall as its content, and
  // a panel held at the cap.
  for (const int rows_count : {0, 2, 30}) {
    SCOPED_TRACE(rows_count);
    std::vector<ui::PlatformNoticeEntry> rows;
    for (int i = 0; i < rows_count; ++i)
      rows.push_back(
          {"corpo", "", std::to_string(i), "info", "agora", "Aviso " + std::to_string(i)});
    notices->set_rows(rows);
    h::click(item("announcements_button"));
    h::polish();
    auto* panel = item("platform_notices");
    ASSERT_NE(panel, nullptr);
    const auto box = h::scene_rect(panel);
    auto* header = item("notices_header");
    const auto head = h::scene_rect(header);
    const auto sep = h::scene_rect(item("notices_separator"));
    const auto block = h::scene_rect(item(rows_count == 0 ? "notices_empty" : "notices_list"));
    EXPECT_DOUBLE_EQ(head.top(), box.top() + 10);
    EXPECT_DOUBLE_EQ(head.height(), header->implicitHeight());
    EXPECT_DOUBLE_EQ(sep.top(), head.bottom() + 8);
    EXPECT_DOUBLE_EQ(sep.height(), 1);
    EXPECT_DOUBLE_EQ(block.top(), sep.bottom() + 8);
    // Closes the sum of the column. At the cap the list gets 420 - 10 - 8 - 1 - 8 - 10 = 383 px
    // less the header's height.
    EXPECT_DOUBLE_EQ(box.bottom(), block.bottom() + 10);
    for (const auto& r : {head, sep, block}) {
      EXPECT_DOUBLE_EQ(r.left(), box.left() + 10);
      EXPECT_DOUBLE_EQ(r.width(), 320);
    }
    if (rows_count == 0) {
      EXPECT_DOUBLE_EQ(block.height(), 48);
    }
    if (rows_count == 30) {
      EXPECT_DOUBLE_EQ(box.height(), 420);
    }
    if (rows_count == 2) {
      EXPECT_LT(box.height(), 420);
    }
    h::click(item("announcements_button"));
    // The second click on the button closes the panel. The next round must not start until it is
    // gone, or its first click would meet a panel that is still open.
    ASSERT_TRUE(h::wait_until([&] { return item("platform_notices") == nullptr; }));
  }
}

TEST_F(InboxPanels, NotificationsByKindAndWhereTheirClicksLead) {
  h::click(item("notifications_button"));
  auto* panel = item("notifications_header_panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(h::scene_rect(panel).topLeft(), QPointF(win->window()->width() - 350, 32));
  EXPECT_EQ(h::text_of(item("notifications_empty")), QStringLiteral("Você não tem notificações."));
  EXPECT_EQ(item("notifications_clear"), nullptr);

  // Fields by position: actor, body, id, kind, time, title, unread. The last two rows share the
  // kind "mention" and differ in the actor, which decides whether a click leads anywhere.
  notes->set_rows({
      {"bruno", "", "1", "friend_request", "agora", "Pedido de amizade", true},
      {"", "Nebula Drift", "2", "purchase", "ontem", "Compra concluída", false},
      {"carla", std::string(55, 'c'), "3", "profile_comment", "há 1 hora", "Comentário", true},
      {"davi", "", "4", "mention", "agora", "Menção", false},
      {"", "", "5", "mention", "agora", "Sem autor", false},
  });
  h::polish();
  EXPECT_EQ(item("notifications_empty"), nullptr);
  auto cards = h::find_items(panel, "notification_card");
  ASSERT_EQ(cards.size(), 5);
  // The purchase alone is green; the friend request, the comment and both mentions share one blue.
  const char* tints[] = {colors::name<colors::kBlueLight>, colors::name<colors::kGreen>,
                         colors::name<colors::kBlueLight>, colors::name<colors::kBlueLight>,
                         colors::name<colors::kBlueLight>};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(h::color_of(child(cards[i], "inbox_card_icon")), QColor(tints[i])) << i;
    EXPECT_DOUBLE_EQ(cards[i]->width(), 300);
  }
  // Row 0 is unread and row 1 is read, so these two lines compare the title colour of the two
  // states.
  EXPECT_EQ(h::color_of(child(cards[0], "inbox_card_title")), QColor(colors::kWhite));
  EXPECT_EQ(h::color_of(child(cards[1], "inbox_card_title")), QColor(colors::kLight));
  EXPECT_DOUBLE_EQ(child(cards[1], "notification_body_slot")->height(), 14);
  EXPECT_DOUBLE_EQ(child(cards[2], "notification_body_slot")->height(), 28);
  // Different icons for the three kinds.
  const QString svg0 = child(cards[0], "inbox_card_icon")->property("svg").toString();
  const QString svg1 = child(cards[1], "inbox_card_icon")->property("svg").toString();
  const QString svg2 = child(cards[2], "inbox_card_icon")->property("svg").toString();
  EXPECT_NE(svg0, svg1);
  EXPECT_NE(svg0, svg2);
  EXPECT_NE(svg1, svg2);

  struct Case {
    int card;
    std::vector<std::string> expected;
  };
  // The purchase expects "navigate 1" although page 1 is already current, so the callback is
  // raised even when the page would not change. Comment and mention put "@" before the actor's
  // name.
  const Case cases[] = {{0, {"friends menu 0"}},
                        {1, {"navigate 1"}},
                        {2, {"profile @carla page 3"}},
                        {3, {"profile @davi page 3"}}};
  for (const auto& c : cases) {
    win->set_current_page(1);
    // Opens the panel through the property instead of the button. The page was just set to 1, so a
    // 3 in the recorded profile call can come from nothing but the click.
    win->window()->setProperty("open_menu", 7);
    h::polish();
    ASSERT_NE(item("notifications_header_panel"), nullptr);
    // The previous click closed the panel and took its cards along, so they have to be found again
    // in the new one.
    cards = h::find_items(item("notifications_header_panel"), "notification_card");
    h::click(cards[c.card]);
    EXPECT_EQ(raised(c.expected.size()), c.expected) << c.card;
    EXPECT_EQ(open_menu(), 0) << c.card;
  }
  // No actor: the click only closes the panel.
  win->set_current_page(1);
  win->window()->setProperty("open_menu", 7);
  h::polish();
  cards = h::find_items(item("notifications_header_panel"), "notification_card");
  h::click(cards[4]);
  EXPECT_TRUE(h::wait_until([&] { return open_menu() == 0; }));
  EXPECT_TRUE(h::wait_until([&] { return item("notifications_header_panel") == nullptr; }));
  // Checked after the panel has gone, which proves the click was handled; an empty list before
  // that could just mean it was too early.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(win->get_current_page(), 1);

  // "Limpar todas" empties the list and the panel stays open.
  win->window()->setProperty("open_menu", 7);
  h::polish();
  auto* clear = item("notifications_clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(h::text_of(clear), QStringLiteral("Limpar todas"));
  h::click(clear);
  EXPECT_EQ(raised(1), std::vector<std::string>{"clear"});
  // Clearing must not count as a choice that closes the menu: the number stays 7 while the rows
  // vanish, the empty text returns and the clear link goes.
  EXPECT_EQ(open_menu(), 7);
  EXPECT_NE(item("notifications_empty"), nullptr);
  EXPECT_EQ(item("notifications_clear"), nullptr);
}

// The notifications panel's column at the default and the minimum window size: padding 10 at the
// top and bottom, spacing 8, every cell at x 10 and 300 wide; the header as tall as its title, or
// 20 with "Limpar todas", a 20 px button at the right edge (its label plus 6 on each side) whose
// fill turns kLine under the pointer; a card of a general kind without an actor only closes
// the panel.
TEST_F(InboxPanels, NotificationsPanelColumnClearButtonAndTheNoActorCard) {
  // The minimum comes from the window itself, so the panel is tested at whatever minimum the
  // window declares.
  const QSize sizes[] = {{1040, 640},
                         {win->window()->minimumWidth(), win->window()->minimumHeight()}};
  for (const auto size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    win->window()->resize(size);
    // A resize takes effect later. Without this wait the rectangles below could still belong to
    // the previous size.
    ASSERT_TRUE(h::wait_until([&] { return win->window()->size() == size; }));
    for (const int rows_count : {0, 1, 30}) {
      SCOPED_TRACE(rows_count);
      std::vector<ui::NotificationEntry> rows;
      for (int i = 0; i < rows_count; ++i)
        rows.push_back({"", "corpo", std::to_string(i), "mention", "agora",
                        "Aviso " + std::to_string(i), false});
      notes->set_rows(rows);
      h::hover_away(win->window(), {20, 300});
      h::click(item("notifications_button"));
      ASSERT_TRUE(h::wait_until([&] { return item("notifications_header_panel") != nullptr; }));
      h::polish();
      auto* panel = item("notifications_header_panel");
      const auto box = h::scene_rect(panel);
      EXPECT_LE(box.right(), size.width());
      EXPECT_LE(box.bottom(), size.height());
      auto* title = item("notifications_header");
      const auto head = h::scene_rect(item("notifications_header_row"));
      const auto sep = h::scene_rect(item("notifications_separator"));
      const auto block =
          h::scene_rect(item(rows_count == 0 ? "notifications_empty" : "notifications_list"));
      EXPECT_DOUBLE_EQ(head.top(), box.top() + 10);
      // With no rows the clear button is absent and the title alone sets the height; with rows the
      // 20 px button sets a lower bound.
      EXPECT_DOUBLE_EQ(head.height(),
                       std::max(title->implicitHeight(), rows_count > 0 ? 20.0 : 0.0));
      EXPECT_DOUBLE_EQ(sep.top(), head.bottom() + 8);
      EXPECT_DOUBLE_EQ(sep.height(), 1);
      EXPECT_DOUBLE_EQ(block.top(), sep.bottom() + 8);
      for (const auto& r : {head, sep, block}) {
        EXPECT_DOUBLE_EQ(r.left(), box.left() + 10);
        EXPECT_DOUBLE_EQ(r.width(), 300);
      }
      if (rows_count == 30) {
        EXPECT_DOUBLE_EQ(box.height(), 420);
        EXPECT_LE(block.bottom(), box.bottom() - 10);
      } else {
        EXPECT_DOUBLE_EQ(box.bottom(), block.bottom() + 10);
      }
      if (rows_count == 0) {
        EXPECT_EQ(item("notifications_clear_button"), nullptr);
      } else {
        auto* button = item("notifications_clear_button");
        ASSERT_NE(button, nullptr);
        auto* label = item("notifications_clear");
        const auto b = h::scene_rect(button);
        EXPECT_DOUBLE_EQ(b.height(), 20);
        // The layout puts the button on whole pixels.
        EXPECT_NEAR(b.width(), label->implicitWidth() + 12, 1.0);
        EXPECT_DOUBLE_EQ(b.right(), head.right());
        EXPECT_DOUBLE_EQ(b.top(), head.top());
        EXPECT_LE(label->implicitWidth(), label->width());
        // At rest the fill is fully transparent, so alpha is compared instead of a colour. The
        // label keeps its blue in both states.
        EXPECT_EQ(h::color_of(button).alpha(), 0);
        EXPECT_EQ(h::color_of(label), QColor(colors::kBlueLight));
        h::hover(button);
        EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(colors::kLine); }))
            << h::color_of(button).name(QColor::HexArgb).toStdString();
        EXPECT_EQ(h::color_of(label), QColor(colors::kBlueLight));
        h::hover_away(win->window(), {20, 300});
        EXPECT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
        EXPECT_LE(h::scene_rect(title).right(), b.left());

        // The first card is of a general kind without an actor: its click closes the panel.
        auto cards = h::find_items(panel, "notification_card");
        ASSERT_FALSE(cards.empty());
        h::click(cards[0]);
        EXPECT_TRUE(h::wait_until([&] { return open_menu() == 0; }));
        EXPECT_TRUE(calls.empty());
      }
      // With no rows the panel is still open here, while with rows the card click has closed it
      // already. Setting 0 brings both to the same state for the next opening click.
      win->window()->setProperty("open_menu", 0);
      ASSERT_TRUE(h::wait_until([&] { return item("notifications_header_panel") == nullptr; }));
    }
  }
}

}  // namespace
