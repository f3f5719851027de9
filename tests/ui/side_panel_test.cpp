// The friends and chat side panel in the real main window, offscreen: the panel's card and
// backdrop, the friends view (header badges, friend code, add-friend row, status line, offline
// banner, rows of every relation and presence, request and friend actions with the two-click
// block, blocked users) and the conversation view (header presence, loading and empty states,
// bubbles, sending), each action checked at the main window's callbacks.
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/ui/harness.h"
#include "ui/blocked_user_item.h"
#include "ui/chat_message_item.h"
#include "ui/friend_item.h"
#include "ui/row_model.h"
#include "ui/theme_colors.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace colors = halvolauncher::ui::colors;

// Fully transparent: no fill of its own, not a palette colour.
constexpr const char* kNoFill = "#00000000";

// The exit code is whatever the harness returns for the run, so a failed test reaches the caller
// of the program only through run_ui_tests.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// A conversation row with the fields the panel shows.
ui::ChatMessageItem message(std::string content, std::string time, bool is_me) {
  // Only the fields set here differ from a default ChatMessageItem. The strings come in by value
  // and are moved on, so a caller's temporary is not copied a second time.
  ui::ChatMessageItem m;
  m.content = std::move(content);
  m.time = std::move(time);
  m.is_me = is_me;
  return m;
}

// Types the text into the focused field, one key at a time.
void type_text(QWindow* window, const QString& text) {
  // The keys go to the window, which passes them to its focus item, so a test has to click a field
  // before it calls this. toLatin1 gives 0 for a character outside Latin-1, so the text must stay
  // within that set; the tests type plain ASCII such as "#10002".
  for (const QChar ch : text) QTest::keyClick(window, ch.toLatin1());
}

// Builds a friend row in which user id, username and display name are one string, and the
// friendship id is that string behind "fr-". The prefix tells the two ids apart in the recorded
// calls: for "ana" an answer to a request logs "fr-ana", while a block logs "ana". The account id,
// unread count, game and hosting fields keep their defaults until a test sets them.
ui::FriendItem relation(std::string user_id, std::string relation, std::string status,
                        std::string rich_presence = "") {
  ui::FriendItem f;
  // user_id is copied, not moved, because it is read again for the next fields and for the
  // friendship id; relation, status and rich_presence are used once and can be moved.
  f.user_id = user_id;
  f.username = user_id;
  f.display_name = user_id;
  f.avatar_letter = "A";
  f.friendship_id = "fr-" + user_id;
  f.friendship_status = std::move(relation);
  f.status = std::move(status);
  f.rich_presence = std::move(rich_presence);
  return f;
}

