// The overlay's profile window loaded offscreen: defaults, the header's presence texts and
// colours, the conditional parts, the friends in common, the composer's states and the comment
// rows, with their callbacks.
#include "ui/windows/profile_window.h"

#include <QIcon>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <iterator>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/friend_item.h"
#include "ui/profile_comment_row.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// The harness runs the tests, and what it returns becomes the process's exit code.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Rows are taken by value, so a caller may hand over a temporary or keep its own vector, as with
// model_of(many). A plain braced list gives the compiler nothing to deduce T from, so those calls
// name it: model_of<ui::FriendItem>({...}).
template <class T>
std::shared_ptr<ui::RowModel<T>> model_of(std::vector<T> rows) {
  auto model = std::make_shared<ui::RowModel<T>>();
  model->set_rows(std::move(rows));
  return model;
}

// Display name, user name and letter may be passed empty, which is how the tests reach the chip's
// fallback texts.
ui::FriendItem mutual(std::string id, std::string display, std::string user, std::string letter) {
  ui::FriendItem f;
  f.user_id = std::move(id);
  f.display_name = std::move(display);
  f.username = std::move(user);
  f.avatar_letter = std::move(letter);
  f.friendship_status = "accepted";
  return f;
}

// The row is filled by position, so this list must keep the field order of ProfileCommentRow.
// Author and age are the same in every row; rows differ by id, content and whether they can be
// deleted.
ui::ProfileCommentRow comment(std::string id, std::string content, bool can_delete = false) {
  return {"B",        "Bruno",       "u-bruno", "bruno", std::move(content),
          "há 5 min", std::move(id), can_delete};
}

// Every test gets its own window, already shown and laid out, so a test starts from the defaults
// plus dark mode and no state carries over from another test.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::ProfileWindow::create();
    // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use win
    // without checking that it holds a window.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->set_dark_mode(true);
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Qt Quick puts off layout until items are polished. Tests repeat this call after changes that
    // create, remove or move items, before they look up those items or measure them.
    h::polish();
  }
  // The lookup runs again on each call and gives null when no item has that name. Tests use null
  // to prove that a conditional part is absent, so a pointer should not be kept across a change
  // that can remove its item.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Gives the item's place in scene coordinates. A missing item yields an empty rectangle at 0,0,
  // so a comparison fails with numbers instead of dereferencing null.
  QRectF rect(const char* name) {
    auto* i = item(name);
    return i ? h::scene_rect(i) : QRectF();
  }
  QString text(const char* name) { return h::text_of(item(name)); }
  // Empty until SetUp succeeds, because the window comes from a factory that can return an error.
  std::optional<ui::ProfileWindow> win;
};

// The frameless window carries the product's 256 x 256 icon and 4 px resize handles on its edges;
// each comment is a card with a 1 px kBorder border and radius 5.
TEST_F(Profile, IconResizeBorderAndCommentCard) {
  const QIcon icon = win->window()->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
  for (auto name : {"resize_left", "resize_right", "resize_top", "resize_bottom"}) {
    auto* edge = item(name);
    ASSERT_NE(edge, nullptr) << name;
    // The smaller side is the handle's thickness whichever way it runs, so one check serves both
    // the vertical and the horizontal handles.
    EXPECT_DOUBLE_EQ(std::min(edge->width(), edge->height()), 4) << name;
  }
  EXPECT_DOUBLE_EQ(h::scene_rect(item("resize_right")).right(), win->window()->width());
  // The count is left at its default here: the cards come from the model alone.
  win->set_comments(model_of(std::vector{comment("c1", "Boa!")}));
  h::polish();
  auto* card = item("comment_row");
  ASSERT_NE(card, nullptr);
  EXPECT_DOUBLE_EQ(card->property("radius").toDouble(), 5);
  EXPECT_EQ(h::color_of(card, "border.color"), QColor(colors::kBorder));
  // The border is a grouped property, an object of its own, so its width is read through that
  // object.
  EXPECT_EQ(card->property("border").value<QObject*>()->property("width").toInt(), 1);
}

