// The profile page's measures, colours, fonts, fades and accessibility, component by component,
// read from the items of the main window loaded offscreen: the screen container, the report
// dialog, the comment cards, the recent games, the side cards and region line, the page view's
// header and margins, the inventory section, the edit form and the account actions.
#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "support/ui/animation_clock.h"
#include "support/ui/harness.h"
#include "support/ui/rows.h"
#include "ui/inventory_item_view.h"
#include "ui/profile_rows.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Fully transparent: no fill of its own, not a palette colour.
constexpr const char* kNoFill = "#00000000";

// Loads the real main window for each test, fills it through win and win->profile(), and reads
// sizes, colours, fonts and accessible nodes back from the items by object name. Most tests begin
// with sign_in_own(), which brings up the user's own profile, then change one piece of state,
// polish and measure. Static looks go through the tables of expect_texts and expect_frames; moving
// colours go through expect_linear_colour_fade on a clock that the test advances itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must be in the
// namespace of the Qt types, which the surrounding macros open when Qt is built with one. Alpha is
// printed as well: #ff222222 and #00222222 would otherwise look the same in a failure message.
inline void PrintTo(const QColor& c, std::ostream* os) {
  *os << c.name(QColor::HexArgb).toStdString();
}
QT_END_NAMESPACE

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

using halvotest::ui::rows;

// Builds distinct items from a number: 0 gives id "i0" and name "Item 0". The other fields are the
// same for all, so the tests can expect "RARO • Cosmético" on any row.
ui::InventoryItemView item_view(int n) {
  ui::InventoryItemView v;
  v.id = "i" + std::to_string(n);
  v.name = "Item " + std::to_string(n);
  v.rarity_label = "RARO";
  v.type_label = "Cosmético";
  v.rarity_icon = "sparkles";
  v.description = "Descrição";
  v.rarity_color = QColor(colors::kBlueLight);
  v.rarity_tint = QColor(colors::kBlueLight);
  // The tint is the rarity colour at alpha 40 of 255, about 16 percent.
  v.rarity_tint.setAlpha(0x28);
  return v;
}

// The font is read through the property system, so no private Qt Quick header is needed.
// pixelSize() is -1 for a font set in points, so such a text fails the comparison.
int font_px(const QQuickItem* i) { return i->property("font").value<QFont>().pixelSize(); }
int font_weight(const QQuickItem* i) { return i->property("font").value<QFont>().weight(); }
// QML's border is a grouped property: the item yields an object, and the width is read from that.
// The item must have such a group, because the object is used directly.
double border_width(const QQuickItem* i) {
  return i->property("border").value<QObject*>()->property("width").toDouble();
}
// Works in scene coordinates, so the two items need not be parent and child. A result of (12, 12)
// means that `i` starts 12 right of and 12 below `from`; it is negative when `i` starts further
// left or higher.
QPointF offset(const QQuickItem* i, const QQuickItem* from) {
  return h::scene_rect(i).topLeft() - h::scene_rect(from).topLeft();
}

// A text's look: size, weight (0: not checked), colour.
struct TextLook {
  const char* name;
  int px;
  int weight;
  const char* color;
};
// A frame's look: fill, border width (< 0: no border set) and colour (nullptr: not checked),
// radius.
struct FrameLook {
  const char* name;
  const char* fill;
  double border;
  const char* border_color;
  double radius;
};

// The colour a linear fade between two colours shows at `t` in [0, 1].
QColor mix(QColor a, QColor b, double t) {
  // Alpha is mixed as a channel of its own and the colours are not premultiplied. Halfway from
  // transparent black to #21ef4444, red is 119.5 of 255 and alpha 16.5 of 255, so a fade that
  // started from transparent red would not match.
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
bool near(QColor a, QColor b) {
  // Three steps of an 8-bit channel leave room for rounding in the animation and in the colour
  // conversions. Alpha counts too, so a right hue at the wrong opacity is not near.
  const double tolerance = 3.0 / 255;
  return std::abs(a.redF() - b.redF()) <= tolerance &&
         std::abs(a.greenF() - b.greenF()) <= tolerance &&
         std::abs(a.blueF() - b.blueF()) <= tolerance &&
         std::abs(a.alphaF() - b.alphaF()) <= tolerance;
}

// Starts the hover (or its end) with `act`, finds where the colour starts moving on the clock
// and checks that it moves linearly from `from` to `to` over `duration_ms`.
void expect_linear_colour_fade(h::AnimationClock& clock, const std::function<QColor()>& colour,
                               const std::function<void()>& act, QColor from, QColor to,
                               int duration_ms) {
  // The fade has to start from rest, or the start found below would belong to an earlier change. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(near(colour(), from)) << colour().name(QColor::HexArgb).toStdString();
  act();
  // The start is searched for, not assumed to be the moment of `act`, because the animation may
  // begin a frame or so later. A colour that never changes gives no start, and the next check
  // stops there.
  const qint64 start = clock.origin_of([&] { return colour().rgba() != from.rgba(); });
  ASSERT_GE(start, 0);
  for (double at : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(at);
    // For a fade of 120 ms the samples are taken 30, 60 and 90 ms after the start. Three points
    // along the way tell a linear fade from an eased one, which could agree at the middle and the
    // end.
    clock.advance_to(start + std::llround(at * duration_ms));
    EXPECT_TRUE(near(colour(), mix(from, to, at)))
        << colour().name(QColor::HexArgb).toStdString() << " vs "
        << mix(from, to, at).name(QColor::HexArgb).toStdString();
  }
  // The target must be reached when the duration is over, so a fade that is too slow fails here
  // even if its shape is right.
  clock.advance_to(start + duration_ms);
  EXPECT_TRUE(near(colour(), to)) << colour().name(QColor::HexArgb).toStdString();
}

// Gives each test a new main window and the helpers to read it. item() searches again on every
// call and returns null when nothing has that name, which is how the tests tell a part that
// doesn't exist from one that does; a pointer kept across a state change may belong to a removed
// item. screen() is the page body, whose QML properties profile_editing, report_kind and
// report_target_id open the overlays.
class ProfileLook : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    // A window that fails to load ends the set-up with the whole error chain in the message,
    // before anything uses win.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    // 1280 is the widest window whose side margin is still the plain 24, and 1400 leaves the edit
    // card room for its full height.
    win->window()->resize(1280, 1400);
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // The pointer is parked in a corner, so no button starts out hovered.
    h::hover_away(win->window(), {5, 5});
  }
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  QList<QQuickItem*> items(const char* name) {
    return h::find_items(win->window()->contentItem(), QString::fromUtf8(name));
  }
  bool exists(const char* name) { return item(name) != nullptr; }
  // Null until the page body exists, so callers bring up the page first.
  QObject* screen() { return item("profile_page_body"); }
  // Read afresh on each call, since the height changes with the window.
  double page_area_height() { return win->window()->property("page_area_height").toDouble(); }
  // Signs in as a user looking at their own profile, which is what makes the edit button and the
  // account actions appear. "Portugal" is chosen with an effect: it gives a region line without a
  // flag. "online" accounts for the blue presence colours that the tests expect. It can be called
  // again after a resize, as it sets the same values and settles the layout once more.
  void sign_in_own() {
    win->set_logged_in(true);
    win->profile().set_profile_is_own(true);
    win->set_user_name("alice");
    win->set_user_display_name("Alice Ramos");
    win->set_user_initial("A");
    win->set_user_account_id(1001);
    win->set_presence_status("online");
    win->profile().set_profile_user_id("id-alice");
    win->profile().set_profile_user_name("alice");
    win->profile().set_profile_country("Portugal");
    win->set_current_page(3);
    // The items for the new state must exist by the time the helper returns, as callers look them
    // up at once.
    h::polish();
  }
  void expect_texts(std::initializer_list<TextLook> looks) {
    for (const auto& l : looks) {
      SCOPED_TRACE(l.name);
      auto* i = item(l.name);
      // A missing item ends this helper, so the looks after it in the list are not checked, but
      // the calling test continues.
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(font_px(i), l.px);
      if (l.weight) {
        EXPECT_EQ(font_weight(i), l.weight);
      }
      // Compares alpha as well: a translucent text fails against an opaque palette colour.
      EXPECT_EQ(h::color_of(i), QColor(l.color));
    }
  }
  void expect_frames(std::initializer_list<FrameLook> looks) {
    for (const auto& l : looks) {
      SCOPED_TRACE(l.name);
      auto* i = item(l.name);
      ASSERT_NE(i, nullptr);
      // Comparing 8-bit rgba values avoids QColor's own equality, which also looks at the colour's
      // spec and its 16-bit channels. Two colours that are the same on screen could differ there,
      // above all translucent ones.
      EXPECT_EQ(h::color_of(i).rgba(), QColor(l.fill).rgba());
      // A negative width skips the check, for frames that are given no border. The empty comment
      // card, for one, has its edge looked at in the picture instead.
      if (l.border >= 0) {
        EXPECT_EQ(border_width(i), l.border);
      }
      if (l.border_color) {
        EXPECT_EQ(h::color_of(i, "border.color"), QColor(l.border_color));
      }
      EXPECT_EQ(i->property("radius").toDouble(), l.radius);
    }
  }
  // Optional because creating the window can fail: SetUp moves it in only after checking the
  // result.
  std::optional<ui::MainWindow> win;
};