// Gives each test a real main window with three row models behind the side panel. Tests drive it
// from two ends: they change the models or the setters and look the resulting items up by object
// name, or they click and type and then read the text log that the callbacks append to. Item
// lookups find what exists at that moment, so a test that changes the panel's state has to polish
// or wait before it looks.
class SidePanel : public ::testing::Test {
 protected:
  // Runs before each test and is also called by hand by the teardown test, which needs a second
  // window after destroying the first. For that reason it sets up everything that hangs on the
  // window, while the models and the call log are members that outlive one window.
  void SetUp() override {
    auto w = ui::MainWindow::create();
    // A failed creation ends SetUp here with the error chain printed and leaves win empty.
    // GoogleTest then skips the test body; a caller that runs SetUp itself has to look at
    // HasFatalFailure.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    // The panel gets the same model objects the fixture keeps, so a later friends->set_rows in a
    // test shows up in the window without another setter call.
    win->side_panel().set_friends(friends);
    win->side_panel().set_blocked_users(blocked);
    win->side_panel().set_chat_messages(messages);
    // Logged in and online is the common starting point. The offline banner is therefore absent
    // unless a test sets the status to "offline" itself.
    win->set_logged_in(true);
    win->set_presence_status("online");
    // Unlike most handlers here, this one acts as well as records: it hides the panel. Tests that
    // click the close button or the backdrop rely on it when they then wait for the card to
    // disappear.
    win->side_panel().on_close_friends_panel([this] {
      calls.push_back("close");
      win->side_panel().set_friends_panel_visible(false);
    });
    // The page is read inside the callback, not afterwards, so the log proves the order: "profile
    // bruno page 3" can only appear if the window had already changed to page 3 when the callback
    // ran.
    win->on_open_profile([this](const std::string& id) {
      calls.push_back("profile " + id + " page " + std::to_string(win->get_current_page()));
    });
    win->side_panel().on_open_chat(
        [this](const std::string& id) { calls.push_back("chat " + id); });
    win->side_panel().on_back_to_friends([this] { calls.push_back("back"); });
    win->side_panel().on_block_user(
        [this](const std::string& id) { calls.push_back("block " + id); });
    win->side_panel().on_unblock_user(
        [this](const std::string& id) { calls.push_back("unblock " + id); });
    win->side_panel().on_remove_friend(
        [this](const std::string& id) { calls.push_back("remove " + id); });
    win->side_panel().on_copy_friend_code([this] { calls.push_back("copy"); });
    win->side_panel().on_respond_friend_request(
        [this](const std::string& id, const std::string& answer) {
          calls.push_back("respond " + id + " " + answer);
        });
    win->side_panel().on_join_friend([this](const std::string& id, const std::string& game) {
      calls.push_back("join " + id + " " + game);
    });
    win->side_panel().on_invite_friend([this](const std::string& id, const std::string& name) {
      calls.push_back("invite " + id + " " + name);
    });
    // Typed text is logged between square brackets so that leading and trailing blanks can be seen
    // in a comparison: three spaces give "request [   ]".
    win->side_panel().on_send_friend_request(
        [this](const std::string& text) { calls.push_back("request [" + text + "]"); });
    win->side_panel().on_send_chat_message([this](const std::string& id, const std::string& text) {
      calls.push_back("send " + id + " [" + text + "]");
    });
    win->on_change_status([this](const std::string& s) { calls.push_back("status " + s); });
    win->show();
    // Clicks, hovers and grabs need an exposed window, so a test must not start before this
    // succeeds.
    ASSERT_TRUE(h::show_and_expose(win->window()));
    h::hover_away(win->window(), {600, 300});
  }
  // Shows the panel with view 0 for the friends, 1 for the conversation; any test that opens
  // without an argument goes back to the friends view. The view is set before the panel becomes
  // visible, so the card comes up with the wanted content. The assertion leaves only this helper
  // when it fails, not the test that called it.
  void open(int view = 0) {
    win->side_panel().set_side_panel_view(view);
    win->side_panel().set_friends_panel_visible(true);
    ASSERT_TRUE(h::wait_until([&] { return item("panel_card") != nullptr; }));
    h::polish();
  }
  // Gives a null pointer when no item has that name, and many tests use exactly this to show that
  // something is absent. A name that should be there has to be checked before it is dereferenced.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Turns the wheel over the friends list until its end is in view (the card can be lower than
  // the list, whose last rows then lie below its visible part). Through hundreds of rows on a
  // loaded machine that takes many steps, each with its polish: a long wait. The end counts
  // within a pixel: as rows of other heights replace the list's estimate its origin moves by a
  // fraction, and the wheel can stop a rounding short of atYEnd.
  void wheel_list_to_end() {
    auto* list = item("friends_scroll");
    ASSERT_NE(list, nullptr);
    // The wheel point is fixed once: the list's place in the window does not change while its
    // content scrolls beneath it.
    const QPoint at = h::scene_rect(list).center().toPoint();
    const auto at_end = [list] {
      // contentY counts from originY, not from 0, so the last position is origin plus content
      // height minus the visible height. With origin -20, content 1000 and height 400 the end is
      // 580, and anything from 579 on is accepted.
      const double end = list->property("originY").toDouble() +
                         list->property("contentHeight").toDouble() - list->height();
      return list->property("atYEnd").toBool() ||
             list->property("contentY").toDouble() >= end - 1.0;
    };
    EXPECT_TRUE(h::wait_until(
        [&] {
          // The condition does the scrolling too: each poll that is not yet at the end sends one
          // notch down and returns false, so the position is tested again on the next poll, after
          // the polish has placed the new rows.
          if (at_end()) return true;
          QWheelEvent wheel(at, win->window()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
          // The stamp moves on by 50 ms for each notch, as the view derives a speed from the time
          // between events. It is a member, so a second call in the same test goes on from the
          // last value and time never runs backwards.
          wheel.setTimestamp(wheel_stamp += 50);
          QCoreApplication::sendEvent(win->window(), &wheel);
          h::polish();
          return false;
        },
        60000));
    h::polish();
  }
  quint64 wheel_stamp = 5000;
  // Searches below one item instead of the whole window. This is needed for names that occur once
  // per row, such as "friend_row_status".
  QQuickItem* child(QQuickItem* under, const char* name) {
    return h::find_item(under, QString::fromUtf8(name));
  }
  // Collects the items of that name in the whole window; tests then index the result in model
  // order, rows[0] being the first row of the model. The pointers stand for the delegates of this
  // moment and have to be fetched again after the view was rebuilt.
  QList<QQuickItem*> items(const char* name) {
    return h::find_items(win->window()->contentItem(), QString::fromUtf8(name));
  }
  // Waits for the deferred callbacks and takes what was raised.
  std::vector<std::string> raised(std::size_t n) {
    // Waiting for at least n calls and then polishing gives a surplus call time to arrive, and the
    // whole log is returned. A comparison with a one-entry vector therefore fails both when the
    // call is missing and when a second one was raised. On a timeout the entries collected so far
    // are returned, so the comparison shows them.
    EXPECT_TRUE(h::wait_until([&] { return calls.size() >= n; })) << calls.size();
    h::polish();
    // Taking the log also empties it, which lets the next step of a test start from zero without
    // clearing it by hand.
    return std::exchange(calls, {});
  }

  // Optional so that it can be filled in SetUp, once creation has succeeded, and reset by the test
  // that destroys the window in the middle of its run.
  std::optional<ui::MainWindow> win;
  // One entry per callback in the order raised: a word for the callback, then its arguments.
  // Checking order is thus a plain vector comparison, as with "close" before "profile bruno page
  // 3".
  std::vector<std::string> calls;
  // Held by shared pointer because the window uses the same object. The rows stay here when a
  // window is destroyed, and the next window gets this model again.
  std::shared_ptr<ui::RowModel<ui::FriendItem>> friends =
      std::make_shared<ui::RowModel<ui::FriendItem>>();
  std::shared_ptr<ui::RowModel<ui::BlockedUserItem>> blocked =
      std::make_shared<ui::RowModel<ui::BlockedUserItem>>();
  std::shared_ptr<ui::RowModel<ui::ChatMessageItem>> messages =
      std::make_shared<ui::RowModel<ui::ChatMessageItem>>();
};

// The backdrop leaves the page area's top 38 px free; the card is centred on the backdrop with
// 24 px margins, 620 wide and never taller than the backdrop allows: its top never lies over the
// undimmed band and its bottom stays above the bottom bar.
TEST_F(SidePanel, CardSitsCentredInTheBackdropAndNeverOverflowsIt) {
  struct Case {
    int width, height;
  };
  open();
  // The sizes cover both branches of the height rule, a card cut down by a low window and a full
  // one of 620, and four different side margins.
  for (const Case c : {Case{1040, 640}, Case{980, 580}, Case{1280, 900}, Case{1600, 1000}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    win->window()->resize(c.width, c.height);
    // The geometry below is read straight after this, so the new size has to have arrived first;
    // otherwise the rectangles would belong to the previous case.
    h::wait_for_size(win->window(), QSize(c.width, c.height));
    // Rectangles are compared in scene coordinates because the items have different parents and
    // their own x and y would not be comparable.
    const QRectF area = h::scene_rect(item("page_area"));
    auto* backdrop = item("panel_backdrop");
    ASSERT_NE(backdrop, nullptr);
    const QRectF shade = h::scene_rect(backdrop);
    const QRectF card = h::scene_rect(item("panel_card"));
    EXPECT_EQ(h::scene_rect(item("friends_side_panel_body")), area);
    EXPECT_EQ(shade, QRectF(area.x(), area.y() + 38, area.width(), area.height() - 38));
    EXPECT_EQ(h::scene_rect(item("panel_backdrop_touch")), shade);
    // H is the page area's height, not the window's. The backdrop takes H - 38 of it, and the two
    // margins of 24 take another 48, so the card can have at most H - 86.
    const double H = area.height();
    EXPECT_DOUBLE_EQ(card.width(), 620);
    // For H = 520 the room is 434 and the card is 434 high; for H = 800 the room is 714 and the
    // card stays at 620.
    EXPECT_DOUBLE_EQ(card.height(), std::min(620.0, H - 38 - 48));
    // Half of the width left over goes to each side. At 1040 that is (1040 - 48 - 620) / 2 = 186,
    // so the card starts at 210; at 980 it is 156 and the card starts at 180. The window's width
    // can be used here because the page area spans it.
    EXPECT_DOUBLE_EQ(card.x() - area.x(), 24 + std::max(c.width - 48 - 620, 0) / 2.0);
    // The same rule downwards, with the surplus held at 0 when the card has been cut down: H = 800
    // leaves 94, so the card starts 24 + 47 = 71 below the backdrop's top, while H = 520 leaves
    // nothing and it starts at 24.
    EXPECT_DOUBLE_EQ(card.y() - shade.y(), 24 + std::max(H - 38 - 48 - 620, 0.0) / 2);
    EXPECT_GE(card.top(), shade.top() + 24);
    // The small allowance absorbs floating point rounding in the sum of position and height.
    EXPECT_LE(card.bottom(), area.bottom() - 24 + 0.001);
    EXPECT_LE(card.bottom(), h::scene_rect(item("bottom_bar")).top());
    EXPECT_EQ(h::color_of(backdrop), QColor::fromRgba(colors::kBackdropAE5));
    // The band above the backdrop shows the page undimmed; below it the page is dimmed.
    const QImage with_panel = h::grab(
        win->window(), "side_panel_" + std::to_string(c.width) + "x" + std::to_string(c.height));
    // The same page is grabbed once more without the panel, at the same size, so that any
    // differing pixel is the panel's doing.
    win->side_panel().set_friends_panel_visible(false);
    ASSERT_TRUE(h::wait_until([&] { return item("panel_card") == nullptr; }));
    h::polish();
    const QImage without = h::grab(win->window());
    // Beside the card and above it: nothing of the card covers the band.
    for (const double x : {area.x() + 5, card.center().x(), card.x() + 2})
      for (const double y : {area.y() + 1, area.y() + 20, shade.y() - 1})
        EXPECT_EQ(h::pixel(with_panel, {x, y}), h::pixel(without, {x, y})) << x << ", " << y;
    // One pixel below the edge the images have to differ. Without this the equal pixels in the
    // band would also be found if the backdrop were not drawn at all.
    EXPECT_NE(h::pixel(with_panel, {area.x() + 5, shade.y() + 1}),
              h::pixel(without, {area.x() + 5, shade.y() + 1}));
    // Puts the card back for the next size, and after the last size for the clicks below.
    open();
  }
  // Inside the card and in the free band nothing happens; the backdrop closes.
  h::click(item("panel_card_touch"), {300, 300});
  // A y of 20 lies inside the 38 px band, since the body starts at the top of the page area.
  h::click(item("friends_side_panel_body"), {300, 20});
  h::polish();
  EXPECT_TRUE(calls.empty());
  EXPECT_NE(item("panel_card"), nullptr);
  // The point (5, 5) is in the backdrop's corner, well outside the card, which starts at least 24
  // px in from each edge.
  h::click(item("panel_backdrop_touch"), {5, 5});
  EXPECT_EQ(raised(1), std::vector<std::string>{"close"});
  ASSERT_TRUE(h::wait_until([&] { return item("panel_card") == nullptr; }));
  // Another view value leaves the card empty.
  open(2);
  // Neither view may be built for the value 2, while the card itself exists, as open() has waited
  // for it.
  EXPECT_EQ(item("friends_panel"), nullptr);
  EXPECT_EQ(item("chat_panel"), nullptr);
}

// The wheel over the backdrop or the card never reaches the page behind; over the free band at
// the top of the page area it still scrolls the page.
TEST_F(SidePanel, TheWheelOverThePanelLeavesThePageBehindInPlace) {
  // Twenty-four friend rows of 52 px make 1248 px, more than a card of at most 620 can show, so
  // the list under the pointer has something to scroll as well.
  std::vector<ui::FriendItem> rows;
  for (int i = 0; i < 24; ++i)
    rows.push_back(relation("amigo" + std::to_string(i), "accepted", "online"));
  friends->set_rows(rows);
  win->side_panel().set_friends_count(24);
  win->side_panel().set_friends_loaded(true);
  // Page 2 holds the scrollable view named community_scroll, which stands for the page behind the
  // panel.
  win->set_current_page(2);
  ASSERT_TRUE(h::wait_until([&] { return item("community_scroll") != nullptr; }));
  auto* page = item("community_scroll");
  quint64 stamp = 1000;
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    // The pass before ended by scrolling the page through the free band, so it has to go back to
    // the top for the zero checks to mean anything.
    page->setProperty("contentY", 0);
    // The page must have room to scroll at this size. If it all fitted, contentY would stay 0
    // whether or not the wheel got through.
    ASSERT_GT(page->property("contentHeight").toDouble(), page->height() + 200);
    open();
    // Sends three notches down at one point of the scene. The events go to the window, which
    // chooses the receiver by position as it would for a real wheel.
    const auto wheel_at = [&](QPointF scene) {
      const QPoint at = scene.toPoint();
      for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, win->window()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Flickables tell a wheel's speed from the time between its events.
        wheel.setTimestamp(stamp += 50);
        QCoreApplication::sendEvent(win->window(), &wheel);
      }
      h::polish();
    };
    // Cutting 38 px from the top of the page area gives the backdrop's rectangle, as the geometry
    // test establishes.
    const QRectF shade = h::scene_rect(item("page_area")).adjusted(0, 38, 0, 0);
    const QRectF card = h::scene_rect(item("panel_card"));
    // The points are the backdrop left of the card, its bottom right corner, the middle of the
    // card, and a place near the card's lower edge, where the content may have nothing left to
    // scroll.
    for (const QPointF at : {QPointF(shade.x() + 8, shade.center().y()),
                             QPointF(shade.right() - 8, shade.bottom() - 8), card.center(),
                             QPointF(card.x() + 30, card.bottom() - 10)}) {
      wheel_at(at);
      EXPECT_EQ(page->property("contentY").toDouble(), 0) << at.x() << ", " << at.y();
    }
    // Nineteen pixels above the backdrop is the middle of the 38 px band.
    wheel_at({shade.x() + 8, shade.y() - 19});
    // Scrolling by wheel can take several frames, so the movement is waited for. The zero checks
    // above need no wait, since they follow the polish in wheel_at.
    EXPECT_TRUE(h::wait_until([&] { return page->property("contentY").toDouble() > 0; }));
    // Closing here makes the next pass open a new panel at its own size.
    win->side_panel().set_friends_panel_visible(false);
    ASSERT_TRUE(h::wait_until([&] { return item("panel_card") == nullptr; }));
  }
}

// A badge exists for a count above 0 and is missing for 0 and for negative counts. The friends
// text has one form, so a count of 1 reads "1 amigos". The friend code behaves alike: no account
// id means a placeholder text and no copy button.
TEST_F(SidePanel, HeaderBadgesFriendCodeAndCopy) {
  struct Case {
    int friends_count, pending;
    const char* friends_text;
    const char* pending_text;
  };
  // A null text means the badge has to be absent. The row {0, 2} is the one in which the pending
  // badge stands directly after the title, because there is no friends badge to follow.
  const Case cases[] = {{0, 0, nullptr, nullptr},
                        {0, 2, nullptr, "2 pendente(s)"},
                        {1, 0, "1 amigos", nullptr},
                        {1000, 12, "1000 amigos", "12 pendente(s)"},
                        {-1, -3, nullptr, nullptr}};
  open();
  EXPECT_EQ(h::text_of(item("friends_panel_title")), QStringLiteral("AMIGOS & CHAT"));
  for (const auto& c : cases) {
    win->side_panel().set_friends_count(c.friends_count);
    win->side_panel().set_pending_requests_count(c.pending);
    h::polish();
    auto* fb = item("panel_friends_badge");
    auto* pb = item("panel_pending_badge");
    // Presence is compared with the table before the pointers are used. The blocks below then run
    // only for a badge that exists, so an unexpected absence is reported and not dereferenced.
    EXPECT_EQ(fb != nullptr, c.friends_text != nullptr) << c.friends_count;
    EXPECT_EQ(pb != nullptr, c.pending_text != nullptr) << c.pending;
    const double title_right = h::scene_rect(item("friends_panel_title")).right();
    if (fb) {
      EXPECT_EQ(h::text_of(item("panel_friends_badge_text")), QString::fromUtf8(c.friends_text));
      EXPECT_EQ(h::color_of(fb), QColor::fromRgba(colors::with_alpha(colors::kBlue, 0x21)));
      EXPECT_EQ(h::color_of(fb, "border.color"), QColor::fromRgba(colors::kBlueA54));
      EXPECT_DOUBLE_EQ(h::scene_rect(fb).x(), title_right + 10);
      // The pill is as wide as its text plus 8 px on each side, so a text of 60 px gives 76.
      EXPECT_DOUBLE_EQ(fb->width(), item("panel_friends_badge_text")->implicitWidth() + 16);
    }
    if (pb) {
      EXPECT_EQ(h::text_of(item("panel_pending_badge_text")), QString::fromUtf8(c.pending_text));
      EXPECT_EQ(h::color_of(pb, "border.color"), QColor::fromRgba(colors::kAmberA66));
      // The pending badge keeps 10 px from whatever precedes it: the friends badge when there is
      // one, else the title.
      EXPECT_DOUBLE_EQ(h::scene_rect(pb).x(), (fb ? h::scene_rect(fb).right() : title_right) + 10);
    }
  }

  // No account id has been set yet at this point, so the order matters: this part has to run
  // before set_user_account_id.
  EXPECT_EQ(h::text_of(item("friend_code_text")), QStringLiteral("Disponível ao logar"));
  EXPECT_EQ(item("copy_friend_code_button"), nullptr);
  // The largest signed 32-bit value has to come out digit by digit, with no grouping and no
  // exponent.
  win->set_user_account_id(2147483647);
  win->set_user_name("alice");
  h::polish();
  EXPECT_EQ(h::text_of(item("friend_code_text")), QStringLiteral("#2147483647"));
  EXPECT_EQ(h::text_of(item("friend_code_user_text")), QStringLiteral("(alice)"));
  EXPECT_DOUBLE_EQ(h::scene_rect(item("friend_code_user_text")).x(),
                   h::scene_rect(item("friend_code_text")).right() + 8);
  auto* copy = item("copy_friend_code_button");
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(h::scene_rect(copy).right(),
                   h::scene_rect(item("friend_code_card")).right() - 14);
  h::click(copy);
  EXPECT_EQ(raised(1), std::vector<std::string>{"copy"});
  // The close button.
  h::click(item("friends_panel_close"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"close"});
}