// The rounded frame at the default and the minimum size: the title bar fills the top band up
// to the edges, the frame's 1 px border shows over it on every side, and just inside the four
// corners, outside the frame's 10 px rounding, nothing is painted.
TEST_F(Profile, TheFrameKeepsItsRoundedCornersAndItsBorderOverTheTitleBar) {
  for (const QSize size : {QSize(460, 580), QSize(380, 480)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    // A resize may take effect later than the call, so the geometry and the picture have to wait
    // until the window really has the new size.
    h::wait_for_size(win->window(), size);
    const double W = size.width();
    const double H = size.height();
    EXPECT_EQ(rect("title_bar"), QRectF(0, 0, W, 38));
    const QImage picture =
        h::grab(win->window(), "profile_window_frame_" + std::to_string(size.width()));
    // The points are the middle of the top edge, both sides halfway down the 38 px title bar (y
    // 19), the middle of the bottom edge and both sides at half height. The last pixel column is W
    // - 1, so 459 in a 460 px window.
    for (const QPointF edge : {QPointF(W / 2, 0), QPointF(0, 19), QPointF(W - 1, 19),
                               QPointF(W / 2, H - 1), QPointF(0, H / 2), QPointF(W - 1, H / 2)})
      EXPECT_EQ(h::pixel(picture, edge), QColor(colors::kBorder)) << edge.x() << "," << edge.y();
    // What an unpainted pixel looks like depends on the surface grabbed: transparent or black.
    // Pixel 0,0 settles which one it is, and the other corners are compared with it.
    const QColor clear = h::pixel(picture, {0, 0});
    EXPECT_TRUE(clear.alpha() == 0 || clear == QColor(Qt::black)) << clear.name().toStdString();
    // One pixel in from each side is still outside the rounding: the centre of pixel 1,1 is 8.5 px
    // from the arc's centre at 10,10 on both axes, about 12 px away, beyond the radius of 10.
    for (const QPointF corner :
         {QPointF(1, 1), QPointF(W - 2, 1), QPointF(1, H - 2), QPointF(W - 2, H - 2)})
      EXPECT_EQ(h::pixel(picture, corner), clear) << corner.x() << "," << corner.y();
  }
}

// Nothing but dark mode has been set, so these are the values shown before a profile is filled in.
TEST_F(Profile, FreshWindowShowsTheDefaults) {
  auto* w = win->window();
  EXPECT_EQ(w->title(), QStringLiteral("Perfil - Usuário"));
  EXPECT_TRUE(w->flags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->width(), 460);
  EXPECT_EQ(w->height(), 580);
  EXPECT_EQ(w->minimumSize(), QSize(380, 480));
  EXPECT_EQ(text("title_text"), QStringLiteral("Perfil Halvo - Usuário"));
  EXPECT_EQ(text("header_initial"), QStringLiteral("U"));
  EXPECT_EQ(text("header_name"), QStringLiteral("Usuário"));
  EXPECT_EQ(text("header_country"), QStringLiteral("• Brasil"));
  EXPECT_EQ(text("header_handle"), QStringLiteral("@"));
  EXPECT_EQ(text("header_presence"), QStringLiteral("Offline"));
  // With no bio and no friends in common the items do not exist at all; they are not merely hidden
  // or blank.
  EXPECT_EQ(item("bio_card"), nullptr);
  EXPECT_EQ(item("mutual_friends_strip"), nullptr);
  EXPECT_EQ(text("comments_header"), QStringLiteral("COMENTÁRIOS DO PERFIL (0)"));
  EXPECT_EQ(text("comments_empty_text"), QStringLiteral("Nenhum comentário publicado ainda."));
  EXPECT_EQ(text("send_label"), QStringLiteral("Enviar"));
  // The bands: title bar 38, separators of 1, then the header.
  EXPECT_EQ(rect("title_bar"), QRectF(0, 0, 460, 38));
  EXPECT_EQ(rect("upper_separator"), QRectF(0, 38, 460, 1));
  // 39 is the 38 px title bar plus the 1 px separator.
  EXPECT_DOUBLE_EQ(rect("profile_header").y(), 39);
  EXPECT_DOUBLE_EQ(rect("lower_separator").y(), rect("profile_header").bottom());
  EXPECT_DOUBLE_EQ(rect("scroll_area").bottom(), 580);
  // The empty line sits 8 px below the composer.
  EXPECT_DOUBLE_EQ(rect("comments_empty_text").y(), rect("comment_composer").bottom() + 8);
  // The content starts 12 px in from the scroll area's left side. The same padding on both sides
  // gives the 24 px that a comment row is narrower than the content.
  EXPECT_DOUBLE_EQ(rect("comments_header").x(), rect("scroll_area").x() + 12);
}

// Status is matched exactly, including case: "ONLINE", an empty string and an unknown word all
// fall back to Offline. The game id is shown for in_game only, so "busy" with game "x" still reads
// Offline. Text and avatar border can differ in colour, as online and offline show.
TEST_F(Profile, PresenceLineAndAvatarBorderFollowTheStatus) {
  struct Case {
    const char* status;
    const char* game;
    const char* text;
    const char* colour;
    const char* border;
  } cases[] = {
      {"in_game", "", "Em jogo", colors::name<colors::kGreen>, colors::name<colors::kGreen>},
      {"in_game", "nebula-drift", "Em jogo: nebula-drift", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>},
      {"online", "", "Online", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>},
      {"away", "", "Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>},
      {"ONLINE", "", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>},
      {"", "", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>},
      {"busy", "x", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Both properties are set in every case because the window is reused; otherwise the game id of
    // an earlier case would still be there. The texts and colours are bindings that update on
    // assignment, so no polish is needed before reading them.
    win->set_status(c.status);
    win->set_current_game_id(c.game);
    EXPECT_EQ(text("header_presence"), QString::fromUtf8(c.text));
    EXPECT_EQ(h::color_of(item("header_presence")), QColor(c.colour));
    EXPECT_EQ(h::color_of(item("header_avatar"), "border.color"), QColor(c.border));
  }
}

// Zero and negative account numbers drop the bullet together with the number, so 1 gives "@bruno •
// #1" and 0 gives just "@bruno". An empty user name leaves a bare "@".
TEST_F(Profile, HandleLineShowsTheAccountNumberFromOne) {
  struct Case {
    const char* username;
    int account;
    const char* text;
  } cases[] = {{"bruno", 1002, "@bruno • #1002"},
               {"bruno", 1, "@bruno • #1"},
               {"bruno", 0, "@bruno"},
               {"bruno", -4, "@bruno"},
               {"", 0, "@"}};
  for (const auto& c : cases) {
    win->set_username(c.username);
    win->set_account_id(c.account);
    EXPECT_EQ(text("header_handle"), QString::fromUtf8(c.text)) << c.account;
  }
}

TEST_F(Profile, CountryTagAndBioCardComeAndGo) {
  win->set_display_name("Bruno Costa");
  EXPECT_EQ(win->window()->title(), QStringLiteral("Perfil - Bruno Costa"));
  EXPECT_EQ(text("title_text"), QStringLiteral("Perfil Halvo - Bruno Costa"));
  // The tag follows the name 6 px to the right.
  EXPECT_NEAR(rect("header_country").x(), rect("header_name").right() + 6, 0.5);
  // An empty country removes the tag's item instead of leaving a lone bullet after the name.
  win->set_country("");
  h::polish();
  EXPECT_EQ(item("header_country"), nullptr);

  // Both heights are taken after the country tag has gone, so any later difference comes from the
  // bio alone.
  const double scroll_before = rect("scroll_area").height();
  const double header_before = rect("profile_header").height();
  win->set_bio("Gosto de jogos de estratégia e de explorar mundos abertos com os amigos.");
  h::polish();
  ASSERT_NE(item("bio_card"), nullptr);
  EXPECT_EQ(
      text("bio_text"),
      QStringLiteral("Gosto de jogos de estratégia e de explorar mundos abertos com os amigos."));
  const double grown = rect("profile_header").height() - header_before;
  // The header grows by the card plus a 12 px gap.
  EXPECT_NEAR(grown, 12 + rect("bio_card").height(), 0.5);
  // The window keeps its height, so what the header gains is taken from the scroll area.
  EXPECT_NEAR(scroll_before - rect("scroll_area").height(), grown, 0.5);
  // The card is its text plus 12 px of padding in all, so it follows the number of lines the bio
  // wraps to.
  EXPECT_DOUBLE_EQ(rect("bio_card").height(), rect("bio_text").height() + 12);
}

TEST_F(Profile, FriendsInCommonOpenTheirProfiles) {
  std::vector<std::string> opened;
  win->on_open_profile([&](std::string id) { opened.push_back(std::move(id)); });
  win->set_mutual_friends(
      model_of<ui::FriendItem>({mutual("u1", "Alice Ramos", "alice", "A"),
                                mutual("u2", "", "carla", ""), mutual("u3", "Davi", "davi", "D")}));
  // The count is a property separate from the model. It supplies the number in the header and
  // decides whether the strip exists, so both have to be set.
  win->set_mutual_friends_count(3);
  h::polish();
  ASSERT_NE(item("mutual_friends_strip"), nullptr);
  EXPECT_EQ(text("mutual_friends_header"), QStringLiteral("AMIGOS EM COMUM (3)"));
  auto chips = h::find_items(win->window()->contentItem(), "mutual_friend_chip");
  ASSERT_EQ(chips.size(), 3);
  // The second friend has neither display name nor letter. The name falls back to the user name,
  // while the letter becomes "U" and is not the initial of the name shown.
  EXPECT_EQ(h::text_of(h::find_item(chips[1], "chip_name")), QStringLiteral("carla"));
  EXPECT_EQ(h::text_of(h::find_item(chips[1], "chip_letter")), QStringLiteral("U"));
  EXPECT_EQ(h::text_of(h::find_item(chips[0], "chip_letter")), QStringLiteral("A"));
  // One row, 8 px apart, 32 high; the comments follow 14 px below the strip.
  EXPECT_NEAR(h::scene_rect(chips[1]).x(), h::scene_rect(chips[0]).right() + 8, 0.5);
  EXPECT_DOUBLE_EQ(h::scene_rect(chips[0]).height(), 32);
  EXPECT_NEAR(rect("comments_header").y(), rect("mutual_friends_strip").bottom() + 14, 0.5);
  h::click(chips[1]);
  h::click(chips[2]);
  // The callback receives the user id of the chip clicked, once per click and in click order.
  EXPECT_EQ(opened, (std::vector<std::string>{"u2", "u3"}));
  // The model still holds three friends here; a count of 0 is enough to remove the strip.
  win->set_mutual_friends_count(0);
  h::polish();
  EXPECT_EQ(item("mutual_friends_strip"), nullptr);
}

TEST_F(Profile, FriendsInCommonThatDoNotFitScrollSideways) {
  std::vector<ui::FriendItem> many;
  // Twelve chips with long names need far more than the 460 px of the default window.
  for (int i = 0; i < 12; ++i)
    many.push_back(mutual("u" + std::to_string(i), "Amiga Número " + std::to_string(i), "", ""));
  win->set_mutual_friends(model_of(many));
  win->set_mutual_friends_count(12);
  h::polish();
  auto chips = h::find_items(win->window()->contentItem(), "mutual_friend_chip");
  ASSERT_EQ(chips.size(), 12);
  // One line, each chip at least as wide as its content.
  for (auto* chip : chips) {
    EXPECT_DOUBLE_EQ(h::scene_rect(chip).y(), h::scene_rect(chips[0]).y());
    EXPECT_GE(chip->width(), chip->implicitWidth());
  }
  // The item named scroll_viewport is as large as the scrolled content, not as the visible part.
  // Being wider than scroll_area is what proves that the chips overflow.
  EXPECT_GT(item("scroll_viewport")->width(), rect("scroll_area").width());
  EXPECT_TRUE(item("horizontal_scroll_bar")->isVisible());
  h::grab(win->window(), "profile_window_many_friends");
}

// Any character enables sending, even spaces alone: the text is neither trimmed to decide the
// button's state nor before it is posted. Only an empty field keeps the button grey.
TEST_F(Profile, ComposerSendsTheRawTextAndClearsIt) {
  std::vector<std::string> posted;
  win->on_post_comment([&](std::string t) { posted.push_back(std::move(t)); });
  auto* field = item("comment_field");
  ASSERT_NE(field, nullptr);
  struct State {
    const char* text;
    const char* background;
    const char* label;
  } states[] = {{"", colors::name<colors::kLine>, colors::name<colors::kMuted>},
                {"   ", colors::name<colors::kBlue>, colors::name<colors::kWhite>},
                {"Oi", colors::name<colors::kBlue>, colors::name<colors::kWhite>}};
  for (const auto& s : states) {
    field->setProperty("text", QString::fromUtf8(s.text));
    EXPECT_EQ(h::color_of(item("send_button")), QColor(s.background)) << s.text;
    EXPECT_EQ(h::color_of(item("send_label")), QColor(s.label)) << s.text;
  }
  field->setProperty("text", "");
  // Clicking with an empty field must not reach the callback, so the idle look goes with a button
  // that does nothing.
  h::click(item("send_button"));
  EXPECT_TRUE(posted.empty());
  field->setProperty("text", "  Boa partida!  ");
  h::click(item("send_button"));
  EXPECT_EQ(posted, (std::vector<std::string>{"  Boa partida!  "}));
  // The field is cleared by the send itself, and that puts the button back in its idle colour
  // without further input.
  EXPECT_EQ(field->property("text").toString(), QString());
  EXPECT_EQ(h::color_of(item("send_button")), QColor(colors::kLine));
}

TEST_F(Profile, CommentRowsAndTheEmptyLineFollowTheirProperties) {
  std::vector<std::string> deleted;
  win->on_delete_comment([&](std::string id) { deleted.push_back(std::move(id)); });
  win->set_comments(
      model_of<ui::ProfileCommentRow>({comment("c1", "Primeiro"), comment("c2", "Segundo", true)}));
  // Rows come from the model, while the number in the header and the empty line come from this
  // count. Setting it to 0 further down brings the empty line back although the model still has
  // two rows.
  win->set_comment_count(2);
  h::polish();
  EXPECT_EQ(text("comments_header"), QStringLiteral("COMENTÁRIOS DO PERFIL (2)"));
  EXPECT_EQ(item("comments_empty_text"), nullptr);
  auto rows = h::find_items(win->window()->contentItem(), "comment_row");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(h::text_of(h::find_item(rows[0], "comment_author")), QStringLiteral("Bruno"));
  EXPECT_EQ(h::text_of(h::find_item(rows[0], "comment_age")), QStringLiteral("há 5 min"));
  EXPECT_EQ(h::text_of(h::find_item(rows[0], "comment_text")), QStringLiteral("Primeiro"));
  // A row without can_delete has no delete item at all, so there is nothing to click on the first
  // row.
  EXPECT_EQ(h::find_item(rows[0], "comment_delete"), nullptr);
  ASSERT_NE(h::find_item(rows[1], "comment_delete"), nullptr);
  EXPECT_NEAR(h::scene_rect(rows[1]).y(), h::scene_rect(rows[0]).bottom() + 8, 0.5);
  EXPECT_DOUBLE_EQ(h::scene_rect(rows[0]).height(), 44);  // short content: 28 + 16
  h::click(h::find_item(rows[1], "comment_delete"));
  EXPECT_EQ(deleted, (std::vector<std::string>{"c2"}));

  // The empty line depends on the count only.
  win->set_comment_count(0);
  h::polish();
  EXPECT_NE(item("comments_empty_text"), nullptr);
}

TEST_F(Profile, ManyCommentsScrollUnderTheFixedHeader) {
  ASSERT_NE(item("vertical_scroll_bar"), nullptr);
  // The bar's item exists from the start and is just hidden while the content fits, so this test
  // asks for visibility and not for null.
  EXPECT_FALSE(item("vertical_scroll_bar")->isVisible());
  std::vector<ui::ProfileCommentRow> many;
  for (int i = 0; i < 30; ++i) many.push_back(comment("c" + std::to_string(i), "Comentário"));
  win->set_comments(model_of(many));
  win->set_comment_count(30);
  h::polish();
  auto* flick = item("scroll_viewport");
  ASSERT_NE(flick, nullptr);
  EXPECT_GT(flick->height(), rect("scroll_area").height());
  EXPECT_TRUE(item("vertical_scroll_bar")->isVisible());
  // Overflowing downwards must not make the content wider than the view as well.
  EXPECT_FALSE(item("horizontal_scroll_bar")->isVisible());
  // Scrolling moves the rows and the composer; the header stays.
  const double header_y = rect("profile_header").y();
  const double composer_y = rect("comment_composer").y();
  // Setting contentY moves the content directly, without wheel steps or a flick animation, so the
  // composer must be exactly 200 px higher after the polish.
  item("scroll_area")->setProperty("contentY", 200);
  h::polish();
  EXPECT_DOUBLE_EQ(rect("profile_header").y(), header_y);
  EXPECT_DOUBLE_EQ(rect("comment_composer").y(), composer_y - 200);
  h::grab(win->window(), "profile_window_many_comments");
}

TEST_F(Profile, TitleBarButtonsRaiseTheirCallbacks) {
  std::vector<std::string> raised;
  win->on_close([&] { raised.push_back("close"); });
  win->on_minimize([&] { raised.push_back("minimize"); });
  win->on_open_in_launcher([&] { raised.push_back("open_in_launcher"); });
  h::click(item("open_in_launcher_button"));
  h::click(item("minimize_button"));
  h::click(item("close_button"));
  // Comparing the whole list checks that each button raises its own callback, exactly once.
  EXPECT_EQ(raised, (std::vector<std::string>{"open_in_launcher", "minimize", "close"}));
}

// The title bar's three 26 x 24 buttons, 4 px apart at the right: each icon's box, the hover and
// pressed fills with their fades, and the icon tint that fades or switches at once. A press
// that leaves before the release raises nothing and the colours go back to idle.
TEST_F(Profile, TitleBarButtonsLookHoverAndPress) {
  const struct {
    const char* button;
    // The boxes centre the icons in the 26 x 24 button: 7 + 12 + 7 and 6 + 12 + 6 for the first, 8
    // + 10 + 8 and 7 + 10 + 7 for the other two.
    QRectF icon;  // in the button
    const char* hover;
    const char* pressed;
    const char* icon_hover;
    bool icon_fades;
  } cases[] = {
      {"open_in_launcher_button",
       {7, 6, 12, 12},
       colors::name<colors::kPressed>,
       colors::name<colors::kPressed>,
       colors::name<colors::kBlueLight>,
       false},
      {"minimize_button",
       {8, 7, 10, 10},
       colors::name<colors::kLine>,
       colors::name<colors::kPressed>,
       colors::name<colors::kWhite>,
       true},
      {"close_button",
       {8, 7, 10, 10},
       colors::name<colors::kRed>,
       colors::name<colors::kRed>,
       colors::name<colors::kWhite>,
       true},
  };
  std::vector<std::string> raised;
  win->on_close([&] { raised.push_back("close"); });
  win->on_minimize([&] { raised.push_back("minimize"); });
  win->on_open_in_launcher([&] { raised.push_back("open_in_launcher"); });
  QQuickWindow* window = win->window();
  // A point near the bottom centre, inside the window but far from the title bar, serves to end a
  // hover and to release a press outside the button.
  const QPointF away{window->width() / 2.0, window->height() - 2.0};
  // The cases are listed from left to right, since each button's gap is measured from the one
  // before it.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.button);
    auto* button = item(c.button);
    ASSERT_NE(button, nullptr);
    const QRectF box = h::scene_rect(button);
    EXPECT_EQ(box.size(), QSizeF(26, 24));
    if (i > 0) {
      EXPECT_DOUBLE_EQ(box.x() - rect(cases[i - 1].button).right(), 4);
    }
    QQuickItem* icon = nullptr;
    // The icon is recognised among the button's children by its svg property.
    for (auto* child : button->childItems())
      if (child->property("svg").isValid()) icon = child;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(h::scene_rect(icon).translated(-box.topLeft()), c.icon);
    h::hover_away(window, away);
    // Both fades must have ended before the pointer enters. The checks right after the move depend
    // on starting from a fully transparent fill and the idle tint.
    ASSERT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
    ASSERT_TRUE(h::wait_until([&] { return h::color_of(icon) == QColor(colors::kIdle); }));
    const QPoint inside = button->mapToScene({13, 12}).toPoint();
    QTest::mouseMove(window, inside);
    // Read straight after the move, without waiting, the fill must still be transparent, which
    // proves that it fades in. At the same moment an icon that does not fade must already have its
    // hover colour, and one that fades must not.
    EXPECT_EQ(h::color_of(button).alpha(), 0);
    EXPECT_EQ(h::color_of(icon) == QColor(c.icon_hover), !c.icon_fades);
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.hover); }));
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(icon) == QColor(c.icon_hover); }));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inside);
    // Only the minimize button changes fill between hover and press; for the other two both
    // colours are the same.
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button) == QColor(c.pressed); }));
    // The pointer leaves while the button is still held, so the release lands outside and must not
    // count as a click.
    QTest::mouseMove(window, away.toPoint());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, away.toPoint());
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(button).alpha() == 0; }));
    EXPECT_TRUE(h::wait_until([&] { return h::color_of(icon) == QColor(colors::kIdle); }));
  }
  EXPECT_TRUE(raised.empty());
}