// The container: every visit fades the page in from 0 to 1 over 160 ms along the ease-out
// curve, over the kBar background that fills the page area; the report dialog is drawn over
// the edit form, which is drawn over the page.
TEST_F(ProfileLook, TheScreenFadesInOnEveryVisitAndStacksItsOverlays) {
  {
    // The clock lives only for the two visits; the checks after this block run without it.
    h::AnimationClock clock;
    // The second visit is the real point: a fade tied to the creation of the page would run once
    // and then never again. Going to page 1 and back to 3 makes each round a new visit.
    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(visit);
      win->set_current_page(1);
      win->set_current_page(3);
      auto* fade = item("profile_screen_fade");
      ASSERT_NE(fade, nullptr);
      h::expect_ease_out_fade_in(
          clock, [&] { return fade->opacity(); }, 160);
      // Time runs on past the end of the fade, so the next visit starts from a page at rest.
      clock.step(100);
    }
  }
  h::polish();
  auto* background = item("profile_screen_background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(h::color_of(background), QColor(colors::kBar));
  EXPECT_EQ(h::scene_rect(background).size(), QSizeF(win->window()->width(), page_area_height()));
  // Signed out only the prompt exists.
  EXPECT_TRUE(exists("profile_login_prompt"));
  for (auto name : {"profile_page_view", "profile_edit_form", "profile_report_dialog"})
    EXPECT_FALSE(exists(name)) << name;

  // All the overlays are opened together, as their stacking can only be judged when each one
  // exists.
  sign_in_own();
  screen()->setProperty("profile_editing", true);
  screen()->setProperty("report_kind", "user");
  screen()->setProperty("report_target_id", "id-alice");
  h::polish();
  // Siblings with the same z are painted in the order of childItems(), so a later slot covers an
  // earlier one. The four names in `order` therefore state which overlay lies on top: the report
  // dialog, last in the list, covers all the others.
  const auto children = background->childItems();
  const char* order[] = {"profile_login_prompt_slot", "profile_page_slot", "profile_edit_form_slot",
                         "profile_report_dialog_slot"};
  // The loop below indexes four children, so any other number must stop the test first.
  ASSERT_EQ(children.size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(children[i]->objectName(), QString(order[i])) << i;
  EXPECT_TRUE(exists("profile_page_view"));
  EXPECT_TRUE(exists("profile_edit_form"));
  EXPECT_TRUE(exists("profile_report_dialog"));
}

// The report dialog: its title by the kind (plain equality with "user"), as wide as the window
// and as high as the page area, also after a resize; a reason sends (kind, target, reason) once
// and closes, cancel sends nothing and keeps the kind.
TEST_F(ProfileLook, TheReportDialogTitlesSizesAndAnswers) {
  sign_in_own();
  // Each report is kept as {kind, target, reason} in the order of arrival, so extra, missing and
  // mixed-up calls all show.
  std::vector<std::vector<std::string>> sent;
  win->profile().on_report_profile(
      [&](const std::string& k, const std::string& t, const std::string& r) {
        sent.push_back({k, t, r});
      });
  const struct {
    const char* kind;
    const char* title;
  } titles[] = {{"user", "Denunciar perfil"},
                {"User", "Denunciar comentário"},
                {"profile_comment", "Denunciar comentário"},
                {"", "Denunciar comentário"}};
  // "User" and the empty kind get the comment title, which proves that only the exact lower-case
  // "user" selects the profile one. The dialog opens even for the empty kind: what opens it is the
  // target id, which is set again in each round.
  for (const auto& t : titles) {
    SCOPED_TRACE(t.kind);
    screen()->setProperty("report_kind", t.kind);
    screen()->setProperty("report_target_id", "c-7");
    h::polish();
    ASSERT_TRUE(exists("profile_report_dialog"));
    EXPECT_EQ(h::text_of(item("report_title")), QString::fromUtf8(t.title));
    EXPECT_EQ(h::accessible_text(item("report_title")), QString::fromUtf8(t.title));
    h::click(item("report_cancel"));
    EXPECT_FALSE(exists("profile_report_dialog"));
    // Closing by cancel leaves the kind as it was, whereas the target id is emptied when a reason
    // is sent, as checked further down.
    EXPECT_EQ(screen()->property("report_kind").toString(), QString::fromUtf8(t.kind));
  }
  // Four dialogs were cancelled by now, and none of them may have sent anything.
  EXPECT_TRUE(sent.empty());

  for (const QSize size : {QSize(1280, 1400), QSize(1500, 900)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    screen()->setProperty("report_kind", "profile_comment");
    screen()->setProperty("report_target_id", "c-9");
    h::polish();
    auto* dialog = item("profile_report_dialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog follows the resize with some delay. The page area's height is read inside the
    // condition, because it changes with the window too.
    EXPECT_TRUE(h::wait_until([&] {
      return h::scene_rect(dialog).size() == QSizeF(size.width(), page_area_height());
    })) << h::scene_rect(dialog).width();
    EXPECT_EQ(h::scene_rect(item("report_backdrop")).size(), h::scene_rect(dialog).size());
    h::click(item("reason_spam"));
    EXPECT_FALSE(exists("profile_report_dialog"));
    // The emptied target is what closes the dialog and lets the next round open it again.
    EXPECT_EQ(screen()->property("report_target_id").toString(), QString());
  }
  // One entry for each of the two sizes: a reason click that reported twice would leave more.
  EXPECT_EQ(sent, (std::vector<std::vector<std::string>>{{"profile_comment", "c-9", "spam"},
                                                         {"profile_comment", "c-9", "spam"}}));
}

// The comment cards: the empty card (70 high, 36 narrower than the card's column, no border,
// its text centred), a comment's card, letter box and texts, the name's hover colour, the report
// button's hover tint and the delete button's 120 ms linear fade, and what they expose.
TEST_F(ProfileLook, CommentCardsKeepTheirMeasuresColoursAndFades) {
  sign_in_own();
  auto* card = item("profile_comments_card");
  auto* empty = item("profile_comments_empty");
  ASSERT_NE(empty, nullptr);
  // The 36 is 18 on each side, which the offset check below confirms for the left.
  EXPECT_EQ(h::scene_rect(empty).width(), h::scene_rect(card).width() - 36);
  EXPECT_EQ(h::scene_rect(empty).height(), 70);
  EXPECT_EQ(offset(empty, card).x(), 18);
  expect_frames({{"profile_comments_empty", colors::name<colors::kBar>, -1, nullptr, 6}});
  // No border: the card's edge shows its own fill.
  {
    const QImage shot = h::grab(win->window());
    const QRectF r = h::scene_rect(empty);
    // The samples lie half a pixel inside the left and top edges, just where a border of one pixel
    // would be painted. Any colour other than the fill there means that the card has a border
    // after all.
    EXPECT_EQ(h::pixel(shot, {r.left() + 0.5, r.center().y()}), QColor(colors::kBar));
    EXPECT_EQ(h::pixel(shot, {r.center().x(), r.top() + 0.5}), QColor(colors::kBar));
  }
  auto* empty_text = item("profile_comments_empty_text");
  expect_texts({{"profile_comments_empty_text", 11, 0, colors::name<colors::kMuted>}});
  EXPECT_NEAR(h::scene_rect(empty_text).center().x(), h::scene_rect(empty).center().x(), 0.5);
  EXPECT_NEAR(h::scene_rect(empty_text).center().y(), h::scene_rect(empty).center().y(), 0.5);
  EXPECT_EQ(h::accessible_text(empty_text),
            QStringLiteral("Nenhum comentário publicado ainda neste perfil. Seja o primeiro!"));

  // One comment with every visible part filled in. can_delete is set because the test needs the
  // delete button beside the report button.
  ui::ProfileCommentItem c;
  c.id = "c-1";
  c.author_id = "id-bruno";
  c.author_username = "bruno";
  c.author_avatar_letter = "B";
  c.content = "Boa partida ontem!";
  c.created_label = "há 2 h";
  c.can_delete = true;
  win->profile().set_profile_comments(rows<ui::ProfileCommentItem>({c}));
  win->profile().set_profile_comment_count(1);
  h::polish();
  ASSERT_NE(item("profile_comment_avatar"), nullptr);
  // The row is reached as the avatar's parent, so the avatar must stay a direct child of the
  // card's frame.
  auto* row = item("profile_comment_avatar")->parentItem();
  EXPECT_EQ(h::scene_rect(row).width(), h::scene_rect(card).width() - 36);
  expect_frames({{"profile_comment_avatar", colors::name<colors::kLine>, 1.5,
                  colors::name<colors::kBlue>, 5}});
  EXPECT_EQ(h::color_of(row), QColor(colors::kHover));
  EXPECT_EQ(border_width(row), 1);
  EXPECT_EQ(h::color_of(row, "border.color"), QColor(colors::kBorder));
  EXPECT_EQ(row->property("radius").toDouble(), 6);
  EXPECT_EQ(offset(item("profile_comment_avatar"), row), QPointF(12, 12));
  EXPECT_EQ(h::scene_rect(item("profile_comment_avatar")).size(), QSizeF(36, 36));
  // 60 is the 12 px padding, the 36 px letter box and a 12 px gap.
  EXPECT_EQ(offset(item("profile_comment_column"), row), QPointF(60, 12));
  expect_texts({{"profile_comment_letter", 14, 800, colors::name<colors::kWhite>},
                {"profile_comment_author", 12, 800, colors::name<colors::kWhite>},
                {"profile_comment_handle", 11, 0, colors::name<colors::kMuted>},
                {"profile_comment_time", 10, 0, colors::name<colors::kMuted>},
                {"profile_comment_content", 12, 0, colors::name<colors::kLight>}});
  // The view adds the "@" and the "• " itself; the item's fields hold the bare name and time.
  EXPECT_EQ(h::text_of(item("profile_comment_author")), QStringLiteral("bruno"));
  EXPECT_EQ(h::text_of(item("profile_comment_handle")), QStringLiteral("@bruno"));
  EXPECT_EQ(h::text_of(item("profile_comment_time")), QStringLiteral("• há 2 h"));
  for (auto name : {"profile_comment_letter", "profile_comment_author", "profile_comment_handle",
                    "profile_comment_time", "profile_comment_content"}) {
    EXPECT_EQ(h::accessible_role(item(name)), QAccessible::StaticText) << name;
    EXPECT_EQ(h::accessible_text(item(name)), h::text_of(item(name))) << name;
  }
  EXPECT_EQ(h::accessible_role(h::find_item(item("profile_comment_report"), "report_flag_icon")),
            QAccessible::Graphic);
  EXPECT_EQ(h::accessible_role(item("profile_comment_delete_icon")), QAccessible::Graphic);
  // The frames of the letter box and the two buttons stay out of the accessibility tree; the icons
  // and texts inside them are what it holds.
  for (auto name : {"profile_comment_avatar", "profile_comment_report", "profile_comment_delete"})
    EXPECT_FALSE(h::is_accessible(item(name))) << name;

  // The name turns blue under the pointer; the report button tints at once, its icon red.
  h::hover(item("profile_comment_author_area"));
  EXPECT_EQ(h::color_of(item("profile_comment_author")), QColor(colors::kBlueLight));
  auto* report = item("profile_comment_report");
  EXPECT_EQ(h::scene_rect(report).size(), QSizeF(24, 24));
  // A fade of 0 means that the tint changes at once, so the report button can be checked without
  // the animation clock.
  EXPECT_EQ(report->property("fade").toInt(), 0);
  h::hover(report);
  // kRedA21 carries its own alpha. QColor's constructor from a QRgb ignores alpha and would give
  // opaque red, so translucent constants have to go through fromRgba.
  EXPECT_EQ(h::color_of(report), QColor::fromRgba(colors::kRedA21));
  EXPECT_EQ(h::color_of(h::find_item(report, "report_flag_icon")), QColor(colors::kRedLight));
  h::hover_away(win->window(), {5, 5});
  EXPECT_EQ(h::color_of(item("profile_comment_author")), QColor(colors::kWhite));
  EXPECT_EQ(h::color_of(h::find_item(report, "report_flag_icon")), QColor(colors::kMuted));

  auto* remove = item("profile_comment_delete");
  EXPECT_EQ(h::scene_rect(remove).size(), QSizeF(24, 24));
  EXPECT_EQ(remove->property("radius").toDouble(), 4);
  // A 12 px icon with 6 around it fills the 24 px button.
  EXPECT_EQ(offset(item("profile_comment_delete_icon"), remove), QPointF(6, 6));
  EXPECT_EQ(h::scene_rect(item("profile_comment_delete_icon")).size(), QSizeF(12, 12));
  h::AnimationClock clock;
  // The fade starts from black at alpha 0, not from a transparent red, so the colour channels have
  // to move along with the alpha.
  expect_linear_colour_fade(
      clock, [&] { return h::color_of(remove); }, [&] { h::hover(remove); }, QColor(0, 0, 0, 0),
      QColor::fromRgba(colors::kRedA21), 120);
  EXPECT_EQ(h::color_of(item("profile_comment_delete_icon")), QColor(colors::kRed));
  // The way back is checked as well, from the tint that the first fade reached to nothing. Both
  // need the same clock, since the second begins where the first one ended.
  expect_linear_colour_fade(
      clock, [&] { return h::color_of(remove); },
      [&] {
        h::hover_away(win->window(), {5, 5});
      },
      QColor::fromRgba(colors::kRedA21), QColor(0, 0, 0, 0), 120);
  EXPECT_EQ(h::color_of(item("profile_comment_delete_icon")), QColor(colors::kMuted));
}

// Recent games: each row 14 in from the card's sides and 34 high, its 30 px badge at y 2 with the
// 14 px gamepad centred, its two one-line texts; rows 42 apart below the header and its 8 px gap;
// the total line at the header's right end as high as the header; the empty text 14 in.
TEST_F(ProfileLook, RecentGameRowsAndTheCardsLinesKeepTheirPlaces) {
  sign_in_own();
  auto* card = item("profile_recent_games_card");
  ASSERT_NE(card, nullptr);
  auto* empty = item("recent_games_empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(offset(empty, card).x(), 14);
  // 28 is the 14 px inset on both sides.
  EXPECT_EQ(h::scene_rect(empty).width(), h::scene_rect(card).width() - 28);
  expect_texts({{"recent_games_title", 11, 800, colors::name<colors::kIdle>},
                {"recent_games_empty", 11, 0, colors::name<colors::kMuted>}});
  // 0 is Text.NoWrap: the text stays on one line.
  EXPECT_EQ(empty->property("wrapMode").toInt(), 0);

  std::vector<ui::RecentGameItem> games;
  // Each game tests one edge: the first has a title of 120 wide letters that cannot fit, the
  // second "Nunca" for a playtime, the third no last-played text.
  for (int i = 0; i < 3; ++i) {
    ui::RecentGameItem g;
    g.game_id = "g" + std::to_string(i);
    g.title = i == 0 ? std::string(120, 'W') : "Jogo " + std::to_string(i);
    g.playtime = i == 1 ? "Nunca" : "1,5 h";
    g.last_played = i == 2 ? "" : "ontem";
    games.push_back(g);
  }
  win->profile().set_profile_recent_games(rows<ui::RecentGameItem>(games));
  win->profile().set_profile_playtime_text("< 1 min");
  h::polish();
  EXPECT_FALSE(exists("recent_games_empty"));
  auto* header = item("recent_games_header");
  auto* total = item("recent_games_total");
  ASSERT_NE(total, nullptr);
  expect_texts({{"recent_games_total", 10, 0, colors::name<colors::kMuted>}});
  EXPECT_EQ(h::text_of(total), QStringLiteral("< 1 min no total"));
  EXPECT_NEAR(h::scene_rect(total).right(), h::scene_rect(header).right(), 0.5);
  EXPECT_EQ(h::scene_rect(total).top(), h::scene_rect(header).top());
  EXPECT_EQ(h::scene_rect(total).height(), h::scene_rect(header).height());

  const auto list = items("recent_game_row");
  ASSERT_EQ(list.size(), 3);
  // The rows start below the card's 14 px padding, the header and its 8 px gap. The header's
  // height is measured, not written down, because it depends on the font.
  const double first_y = 14 + h::scene_rect(header).height() + 8;
  // The row only joins its parts: "registradas" follows "Nunca" as well, and the separator stays
  // when there is no last-played text.
  const char* details[] = {"1,5 h registradas  •  ontem", "Nunca registradas  •  ontem",
                           "1,5 h registradas  •  "};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* r = list[i];
    // 42 is the 34 px row plus 8 between rows.
    EXPECT_EQ(offset(r, card), QPointF(14, first_y + 42 * i));
    EXPECT_EQ(h::scene_rect(r).size(), QSizeF(h::scene_rect(card).width() - 28, 34));
    auto* badge = h::find_item(r, "recent_game_badge");
    EXPECT_EQ(offset(badge, r), QPointF(0, 2));
    EXPECT_EQ(h::scene_rect(badge).size(), QSizeF(30, 30));
    EXPECT_EQ(h::color_of(badge), QColor(colors::kLine));
    EXPECT_EQ(badge->property("radius").toDouble(), 6);
    auto* icon = h::find_item(r, "recent_game_icon");
    // The 14 px icon with 8 on every side fills the 30 px badge.
    EXPECT_EQ(offset(icon, badge), QPointF(8, 8));
    EXPECT_EQ(h::scene_rect(icon).size(), QSizeF(14, 14));
    EXPECT_EQ(h::color_of(icon), QColor(colors::kBlueLight));
    EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
    auto* title = h::find_item(r, "recent_game_title");
    auto* detail = h::find_item(r, "recent_game_detail");
    EXPECT_EQ(font_px(title), 12);
    EXPECT_EQ(font_weight(title), 700);
    EXPECT_EQ(h::color_of(title), QColor(colors::kWhite));
    EXPECT_EQ(font_px(detail), 10);
    EXPECT_EQ(h::color_of(detail), QColor(colors::kMuted));
    EXPECT_EQ(h::text_of(detail), QString::fromUtf8(details[i]));
    EXPECT_EQ(title->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(detail->property("elide").toInt(), Qt::ElideRight);
    // The texts start 10 after the badge and share the rest of the row, centred as a pair.
    EXPECT_EQ(offset(title, r).x(), 40);
    // 40 is the 30 px badge and the 10 px after it; the title gets all the rest, so its width
    // doesn't depend on its length.
    EXPECT_EQ(h::scene_rect(title).width(), h::scene_rect(r).width() - 40);
    // One pixel separates the two lines, and the check after it centres them as a single block,
    // not each for itself.
    EXPECT_EQ(h::scene_rect(detail).top() - h::scene_rect(title).bottom(), 1);
    EXPECT_NEAR((h::scene_rect(title).top() + h::scene_rect(detail).bottom()) / 2,
                h::scene_rect(r).center().y(), 0.5);
  }
  EXPECT_TRUE(list[0]->property("visible").toBool());
  // The long title is cut within its own width, and the badge beside it keeps its 30 px instead of
  // being squeezed by the layout.
  EXPECT_TRUE(h::find_item(list[0], "recent_game_title")->property("truncated").toBool());
  EXPECT_EQ(h::scene_rect(h::find_item(list[0], "recent_game_badge")).width(), 30);
}

// The side cards share one frame and header style; the status card stacks its title, presence
// row and region line 8 apart from 14 in; the region line is the flag (only for "Brasil") and
// "Região: " with the country, its cells 6 apart; an empty country removes it.
TEST_F(ProfileLook, SideCardsAndTheRegionLine) {
  sign_in_own();
  for (auto name : {"profile_recent_games_card", "profile_status_card", "profile_friends_card"}) {
    SCOPED_TRACE(name);
    expect_frames({{name, colors::name<colors::kHover>, 1, colors::name<colors::kBorder>, 8}});
  }
  expect_texts({{"profile_status_title", 11, 800, colors::name<colors::kIdle>},
                {"profile_friends_title", 11, 800, colors::name<colors::kIdle>},
                {"profile_status_label", 12, 700, colors::name<colors::kBlueLight>},
                {"profile_region_text", 11, 0, colors::name<colors::kIdle>}});
  auto* card = item("profile_status_card");
  auto* title = item("profile_status_title");
  auto* presence = item("profile_status_presence_row");
  auto* line = item("profile_region_line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(offset(title, card), QPointF(14, 14));
  // These checks walk down the card: 14 to the title, 8 to the presence row, 8 to the region line
  // and 14 to the bottom edge. Since every gap is pinned, an extra item or a changed spacing shows
  // up in at least one of them.
  EXPECT_EQ(h::scene_rect(presence).top() - h::scene_rect(title).bottom(), 8);
  EXPECT_EQ(h::scene_rect(line).top() - h::scene_rect(presence).bottom(), 8);
  EXPECT_EQ(h::scene_rect(card).bottom() - h::scene_rect(line).bottom(), 14);
  EXPECT_EQ(offset(line, card).x(), 14);
  EXPECT_EQ(h::scene_rect(line).width(), h::scene_rect(card).width() - 28);
  EXPECT_EQ(h::text_of(item("profile_region_text")), QStringLiteral("Região: Portugal"));
  EXPECT_FALSE(exists("profile_region_flag"));
  // Without a flag its cell and the gap after it are gone as well, so the text starts at the
  // line's left edge.
  EXPECT_EQ(offset(item("profile_region_text"), line).x(), 0);

  win->profile().set_profile_country("Brasil");
  // The flag is created only now, so it has to be looked up after the polish.
  h::polish();
  auto* flag = item("profile_region_flag");
  ASSERT_NE(flag, nullptr);
  auto* text = item("profile_region_text");
  EXPECT_EQ(h::scene_rect(flag).size(), QSizeF(12, 12));
  EXPECT_EQ(offset(flag, line).x(), 0);
  EXPECT_NEAR(h::scene_rect(flag).center().y(), h::scene_rect(line).center().y(), 0.5);
  // With the flag the text moves right: 12 px of flag plus the 6 px gap put it 18 from the left
  // edge.
  EXPECT_EQ(h::scene_rect(text).left() - h::scene_rect(flag).right(), 6);
  EXPECT_EQ(h::scene_rect(text).height(), h::scene_rect(line).height());
  EXPECT_EQ(h::accessible_role(flag), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(text), QStringLiteral("Região: Brasil"));

  win->profile().set_profile_country("");
  h::polish();
  // The whole line goes, so no bare "Região: " is left behind.
  EXPECT_FALSE(exists("profile_region_line"));

  // The presence dot's colour by the shown status, compared exactly.
  for (auto [status, dot] : {std::pair{"in_game", colors::name<colors::kGreen>},
                             {"online", colors::name<colors::kBlue>},
                             {"away", colors::name<colors::kAmber>},
                             {"invisible", colors::name<colors::kBorderStrong>},
                             {"Away", colors::name<colors::kBorderStrong>}}) {
    // "Away" with a capital gets the same grey as "invisible": a status that isn't matched exactly
    // falls back to that colour instead of being read as "away".
    win->set_presence_status(status);
    h::polish();
    EXPECT_EQ(h::color_of(item("profile_status_dot")), QColor(dot)) << status;
    EXPECT_EQ(item("profile_status_dot")->property("radius").toDouble(), 5) << status;
  }
}

// The page view: the content column 20 from the top, m from each side (24, or 24 plus half the
// width beyond 1280), the body columns 20 apart with the side column at least 280 and 3/10 of
// the rest, and the header card's frame, avatar and bio box.
TEST_F(ProfileLook, ThePageKeepsItsMarginsColumnsAndHeaderCard) {
  // One width below the point where the margin starts to grow, one exactly on it and one above.
  for (const int width : {1100, 1280, 1600}) {
    SCOPED_TRACE(width);
    win->window()->resize(width, 1400);
    sign_in_own();
    auto* scroll = item("profile_scroll");
    auto* column = item("profile_content_column");
    // At 1600 the margin is 24 + 320 / 2 = 184; up to and including 1280 it stays 24.
    const double m = width > 1280 ? 24 + (width - 1280) / 2.0 : 24;
    EXPECT_TRUE(h::wait_until([&] { return offset(column, scroll).x() == m; }))
        << offset(column, scroll).x();
    EXPECT_EQ(offset(column, scroll).y(), 20);
    // The column is measured against the width that the scroll view offers its content, not
    // against the window.
    const double viewport = scroll->property("availableWidth").toDouble();
    EXPECT_EQ(h::scene_rect(column).width(), viewport - 2 * m);
    auto* left = item("profile_left_column");
    auto* right = item("profile_right_column");
    // The columns take whole pixels and fill the column exactly.
    EXPECT_EQ(h::scene_rect(right).left() - h::scene_rect(left).right(), 20);
    // With 1280 available the column is 1232 wide, and 0.3 * 1212 = 363.6, so a whole-pixel column
    // of 364 is within the tolerance. The minimum of 280 takes over only when the column is
    // narrower than about 953, since 280 / 0.3 + 20 is 953.3.
    EXPECT_NEAR(h::scene_rect(right).width(),
                std::max(280.0, (h::scene_rect(column).width() - 20) * 0.3), 0.5);
    EXPECT_EQ(h::scene_rect(right).right(), h::scene_rect(column).right());
    EXPECT_EQ(h::scene_rect(item("profile_body_row")).width(), h::scene_rect(column).width());
    EXPECT_EQ(h::scene_rect(item("profile_header_card")).top() - h::scene_rect(column).top(), 0);
    EXPECT_EQ(h::scene_rect(item("profile_body_row")).top() -
                  h::scene_rect(item("profile_header_card")).bottom(),
              20);
    // Cards in the left column are 20 apart; those in the side column, checked next, are 16 apart.
    EXPECT_EQ(h::scene_rect(item("profile_comments_card")).top() -
                  h::scene_rect(item("inventory_section")).bottom(),
              20);
    EXPECT_EQ(h::scene_rect(item("profile_status_card")).top() -
                  h::scene_rect(item("profile_recent_games_card")).bottom(),
              16);
  }
  expect_frames(
      {{"profile_header_frame", kNoFill, 1, colors::name<colors::kBorderStrong>, 10},
       {"profile_avatar_frame", colors::name<colors::kLine>, 3, colors::name<colors::kBlue>, 8},
       {"profile_avatar_presence_dot", colors::name<colors::kBlue>, 2,
        colors::name<colors::kBorder>, 7},
       {"profile_presence_dot", colors::name<colors::kBlue>, -1, nullptr, 4},
       {"profile_bio_box", colors::name<colors::kHoverA87>, 1, colors::name<colors::kBorderStrong>,
        6},
       {"profile_header_divider", colors::name<colors::kPressed>, -1, nullptr, 0}});
  expect_texts({{"profile_header_name", 22, 800, colors::name<colors::kWhite>},
                {"profile_handle", 12, 600, colors::name<colors::kIdle>},
                {"profile_presence_text", 11, 700, colors::name<colors::kBlueLight>},
                {"profile_bio", 12, 0, colors::name<colors::kMuted>}});
  auto* header = item("profile_header_card");
  EXPECT_EQ(offset(item("profile_avatar_frame"), header), QPointF(20, 20));
  EXPECT_EQ(h::scene_rect(item("profile_avatar_frame")).size(), QSizeF(84, 84));
  // 18 lies between the avatar and the texts, so the identity column starts 20 + 84 + 18 = 122
  // from the card's left edge.
  EXPECT_EQ(h::scene_rect(item("profile_identity_column")).left() -
                h::scene_rect(item("profile_avatar_frame")).right(),
            18);
  EXPECT_EQ(h::scene_rect(item("profile_header_divider")).height(), 1);
  EXPECT_EQ(h::scene_rect(item("profile_action_row")).top() -
                h::scene_rect(item("profile_header_divider")).bottom(),
            16);
  EXPECT_EQ(h::scene_rect(header).bottom() - h::scene_rect(item("profile_action_row")).bottom(),
            20);
  EXPECT_EQ(offset(item("profile_bio"), item("profile_bio_box")), QPointF(12, 8));
  // The 24 is the 12 px inset on both sides, so the bio text ends as far from the box's right edge
  // as it starts from the left.
  EXPECT_EQ(h::scene_rect(item("profile_bio")).width(),
            h::scene_rect(item("profile_bio_box")).width() - 24);
  EXPECT_EQ(item("profile_avatar_area")->property("cursorShape").toInt(), Qt::PointingHandCursor);
}

// The inventory card: 16 around, the header over a 180 px body 14 below it, the list two thirds
// of the body's width and the detail pane the rest, both framed; rows 10 in, 48 high, 8 apart;
// three rows fill the list exactly, a fourth makes it scroll; the placeholder's icon keeps the
// left padding while the hint is centred across the pane, the pair centred vertically.
TEST_F(ProfileLook, TheInventoryCardListAndPlaceholderKeepTheirGeometry) {
  sign_in_own();
  auto* section = item("inventory_section");
  ASSERT_NE(section, nullptr);
  expect_frames(
      {{"inventory_section", colors::name<colors::kHover>, 1, colors::name<colors::kBorder>, 8},
       {"inventory_list_frame", colors::name<colors::kBar>, 1, colors::name<colors::kBorder>, 6},
       {"inventory_detail_pane", colors::name<colors::kBar>, 1, colors::name<colors::kBorder>, 6}});
  expect_texts({{"inventory_title", 13, 800, colors::name<colors::kIdle>},
                {"inventory_subtitle", 11, 0, colors::name<colors::kMuted>},
                {"inventory_detail_empty_text", 11, 0, colors::name<colors::kMuted>}});
  // The count is part of the title, and it is 0 here because no items have been set yet.
  EXPECT_EQ(h::text_of(item("inventory_title")), QStringLiteral("INVENTÁRIO & ITENS DA CONTA (0)"));
  auto* title = item("inventory_title");
  auto* subtitle = item("inventory_subtitle");
  auto* button = item("founder_pack_button");
  auto* body = item("inventory_body");
  EXPECT_EQ(offset(title, section), QPointF(16, 16));
  EXPECT_EQ(h::scene_rect(subtitle).top() - h::scene_rect(title).bottom(), 2);
  EXPECT_EQ(h::scene_rect(button).height(), 30);
  EXPECT_EQ(h::scene_rect(button).right(), h::scene_rect(section).right() - 16);
  // The header is as high as the taller of its two sides: the 30 px button, or the title and
  // subtitle with the 2 px between them. The positions below build on this value, so they hold for
  // any font height.
  const double header_height =
      std::max(30.0, h::scene_rect(subtitle).bottom() - h::scene_rect(title).top());
  EXPECT_EQ(offset(body, section), QPointF(16, 16 + header_height + 14));
  EXPECT_EQ(h::scene_rect(body).size(), QSizeF(h::scene_rect(section).width() - 32, 180));
  // From top to bottom: padding, header, gap, body and padding.
  EXPECT_EQ(h::scene_rect(section).height(), 16 + header_height + 14 + 180 + 16);
  auto* list_frame = item("inventory_list_frame");
  auto* pane = item("inventory_detail_pane");
  // The 14 px gap comes off first, then the rest is split two to one. The checks allow one pixel,
  // since the thirds rarely come out whole.
  const double shared = h::scene_rect(body).width() - 14;
  EXPECT_NEAR(h::scene_rect(list_frame).width(), shared * 2 / 3, 1);
  EXPECT_NEAR(h::scene_rect(pane).width(), shared / 3, 1);
  EXPECT_NEAR(h::scene_rect(pane).left() - h::scene_rect(list_frame).right(), 14, 1);
  EXPECT_EQ(h::scene_rect(pane).height(), 180);

  auto* icon = item("inventory_detail_empty_icon");
  auto* hint = item("inventory_detail_empty_text");
  EXPECT_EQ(h::scene_rect(icon).size(), QSizeF(24, 24));
  EXPECT_EQ(offset(icon, pane).x(), 12);
  const double hint_height = h::scene_rect(hint).height();
  // 126 is what the pane's 180 px leave after 12 px of padding at top and bottom, the 24 px icon
  // and the 6 px gap. Whatever the hint does not use is split above and below the pair: a hint 14
  // high puts the icon at 12 + 56 = 68.
  EXPECT_NEAR(offset(icon, pane).y(), 12 + (126 - hint_height) / 2, 0.5);
  EXPECT_EQ(h::scene_rect(hint).top() - h::scene_rect(icon).bottom(), 6);
  EXPECT_EQ(offset(hint, pane).x(), 12);
  // The hint spans the pane between its paddings and is centred by its alignment, which is why it
  // and the icon both start at 12 although only the icon looks left-aligned.
  EXPECT_EQ(h::scene_rect(hint).width(), h::scene_rect(pane).width() - 24);
  EXPECT_EQ(hint->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
  EXPECT_EQ(h::color_of(icon), QColor(colors::kMuted));
  EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(icon), QString());
  EXPECT_EQ(h::accessible_text(hint), QStringLiteral("Selecione um item"));
  EXPECT_EQ(hint->property("wrapMode").toInt(), 0);
  EXPECT_EQ(hint->property("elide").toInt(), Qt::ElideNone);

  auto* list = item("inventory_list");
  // Three rows need 10 + 3 * 48 + 2 * 8 + 10 = 180, the full height of the body. A fourth makes it
  // 236, so these two counts lie on either side of the limit.
  for (const int count : {3, 4}) {
    SCOPED_TRACE(count);
    std::vector<ui::InventoryItemView> views;
    for (int i = 0; i < count; ++i) views.push_back(item_view(i));
    win->profile().set_inventory_items(rows<ui::InventoryItemView>(views));
    // The number in the title is set apart from the rows, so both have to be given.
    win->profile().set_inventory_count(count);
    h::polish();
    const auto rows_now = items("inventory_item_row");
    // Only three rows are required, even for four items: a ListView need not create a row that
    // lies outside its view.
    ASSERT_GE(rows_now.size(), 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(offset(rows_now[i], list_frame), QPointF(10, 10 + 56 * i));
      EXPECT_EQ(h::scene_rect(rows_now[i]).size(),
                QSizeF(h::scene_rect(list_frame).width() - 20, 48));
    }
    // The content height of a ListView leaves out its top and bottom margins, so they are added
    // before comparing with the visible height.
    const bool scrolls = list->property("contentHeight").toDouble() +
                             list->property("topMargin").toDouble() +
                             list->property("bottomMargin").toDouble() >
                         list->height();
    EXPECT_EQ(scrolls, count > 3);
    EXPECT_EQ(h::scene_rect(body).height(), 180);
  }
  // A card names its two lines by their texts; the selected item's three texts likewise.
  auto* first = items("inventory_item_row").value(0);
  EXPECT_EQ(h::accessible_text(h::find_item(first, "inventory_item_name")),
            QStringLiteral("Item 0"));
  EXPECT_EQ(h::accessible_text(h::find_item(first, "inventory_item_detail")),
            QStringLiteral("RARO • Cosmético"));
  EXPECT_EQ(h::accessible_role(h::find_item(first, "inventory_item_icon")), QAccessible::Graphic);
  // A selection takes three settings: the index for the list, the record for the texts of the
  // pane, and the flag that swaps the placeholder for the details.
  win->profile().set_selected_inventory_index(0);
  win->profile().set_selected_inventory_item(ui::to_record(item_view(0)));
  win->profile().set_inventory_item_selected(true);
  h::polish();
  EXPECT_FALSE(exists("inventory_detail_empty"));
  for (auto [name, label] : {std::pair{"inventory_detail_name", "Item 0"},
                             {"inventory_detail_rarity", "RARO"},
                             {"inventory_detail_description", "Descrição"}}) {
    EXPECT_EQ(h::accessible_role(item(name)), QAccessible::StaticText) << name;
    EXPECT_EQ(h::accessible_text(item(name)), QString::fromUtf8(label)) << name;
  }
  // Clearing the flag alone brings the placeholder back, although the index and the record are
  // still set.
  win->profile().set_inventory_item_selected(false);
  h::polish();
  EXPECT_TRUE(exists("inventory_detail_empty"));
}

// The edit form: the 500 px card at (max(0, w - 548) / 2 + 24, centred), its header, captions,
// fields, chips and footer; "REMOVER FOTO" at the footer's left end and the spacer taking the
// rest; a page lower than the card gives it its minimum height (the fields at 32), 24 from the
// top; the close and save buttons fade over 120 ms; what the form exposes.
TEST_F(ProfileLook, TheEditFormKeepsItsMeasuresFadesAndAccessibleNodes) {
  sign_in_own();
  h::click(item("profile_edit_button"));
  ASSERT_TRUE(exists("profile_edit_form"));
  auto* form = item("profile_edit_form");
  auto* card = item("profile_edit_card");
  expect_frames({{"profile_edit_card", colors::name<colors::kBar>, 1,
                  colors::name<colors::kBorderStrong>, 10},
                 {"profile_edit_backdrop", colors::name<colors::kBackdropAE6>, -1, nullptr, 0},
                 {"profile_edit_cancel", colors::name<colors::kLine>, 1,
                  colors::name<colors::kBorderStrong>, 6},
                 {"profile_edit_save", colors::name<colors::kBlueSelection>, -1, nullptr, 6},
                 {"profile_edit_close", kNoFill, -1, nullptr, 4}});
  expect_texts({{"profile_edit_title", 14, 800, colors::name<colors::kWhite>},
                {"profile_edit_name_label", 11, 800, colors::name<colors::kIdle>},
                {"profile_edit_country_label", 11, 800, colors::name<colors::kIdle>},
                {"profile_edit_bio_label", 11, 800, colors::name<colors::kIdle>},
                {"profile_edit_cancel_label", 11, 800, colors::name<colors::kIdle>},
                {"profile_edit_save_label", 11, 800, colors::name<colors::kWhite>}});
  EXPECT_EQ(h::color_of(item("profile_edit_icon")), QColor(colors::kBlueLight));
  EXPECT_EQ(h::scene_rect(item("profile_edit_icon")).size(), QSizeF(16, 16));
  EXPECT_EQ(h::color_of(item("profile_edit_close_icon")), QColor(colors::kIdle));
  EXPECT_EQ(offset(item("profile_edit_close_icon"), item("profile_edit_close")), QPointF(6, 6));
  EXPECT_EQ(h::scene_rect(item("profile_edit_backdrop")).size(), h::scene_rect(form).size());

  const QRectF c = h::scene_rect(card);
  // 24 + (1280 - 48 - 500) / 2 = 390. The 48 is the 24 px margin on both sides.
  EXPECT_EQ(c.left(), 24 + (1280 - 48 - 500) / 2.0);
  EXPECT_EQ(c.width(), 500);
  // The card is centred in the height left between the margins. The maximum keeps the top at 24
  // when the card is higher than that, as in the short window at the end of this test.
  EXPECT_NEAR(c.top() - h::scene_rect(form).top(),
              24 + std::max(0.0, h::scene_rect(form).height() - 48 - c.height()) / 2, 0.5);
  auto* header = item("profile_edit_header");
  EXPECT_EQ(offset(header, card), QPointF(24, 24));
  // 452 is the 500 px card less 24 on each side; the fields below share that width.
  EXPECT_EQ(h::scene_rect(header).width(), 452);
  EXPECT_EQ(h::scene_rect(item("profile_edit_close")).right(), c.left() + 24 + 452);
  for (auto name : {"profile_edit_name", "profile_edit_country", "profile_edit_bio"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(offset(item(name), card).x(), 24);
    // On a page with room to spare the fields take their natural height, read from the item
    // itself. The end of this test covers the case where they shrink.
    EXPECT_EQ(h::scene_rect(item(name)).size(), QSizeF(452, item(name)->implicitHeight()));
  }
  EXPECT_EQ(h::scene_rect(item("profile_edit_name")).top() -
                h::scene_rect(item("profile_edit_name_label")).bottom(),
            6);
  EXPECT_EQ(h::scene_rect(item("profile_country_picker")).top() -
                h::scene_rect(item("profile_edit_country_label")).bottom(),
            6);
  EXPECT_EQ(c.bottom() - h::scene_rect(item("profile_edit_save")).bottom(), 24);

  // The footer without and with a photo.
  struct Footer {
    bool photo;
    double remove_x;  // < 0: absent
  };
  // The case without a photo has to come first, as the avatar stays set once it is given.
  for (const Footer f : {Footer{false, -1}, Footer{true, 0}}) {
    SCOPED_TRACE(f.photo);
    if (f.photo) {
      QImage photo(64, 64, QImage::Format_ARGB32);
      photo.fill(QColor(colors::kBlue));
      win->set_user_avatar(photo);
      h::polish();
    }
    const double row_left = h::scene_rect(card).left() + 24;
    // The row is 452 wide. With a photo the remove button covers 0 to 130, cancel 160 to 270 and
    // save 282 to 452, which ends flush with the fields. Cancel and save are expected at the same
    // places without a photo, so the spacer has to take up the missing button's room.
    EXPECT_EQ(h::scene_rect(item("profile_edit_cancel")),
              QRectF(row_left + 160, h::scene_rect(item("profile_edit_cancel")).top(), 110, 36));
    EXPECT_EQ(h::scene_rect(item("profile_edit_save")).left(), row_left + 282);
    EXPECT_EQ(h::scene_rect(item("profile_edit_save")).size(), QSizeF(170, 36));
    if (f.remove_x < 0) {
      EXPECT_FALSE(exists("remove_photo_button"));
    } else {
      ASSERT_TRUE(exists("remove_photo_button"));
      EXPECT_EQ(h::scene_rect(item("remove_photo_button")).left(), row_left + f.remove_x);
      EXPECT_EQ(h::scene_rect(item("remove_photo_button")).size(), QSizeF(130, 36));
    }
    for (auto name : {"profile_edit_cancel_label", "profile_edit_save_label"}) {
      auto* label = item(name);
      EXPECT_NEAR(h::scene_rect(label).center().x(),
                  h::scene_rect(label->parentItem()).center().x(), 0.5)
          << name;
      EXPECT_NEAR(h::scene_rect(label).center().y(),
                  h::scene_rect(label->parentItem()).center().y(), 0.5)
          << name;
    }
  }

  // Enter in a field and a click on the backdrop beside the card neither save nor close.
  int saves = 0;
  win->profile().on_save_profile([&](const std::string&, const std::string&, const std::string&,
                                     const std::string&) { ++saves; });
  for (auto name : {"profile_edit_name", "profile_edit_country", "profile_edit_bio"}) {
    // The named item is only the wrapper of the field. Its `input` property leads to the item that
    // takes the keys, so that one must get the focus, or Return would go elsewhere.
    auto* input = item(name)->property("input").value<QQuickItem*>();
    input->forceActiveFocus();
    ASSERT_TRUE(input->hasActiveFocus()) << name;
    QTest::keyClick(win->window(), Qt::Key_Return);
    h::polish();
    EXPECT_TRUE(exists("profile_edit_form")) << name;
  }
  // (5, 5) lies in the backdrop's corner, well clear of the card, which starts 390 from the left.
  h::click(item("profile_edit_backdrop"), {5, 5});
  h::polish();
  EXPECT_TRUE(exists("profile_edit_form"));
  EXPECT_EQ(saves, 0);

  // What the form exposes: the icons as unnamed graphics, the texts by their texts, the two
  // footer buttons by their labels; backdrop, card, close button, layout rows and spacer not.
  const struct {
    const char* name;
    QAccessible::Role role;
    const char* label;
  } nodes[] = {
      {"profile_edit_icon", QAccessible::Graphic, ""},
      {"profile_edit_title", QAccessible::StaticText, "EDITAR PERFIL"},
      {"profile_edit_close_icon", QAccessible::Graphic, ""},
      {"profile_edit_name_label", QAccessible::StaticText, "NOME DE EXIBIÇÃO (PERSONA NAME)"},
      {"profile_edit_country_label", QAccessible::StaticText, "PAÍS / REGIÃO"},
      {"profile_edit_bio_label", QAccessible::StaticText, "SOBRE VOCÊ (SUMÁRIO / BIO DO PERFIL)"},
      {"profile_edit_cancel_label", QAccessible::StaticText, "CANCELAR"},
      {"profile_edit_save_label", QAccessible::StaticText, "SALVAR ALTERAÇÕES"},
      {"profile_edit_cancel", QAccessible::Button, "CANCELAR"},
      {"profile_edit_save", QAccessible::Button, "SALVAR ALTERAÇÕES"}};
  // The footer buttons appear next to their labels with the same name: the button is the thing to
  // press and the label is its text, and both are exposed.
  for (const auto& n : nodes) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(h::accessible_role(item(n.name)), n.role);
    EXPECT_EQ(h::accessible_text(item(n.name)), QString::fromUtf8(n.label));
  }
  // Nothing else of the form's own tree is exposed: the fields answer through their text-input
  // node, the chips and the photo button through their own texts.
  {
    QStringList exposed;
    // A std::function, because the lambda has to call itself. Returning early skips the item with
    // everything below it, so the chips, the photo button and the inner parts of the text fields
    // never reach the list.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
      const QString name = i->objectName();
      if (name.startsWith("country_chip_") || name == "remove_photo_button") return;
      // The shared text field's own inner items answer for themselves.
      if (name == "text_field_input" || name == "text_field_placeholder") return;
      // An exposed item without a name is entered as "<unnamed>", so it makes the comparison fail
      // instead of slipping through.
      if (h::is_accessible(i)) exposed << (name.isEmpty() ? QStringLiteral("<unnamed>") : name);
      for (auto* child : i->childItems()) walk(child);
    };
    walk(form);
    exposed.sort();
    // text_field_node is listed three times, once for each of the name, country and bio fields.
    // Both lists are sorted and keep duplicates, so the order in the tree doesn't matter but the
    // number of nodes does.
    QStringList expected{"profile_edit_icon",
                         "profile_edit_title",
                         "profile_edit_close_icon",
                         "profile_edit_name_label",
                         "profile_edit_country_label",
                         "profile_edit_bio_label",
                         "profile_edit_cancel_label",
                         "profile_edit_save_label",
                         "profile_edit_cancel",
                         "profile_edit_save",
                         "text_field_node",
                         "text_field_node",
                         "text_field_node"};
    expected.sort();
    EXPECT_EQ(exposed, expected) << exposed.join(", ").toStdString();
  }
  for (auto name : {"profile_edit_backdrop", "profile_edit_card", "profile_edit_close",
                    "profile_edit_header", "profile_edit_buttons", "profile_edit_spacer",
                    "profile_country_picker", "profile_edit_name"})
    EXPECT_FALSE(h::is_accessible(item(name))) << name;

  {
    h::AnimationClock clock;
    auto* save = item("profile_edit_save");
    // Save fades between two opaque blues, so here the colour channels alone move. Hovering the
    // close button next takes the pointer off it.
    expect_linear_colour_fade(
        clock, [&] { return h::color_of(save); }, [&] { h::hover(save); },
        QColor(colors::kBlueSelection), QColor(colors::kBlue), 120);
    auto* close = item("profile_edit_close");
    expect_linear_colour_fade(
        clock, [&] { return h::color_of(close); }, [&] { h::hover(close); }, QColor(0, 0, 0, 0),
        QColor::fromRgba(colors::kRedA21), 120);
    EXPECT_EQ(h::color_of(item("profile_edit_close_icon")), QColor(colors::kRed));
    // The cancel button keeps its colours under the pointer.
    h::hover(item("profile_edit_cancel"));
    // 200 ms is longer than the 120 ms fades of the other buttons, so a colour change on cancel
    // would be complete by now.
    clock.step(200);
    EXPECT_EQ(h::color_of(item("profile_edit_cancel")), QColor(colors::kLine));
  }

  // A page lower than the card: the minimum card, 24 from the top, its fields 32 high.
  win->window()->resize(1280, 420);
  h::wait_for_size(win->window(), QSize(1280, 420));
  // The height the card would like: its content's implicit height plus 24 above and below.
  const double preferred = item("profile_edit_card")->childItems().value(0)->implicitHeight() + 48;
  const double field = item("profile_edit_name")->implicitHeight();
  EXPECT_TRUE(h::wait_until([&] {
    // Only the three fields give way, each from its natural height down to 32. If that height were
    // 40, the card would be 24 lower than preferred.
    return h::scene_rect(item("profile_edit_card")).height() == preferred - 3 * (field - 32);
  })) << h::scene_rect(item("profile_edit_card")).height();
  // The card no longer fits, so it keeps the 24 px margin at the top instead of being centred,
  // which would push its header out of view.
  EXPECT_EQ(h::scene_rect(item("profile_edit_card")).top() - h::scene_rect(form).top(), 24);
  for (auto name : {"profile_edit_name", "profile_edit_country", "profile_edit_bio"})
    EXPECT_EQ(h::scene_rect(item(name)).height(), 32) << name;
  EXPECT_EQ(h::scene_rect(item("profile_edit_save")).height(), 36);
  h::grab(win->window(), "profile_edit_form_short_page");
}

// The account actions: the two 170 x 36 buttons at the ends of the band m in from the window's
// sides (184 at 1600 px), their colours, the switch button's icon and text centred as a group
// 6 apart, and the sign-out background's 120 ms linear fade to kRedDark.
TEST_F(ProfileLook, TheAccountActionsKeepTheirPlacesColoursAndFade) {
  for (const int width : {1280, 1600}) {
    SCOPED_TRACE(width);
    win->window()->resize(width, 1400);
    sign_in_own();
    // At 1600 this gives 160 + 24 = 184, the same margin as the page's content column, so the
    // buttons line up with the cards.
    const double m = width > 1280 ? (width - 1280) / 2.0 + 24 : 24;
    auto* switch_button = item("profile_switch_account");
    auto* sign_out = item("profile_sign_out");
    ASSERT_NE(switch_button, nullptr);
    // The position settles some time after the resize, so it is waited for; the checks after it
    // then read a finished layout.
    EXPECT_TRUE(h::wait_until([&] { return h::scene_rect(switch_button).left() == m; }))
        << h::scene_rect(switch_button).left();
    const double viewport = item("profile_scroll")->property("availableWidth").toDouble();
    // The right end is measured from the width the scroll view offers, since that is what the band
    // is laid out in.
    EXPECT_EQ(h::scene_rect(sign_out).right(), viewport - m);
    EXPECT_EQ(h::scene_rect(switch_button).size(), QSizeF(170, 36));
    EXPECT_EQ(h::scene_rect(sign_out).size(), QSizeF(170, 36));
  }
  expect_frames(
      {{"profile_switch_account", colors::name<colors::kHover>, 1, colors::name<colors::kBlue>, 6},
       {"profile_sign_out", colors::name<colors::kLine>, 1, colors::name<colors::kRed>, 6}});
  expect_texts({{"profile_switch_account_label", 11, 800, colors::name<colors::kBlueLight>},
                {"profile_sign_out_label", 11, 800, colors::name<colors::kRedLight>}});
  auto* icon = item("profile_switch_account_icon");
  auto* label = item("profile_switch_account_label");
  auto* switch_button = item("profile_switch_account");
  EXPECT_EQ(h::scene_rect(icon).size(), QSizeF(13, 13));
  EXPECT_EQ(h::color_of(icon), QColor(colors::kBlueLight));
  // (36 - 13) / 2 = 11.5: the odd icon height leaves a half pixel, and it is not rounded away.
  EXPECT_EQ(offset(icon, switch_button).y(), 11.5);
  EXPECT_EQ(h::scene_rect(label).left() - h::scene_rect(icon).right(), 6);
  // The middle between the icon's left edge and the label's right edge is compared with the
  // button's centre, so the two are centred as one group. Centring the label alone would fail this
  // check.
  EXPECT_NEAR((h::scene_rect(icon).left() + h::scene_rect(label).right()) / 2,
              h::scene_rect(switch_button).center().x(), 0.5);
  auto* sign_out_label = item("profile_sign_out_label");
  EXPECT_NEAR(h::scene_rect(sign_out_label).center().x(),
              h::scene_rect(item("profile_sign_out")).center().x(), 0.5);
  EXPECT_EQ(h::accessible_role(icon), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(label), QStringLiteral("TROCAR DE CONTA"));
  EXPECT_EQ(h::accessible_text(sign_out_label), QStringLiteral("DESCONECTAR CONTA"));
  // Unlike the footer buttons of the edit form, these frames are not exposed; their icon and
  // labels are.
  for (auto name : {"profile_switch_account", "profile_sign_out", "profile_account_actions"})
    EXPECT_FALSE(h::is_accessible(item(name))) << name;

  h::AnimationClock clock;
  auto* sign_out = item("profile_sign_out");
  // Only the background fades. The border is checked afterwards and must still be kRed.
  expect_linear_colour_fade(
      clock, [&] { return h::color_of(sign_out); }, [&] { h::hover(sign_out); },
      QColor(colors::kLine), QColor(colors::kRedDark), 120);
  EXPECT_EQ(h::color_of(sign_out, "border.color"), QColor(colors::kRed));
  // Moving to the other button ends the hover on sign-out, whose fade back runs on the same clock.
  // That doesn't disturb this check, which watches the colour of the switch button alone.
  expect_linear_colour_fade(
      clock, [&] { return h::color_of(switch_button); }, [&] { h::hover(switch_button); },
      QColor(colors::kHover), QColor(colors::kLine), 120);
  EXPECT_EQ(h::color_of(switch_button, "border.color"), QColor(colors::kBlue));

  // Another user's profile has no account actions.
  win->profile().set_profile_is_own(false);
  h::polish();
  // The whole band disappears, not just its buttons.
  EXPECT_FALSE(exists("profile_account_actions"));
}

}  // namespace