// The friends view's own elements in the accessibility tree, in tree order: the header icon
// as an unlabelled image, the texts with their text, the add-friend field as a text input; the
// rectangles, touch areas and layout groups are absent. The dynamic children (badges, copy
// button, status line, banner, list) expose their own elements and are left out here.
TEST_F(SidePanel, FriendsViewAccessibilityTree) {
  // The id and name make the code card show its two texts, which the expected list contains as
  // "#10001" and "(alice)".
  win->set_user_account_id(10001);
  win->set_user_name("alice");
  // A count of 3 brings the friends badge up. It must still not appear in the result, because the
  // walk stops at its slot.
  win->side_panel().set_friends_count(3);
  open();
  auto* header = item("friends_panel_header");
  ASSERT_NE(header, nullptr);
  // The header's parent is the friends view itself, which serves as the root of the walk.
  QQuickItem* panel = header->parentItem();
  const QStringList dynamic = {"panel_friends_badge_slot", "panel_pending_badge_slot",
                               "copy_friend_code_slot",    "friend_request_status_slot",
                               "offline_banner_slot",      "friends_scroll"};
  std::vector<std::pair<QAccessible::Role, QString>> exposed;
  // Visits an item before its children and the children in their order, which gives the tree order
  // that the expected list follows. It is held in a std::function because the lambda has to call
  // itself.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    // Returning here leaves out the whole subtree, not just the item, for the dynamic children as
    // well as for anything invisible.
    if (dynamic.contains(i->objectName()) || !i->isVisible()) return;
    // The shared text field stands for one text input; its inner parts are its own.
    if (i->objectName() == "add_friend_field") {
      exposed.emplace_back(QAccessible::EditableText, QString());
      return;
    }
    if (h::is_accessible(i)) exposed.emplace_back(h::accessible_role(i), h::accessible_text(i));
    for (auto* c : i->childItems()) walk(c);
  };
  walk(panel);
  const std::vector<std::pair<QAccessible::Role, QString>> expected = {
      {QAccessible::Graphic, ""},          {QAccessible::StaticText, "AMIGOS & CHAT"},
      {QAccessible::StaticText, "✕"},      {QAccessible::StaticText, "SEU FRIEND CODE:"},
      {QAccessible::StaticText, "#10001"}, {QAccessible::StaticText, "(alice)"},
      {QAccessible::EditableText, ""},     {QAccessible::StaticText, "+ Adicionar Amigo"},
  };
  EXPECT_EQ(exposed, expected);
  // The field's input is a text input carrying the placeholder.
  auto* node = child(item("add_friend_field"), "text_field_node");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(h::accessible_role(node), QAccessible::EditableText);
  EXPECT_EQ(item("add_friend_field")->property("placeholder_text").toString(),
            QStringLiteral("Digite o Friend Code (#10002) ou @username do amigo..."));
}

// The friends view's constant looks and its hover rules, value by value; backgrounds fade over
// 120 ms.
TEST_F(SidePanel, FriendsViewValues) {
  win->set_user_account_id(10001);
  win->set_user_name("alice");
  open();
  // The box around the icon is reached through the icon, as its parent.
  auto* icon_box = item("friends_panel_icon")->parentItem();
  // One row per value. The type stored in the expected variant picks the comparison: a QColor is
  // compared as a colour, anything else as a number. The items are looked up while the table is
  // built, so the panel must be open by then and stay open to the end of the loop.
  const struct {
    QQuickItem* element;
    const char* property;
    QVariant expected;
  } cases[] = {
      {icon_box, "color", QColor::fromRgba(colors::kBlueDarkA21)},
      {icon_box, "border.color", QColor::fromRgba(colors::kBlueA66)},
      {icon_box, "border.width", 1},
      {icon_box, "radius", 6},
      {icon_box, "width", 28},
      {item("friends_panel_icon"), "color", QColor(colors::kBlueLight)},
      {item("friends_panel_icon"), "width", 16},
      {item("friends_panel_icon"), "x", 6},
      {item("friends_panel_title"), "color", QColor(colors::kWhite)},
      {item("friends_panel_title"), "font.pixelSize", 15},
      {item("friends_panel_title"), "font.weight", 900},
      {item("friends_panel_close"), "radius", 6},
      {item("friends_panel_close_label"), "font.pixelSize", 14},
      {item("friends_panel_close_label"), "font.weight", 700},
      {item("friend_code_card"), "color", QColor(colors::kHover)},
      {item("friend_code_card"), "border.color", QColor(colors::kBorderStrong)},
      {item("friend_code_card"), "radius", 8},
      {item("friend_code_card"), "width", 580},
      {item("friend_code_card"), "height", 56},
      {item("friend_code_label"), "color", QColor(colors::kMuted)},
      {item("friend_code_label"), "font.pixelSize", 10},
      {item("friend_code_label"), "font.weight", 800},
      {item("friend_code_label"), "font.letterSpacing", 0.5},
      {item("friend_code_text"), "color", QColor(colors::kBlueLight)},
      {item("friend_code_text"), "font.pixelSize", 16},
      {item("friend_code_text"), "font.weight", 900},
      {item("friend_code_user_text"), "color", QColor(colors::kIdle)},
      {item("friend_code_user_text"), "font.pixelSize", 12},
      {item("friend_code_user_text"), "font.weight", 600},
      {item("add_friend_row"), "color", QColor(colors::kBar)},
      {item("add_friend_row"), "border.color", QColor(colors::kBorder)},
      {item("add_friend_row"), "radius", 8},
      {item("add_friend_row"), "width", 580},
      {item("add_friend_row"), "height", 44},
      {item("add_friend_button"), "radius", 6},
      {item("add_friend_button"), "width", 130},
      {item("add_friend_button"), "height", 32},
      {item("add_friend_button_label"), "color", QColor(colors::kWhite)},
      {item("add_friend_button_label"), "font.pixelSize", 11},
      {item("add_friend_button_label"), "font.weight", 700},
      {item("friends_scroll"), "width", 580},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.element, nullptr) << c.property;
    // QQmlProperty resolves grouped names such as "border.color" or "font.pixelSize", which
    // QObject::property does not.
    const QVariant value = QQmlProperty::read(c.element, QString::fromUtf8(c.property));
    SCOPED_TRACE(c.element->objectName().toStdString() + " " + c.property);
    if (c.expected.metaType() == QMetaType::fromType<QColor>())
      EXPECT_EQ(value.value<QColor>(), c.expected.value<QColor>());
    else
      EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble());
  }
  // Hover rules: the close button's background and text, the add button's background.
  const struct {
    const char* button;
    const char* idle;
    const char* hover;
    const char* label_idle;
    const char* label_hover;
  } hovers[] = {
      {"friends_panel_close", kNoFill, colors::name<colors::kLine>, colors::name<colors::kMuted>,
       colors::name<colors::kWhite>},
      {"add_friend_button", colors::name<colors::kBlueSelection>, colors::name<colors::kBlue>,
       colors::name<colors::kWhite>, colors::name<colors::kWhite>},
  };
  for (const auto& c : hovers) {
    SCOPED_TRACE(c.button);
    auto* button = item(c.button);
    // The label is found by a naming rule, the button's name plus "_label". The temporary string
    // lives until the call ends, which is long enough for item() to make its own copy.
    auto* label = item((std::string(c.button) + "_label").c_str());
    // Compares the 8-bit values. QColor's own equality also looks at the colour spec and 16-bit
    // channels, so a colour that was reached by a fade could look the same and still be unequal.
    const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
    h::hover_away(win->window(), {600, 300});
    // The pointer may just have left another button, so the idle colour is waited for and not read
    // at once: the background needs its fade time to get back.
    ASSERT_TRUE(h::wait_until([&] { return same(h::color_of(button), QColor(c.idle)); }));
    EXPECT_EQ(h::color_of(label), QColor(c.label_idle));
    EXPECT_EQ(button->property("fade").toInt(), 120);
    h::hover(button);
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(button), QColor(c.hover)); }));
    EXPECT_EQ(h::color_of(label), QColor(c.label_hover));
  }
}