// A word that word wrapping cannot break makes its row, and so the scrolled content, wider than
// the window: the horizontal bar shows and the word is not cut. Ordinary long texts wrap.
TEST_F(Profile, AnUnbreakableCommentWidensTheContent) {
  struct Case {
    std::string content;
    bool sideways;
  };
  const Case cases[] = {
      {std::string(150, 'k'), true},
      {"Um comentário comprido " + std::string(20, 'z') + " que quebra em palavras e ocupa " +
           "várias linhas dentro da largura da janela sem pedir rolagem lateral nenhuma.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    win->set_comments(model_of<ui::ProfileCommentRow>({comment("c1", c.content)}));
    win->set_comment_count(1);
    h::polish();
    auto* row = item("comment_row");
    auto* body = h::find_item(row, "comment_text");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(item("scroll_viewport")->width() > rect("scroll_area").width(), c.sideways);
    EXPECT_EQ(item("horizontal_scroll_bar")->isVisible(), c.sideways);
    // The text fits its row: nothing runs past the card's right edge.
    EXPECT_LE(body->property("contentWidth").toDouble(), body->width() + 0.5);
    // The text also stays 8 px clear of the card's right side.
    EXPECT_LE(h::scene_rect(body).right(), h::scene_rect(row).right() - 8 + 0.5);
    // The row spans the content column.
    EXPECT_NEAR(row->width(), item("scroll_viewport")->width() - 24, 0.5);
    if (c.sideways) h::grab(win->window(), "profile_window_unbreakable_comment");
  }
}

// A window taller than its content: the friends strip and the comments share the spare height
// equally; the strip gives its share to its header box (the chips stay at its bottom) and the
// comments split theirs between the header line's box and the empty line's, texts at the top.
TEST_F(Profile, SpareHeightGoesToTheHeaderBoxes) {
  struct Case {
    int mutual;
    int comments;
    // The three shares add up to 1 in each case. With 3 friends and no comments the strip takes
    // 0.5 and the comments' 0.5 is halved again into 0.25 and 0.25; with 2 comments there is no
    // empty line and the header keeps the whole 0.5.
    double strip_share, header_share, empty_share;  // of the spare height
  };
  const Case cases[] = {
      {0, 0, 0, 0.5, 0.5},
      {3, 0, 0.5, 0.25, 0.25},
      {3, 2, 0.5, 0.5, 0},
      {0, 2, 0, 1, 0},
  };
  win->window()->resize(460, 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mutual << " friends, " << c.comments << " comments");
    std::vector<ui::FriendItem> friends;
    for (int i = 0; i < c.mutual; ++i)
      friends.push_back(mutual("u" + std::to_string(i), "Amiga " + std::to_string(i), "", "A"));
    win->set_mutual_friends(model_of(friends));
    win->set_mutual_friends_count(c.mutual);
    std::vector<ui::ProfileCommentRow> rows;
    for (int i = 0; i < c.comments; ++i) rows.push_back(comment("c" + std::to_string(i), "Oi"));
    win->set_comments(model_of(rows));
    win->set_comment_count(c.comments);
    h::polish();
    auto* content = item("content_column");
    ASSERT_NE(content, nullptr);
    const double spare = content->property("spare").toDouble();
    // A large spare height keeps the tolerance meaningful: the smallest share, 0.25 of 300, is 75
    // px against an allowed error of 1.5.
    ASSERT_GT(spare, 300);
    // The content fills the view down to its 12 px bottom padding.
    EXPECT_NEAR(h::scene_rect(content).bottom() + 12, rect("scroll_area").bottom(), 1.0);
    // The height an item was given beyond what its own content asks for, which is its part of the
    // spare height.
    auto grown = [](QQuickItem* i) { return i->height() - i->implicitHeight(); };
    auto* header = item("comments_header");
    ASSERT_NE(header, nullptr);
    EXPECT_NEAR(grown(header), c.header_share * spare, 1.5);
    EXPECT_EQ(header->property("verticalAlignment").toInt(), Qt::AlignTop);
    // The composer follows the header's box 8 px below.
    EXPECT_NEAR(rect("comment_composer").top(), h::scene_rect(header).bottom() + 8, 0.5);
    if (c.empty_share > 0) {
      EXPECT_NEAR(grown(item("comments_empty_slot")), c.empty_share * spare, 1.5);
    }
    if (c.mutual > 0) {
      auto* strip = item("mutual_friends_strip");
      ASSERT_NE(strip, nullptr);
      EXPECT_NEAR(grown(strip), c.strip_share * spare, 1.5);
      // The header text stays at the strip's top and the chips at its bottom, so the extra height
      // opens up between them.
      EXPECT_NEAR(rect("mutual_friends_header").top(), h::scene_rect(strip).top(), 0.5);
      EXPECT_NEAR(rect("mutual_friends_chips").bottom(), h::scene_rect(strip).bottom(), 0.5);
    } else {
      EXPECT_EQ(item("mutual_friends_strip"), nullptr);
    }
    // Handing out the spare height must fill the view without exceeding it; otherwise the
    // stretching itself would call up the scroll bar.
    EXPECT_FALSE(item("vertical_scroll_bar")->isVisible());
  }
  h::grab(win->window(), "profile_window_tall");
}