// The looks of the friends view's conditional children, value by value: the header badges, the
// copy button, the status line, a row's code tag and unread pill, the request and friend
// buttons, the offline banner, the empty state and the blocked users section; then the hover
// rules of their buttons, each background fading over 120 ms.
TEST_F(SidePanel, ConditionalChildrenValues) {
  // Tall enough that the banner, both rows and the unfolded blocked list show at once.
  win->window()->resize(1040, 700);
  // The values below are read from items that are laid out, so the size has to be in force before
  // the panel opens.
  h::wait_for_size(win->window(), QSize(1040, 700));
  win->set_user_account_id(10001);
  // These settings each switch on one conditional child: the two badges, the status line and,
  // through the offline status, the banner. The account id adds the copy button.
  win->side_panel().set_friends_count(3);
  win->side_panel().set_pending_requests_count(2);
  win->side_panel().set_friend_request_status("Pedido enviado.");
  win->set_presence_status("offline");
  open();
  // The model is still empty, so the empty state shows now. Its values have to be checked before
  // any row is set, because the first row removes it.
  ASSERT_NE(item("empty_friends_title"), nullptr);
  // This table holds names, not pointers as the larger one below does; each is looked up when its
  // turn comes in the loop.
  const struct {
    const char* element;
    const char* property;
    QVariant expected;
  } empty_cases[] = {
      {"empty_friends_title", "color", QColor(colors::kMuted)},
      {"empty_friends_title", "font.pixelSize", 13},
      {"empty_friends_title", "font.weight", 700},
      {"empty_friends_title", "horizontalAlignment", Qt::AlignHCenter},
      {"empty_friends_title", "width", 580},
      {"empty_friends_text", "color", QColor(colors::kMuted)},
      {"empty_friends_text", "font.pixelSize", 11},
      {"empty_friends_text", "font.weight", 400},
      {"empty_friends_text", "horizontalAlignment", Qt::AlignHCenter},
      {"empty_friends_hint", "topPadding", 40},
      {"empty_friends_hint", "bottomPadding", 40},
      {"empty_friends_hint", "spacing", 10},
  };
  // Checks one property and names the element and property if it fails. The ASSERT returns from
  // the lambda only, so a missing element is reported and the loop goes on with the next row.
  const auto check = [](QQuickItem* element, const char* property, const QVariant& expected) {
    ASSERT_NE(element, nullptr) << property;
    SCOPED_TRACE(element->objectName().toStdString() + " " + property);
    const QVariant value = QQmlProperty::read(element, QString::fromUtf8(property));
    if (expected.metaType() == QMetaType::fromType<QColor>())
      EXPECT_EQ(value.value<QColor>().rgba(), expected.value<QColor>().rgba());
    else
      EXPECT_DOUBLE_EQ(value.toDouble(), expected.toDouble());
  };
  for (const auto& c : empty_cases) check(item(c.element), c.property, c.expected);

  // The request row carries an account id and one unread message, which gives it the code tag and
  // the pill. The second row is an accepted friend, so rows[0] offers the request buttons and
  // rows[1] the friend buttons.
  auto ana = relation("ana", "pending_incoming", "online");
  ana.account_id = 10002;
  ana.unread_count = 1;
  friends->set_rows({ana, relation("beto", "accepted", "online")});
  // A first blocked user makes the section appear, still folded. The click on its header then
  // creates the row with the unblock button.
  blocked->set_rows({{"@davi", "id-davi"}});
  h::polish();
  ASSERT_TRUE(h::wait_until([&] { return items("friend_row").size() == 2; }));
  EXPECT_EQ(item("empty_friends_title"), nullptr);
  h::click(item("blocked_users_header"));
  ASSERT_TRUE(h::wait_until([&] { return item("unblock_button") != nullptr; }));
  // Taken only after both rows exist and the blocked list is unfolded, since the table below
  // stores pointers into these rows.
  auto rows = items("friend_row");
  // Several numbers depend on each other. Accept is 72 wide with a gap of 6, so decline starts at
  // 78 and block at 156. The banner's button starts at 470 and is 96 wide, which leaves 14 of the
  // 580 to its right; with 30 of 52 in height it sits at (52 - 30) / 2 = 11. The unblock button
  // stands 8 from the right, at 480, and at (38 - 26) / 2 = 6 from the top.
  const struct {
    QQuickItem* element;
    const char* property;
    QVariant expected;
  } cases[] = {
      {item("panel_friends_badge"), "radius", 10},
      {item("panel_friends_badge"), "height", 20},
      {item("panel_friends_badge"), "border.width", 1},
      {item("panel_friends_badge_text"), "color", QColor(colors::kBlueLight)},
      {item("panel_friends_badge_text"), "font.pixelSize", 11},
      {item("panel_friends_badge_text"), "font.weight", 700},
      {item("panel_friends_badge_text"), "height", 20},
      {item("panel_friends_badge_text"), "x", 8},
      {item("panel_pending_badge"), "color",
       QColor::fromRgba(colors::with_alpha(colors::kAmber, 0x21))},
      {item("panel_pending_badge"), "radius", 10},
      {item("panel_pending_badge_text"), "color", QColor(colors::kAmber)},
      {item("panel_pending_badge_text"), "font.pixelSize", 11},
      {item("panel_pending_badge_text"), "font.weight", 700},
      {item("copy_friend_code_button"), "radius", 6},
      {item("copy_friend_code_button"), "width", 110},
      {item("copy_friend_code_button"), "height", 32},
      {item("copy_friend_code_slot"), "y", 12},
      {item("copy_friend_code_button_label"), "text", QStringLiteral("Copiar Código")},
      {item("copy_friend_code_button_label"), "color", QColor(colors::kWhite)},
      {item("copy_friend_code_button_label"), "font.pixelSize", 11},
      {item("copy_friend_code_button_label"), "font.weight", 700},
      {item("friend_request_status_line"), "font.pixelSize", 11},
      {item("friend_request_status_line"), "font.weight", 700},
      {item("friend_request_status_line"), "horizontalAlignment", Qt::AlignHCenter},
      {item("offline_banner"), "color", QColor(colors::kHover)},
      {item("offline_banner"), "border.color", QColor(colors::kBorderStrong)},
      {item("offline_banner"), "border.width", 1},
      {item("offline_banner"), "radius", 8},
      {item("offline_banner"), "width", 580},
      {item("offline_banner"), "height", 52},
      {item("offline_banner_title"), "color", QColor(colors::kWhite)},
      {item("offline_banner_title"), "font.pixelSize", 12},
      {item("offline_banner_title"), "font.weight", 800},
      {item("offline_banner_title"), "width", 444},
      {item("offline_banner_subtitle"), "width", 444},
      {item("offline_banner_subtitle"), "color", QColor(colors::kIdle)},
      {item("offline_banner_subtitle"), "font.pixelSize", 10},
      {item("offline_banner_subtitle"), "font.weight", 400},
      {item("go_online_button"), "x", 470},
      {item("go_online_button"), "y", 11},
      {item("go_online_button"), "width", 96},
      {item("go_online_button"), "height", 30},
      {item("go_online_button"), "radius", 5},
      {item("go_online_button_label"), "text", QStringLiteral("Ficar Online")},
      {item("go_online_button_label"), "font.pixelSize", 11},
      {item("go_online_button_label"), "font.weight", 700},
      {child(rows[0], "friend_row_tag"), "text", QStringLiteral("#10002")},
      {child(rows[0], "friend_row_tag"), "color", QColor(colors::kBlueLight)},
      {child(rows[0], "friend_row_tag"), "font.pixelSize", 10},
      {child(rows[0], "friend_row_tag"), "font.weight", 700},
      {child(rows[0], "friend_row_unread"), "color", QColor(colors::kRed)},
      {child(rows[0], "friend_row_unread"), "radius", 9},
      {child(rows[0], "friend_row_unread"), "height", 18},
      {child(rows[0], "friend_row_unread_text"), "text", QStringLiteral("1 nova(s)")},
      {child(rows[0], "friend_row_unread_text"), "color", QColor(colors::kWhite)},
      {child(rows[0], "friend_row_unread_text"), "font.pixelSize", 9},
      {child(rows[0], "friend_row_unread_text"), "font.weight", 800},
      {child(rows[0], "friend_row_unread_text"), "x", 6},
      {child(rows[0], "request_accept"), "width", 72},
      {child(rows[0], "request_accept"), "height", 28},
      {child(rows[0], "request_accept"), "radius", 5},
      {child(rows[0], "request_accept_label"), "font.pixelSize", 10},
      {child(rows[0], "request_accept_label"), "font.weight", 800},
      {child(rows[0], "request_decline"), "x", 78},
      {child(rows[0], "request_decline"), "radius", 5},
      {child(rows[0], "request_decline_label"), "font.weight", 800},
      {child(rows[0], "request_block"), "x", 156},
      {child(rows[0], "request_block"), "y", 0},
      {child(rows[0], "request_block"), "height", 26},
      {child(rows[0], "request_block"), "radius", 4},
      {child(rows[0], "request_block_label"), "font.pixelSize", 10},
      {child(rows[0], "request_block_label"), "font.weight", 800},
      {child(rows[1], "friend_profile_button"), "width", 60},
      {child(rows[1], "friend_profile_button"), "border.width", 1},
      {child(rows[1], "friend_profile_button_label"), "color", QColor(colors::kBlueLight)},
      {child(rows[1], "friend_profile_button_label"), "font.pixelSize", 11},
      {child(rows[1], "friend_profile_button_label"), "font.weight", 700},
      {child(rows[1], "friend_chat_button"), "width", 82},
      {child(rows[1], "friend_chat_button_label"), "font.weight", 700},
      {child(rows[1], "friend_remove_button"), "width", 26},
      {child(rows[1], "friend_remove_button"), "height", 26},
      {child(rows[1], "friend_remove_button"), "radius", 4},
      {child(rows[1], "friend_remove_button_label"), "font.pixelSize", 11},
      {child(rows[1], "friend_remove_button_label"), "font.weight", 800},
      {item("blocked_users_header"), "height", 30},
      {item("blocked_users_header"), "radius", 5},
      {item("blocked_users_header"), "width", 580},
      {item("blocked_users_header_text"), "color", QColor(colors::kIdle)},
      {item("blocked_users_header_text"), "font.pixelSize", 11},
      {item("blocked_users_header_text"), "font.weight", 700},
      {item("blocked_users_header_text"), "x", 10},
      {item("blocked_users_list"), "spacing", 4},
      {item("blocked_user_row"), "color", QColor(colors::kBar)},
      {item("blocked_user_row"), "border.color", QColor(colors::kBorder)},
      {item("blocked_user_row"), "border.width", 1},
      {item("blocked_user_row"), "radius", 5},
      {item("blocked_user_name"), "color", QColor(colors::kLight)},
      {item("blocked_user_name"), "font.pixelSize", 12},
      {item("blocked_user_name"), "height", 38},
      {item("blocked_user_name"), "x", 10},
      {item("unblock_button"), "x", 580 - 8 - 92},
      {item("unblock_button"), "y", 6},
      {item("unblock_button"), "width", 92},
      {item("unblock_button"), "height", 26},
      {item("unblock_button"), "radius", 5},
      {item("unblock_button_label"), "color", QColor(colors::kLight)},
      {item("unblock_button_label"), "font.pixelSize", 10},
      {item("unblock_button_label"), "font.weight", 700},
  };
  for (const auto& c : cases) {
    // Texts take their own branch. The numeric comparison in check would turn two unlike words
    // into 0 on both sides and find them equal.
    if (c.expected.metaType() == QMetaType::fromType<QString>()) {
      ASSERT_NE(c.element, nullptr) << c.property;
      EXPECT_EQ(h::text_of(c.element), c.expected.toString());
    } else {
      check(c.element, c.property, c.expected);
    }
  }
  // The labels alone speak, each with its own text.
  for (auto* label : {item("copy_friend_code_button_label"), item("go_online_button_label"),
                      child(rows[0], "friend_row_tag"), child(rows[0], "friend_row_unread_text"),
                      child(rows[0], "request_block_label"), item("unblock_button_label")}) {
    // The label is what a screen reader announces, with exactly the text shown. The rectangles
    // around it, tested next, are not exposed, so that one control does not appear twice.
    EXPECT_EQ(h::accessible_role(label), QAccessible::StaticText)
        << label->objectName().toStdString();
    EXPECT_EQ(h::accessible_text(label), h::text_of(label));
  }
  for (auto* body : {item("copy_friend_code_button"), item("offline_banner"),
                     child(rows[0], "friend_row_unread"), item("blocked_user_row")})
    EXPECT_FALSE(h::is_accessible(body)) << body->objectName().toStdString();

  // Hover rules: background idle and hovered, label idle and hovered.
  const struct {
    QQuickItem* button;
    const char* idle;
    const char* hover;
    const char* label_idle;
    const char* label_hover;
  } hovers[] = {
      {item("copy_friend_code_button"), colors::name<colors::kBlueDark>,
       colors::name<colors::kBlueDark>, colors::name<colors::kWhite>, colors::name<colors::kWhite>},
      {item("go_online_button"), colors::name<colors::kBlueDark>, colors::name<colors::kBlueDark>,
       colors::name<colors::kWhite>, colors::name<colors::kWhite>},
      {child(rows[0], "request_accept"), colors::name<colors::kGreenDark>,
       colors::name<colors::kGreenDark>, colors::name<colors::kWhite>,
       colors::name<colors::kWhite>},
      {child(rows[0], "request_decline"), colors::name<colors::kRedDark>,
       colors::name<colors::kRed>, colors::name<colors::kWhite>, colors::name<colors::kWhite>},
      {child(rows[0], "request_block"), kNoFill, colors::name<colors::kRedA33>,
       colors::name<colors::kMuted>, colors::name<colors::kRed>},
      {child(rows[1], "friend_profile_button"), colors::name<colors::kHover>,
       colors::name<colors::kLine>, colors::name<colors::kBlueLight>,
       colors::name<colors::kBlueLight>},
      {child(rows[1], "friend_chat_button"), colors::name<colors::kBlueDark>,
       colors::name<colors::kBlueDark>, colors::name<colors::kWhite>, colors::name<colors::kWhite>},
      {child(rows[1], "friend_remove_button"), kNoFill, colors::name<colors::kRedA33>,
       colors::name<colors::kMuted>, colors::name<colors::kRed>},
  };
  const auto same = [](QColor a, QColor b) { return a.rgba() == b.rgba(); };
  for (const auto& c : hovers) {
    ASSERT_NE(c.button, nullptr);
    SCOPED_TRACE(c.button->objectName().toStdString());
    // The search starts at the button because request_block_label and its like exist once in each
    // row of that kind.
    auto* label = child(c.button, (c.button->objectName() + "_label").toUtf8().constData());
    ASSERT_NE(label, nullptr);
    // Moves the pointer off the button hovered in the pass before, so that each button starts from
    // its idle look.
    h::hover_away(win->window(), {600, 300});
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(c.button), QColor(c.idle)); }));
    EXPECT_EQ(h::color_of(label).rgba(), QColor(c.label_idle).rgba());
    EXPECT_EQ(c.button->property("fade").toInt(), 120);
    h::hover(c.button);
    EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(c.button), QColor(c.hover)); }));
    EXPECT_EQ(h::color_of(label).rgba(), QColor(c.label_hover).rgba());
  }
  // The profile button's border follows the pointer too; the blocked users header lightens.
  EXPECT_EQ(h::color_of(child(rows[1], "friend_profile_button"), "border.color").rgba(),
            QColor(colors::kBorderStrong).rgba());
  // The idle border is read first, while the pointer is on another button, the last one from the
  // loop.
  h::hover(child(rows[1], "friend_profile_button"));
  EXPECT_TRUE(h::wait_until([&] {
    return same(h::color_of(child(rows[1], "friend_profile_button"), "border.color"),
                QColor(colors::kBlue));
  }));
  auto* toggle = item("blocked_users_header");
  EXPECT_EQ(toggle->property("fade").toInt(), 120);
  h::hover(toggle);
  EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(toggle), QColor(colors::kHover)); }));
  h::hover_away(win->window(), {600, 300});
  EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(toggle), QColor(Qt::transparent)); }));
  // The unblock button, once the list has scrolled to it.
  QMetaObject::invokeMethod(item("friends_scroll"), "positionViewAtEnd");
  h::polish();
  auto* unblock = item("unblock_button");
  // The jump to the end has moved the rows under the pointer, so it is taken away again before the
  // idle colour is awaited.
  h::hover_away(win->window(), {600, 300});
  EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(unblock), QColor(colors::kLine)); }));
  EXPECT_EQ(unblock->property("fade").toInt(), 120);
  h::hover(unblock);
  EXPECT_TRUE(h::wait_until([&] { return same(h::color_of(unblock), QColor(colors::kPressed)); }));
  EXPECT_EQ(h::color_of(item("unblock_button_label")).rgba(), QColor(colors::kLight).rgba());
}

TEST_F(SidePanel, AddFriendSendsTheRawTextAndTheStatusLineShowsTheOutcome) {
  open();
  auto* field = item("add_friend_field");
  auto* button = item("add_friend_button");
  EXPECT_EQ(field->property("placeholder_text").toString(),
            QStringLiteral("Digite o Friend Code (#10002) ou @username do amigo..."));
  // The button starts at 444 and is 130 wide, so it ends at 574 and leaves 6 px of the row's 580
  // free at the right.
  EXPECT_DOUBLE_EQ(field->width(), 426);
  EXPECT_DOUBLE_EQ(h::scene_rect(button).x() - h::scene_rect(item("add_friend_row")).x(), 444);
  // With nothing typed, neither the button nor Enter may raise a request or bring up the status
  // line.
  h::click(button);
  h::click(field);
  QTest::keyClick(win->window(), Qt::Key_Return);
  h::polish();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(item("friend_request_status_line"), nullptr);

  struct Case {
    QString typed;
    bool by_enter;
  };
  // Three blanks count as text and are passed on as they are; only a truly empty field sends
  // nothing. The cases also alternate between Enter and the button, so both ways to send are
  // covered.
  for (const Case& c : {Case{"   ", false}, Case{"#10002", true}, Case{"@bruno", false}}) {
    // The click in each pass puts the focus back into the field, where type_text needs it.
    h::click(field);
    type_text(win->window(), c.typed);
    if (c.by_enter)
      QTest::keyClick(win->window(), Qt::Key_Return);
    else
      h::click(button);
    // Read before the callback is waited for: the field is emptied by the act of sending and does
    // not depend on what the handler does.
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(raised(1), std::vector<std::string>{"request [" + c.typed.toStdString() + "]"});
  }

  const double list_before = item("friends_scroll")->height();
  win->side_panel().set_friend_request_status("Enviando pedido de amizade...");
  h::polish();
  auto* line = item("friend_request_status_line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(h::text_of(line), QStringLiteral("Enviando pedido de amizade..."));
  EXPECT_EQ(h::accessible_text(line), QStringLiteral("Enviando pedido de amizade..."));
  EXPECT_EQ(h::color_of(line), QColor(colors::kBlueLight));
  EXPECT_DOUBLE_EQ(line->width(), 580);
  EXPECT_DOUBLE_EQ(item("friends_scroll")->height(), list_before - line->height() - 14);
  // An empty text removes the item altogether instead of leaving a blank line, as the null lookup
  // shows.
  win->side_panel().set_friend_request_status("");
  h::polish();
  EXPECT_EQ(item("friend_request_status_line"), nullptr);
}

// "Ficar Online" only asks; the banner follows the effective status the handler posts.
TEST_F(SidePanel, OfflineBannerAsksToGoOnlineAndFollowsTheStatus) {
  // Set before the panel opens, so the banner is there from the start.
  win->set_presence_status("offline");
  open();
  ASSERT_NE(item("offline_banner"), nullptr);
  EXPECT_EQ(h::text_of(item("offline_banner_title")), QStringLiteral("Você está no Modo Offline"));
  EXPECT_EQ(h::text_of(item("offline_banner_subtitle")),
            QStringLiteral("A presença social e a lista de amigos estão desativadas."));
  h::click(item("go_online_button"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"status online"});
  // The fixture's handler only records the wish and posts no new status, so the banner has to
  // stay.
  EXPECT_NE(item("offline_banner"), nullptr);
  // The status is matched exactly. "Offline" with a capital and "offline " with a trailing blank
  // do not bring the banner up, and neither does "invisible".
  for (const char* s : {"online", "in_game", "away", "invisible", "Offline", "offline "}) {
    win->set_presence_status(s);
    h::polish();
    EXPECT_EQ(item("offline_banner"), nullptr) << s;
  }
  win->set_presence_status("offline");  // a later switch to offline brings it back
  h::polish();
  EXPECT_NE(item("offline_banner"), nullptr);
}

// Every relation and presence: the status line, its colour, the avatar ring, the height, the
// border and the actions the row offers.
TEST_F(SidePanel, RowsShowEachRelationAndPresence) {
  // One row per combination. Colours are held as names and turned into QColor at the comparison;
  // the name in actions is both the component that must exist and, by exclusion, the one that must
  // not.
  struct Case {
    std::string relation, status, rich;
    const char* line;
    const char* colour;
    const char* ring;
    double height;
    const char* actions;  // object name of the action component, or nullptr
  };
  // A pending relation fixes the status line whatever the presence: the incoming request is
  // "in_game" with a rich text and still shows the request line, though its ring is green. For a
  // friend the rich text comes first, then the game's title, then the word for the presence, so
  // "invisible" with "Explorando" shows that text in the muted colour. "In_game" with a capital is
  // unknown and counts as offline. An empty relation shows its presence but offers no actions.
  const Case cases[] = {
      {"pending_incoming", "in_game", "Hospedando", "Pedido de amizade recebido",
       colors::name<colors::kAmber>, colors::name<colors::kGreen>, 64, "friend_request_actions"},
      {"pending_outgoing", "online", "", "Pedido enviado • Aguardando resposta",
       colors::name<colors::kBlueLight>, colors::name<colors::kBlue>, 52, nullptr},
      {"pending_outgoing", "offline", "", "Pedido enviado • Aguardando resposta",
       colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>, 52, nullptr},
      {"accepted", "invisible", "Explorando", "Explorando", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>, 52, "friend_actions"},
      {"accepted", "in_game", "", "Jogando Nebula Drift", colors::name<colors::kGreen>,
       colors::name<colors::kGreen>, 52, "friend_actions"},
      {"accepted", "online", "", "Online", colors::name<colors::kBlueLight>,
       colors::name<colors::kBlue>, 52, "friend_actions"},
      {"accepted", "away", "", "Ausente", colors::name<colors::kAmber>,
       colors::name<colors::kAmber>, 52, "friend_actions"},
      {"accepted", "In_game", "", "Offline", colors::name<colors::kMuted>,
       colors::name<colors::kBorderStrong>, 52, "friend_actions"},
      {"", "online", "", "Online", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>,
       52, nullptr},
  };
  open();
  // Nothing has been put into the model yet, so the hint for an empty list must be there; the loop
  // then expects it gone with the first row.
  ASSERT_NE(item("empty_friends_hint"), nullptr);
  EXPECT_EQ(h::text_of(item("empty_friends_title")),
            QStringLiteral("Nenhum amigo adicionado ainda."));
  for (const auto& c : cases) {
    auto f = relation("u1", c.relation, c.status, c.rich);
    // The game is set in all cases, but its title may show only for the friend who is "in_game"
    // without a rich text. The "online" and "away" rows prove that a title alone does not change
    // the line.
    f.current_game_id = "nebula-drift";
    f.current_game_title = "Nebula Drift";
    friends->set_rows({f});
    h::polish();
    EXPECT_EQ(item("empty_friends_hint"), nullptr);
    auto* row = item("friend_row");
    ASSERT_NE(row, nullptr);
    auto* status = child(row, "friend_row_status");
    EXPECT_EQ(h::text_of(status), QString::fromUtf8(c.line)) << c.relation << c.status;
    EXPECT_EQ(h::color_of(status), QColor(c.colour)) << c.relation << c.status;
    EXPECT_EQ(h::color_of(child(row, "friend_row_avatar"), "border.color"), QColor(c.ring))
        << c.status;
    // A received request is 64 px high and the other rows 52; it is also the one with the amber
    // border.
    EXPECT_DOUBLE_EQ(row->height(), c.height) << c.relation;
    EXPECT_EQ(h::color_of(row, "border.color"),
              QColor(c.relation == "pending_incoming" ? colors::name<colors::kAmberA45>
                                                      : colors::name<colors::kBorder>));
    // Both components are looked for in each case, so a row with the wrong kind of actions fails
    // as well as one with none. The null test comes first because a string_view must not be
    // compared with a null pointer.
    for (const char* name : {"friend_request_actions", "friend_actions"})
      EXPECT_EQ(child(row, name) != nullptr, c.actions && std::string_view(name) == c.actions)
          << c.relation << " " << name;
    // The actions stand at the row's right end, as high as the row, every button flush with
    // the row's top.
    if (c.actions) {
      const QRectF r = h::scene_rect(row);
      const QRectF bar = h::scene_rect(child(row, c.actions));
      EXPECT_EQ(bar.y(), r.y()) << c.relation << c.status;
      EXPECT_EQ(bar.height(), r.height()) << c.relation << c.status;
      EXPECT_EQ(bar.right(), r.right() - 12) << c.relation << c.status;
      const bool incoming = std::string_view(c.actions) == "friend_request_actions";
      // The buttons to check depend on the component: three for a request, four for a friend. Join
      // and invite are left out, as they come and go with the presence and hosting.
      const std::vector<const char*> buttons =
          incoming ? std::vector<const char*>{"request_accept", "request_decline", "request_block"}
                   : std::vector<const char*>{"friend_profile_button", "friend_chat_button",
                                              "friend_remove_button", "friend_block_button"};
      for (const char* b : buttons) EXPECT_EQ(h::scene_rect(child(row, b)).y(), r.y()) << b;
    }
    // Only a friend's row opens the conversation.
    h::click(row, {30, 10});
    // Takes the pointer off the row before the next case reads its border colour.
    h::hover_away(win->window());
    if (c.relation == "accepted") {
      EXPECT_EQ(raised(1), std::vector<std::string>{"chat u1"});
    }
    h::polish();
    // After the friend's one call has been taken, the log has to be empty. For the other relations
    // this is the proof that the click did nothing.
    EXPECT_TRUE(std::exchange(calls, {}).empty()) << c.relation;
  }
  // The tag and the unread badge follow the name.
  auto f = relation("u1", "accepted", "online");
  f.account_id = 10002;
  f.unread_count = 25;
  friends->set_rows({f});
  h::polish();
  auto* row = item("friend_row");
  EXPECT_EQ(h::text_of(child(row, "friend_row_tag")), QStringLiteral("#10002"));
  EXPECT_EQ(h::text_of(child(row, "friend_row_unread_text")), QStringLiteral("25 nova(s)"));
  // Only the order from left to right is fixed here, name, tag, then unread pill, since the width
  // of the name depends on its text.
  EXPECT_LT(h::scene_rect(child(row, "friend_row_name")).right(),
            h::scene_rect(child(row, "friend_row_tag")).x());
  EXPECT_LT(h::scene_rect(child(row, "friend_row_tag")).right(),
            h::scene_rect(child(row, "friend_row_unread")).x());
  // An account id of 0 removes the tag and an unread count of 0 the pill. The row pointer from
  // above is used again after set_rows, so this part relies on the delegate being kept when one
  // row takes the place of one row.
  f.account_id = 0;
  f.unread_count = 0;
  friends->set_rows({f});
  h::polish();
  EXPECT_EQ(child(row, "friend_row_tag"), nullptr);
  EXPECT_EQ(child(row, "friend_row_unread"), nullptr);
}

// One block slot for the whole panel: arming a row disarms the other; the second click blocks.
TEST_F(SidePanel, RequestAnswersAndTheTwoClickBlock) {
  // The first row offers the block button of a request and the second that of a friend, so the
  // shared slot is tested across both kinds.
  friends->set_rows(
      {relation("ana", "pending_incoming", "online"), relation("beto", "accepted", "online")});
  open();
  auto rows = items("friend_row");
  ASSERT_EQ(rows.size(), 2);
  h::click(child(rows[0], "request_accept"));
  // The answer carries the friendship id "fr-ana", whereas the block further down carries the user
  // id "ana".
  EXPECT_EQ(raised(1), std::vector<std::string>{"respond fr-ana accept"});
  h::click(child(rows[0], "request_decline"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"respond fr-ana decline"});
  // Accept 72, gap 6, decline 72, gap 6 and the block button at 26 make 182.
  EXPECT_DOUBLE_EQ(child(rows[0], "friend_request_actions")->width(), 182);

  auto* a = child(rows[0], "request_block");
  auto* b = child(rows[1], "friend_block_button");
  // The first click only arms: no call is raised, and the button widens from 26 to 118 to hold the
  // confirmation text.
  h::click(a);
  h::polish();
  EXPECT_TRUE(calls.empty());
  EXPECT_DOUBLE_EQ(a->width(), 118);
  EXPECT_EQ(h::text_of(child(a, "request_block_label")), QStringLiteral("Confirmar bloqueio"));
  EXPECT_TRUE(h::wait_until([&] { return h::color_of(a) == QColor(colors::kRedDark); }));
  // The bar grows with the armed button, 156 + 118 = 274, so the buttons before it keep their
  // places.
  EXPECT_DOUBLE_EQ(child(rows[0], "friend_request_actions")->width(), 274);
  h::click(b);  // arms beto, disarms ana
  h::polish();
  EXPECT_DOUBLE_EQ(a->width(), 26);
  EXPECT_EQ(h::text_of(child(a, "request_block_label")), QStringLiteral("⛔"));
  EXPECT_DOUBLE_EQ(b->width(), 118);
  h::click(a);  // arms ana again instead of blocking
  h::polish();
  EXPECT_TRUE(calls.empty());
  h::click(a);
  EXPECT_EQ(raised(1), std::vector<std::string>{"block ana"});
  // Blocking also clears the slot. Without that the next single click on this button would block
  // at once.
  EXPECT_DOUBLE_EQ(a->width(), 26);
  // The armed slot survives a switch to the conversation and back, not a new panel.
  h::click(b);
  // The other view replaces the friends view, so the rows are fetched again afterwards; the
  // pointers a and b must not be used from here on.
  win->side_panel().set_side_panel_view(1);
  h::polish();
  win->side_panel().set_side_panel_view(0);
  ASSERT_TRUE(h::wait_until([&] { return items("friend_row").size() == 2; }));
  EXPECT_DOUBLE_EQ(child(items("friend_row")[1], "friend_block_button")->width(), 118);
  win->side_panel().set_friends_panel_visible(false);
  open();
  // A width of 26 shows the button disarmed: hiding the panel has dropped the slot that the change
  // of view kept.
  EXPECT_DOUBLE_EQ(child(items("friend_row")[1], "friend_block_button")->width(), 26);
}

TEST_F(SidePanel, FriendActionsRaiseTheirCallbacks) {
  // Being in a game, hosting and having a game id together bring up the join button, which passes
  // that id on.
  auto host = relation("bruno", "accepted", "in_game", "Hospedando um mundo");
  host.is_hosting = true;
  host.current_game_id = "nebula-drift";
  friends->set_rows({host});
  open();
  auto* row = item("friend_row");
  struct Case {
    const char* button;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"friend_chat_button", {"chat bruno"}},
      {"friend_remove_button", {"remove bruno"}},
      {"join_friend_button", {"join bruno nebula-drift"}},
  };
  for (const auto& c : cases) {
    h::click(child(row, c.button));
    // The number of calls to wait for comes from the expected vector, so a row with more entries
    // needs no other change.
    EXPECT_EQ(raised(c.expected.size()), c.expected) << c.button;
  }
  // Join and invite by the row's presence and the user's own hosting.
  struct Gate {
    std::string status;
    bool is_hosting, hosting_world;
    bool join, invite;
  };
  // Join appears for the friend who is in a game and hosting; "online" with hosting set does not
  // bring it up. Invite appears when the user hosts and the friend is "in_game" or "online", and
  // not for one who is offline.
  const Gate gates[] = {{"in_game", true, false, true, false},
                        {"in_game", false, true, false, true},
                        {"online", true, true, false, true},
                        {"offline", true, true, false, false},
                        {"away", false, false, false, false}};
  for (const auto& g : gates) {
    auto f = relation("bruno", "accepted", g.status);
    f.is_hosting = g.is_hosting;
    friends->set_rows({f});
    // Hosting is a state of the window, not of a row, so the existing row has to add or drop its
    // invite button when this changes.
    win->set_hosting_world(g.hosting_world);
    h::polish();
    EXPECT_EQ(child(row, "join_friend_button") != nullptr, g.join) << g.status;
    EXPECT_EQ(child(row, "invite_friend_button") != nullptr, g.invite) << g.status;
  }
  win->set_hosting_world(true);
  friends->set_rows({relation("bruno", "accepted", "online")});
  h::polish();
  h::click(child(row, "invite_friend_button"));
  // The id and the name are both "bruno" because relation() uses one string for them; the order in
  // the log is id, then name.
  EXPECT_EQ(raised(1), std::vector<std::string>{"invite bruno bruno"});

  // "Perfil": the panel closes first, then page 3, then the profile.
  win->set_current_page(1);
  h::click(child(row, "friend_profile_button"));
  // Three things are fixed at once: the order of the two calls, that no third call came, and that
  // page 3 was already current when the profile callback ran, although page 1 was set just before.
  EXPECT_EQ(raised(2), (std::vector<std::string>{"close", "profile bruno page 3"}));
  EXPECT_EQ(win->get_current_page(), 3);
  EXPECT_EQ(item("panel_card"), nullptr);
}