// The dark scheme is the window's palette, which every control inside inherits (the scroll bars
// among them); dark_mode turning false keeps it, turning true selects it again.
TEST_F(Profile, TheDarkSchemeCoversTheWholeWindow) {
  // A palette is an object-valued property, so its roles are read as properties of that object.
  auto palette_of = [](QObject* o) { return o->property("palette").value<QObject*>(); };
  auto colour = [](QObject* palette, const char* role) {
    // Without a palette the result is an invalid colour, which makes the comparison fail instead
    // of crashing.
    return palette ? palette->property(role).value<QColor>() : QColor();
  };
  QObject* window_palette = palette_of(win->window());
  ASSERT_NE(window_palette, nullptr);
  struct Role {
    const char* name;
    const char* value;
  } roles[] = {
      {"window", colors::name<colors::kBar>},       {"base", colors::name<colors::kHover>},
      {"button", colors::name<colors::kLine>},      {"text", colors::name<colors::kLight>},
      {"windowText", colors::name<colors::kLight>}, {"mid", colors::name<colors::kWidgetMid>}};
  // Starting and ending with true covers both switches, to false and back. The window's palette
  // object is fetched once before the loop, so its colours are read from the same object in each
  // pass.
  for (bool dark_mode : {true, false, true}) {
    SCOPED_TRACE(dark_mode);
    win->set_dark_mode(dark_mode);
    h::polish();
    for (const auto& r : roles)
      EXPECT_EQ(colour(window_palette, r.name), QColor(r.value)) << r.name;
    for (const char* bar : {"horizontal_scroll_bar", "vertical_scroll_bar"}) {
      // Each bar is asked for its own palette on every pass, which shows that the colours reach
      // the controls and not just the window.
      QObject* p = palette_of(item(bar));
      for (const auto& r : roles) EXPECT_EQ(colour(p, r.name), QColor(r.value)) << bar << r.name;
    }
  }
}

}  // namespace