TEST_F(SidePanel, BlockedUsersFoldAndUnblock) {
  open();
  // Without blocked users there is no section at all, not even a header with a count of 0.
  EXPECT_EQ(item("blocked_users_header"), nullptr);
  // The first value of a row is the text to show, the second the id that the unblock callback
  // receives.
  blocked->set_rows({{"@davi", "id-davi"}, {"Eva (@eva)", "id-eva"}});
  h::polish();
  auto* header = item("blocked_users_header_text");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(h::text_of(header), QStringLiteral("▸ Usuários bloqueados (2)"));
  // Folded, the list does not exist, rather than being there and hidden. Its presence serves below
  // as the test for the unfolded state.
  EXPECT_EQ(item("blocked_users_list"), nullptr);
  h::click(item("blocked_users_header"));
  h::polish();
  EXPECT_EQ(h::text_of(header), QStringLiteral("▾ Usuários bloqueados (2)"));
  // The section stands at the end of the friends list, so unfolding it can put the new rows below
  // the visible part, where a click would miss them.
  wheel_list_to_end();
  auto rows = items("blocked_user_row");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(h::text_of(child(rows[1], "blocked_user_name")), QStringLiteral("⛔ Eva (@eva)"));
  EXPECT_DOUBLE_EQ(rows[1]->height(), 38);
  EXPECT_DOUBLE_EQ(h::scene_rect(rows[1]).y(), h::scene_rect(rows[0]).bottom() + 4);
  h::click(child(rows[1], "unblock_button"));
  // The call carries the id, not the name shown. Clicking the second row also shows that the row's
  // own id is used and not the first one's.
  EXPECT_EQ(raised(1), std::vector<std::string>{"unblock id-eva"});
  // Unfolded survives the conversation and back; a new panel starts folded.
  win->side_panel().set_side_panel_view(1);
  // The conversation has to be laid out once before the way back, so that the friends view is
  // really left in between.
  h::polish();
  win->side_panel().set_side_panel_view(0);
  ASSERT_TRUE(h::wait_until([&] { return item("blocked_users_list") != nullptr; }));
  win->side_panel().set_friends_panel_visible(false);
  open();
  EXPECT_EQ(item("blocked_users_list"), nullptr);
}

TEST_F(SidePanel, ConversationHeaderFollowsOnePresenceTable) {
  // Set before the panel opens, so the first layout of the header already has the name and the
  // letter.
  win->side_panel().set_chat_friend_name("Bruno");
  win->side_panel().set_chat_friend_initial("B");
  open(1);
  EXPECT_EQ(h::text_of(item("chat_friend_name")), QStringLiteral("Bruno"));
  EXPECT_EQ(h::text_of(item("chat_avatar_letter")), QStringLiteral("B"));
  struct Case {
    const char* status;
    const char* text;
    const char* colour;
    const char* ring;
  };
  // Text, text colour and ring all follow from the one status. "busy" is not in the table and gets
  // the looks of "offline"; "online" is the row in which text and ring differ, kBlueLight against
  // kBlue.
  const Case cases[] = {
      {"in_game", "Em Jogo", colors::name<colors::kGreen>, colors::name<colors::kGreen>},
      {"online", "Online", colors::name<colors::kBlueLight>, colors::name<colors::kBlue>},
      {"away", "Ausente", colors::name<colors::kAmber>, colors::name<colors::kAmber>},
      {"offline", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>},
      {"busy", "Offline", colors::name<colors::kMuted>, colors::name<colors::kBorderStrong>}};
  for (const auto& c : cases) {
    win->side_panel().set_chat_friend_status(c.status);
    h::polish();
    EXPECT_EQ(h::text_of(item("chat_friend_status")), QString::fromUtf8(c.text)) << c.status;
    EXPECT_EQ(h::color_of(item("chat_friend_status")), QColor(c.colour)) << c.status;
    EXPECT_EQ(h::color_of(item("chat_avatar"), "border.color"), QColor(c.ring)) << c.status;
  }
  // No account id has been set for the friend so far, so this has to come before the setter below.
  EXPECT_EQ(item("chat_friend_code_tag"), nullptr);
  win->side_panel().set_chat_friend_account_id(1002);
  h::polish();
  EXPECT_EQ(h::text_of(item("chat_friend_code_tag")), QStringLiteral("#1002"));
  EXPECT_DOUBLE_EQ(h::scene_rect(item("chat_friend_code_tag")).x(),
                   h::scene_rect(item("chat_friend_name")).right() + 6);
  // A code that is not above 0 shows no tag, as in the chat window.
  win->side_panel().set_chat_friend_account_id(-3);
  h::polish();
  EXPECT_EQ(item("chat_friend_code_tag"), nullptr);
  // Brings the tag back, so the geometry is measured with a complete header.
  win->side_panel().set_chat_friend_account_id(1002);
  h::polish();
  // Geometry: back button, avatar and texts along the header, the bar at the bottom.
  const QRectF card = h::scene_rect(item("panel_card"));
  const QRectF back = h::scene_rect(item("chat_back_button"));
  EXPECT_EQ(back.size(), QSizeF(84, 32));
  EXPECT_DOUBLE_EQ(back.x() - card.x(), 16);
  // The back button is 84 wide, so 96 from its left edge means a gap of 12 before the avatar.
  EXPECT_DOUBLE_EQ(h::scene_rect(item("chat_avatar")).x() - back.x(), 96);
  EXPECT_DOUBLE_EQ(h::scene_rect(item("chat_close_button")).right(), card.right() - 16);
  const QRectF bar = h::scene_rect(item("chat_input_bar"));
  EXPECT_DOUBLE_EQ(bar.height(), 52);
  // The input bar keeps the same 16 px from the card's lower edge that the header's buttons keep
  // at its sides.
  EXPECT_DOUBLE_EQ(bar.bottom(), card.bottom() - 16);
  EXPECT_EQ(h::scene_rect(item("chat_send_button")).size(), QSizeF(84, 36));
  EXPECT_DOUBLE_EQ(item("chat_message_field")->height(), 38);

  h::click(item("chat_back_button"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"back"});
  h::click(item("chat_close_button"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"close"});
  EXPECT_EQ(win->side_panel().get_side_panel_view(),
            1);  // the next opening shows the conversation again
}

TEST_F(SidePanel, ConversationLoadsShowsBubblesAndSends) {
  win->side_panel().set_chat_friend_name("Bruno");
  win->side_panel().set_chat_friend_id("id-bruno");
  // Loading is set while there are no messages, so both states could apply; the loading text has
  // to win and the empty state to be absent.
  win->side_panel().set_chat_loading(true);
  open(1);
  EXPECT_EQ(h::text_of(item("chat_loading_text")),
            QStringLiteral("Carregando histórico de conversa..."));
  EXPECT_EQ(item("chat_empty_state"), nullptr);
  win->side_panel().set_chat_loading(false);
  h::polish();
  // With loading over and still no rows, the empty state takes its place and names the friend.
  EXPECT_EQ(item("chat_loading_state"), nullptr);
  EXPECT_EQ(h::text_of(item("chat_empty_title")), QStringLiteral("Início da conversa com Bruno"));
  EXPECT_EQ(h::text_of(item("chat_empty_text")),
            QStringLiteral("Envie uma mensagem abaixo para combinar jogatinas!"));

  // A long message of the friend among short ones of both sides.
  messages->set_rows({message("oi", "10:10", true),
                      message(std::string(600, 'x') + " fim", "10:11", false),
                      message("bora?", "10:12", true)});
  // Rows are created after the model has changed, so their number is waited for before any of them
  // is measured.
  ASSERT_TRUE(h::wait_until([&] { return items("chat_message_row").size() == 3; }));
  h::polish();
  EXPECT_EQ(item("chat_empty_state"), nullptr);
  auto* view = item("chat_message_scroll");
  const QRectF viewport = h::scene_rect(view);
  const auto rows = items("chat_message_row");
  // The friend's long message wraps in a 440 px bubble at the left, with a border.
  auto* bubble = h::find_item(rows[1], QStringLiteral("chat_friend_bubble"));
  ASSERT_NE(bubble, nullptr);
  EXPECT_DOUBLE_EQ(bubble->width(), 440);
  // Both sides keep 8 px from the viewport's edge, the friend's bubble at the left and the user's,
  // further down, at the right.
  EXPECT_DOUBLE_EQ(h::scene_rect(bubble).x(), viewport.x() + 8);
  EXPECT_EQ(h::color_of(bubble, "border.color"), QColor(colors::kBorderStrong));
  EXPECT_GT(child(rows[1], "chat_message_content")->property("lineCount").toInt(), 1);
  EXPECT_EQ(h::color_of(child(rows[1], "chat_message_time")), QColor(colors::kMuted));
  // The user's short message: blue, at the right end, as wide as its text, the time at the end.
  auto* own = h::find_item(rows[0], QStringLiteral("chat_own_bubble"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(h::color_of(own), QColor(colors::kBlue));
  EXPECT_DOUBLE_EQ(h::scene_rect(own).right(), viewport.right() - 8);
  // The bubble shrinks to a short text; only its right edge is fixed.
  EXPECT_LT(own->width(), 440);
  EXPECT_EQ(child(rows[0], "chat_message_time")->property("horizontalAlignment").toInt(),
            Qt::AlignRight);
  EXPECT_DOUBLE_EQ(h::scene_rect(rows[1]).y(), h::scene_rect(rows[0]).bottom() + 8);

  // Sending: raw text with the open friend's id, the field emptied; an empty field sends nothing.
  auto* field = item("chat_message_field");
  // The click gives the field the focus, so Enter really reaches it, and then the button is tried
  // with the field still empty.
  h::click(field);
  QTest::keyClick(win->window(), Qt::Key_Return);
  h::click(item("chat_send_button"));
  h::polish();
  EXPECT_TRUE(calls.empty());
  // The blanks around the word must arrive unchanged, since the log shows them between the
  // brackets.
  type_text(win->window(), "  oi  ");
  QTest::keyClick(win->window(), Qt::Key_Return);
  EXPECT_EQ(field->property("text").toString(), QString());
  EXPECT_EQ(raised(1), std::vector<std::string>{"send id-bruno [  oi  ]"});
  // Focus is taken again before the second message, which goes out by the button instead of Enter.
  h::click(field);
  type_text(win->window(), "bora?");
  h::click(item("chat_send_button"));
  EXPECT_EQ(raised(1), std::vector<std::string>{"send id-bruno [bora?]"});
}

// The history opens at its newest message, and a message that arrives while the view is at its
// end stays in view.
TEST_F(SidePanel, ConversationFollowsTheEnd) {
  win->side_panel().set_chat_friend_id("id-bruno");
  open(1);
  std::vector<ui::ChatMessageItem> history;
  // Forty messages, each with its text, its time and a gap of 8 px, run past a card that is at
  // most 620 px high. "mensagem 39" can therefore be in view only if the view stands at its end.
  // The sides alternate, even numbers being the user's own.
  for (int i = 0; i < 40; ++i)
    history.push_back(message("mensagem " + std::to_string(i), "10:00", i % 2 == 0));
  messages->set_rows(history);
  auto* view = item("chat_message_scroll");
  // True if a row with exactly this text lies wholly inside the view, within half a pixel for
  // rounding. Looking for the item alone would not do, because a list also keeps rows just outside
  // its visible part.
  auto shown = [&](const std::string& text) {
    for (auto* r : items("chat_message_row"))
      if (h::text_of(child(r, "chat_message_content")).toStdString() == text &&
          h::scene_rect(r).bottom() <= h::scene_rect(view).bottom() + 0.5 &&
          h::scene_rect(r).y() >= h::scene_rect(view).y() - 0.5)
        return true;
    return false;
  };
  ASSERT_TRUE(h::wait_until([&] { return shown("mensagem 39"); }));
  // Appended as a single row instead of replacing the history, while the wait above has made sure
  // that the view is at its end.
  messages->append(message("nova", "10:01", false));
  ASSERT_TRUE(h::wait_until([&] { return shown("nova"); }));
}

}  // namespace

namespace {

// The friends list torn down while its rows show every slot (the account tag, the unread badge,
// the request buttons, the action bar): no slot reads a row already gone (each read would be a
// QML type error). The rows go in each way they go in use: scrolled out of the view (only the
// rows on screen have delegates), their slots closed by a change of the row, the conversation
// view shown, the rows replaced or removed (a new account's list), the panel closed, the window
// destroyed.
TEST_F(SidePanel, ATornDownListReadsNoRowAlreadyGone) {
  enum class Teardown {
    scrolled_away,
    slots_gone,
    chat_view,
    rows_replaced,
    rows_removed,
    panel_closed,
    window_destroyed
  };
  // The ways run one after another in the same test and share the models, so each pass sets its
  // own rows afresh.
  for (const Teardown how :
       {Teardown::scrolled_away, Teardown::slots_gone, Teardown::chat_view, Teardown::rows_replaced,
        Teardown::rows_removed, Teardown::panel_closed, Teardown::window_destroyed}) {
    SCOPED_TRACE(static_cast<int>(how));
    // A pass that destroys the window leaves win empty. Building a new one here lets
    // window_destroyed stand anywhere in the list of ways.
    if (!win) {
      SetUp();
      // SetUp is called as a plain function here, so a failed assertion in it only returns from
      // it; without this check the test would go on with an empty win.
      if (HasFatalFailure()) return;
    }
    auto incoming = relation("req", "pending_incoming", "online");
    auto friend_row = relation("ana", "accepted", "in_game", "Hospedando");
    for (auto* f : {&incoming, &friend_row}) {
      // The comparison adds 1 for the second row, so the ids are 10002 and 10003. Both are above
      // 0, as is the unread count, which makes the tag and the pill exist in both rows.
      f->account_id = 10002 + static_cast<int>(f == &friend_row);
      f->unread_count = 3;
    }
    std::vector<ui::FriendItem> all{incoming, friend_row};
    if (how == Teardown::scrolled_away)
      for (int i = 0; i < 60; ++i) {
        // Sixty more rows alternate between requests and friends, beginning with a request, so the
        // rows leaving the view have both kinds of buttons.
        auto f =
            relation("f" + std::to_string(i), i % 2 ? "accepted" : "pending_incoming", "online");
        f.account_id = 20000 + i;
        f.unread_count = 2;
        all.push_back(f);
      }
    friends->set_rows(all);
    // Also puts the view back to the friends, which the pass after chat_view needs since the panel
    // is still open then.
    open();
    // The slots have to exist before they are torn down. Otherwise a pass without warnings would
    // say nothing.
    ASSERT_GE(items("friend_row_tag").size(), 2);
    ASSERT_FALSE(items("friend_request_actions").isEmpty());
    ASSERT_FALSE(items("friend_actions").isEmpty());

    // Created after the rows are up, so the check at the end is about the teardown and not about
    // building the panel.
    h::QmlWarnings warnings;
    switch (how) {
      case Teardown::rows_removed:
        friends->set_rows({});
        h::polish();
        EXPECT_TRUE(h::wait_until([&] { return items("friend_row_tag").isEmpty(); }));
        break;
      case Teardown::panel_closed:
        win->side_panel().set_friends_panel_visible(false);
        EXPECT_TRUE(h::wait_until([&] { return item("panel_card") == nullptr; }));
        break;
      case Teardown::window_destroyed:
        // The model stays alive in the fixture while the window and its delegates go, so the rows
        // vanish from the view without having been removed from the model.
        win.reset();
        break;
      case Teardown::scrolled_away:
        wheel_list_to_end();
        break;
      // Both rows stay, with the same user ids, but lose what their slots show. The request
      // becomes a friend and changes its request buttons for the friend actions; the friend
      // becomes an outgoing request and loses its actions. The zeros close the tag and the pill in
      // both.
      case Teardown::slots_gone: {
        auto a = incoming;
        a.account_id = 0;
        a.unread_count = 0;
        a.friendship_status = "accepted";
        auto b = friend_row;
        b.account_id = 0;
        b.unread_count = 0;
        b.friendship_status = "pending_outgoing";
        friends->set_rows({a, b});
        h::polish();
        break;
      }
      case Teardown::chat_view:
        win->side_panel().set_side_panel_view(1);
        h::polish();
        break;
      // Two rows take the place of two, so the count stays the same while ids and contents change;
      // the new rows have no account id or unread count to show.
      case Teardown::rows_replaced:
        friends->set_rows(
            {relation("x", "accepted", "online"), relation("y", "accepted", "online")});
        h::polish();
        break;
    }
    // Objects given to deleteLater are not reliably removed by just processing events from within
    // a test, so their delete events are sent explicitly. The bindings that would read a missing
    // row then get a chance to run before the warnings are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    h::process_events();
    EXPECT_EQ(warnings.text(), "");
  }
}

}  // namespace

// Five thousand relations and five hundred blocked users: at the default and the minimum size
// the friends list and the blocked users' rows in its footer make only the rows in and near the
// viewport (reused as it scrolls); the wheel reaches the last blocked user, whose unblock
// answers.
TEST_F(SidePanel, LongListsMakeOnlyTheRowsNearTheViewportAsTheWheelTurns) {
  // At 52 px or more each, 5000 rows make at least 260,000 px, while a card of 620 px has room for
  // about a dozen at a time.
  constexpr int kRows = 5000;
  constexpr int kBlocked = 500;
  std::vector<ui::FriendItem> many;
  std::vector<ui::BlockedUserItem> blocked_many;
  for (int i = 0; i < kRows; ++i) {
    // Each tenth relation is a request, so 500 rows of 64 px stand among 4500 of 52. The list
    // cannot know its full height from the rows it has made and has to estimate it.
    many.push_back(relation("amigo" + std::to_string(i),
                            i % 10 == 0 ? "pending_incoming" : "accepted", "online"));
  }
  for (int i = 0; i < kBlocked; ++i)
    blocked_many.push_back({"@b" + std::to_string(i), "id-b" + std::to_string(i)});
  friends->set_rows(std::move(many));
  blocked->set_rows(std::move(blocked_many));
  open();
  auto* list = item("friends_scroll");
  ASSERT_NE(list, nullptr);
  // Counts only visible rows, as a list that reuses its delegates can hold some that are hidden.
  // The limits below use the full number of items instead, because hidden ones cost memory as
  // well.
  const auto visible_count = [&](const char* name) {
    int n = 0;
    for (auto* row : items(name)) n += row->isVisible();
    return n;
  };
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.height());
    win->window()->resize(size);
    h::wait_for_size(win->window(), size);
    // The first pass leaves the list at its end, so the second one has to be taken back to the
    // start.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    h::polish();
    EXPECT_GT(visible_count("friend_row"), 0);
    // The limit of 60 leaves room for rows kept ready around the dozen in view, and is still far
    // from the 5000 that a list without reuse would make.
    EXPECT_LT(items("friend_row").size(), 60) << items("friend_row").size();
    EXPECT_LT(items("blocked_user_row").size(), 60) << items("blocked_user_row").size();
    // To the last relations, then the wheel past them and through the blocked users to their
    // end.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, kRows - 1), Q_ARG(int, 0));
    h::polish();
    // The jump above skips the thousands of relations, so the wheel has to cover only the last
    // stretch, from the last relation to the end of the footer.
    wheel_list_to_end();
    // The blocked users' fold, now in view, opens once.
    if (item("blocked_users_area") == nullptr) {
      // Only clicked when folded. The panel stays open between the two sizes and keeps its fold,
      // so a second click would close the list again.
      h::click(item("blocked_users_header"));
      ASSERT_TRUE(h::wait_until([&] { return item("blocked_users_area") != nullptr; }));
      h::polish();
      // Unfolding moves the end far down: 500 rows of 38 px with gaps of 4 are 500 * 38 + 499 * 4
      // = 20,996 px. The wheel has to turn through them, one notch for each poll.
      wheel_list_to_end();
    }
    EXPECT_GT(visible_count("blocked_user_row"), 0);
    EXPECT_LT(items("friend_row").size(), 60) << items("friend_row").size();
    EXPECT_LT(items("blocked_user_row").size(), 60) << items("blocked_user_row").size();
  }
  // In view within the pixel the wheel can stop short of the end by.
  const QRectF shown = h::scene_rect(list).adjusted(0, -1, 0, 1);
  QQuickItem* last = nullptr;
  // The row is identified by its text, not by its place in the result, since delegates that are
  // reused need not come in the order of the model.
  for (auto* row : items("blocked_user_row"))
    if (row->isVisible() && shown.contains(h::scene_rect(row)) &&
        h::text_of(child(row, "blocked_user_name")) == QStringLiteral("⛔ @b499"))
      last = row;
  ASSERT_NE(last, nullptr);
  h::click(child(last, "unblock_button"));
  // The id ends in 499 like the name, so a delegate that showed the last user but still held the
  // data of an earlier one would be found out.
  EXPECT_EQ(raised(1), std::vector<std::string>{"unblock id-b499"});
}
