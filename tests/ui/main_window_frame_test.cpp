// The main window frame loaded offscreen: page switch, title, menu layer and its notices,
// relays, top bar states, badges, avatar, wallet chip, bottom bar and download pill.
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <gtest/gtest.h>

#include "base/tsan.h"
#include "support/ui/harness.h"
#include "ui/engine.h"
#include "ui/navigation.h"
#include "ui/theme_colors.h"
#include "ui/windows/account_area.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
namespace h = halvotest::ui;
namespace nav = halvolauncher::ui;
namespace colors = halvolauncher::ui::colors;
namespace tsan = halvolauncher::base::tsan;

// The program supplies its own entry point, so the harness receives the command line and its
// result becomes the exit status that the test runner sees.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// Gives each test a fresh window, already shown and exposed, signed out and on the library page.
// Because showing is part of the set-up, a test about the time before the first show cannot use
// this fixture.
class MainWindowFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = ui::MainWindow::create();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // `win` without checking it.
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    win.emplace(std::move(*w));
    win->show();
    ASSERT_TRUE(h::show_and_expose(win->window()));
    // Parks the pointer over the page area, clear of both bars (the top one ends at y = 72).
    // Resting on a button it would give that button its hover colours and upset the colour checks.
    h::hover_away(win->window(), {600, 300});
  }
  // Searches the window at each call and caches nothing, because pages, menus and badges are
  // created and destroyed as the state changes. A pointer kept by a test is good only while that
  // part stays loaded.
  QQuickItem* item(const char* name) {
    return h::find_item(win->window(), QString::fromUtf8(name));
  }
  // Returns what the named loader currently holds, read from its `item` property. Null means
  // either that the loader is empty or that there is no loader of that name, so a check for null
  // says something only if the name is also seen loaded somewhere.
  QQuickItem* loaded(const char* loader) {
    auto* l = item(loader);
    return l ? l->property("item").value<QQuickItem*>() : nullptr;
  }
  // Optional because GoogleTest constructs the fixture before SetUp can create the window and
  // report a failure.
  std::optional<ui::MainWindow> win;
};

// A window that was never shown holds none of its content (bars, pages, menu layers): a
// launcher started hidden or signed out keeps none of it. The first show makes it, with the state
// set meanwhile; hiding keeps it.
TEST(MainWindowContent, IsMadeWhenTheWindowFirstShowsAndKeptAfter) {
  // Creates its own window instead of using the fixture, whose set-up would already have shown it.
  auto w = ui::MainWindow::create();
  ASSERT_TRUE(w.has_value()) << w.error().chain();
  auto find = [&](const char* name) { return h::find_item(w->window(), QString::fromUtf8(name)); };
  // Gives deferred work a turn before looking, so that the content is absent because nothing asked
  // for it and not merely because it is late.
  h::polish();
  for (auto name : {"top_bar", "bottom_bar", "library_page", "overlay_layer"})
    EXPECT_EQ(find(name), nullptr) << name;
  w->set_logged_in(true);
  // Both values are set while no content exists yet. Page 0 differs from the library page the
  // window starts on, so finding the store page after the first show proves that the earlier state
  // was kept and applied.
  w->set_current_page(0);
  w->show();
  ASSERT_TRUE(h::show_and_expose(w->window()));
  ASSERT_NE(find("top_bar"), nullptr);
  auto* store = find("store_page");
  ASSERT_NE(store, nullptr);
  EXPECT_NE(store->property("item").value<QQuickItem*>(), nullptr);
  EXPECT_NE(find("store_nav"), nullptr);
  QQuickItem* bar = find("top_bar");
  w->hide();
  h::polish();
  // Compares the address with the one taken before hiding: the bar has to be the same item, not
  // one built again.
  EXPECT_EQ(find("top_bar"), bar);
}

// Records the QML files the engine reads (the type loader asks for each one once, on its loader
// thread) and changes none.
class ReadFiles : public QQmlAbstractUrlInterceptor {
 public:
  QUrl intercept(const QUrl& url, DataType type) override {
    // The engine hands this object to its loader thread under Qt's own locks, which
    // ThreadSanitizer does not see: the registration releases at it.
    tsan::acquire(this);
    // The engine also passes other kinds of URL through here, and only QML documents count. Just
    // the file name is kept, without its directory, so a lookup cannot tell apart two files of the
    // same name.
    if (type == QmlFile) {
      // The list is filled on the loader thread and searched on the test's thread, so both sides
      // take the lock.
      QMutexLocker lock(&mutex_);
      names_.push_back(url.fileName());
    }
    // The URL goes back unchanged, so the engine loads exactly what it would load without the
    // recorder.
    return url;
  }
  bool read(const char* file) {
    QMutexLocker lock(&mutex_);
    return names_.contains(QString::fromUtf8(file));
  }

 private:
  QMutex mutex_;
  QStringList names_;
};

// The signed-in main window on the library reads the files of what it shows, and none of the
// dialogs, menus, notices or library states it does not show: those are read when first shown.
TEST(MainWindowContent, ReadsTheFilesOfHiddenPartsOnlyWhenTheyShow) {
  auto& engine = ui::engine();
  // Types left by earlier tests, which no window holds, are read again.
  engine.trimComponentCache();
  ReadFiles files;
  // Pairs with the acquire in `intercept`: what this thread wrote while constructing the object
  // counts as visible to the loader thread. It has to come before the registration, after which
  // the first call may arrive.
  tsan::release(&files);
  // Registered before the window is created, so that the reads made during creation are recorded
  // too.
  engine.addUrlInterceptor(&files);
  {
    // The window lives in an inner block, so it is destroyed before the interceptor is taken off
    // the engine.
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    w->set_logged_in(true);
    // With games present the library shows its normal content, which is why the empty-state and
    // no-games files belong to the list that must stay unread.
    w->library().set_library_has_games(true);
    w->show();
    ASSERT_TRUE(h::show_and_expose(w->window()));
    h::polish();
    // The positive check gives the negative ones below their meaning: if the recorder saw nothing
    // at all, each "was not read" check would pass as well.
    EXPECT_TRUE(files.read("LibraryPage.qml"));
    for (auto file :
         {"MainAccountDialog.qml", "AccountDialog.qml", "MainCheckoutDialog.qml",
          "CheckoutDialog.qml", "MainActivateProductDialog.qml", "ActivateProductDialog.qml",
          "NoticeCard.qml", "HeaderMenuItem.qml", "LibraryEmptyState.qml",
          "LibraryNoGamesNotice.qml", "LibraryGameContextMenu.qml"})
      EXPECT_FALSE(files.read(file)) << file;
    // Showing one of the dialogs from the list makes the engine read its file at that moment, so
    // the earlier absence was a delay and not a missing part.
    w->account().set_account_dialog_visible(true);
    h::polish();
    EXPECT_TRUE(files.read("AccountDialog.qml"));
  }
  // The engine is shared with the other tests and holds only a pointer to the recorder, which is a
  // local of this test, so it has to be unregistered while it still exists.
  engine.removeUrlInterceptor(&files);
}

TEST_F(MainWindowFrame, StartsOnTheLibraryWithNoDialogOrMenu) {
  EXPECT_NE(loaded("library_page"), nullptr);
  for (auto name :
       {"store_page", "community_page", "profile_page", "downloads_page", "account_dialog",
        "checkout_dialog", "activate_product_dialog", "friends_side_panel", "move_install_dialog",
        "header_menu_item", "store_nav_menu", "notice_card_slot"})
    EXPECT_EQ(loaded(name), nullptr) << name;
  // With no game selected the title still ends in the separator and its space; the name is simply
  // appended to that prefix.
  EXPECT_EQ(win->window()->title(), QStringLiteral("HalvoLauncher - "));
  win->set_selected_game_name("Halvo Quest");
  EXPECT_EQ(win->window()->title(), QStringLiteral("HalvoLauncher - Halvo Quest"));
  // The icon: the 256 x 256 picture, a light-blue "H" on the blue square, transparent corners.
  const QIcon icon = win->window()->icon();
  ASSERT_FALSE(icon.isNull());
  const QImage picture = icon.pixmap(256, 256).toImage();
  // QIcon may return a smaller pixmap than was asked for, so the size is settled first. The sample
  // points below are positions in a 256 x 256 picture.
  ASSERT_EQ(picture.size(), QSize(256, 256));
  EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(picture.pixelColor(90, 128), QColor(colors::kBlueLight));
  const QColor square = picture.pixelColor(128, 40);
  EXPECT_EQ(square.alpha(), 255);
  // The square's colour is checked only loosely, as opaque and clearly more blue than red, whereas
  // the letter must match its theme colour exactly.
  EXPECT_GT(square.blue(), square.red() + 80);
}

TEST_F(MainWindowFrame, PageSwitchCreatesAFreshPageEachTimeAndShowsNothingOutOfRange) {
  auto* first = loaded("library_page");
  // Only the current page is kept loaded. Going to the store destroys the library page, so
  // anything held only in that page's items is gone when the user comes back.
  win->set_current_page(0);
  EXPECT_NE(loaded("store_page"), nullptr);
  EXPECT_EQ(loaded("library_page"), nullptr);
  win->set_current_page(1);
  auto* second = loaded("library_page");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // The valid page numbers are 0 to 4, and 5 and -1 lie just outside on either side. Such a number
  // is neither clamped nor ignored: the previous page goes away and all five loaders are empty.
  for (int page : {5, -1}) {
    win->set_current_page(page);
    for (auto name :
         {"library_page", "store_page", "community_page", "profile_page", "downloads_page"})
      EXPECT_EQ(loaded(name), nullptr) << page << " " << name;
  }
}

// The C++ names of the pages and header menus against what the QML shows and keeps for them.
TEST_F(MainWindowFrame, PagesAndMenusByName) {
  const std::pair<nav::Page, const char*> pages[] = {{nav::Page::Store, "store_page"},
                                                     {nav::Page::Library, "library_page"},
                                                     {nav::Page::Community, "community_page"},
                                                     {nav::Page::Profile, "profile_page"},
                                                     {nav::Page::Downloads, "downloads_page"}};
  for (const auto& [page, loader] : pages) {
    // Each page is checked in three ways: the right loader fills, the page reads back from the
    // window, and turning the page into its number and back gives the same page. A reordered enum
    // or a reordered QML page list fails here.
    nav::show_page(*win, page);
    EXPECT_NE(loaded(loader), nullptr) << loader;
    EXPECT_EQ(nav::current_page(*win), page) << loader;
    EXPECT_EQ(nav::page_of(nav::page_number(page)), page) << loader;
  }
  for (int number : {5, -1}) {
    win->set_current_page(number);
    // An out-of-range number reads back as no page at all and not as the nearest one, so callers
    // have to handle the empty optional.
    EXPECT_EQ(nav::current_page(*win), std::nullopt) << number;
  }
  // The loop above left the window on no page, so a real one is restored before the menus are
  // tried.
  nav::show_page(*win, nav::Page::Library);

  EXPECT_EQ(nav::open_menu(*win), nav::Menu::none);
  win->set_logged_in(true);  // signed out, the profile button opens the account dialog instead
  const std::pair<const char*, nav::Menu> openers[] = {
      {"brand_button", nav::Menu::account},
      {"view_menu_button", nav::Menu::view},
      {"friends_menu_button", nav::Menu::friends},
      {"games_menu_button", nav::Menu::games},
      {"help_menu_button", nav::Menu::help},
      {"announcements_button", nav::Menu::announcements},
      {"notifications_button", nav::Menu::notifications},
      {"profile_button", nav::Menu::user}};
  for (const auto& [opener, menu] : openers) {
    h::click(item(opener));
    EXPECT_EQ(nav::open_menu(*win), menu) << opener;
    // The closing click also resets the state for the next opener, so each menu is opened from
    // nothing and not by switching from another menu.
    h::click(item(opener));  // a second click closes
    EXPECT_EQ(nav::open_menu(*win), nav::Menu::none) << opener;
  }
}

TEST_F(MainWindowFrame, LayoutRowsAndContentMargin) {
  auto* top = item("top_bar");
  auto* page = item("page_area");
  auto* bottom = item("bottom_bar");
  EXPECT_DOUBLE_EQ(top->height(), 72);
  EXPECT_DOUBLE_EQ(bottom->height(), 50);
  // The page area takes what the two bars leave: 72 + 50 = 122.
  EXPECT_DOUBLE_EQ(page->height(), win->window()->height() - 122);
  EXPECT_DOUBLE_EQ(h::scene_rect(bottom).bottom(), win->window()->height());
  auto* root = win->window();
  EXPECT_DOUBLE_EQ(root->property("content_side_margin").toDouble(), 0);
  root->resize(1600, 700);
  // A resize reaches the window and its layout later, not inside the call, so the margin is read
  // only once the new size has arrived.
  h::wait_for_size(root, QSize(1600, 700));
  // The checked values fit a content column of at most 1280 centred in the window: (1600 - 1280) /
  // 2 = 160 here and (1300 - 1280) / 2 = 10 below. At the starting width, which is narrower than
  // 1280, the margin stays 0 and does not go negative.
  EXPECT_DOUBLE_EQ(root->property("content_side_margin").toDouble(), 160);
  root->resize(1300, 700);
  h::wait_for_size(root, QSize(1300, 700));
  EXPECT_DOUBLE_EQ(root->property("content_side_margin").toDouble(), 10);
}

TEST_F(MainWindowFrame, ConditionalRegionsFollowTheirFlags) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, which lets the table hold
    // setters that belong to different areas of the window.
    void (*set)(const ui::MainWindow&, bool);
    const char* loader;
  } cases[] = {
      {[](const ui::MainWindow& w, bool v) { w.account().set_account_dialog_visible(v); },
       "account_dialog"},
      {[](const ui::MainWindow& w, bool v) { w.store().set_checkout_visible(v); },
       "checkout_dialog"},
      {[](const ui::MainWindow& w, bool v) { w.store().set_redeem_dialog_visible(v); },
       "activate_product_dialog"},
      {[](const ui::MainWindow& w, bool v) { w.side_panel().set_friends_panel_visible(v); },
       "friends_side_panel"},
      {[](const ui::MainWindow& w, bool v) { w.library().set_move_install_dialog_visible(v); },
       "move_install_dialog"},
      {[](const ui::MainWindow& w, bool v) { w.set_notice_visible(v); }, "notice_card_slot"},
  };
  for (const auto& c : cases) {
    // The window is signed out throughout, so the flag alone brings each region up; the frame adds
    // no sign-in condition of its own. Clearing the flag must unload the region, not just hide it.
    c.set(*win, true);
    h::polish();
    EXPECT_NE(loaded(c.loader), nullptr) << c.loader;
    c.set(*win, false);
    h::polish();
    EXPECT_EQ(loaded(c.loader), nullptr) << c.loader;
  }
}

TEST_F(MainWindowFrame, NoticeCardAnswersSitSideBySideAtTheRightEdgeAsOnThePopup) {
  int accepted = 0, dismissed = 0;
  // The two answers of the notice card are reported through the game invite callbacks, accept and
  // dismiss.
  win->on_accept_game_invite([&] { ++accepted; });
  win->on_dismiss_game_invite([&] { ++dismissed; });
  win->set_notice_has_actions(true);
  win->set_notice_visible(true);
  h::polish();
  auto* decline_item = item("notice_decline");
  auto* accept_item = item("notice_accept");
  ASSERT_NE(decline_item, nullptr);
  ASSERT_NE(accept_item, nullptr);
  const QRectF decline = h::scene_rect(decline_item), accept = h::scene_rect(accept_item);
  const QRectF message = h::scene_rect(item("notice_message"));
  // Decline on the left, accept on the right, 8 apart, the row ending at the text column's edge.
  EXPECT_EQ(decline.size(), QSizeF(75, 26));
  EXPECT_EQ(accept.size(), QSizeF(85, 26));
  EXPECT_DOUBLE_EQ(decline.right() + 8, accept.x());
  EXPECT_DOUBLE_EQ(decline.y(), accept.y());
  EXPECT_DOUBLE_EQ(accept.right(), message.right());
  EXPECT_EQ(h::color_of(accept_item), QColor(colors::kGreenDark));
  EXPECT_EQ(h::color_of(decline_item), QColor(colors::kLine));
  h::click(accept_item);
  // The card is still there after the accept click, since answering does not hide the notice by
  // itself. Whoever handles the callback has to clear the visible flag.
  h::click(decline_item);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(dismissed, 1);
}

// A purchase notice (a message that wraps, a detail and two answers with a long accept label):
// at the default and the minimum window size each text starts below the one before it, the
// answers below the texts, everything inside the card, and each label inside its button.
TEST_F(MainWindowFrame, APurchaseNoticeWrapsWithoutOverlapAndItsLabelsFitTheirButtons) {
  win->set_notice_title("JOGO ADQUIRIDO COM SUCESSO");
  win->set_notice_message("O jogo foi vinculado à sua conta Halvo Studios!");
  win->set_notice_detail("Acesse a aba Biblioteca para instalar e jogar.");
  win->set_notice_icon("G");
  win->set_notice_has_actions(true);
  win->set_notice_accept_label("IR PARA BIBLIOTECA");
  win->set_notice_decline_label("FECHAR");
  win->set_notice_visible(true);
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    win->window()->resize(size);
    // Fatal on purpose: at a wrong size all the rectangles measured below would describe another
    // layout.
    ASSERT_TRUE(h::wait_until([&] { return win->window()->size() == size; }));
    h::polish();
    const QRectF card = h::scene_rect(item("notice_card"));
    const QRectF title = h::scene_rect(item("notice_title"));
    const QRectF message = h::scene_rect(item("notice_message"));
    const QRectF detail = h::scene_rect(item("notice_detail"));
    const QRectF accept = h::scene_rect(item("notice_accept"));
    const QRectF decline = h::scene_rect(item("notice_decline"));
    // Guards the test itself. Were the message to fit on one line, the order checks below would no
    // longer cover the wrapped case they are meant for.
    EXPECT_GT(item("notice_message")->property("lineCount").toInt(), 1) << "the message wraps";
    EXPECT_LE(title.bottom(), message.top());
    EXPECT_LE(message.bottom(), detail.top());
    EXPECT_LE(detail.bottom(), accept.top());
    EXPECT_TRUE(card.contains(accept) && card.contains(decline) && card.contains(detail));
    // The answers keep a gap of at least 8; the 0.01 only absorbs floating-point error in the
    // scene coordinates.
    EXPECT_LE(decline.right() + 8, accept.left() + 0.01);
    for (auto name : {"notice_accept_label", "notice_decline_label"}) {
      auto* label = item(name);
      // The label's parent item is the button itself, so its rectangle is the space the text has
      // to fit in.
      const QRectF button = h::scene_rect(label->parentItem());
      const QRectF text = h::scene_rect(label);
      EXPECT_TRUE(button.contains(text)) << name << " at " << size.width();
      // The implicit width is what the text would need uncut. Comparing it as well catches a label
      // that stays inside its button only because it was shortened.
      EXPECT_LE(label->property("implicitWidth").toDouble(), button.width()) << name;
    }
  }
}

TEST_F(MainWindowFrame, MenuLayerOpensOneMenuAndRaisesInboxCallbacksOnChange) {
  int announcements = 0, notifications = 0;
  win->inbox().on_open_announcements([&] { ++announcements; });
  win->inbox().on_open_notifications([&] { ++notifications; });
  h::click(item("friends_menu_button"));
  // 3 is the friends menu's number in the QML property, and 0 means that nothing is open.
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 3);
  EXPECT_NE(item("friends_menu"), nullptr);
  for (auto name : {"account_menu", "view_menu", "games_menu", "help_menu", "platform_notices",
                    "notifications_header_panel", "user_menu"})
    EXPECT_EQ(item(name), nullptr) << name;
  h::click(item("friends_menu_button"));  // second click closes
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 0);
  EXPECT_EQ(loaded("header_menu_item"), nullptr);

  // Followed through: the first click opens announcements (1), the click outside closes them and
  // raises nothing, the next click opens them again (2), and the last one goes to notifications
  // without a close in between (1).
  h::click(item("announcements_button"));
  h::click(item("menu_layer_area"), {500, 400});  // a click outside closes
  h::click(item("announcements_button"));
  h::click(item("notifications_button"));  // switches straight to 7
  EXPECT_EQ(announcements, 2);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(h::accessible_text(item("notifications_header")), QStringLiteral("Notificações"));
}

// The inbox hook reacts to each change of the open menu: a change to 6 loads the
// announcements, a change to 7 the notifications; other values and unchanged writes raise nothing.
TEST_F(MainWindowFrame, TheInboxHookRaisesOnlyOnAChangeToItsPanels) {
  // Without handlers the menu still opens.
  win->window()->setProperty("open_menu", 6);
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 6);
  win->window()->setProperty("open_menu", 0);
  h::polish();
  int announcements = 0, notifications = 0;
  win->inbox().on_open_announcements([&] { ++announcements; });
  win->inbox().on_open_notifications([&] { ++notifications; });
  // Each row gives the menu value to start from, the values then written, and how often each of
  // the two callbacks must fire for those writes alone.
  const struct {
    const char* what;
    int from;
    std::vector<int> writes;  // each in its own event-loop turn
    int announcements;
    int notifications;
  } cases[] = {
      {"none to announcements", 0, {6}, 1, 0},
      {"announcements closed", 6, {0}, 0, 0},
      {"announcements to notifications", 6, {7}, 0, 1},
      {"notifications to another menu", 7, {3}, 0, 0},
      {"notifications to the user menu", 7, {8}, 0, 0},
      {"the same value again", 6, {6}, 0, 0},
      {"nothing open written again", 0, {0}, 0, 0},
      {"open, close, open again", 0, {6, 0, 6}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    win->window()->setProperty("open_menu", c.from);
    // Starting at 6 or 7 is itself a change that raises a callback. It is allowed to arrive here
    // and is then wiped by the reset on the next line, so it does not count towards the row.
    h::polish();
    announcements = notifications = 0;
    for (int v : c.writes) {
      win->window()->setProperty("open_menu", v);
      // Without a turn after each write, a run such as 6, 0, 6 might be seen only by its end
      // value; with it, the two openings are counted separately and give 2.
      h::polish();
    }
    EXPECT_EQ(announcements, c.announcements);
    EXPECT_EQ(notifications, c.notifications);
  }
  win->window()->setProperty("open_menu", 0);
}

TEST_F(MainWindowFrame, MenuEntriesCloseTheMenuThenRaiseTheirCallback) {
  // -1 stands for "the handler has not run yet". It cannot be 0, because 0 is the value the
  // handler is expected to see.
  int open_menu_in_handler = -1;
  win->on_open_about([&] { open_menu_in_handler = win->window()->property("open_menu").toInt(); });
  h::click(item("help_menu_button"));
  h::click(item("help_about"));
  // The action runs after the entry's click handler has returned.
  ASSERT_TRUE(h::wait_until([&] { return open_menu_in_handler != -1; }));
  EXPECT_EQ(open_menu_in_handler, 0);

  std::string status;
  std::string choice_in_handler;
  win->on_change_status([&](std::string s) {
    status = s;
    // Reads the choice from inside the handler to pin the order: the window has already stored the
    // new choice by the time it reports it.
    choice_in_handler = win->get_presence_choice();
  });
  win->set_logged_in(true);
  h::click(item("friends_menu_button"));
  EXPECT_NE(item("presence_online_mark_slot")->property("item").value<QObject*>(),
            nullptr);  // "online" chosen
  h::click(item("presence_away"));
  ASSERT_TRUE(h::wait_until([&] { return !status.empty(); }));
  EXPECT_EQ(status, "away");
  EXPECT_EQ(choice_in_handler, "away");

  // The account menu's presence entry decides on the chosen status.
  win->set_presence_choice("offline");
  // With "offline" chosen the entry offers to go online, so the click below must ask for "online".
  // The entry works as a toggle on the stored choice.
  h::click(item("brand_button"));
  EXPECT_EQ(h::text_of(item("account_presence_text")), QStringLiteral("Ficar Online"));
  // Set while the account menu is open, to show that its entry text follows the flag without being
  // opened again.
  win->set_update_available(true);
  EXPECT_EQ(h::accessible_text(item("account_update_text")),
            QStringLiteral("Atualizar o HalvoLauncher agora"));
  h::click(item("account_presence"));
  // Waits for the exact value, because `status` still holds "away" from the earlier click and a
  // check for non-empty text would succeed at once.
  ASSERT_TRUE(h::wait_until([&] { return status == "online"; }));
}

TEST_F(MainWindowFrame, FriendsMenuCountText) {
  // Only a count of 1 takes the singular. Zero takes the plural, and a negative count is shown as
  // 0.
  struct Case {
    int count;
    const char* text;
  } cases[] = {{0, "Ver Lista de Amigos (0 amigos)"},
               {-2, "Ver Lista de Amigos (0 amigos)"},
               {1, "Ver Lista de Amigos (1 amigo)"},
               {12, "Ver Lista de Amigos (12 amigos)"}};
  h::click(item("friends_menu_button"));
  for (const auto& c : cases) {
    // The menu stays open through the loop, so the entry has to update in place.
    win->side_panel().set_friends_count(c.count);
    h::polish();
    EXPECT_EQ(h::text_of(item("friends_list_entry_text")), QString::fromUtf8(c.text));
  }
}

TEST_F(MainWindowFrame, HeaderNavigationExistsOnlySignedInWithNoMenuOpen) {
  EXPECT_EQ(loaded("store_nav_menu"), nullptr);
  win->set_logged_in(true);
  h::polish();
  EXPECT_NE(loaded("store_nav_menu"), nullptr);
  h::click(item("view_menu_button"));
  EXPECT_EQ(loaded("store_nav_menu"), nullptr);
}

TEST_F(MainWindowFrame, BarRelaysSwitchPagesBeforeTheirCallbacks) {
  // Each callback is logged together with the page that is current while it runs. This shows
  // whether the frame switched the page before or after calling out, which a check at the end
  // could not tell.
  std::vector<std::pair<std::string, int>> log;
  win->store().on_close_store_game([&] {
    log.push_back({"close_store_game", win->get_current_page()});
  });
  win->library().on_open_downloads_page([&] {
    log.push_back({"open_downloads_page", win->get_current_page()});
  });
  win->side_panel().on_open_friends_window([&] {
    log.push_back({"open_friends_window", win->get_current_page()});
  });
  win->on_navigate([&](ui::Page p) { log.push_back({"navigate", static_cast<int>(p)}); });
  h::click(item("add_game_button"));
  h::click(item("download_pill"));
  h::click(item("friends_button"));
  h::click(item("community_tab"));
  // Clicking the same tab again raises the callback again; the frame does not filter out repeated
  // requests.
  h::click(item("community_tab"));
  using P = std::pair<std::string, int>;
  // Starting from page 1, the add-game button moves to 0 and the download pill to 4, each before
  // its callback. The friends button leaves the page alone, and the tab reports page 2 while 4 is
  // still current.
  EXPECT_EQ(log, (std::vector<P>{{"close_store_game", 0},
                                 {"open_downloads_page", 4},
                                 {"open_friends_window", 4},
                                 {"navigate", 2},
                                 {"navigate", 2}}));
  EXPECT_EQ(win->get_current_page(), 4);  // tabs only ask; the handler switches
}

TEST_F(MainWindowFrame, WindowButtonsAndDragAreaRaiseTheFrameCallbacks) {
  int closes = 0, minimizes = 0, toggles = 0, presses = 0;
  win->on_close([&] { ++closes; });
  win->on_minimize([&] { ++minimizes; });
  win->on_toggle_maximize([&] { ++toggles; });
  win->on_title_bar_pressed([&] { ++presses; });
  h::click(item("close_button"));
  h::click(item("minimize_button"));
  h::click(item("maximize_button"));
  auto* drag = item("title_drag_area");
  h::click(drag);
  // Only the left button counts as a press on the title bar, so `presses` stays at 1 after the
  // right and middle clicks.
  h::click(drag, {-1, -1}, Qt::RightButton);
  h::click(drag, {-1, -1}, Qt::MiddleButton);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(minimizes, 1);
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(presses, 1);
  // The window manager's close asks the callback and keeps the window.
  win->window()->close();
  h::polish();
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(win->is_hidden());
}

TEST_F(MainWindowFrame, OpenersLightUpAndTabsShowTheCurrentPage) {
  auto* view = item("view_menu_button");
  EXPECT_EQ(h::color_of(view).alpha(), 0);
  EXPECT_EQ(h::color_of(item("view_menu_button_label")), QColor(colors::kIdle));
  h::click(view);
  // The button's colours fade in, and reading them earlier would give a value between the two
  // states.
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(view), QColor(colors::kPressed));
  EXPECT_EQ(h::color_of(view, "border.color"),
            QColor::fromRgbF(0x3b / 255.0, 0x82 / 255.0, 0xf6 / 255.0, 0.4));
  EXPECT_EQ(h::color_of(item("view_menu_button_label")), QColor(colors::kWhite));
  h::click(item("help_menu_button"));  // switches straight to the Help menu
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 5);
  h::click(item("menu_layer_area"), {500, 400});
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 0);

  EXPECT_EQ(h::color_of(item("library_tab_label")), QColor(colors::kBlueLight));
  EXPECT_EQ(h::color_of(item("library_tab"), "border.color"), QColor(colors::kBlue));
  // The downloads page has no tab in the top bar, so none of the four may keep its highlight.
  win->set_current_page(4);
  h::wait_for_animations();
  for (auto name : {"store_tab", "library_tab", "community_tab", "profile_tab"})
    EXPECT_EQ(h::color_of(item(name), "border.color").alpha(), 0) << name;
  h::hover(item("close_button"));
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(item("close_button")), QColor(colors::kRed));
}

TEST_F(MainWindowFrame, ProfileButtonNamesPresenceAndTab) {
  auto* name = item("profile_name");
  EXPECT_EQ(h::text_of(name), QStringLiteral("Entrar"));
  int dialogs = 0;
  win->account().on_open_account_dialog([&] { ++dialogs; });
  h::click(item("profile_button"));
  EXPECT_EQ(dialogs, 1);
  // Signed out, the button asks for the account dialog and must leave the menu closed. The same
  // click at the end of the test, signed in, opens menu 8.
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 0);
  EXPECT_EQ(h::color_of(item("avatar_frame"), "border.color"), QColor(colors::kBorderStrong));

  win->set_logged_in(true);
  win->set_user_display_name("Ana");
  win->set_user_name("ana123");
  EXPECT_EQ(h::text_of(name), QStringLiteral("Ana"));
  EXPECT_EQ(h::text_of(item("profile_tab_label")), QStringLiteral("MEU PERFIL (Ana)"));
  // The shown name falls back in steps: the display name, then the user name, then nothing. When
  // both are empty the tab also drops its parentheses instead of showing an empty pair.
  win->set_user_display_name("");
  EXPECT_EQ(h::text_of(name), QStringLiteral("ana123"));
  EXPECT_EQ(h::text_of(item("profile_tab_label")), QStringLiteral("MEU PERFIL (ana123)"));
  win->set_user_name("");
  EXPECT_EQ(h::text_of(item("profile_tab_label")), QStringLiteral("MEU PERFIL"));
  EXPECT_EQ(h::text_of(name), QString());

  // The keys are matched exactly: "Online" with a capital letter is treated like an unknown or
  // empty status and gets the neutral border, the same as "offline" and "invisible".
  struct Case {
    const char* key;
    const char* colour;
  } cases[] = {{"in_game", colors::name<colors::kGreen>},
               {"online", colors::name<colors::kBlue>},
               {"away", colors::name<colors::kAmber>},
               {"invisible", colors::name<colors::kBorderStrong>},
               {"offline", colors::name<colors::kBorderStrong>},
               {"Online", colors::name<colors::kBorderStrong>},
               {"", colors::name<colors::kBorderStrong>}};
  for (const auto& c : cases) {
    win->set_presence_status(c.key);
    // Read without waiting for animations, so the border has to take its new colour at once.
    EXPECT_EQ(h::color_of(item("avatar_frame"), "border.color"), QColor(c.colour)) << c.key;
  }
  h::click(item("profile_button"));
  EXPECT_EQ(win->window()->property("open_menu").toInt(), 8);
}

TEST_F(MainWindowFrame, UnreadBadgesAvatarAndWalletChip) {
  EXPECT_EQ(loaded("announcements_badge"), nullptr);
  EXPECT_EQ(loaded("notifications_badge"), nullptr);
  win->inbox().set_notifications_unread(3);
  h::polish();
  auto* dot = loaded("notifications_badge");
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(loaded("announcements_badge"), nullptr);
  EXPECT_EQ(h::color_of(dot), QColor(colors::kGreen));
  // The dot's place and size are taken in its parent's coordinates: 6 x 6 at (21, 3).
  EXPECT_EQ(QRectF(dot->x(), dot->y(), dot->width(), dot->height()), QRectF(21, 3, 6, 6));
  win->inbox().set_notifications_unread(4);
  h::polish();
  EXPECT_EQ(loaded("notifications_badge"), dot);  // stays in place
  // A negative count is treated like zero and loads no badge.
  win->inbox().set_announcements_unread(-1);
  win->inbox().set_notifications_unread(0);
  h::polish();
  EXPECT_EQ(loaded("announcements_badge"), nullptr);
  EXPECT_EQ(loaded("notifications_badge"), nullptr);

  // Initial without a picture, centred; a picture replaces it, an empty one brings it back.
  auto* initial = loaded("avatar_initial_slot");
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(h::text_of(initial), QStringLiteral("H"));
  // The initial is centred in the 18 px wide avatar, so its middle lies at 9.
  EXPECT_NEAR(initial->x() + initial->width() / 2, 9, 0.01);
  EXPECT_EQ(h::accessible_text(initial), QStringLiteral("H"));
  // A picture twice as wide as it is high, so that scaling to cover the avatar can be told apart
  // from stretching or fitting.
  QImage pic(400, 200, QImage::Format_ARGB32);
  pic.fill(Qt::red);
  win->set_user_avatar(pic);
  h::polish();
  EXPECT_EQ(loaded("avatar_initial_slot"), nullptr);
  auto* image = loaded("avatar_image_slot");
  ASSERT_NE(image, nullptr);
  QRectF target;
  // Calls a function of the image item by name. The call has to be direct, since a return value is
  // available only when the function has run before `invokeMethod` returns.
  QMetaObject::invokeMethod(image, "target_rect", Qt::DirectConnection,
                            Q_RETURN_ARG(QRectF, target));
  // The picture covers the 18 x 18 avatar: the larger of 18/400 and 18/200 is 0.09, which gives 36
  // x 18. Centring puts it at x = (18 - 36) / 2 = -9, so 9 px are cut off on each side.
  EXPECT_EQ(target, QRectF(-9, 0, 36, 18));
  EXPECT_EQ(h::accessible_role(image), QAccessible::Graphic);
  win->set_user_avatar(QImage());
  h::polish();
  EXPECT_NE(loaded("avatar_initial_slot"), nullptr);

  EXPECT_EQ(loaded("wallet_chip"), nullptr);
  // The chip needs both a positive balance and a signed-in user. The balance only decides whether
  // it shows; the amount on it is a separate text that the caller has to set to match.
  win->set_wallet_balance_cents(1);
  h::polish();
  EXPECT_EQ(loaded("wallet_chip"), nullptr);  // signed out
  win->set_logged_in(true);
  win->set_wallet_text("R$ 0,01");
  h::polish();
  auto* chip = loaded("wallet_chip");
  ASSERT_NE(chip, nullptr);
  auto* text = h::find_item(chip, QStringLiteral("wallet_text"));
  EXPECT_EQ(h::text_of(text), QStringLiteral("R$ 0,01"));
  // The chip is as wide as its text plus 12 of padding, within one pixel for rounding. The wait is
  // there because the layout follows the text a little later.
  EXPECT_TRUE(
      h::wait_until([&] { return std::abs(chip->width() - (text->implicitWidth() + 12)) <= 1; }));
  const double narrow = chip->width();
  win->set_wallet_text("R$ 12345,67");
  EXPECT_TRUE(h::wait_until([&] {
    return std::abs(loaded("wallet_chip")->width() - (text->implicitWidth() + 12)) <= 1;
  }));
  EXPECT_GT(loaded("wallet_chip")->width(), narrow);
  win->set_wallet_balance_cents(0);
  h::polish();
  EXPECT_EQ(loaded("wallet_chip"), nullptr);
}

TEST_F(MainWindowFrame, DownloadPillLooksTextsAndGeometry) {
  auto* pill = item("download_pill");
  EXPECT_EQ(h::text_of(loaded("manage_downloads_slot")), QStringLiteral("GERENCIAR DOWNLOADS"));
  EXPECT_GE(pill->width(), 320);
  EXPECT_EQ(h::color_of(pill, "border.color"), QColor(colors::kBorder));
  EXPECT_EQ(h::color_of(item("download_icon")), QColor(colors::kIdle));

  win->set_current_page(4);
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(pill, "border.color"), QColor::fromRgba(colors::kBlueA87));
  EXPECT_EQ(h::color_of(pill), QColor(colors::kLine));
  // Leaves the downloads page again, because its highlight would otherwise mix with the colours of
  // a running download checked below.
  win->set_current_page(1);

  win->library().set_download_game_name("Halvo Quest");
  // 42.51 % is shown rounded as 43 %, while the fill uses the exact fraction. With 0.4249 below,
  // the text falls to 42 %.
  win->library().set_download_progress(0.4251f);
  win->library().set_download_network_rate("0 B/s");
  win->library().set_download_active(true);
  h::polish();
  EXPECT_EQ(loaded("manage_downloads_slot"), nullptr);
  auto* status = h::find_item(pill, QStringLiteral("download_status_text"));
  auto* percent = h::find_item(pill, QStringLiteral("download_percent_text"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(h::text_of(status), QStringLiteral("BAIXANDO: Halvo Quest"));
  EXPECT_EQ(h::color_of(status), QColor(colors::kBlueLight));
  EXPECT_EQ(h::text_of(percent), QString::fromUtf8("• 43%"));
  EXPECT_EQ(h::text_of(h::find_item(pill, QStringLiteral("download_speed_text"))),
            QStringLiteral("(0 B/s)"));
  EXPECT_EQ(h::color_of(pill, "border.color"),
            QColor::fromRgba(colors::with_alpha(colors::kBlueDark, 135)));
  EXPECT_EQ(h::color_of(item("download_icon")), QColor(colors::kBlueLight));
  auto* fill = loaded("download_fill_slot");
  auto* line = loaded("download_line_slot");
  EXPECT_NEAR(fill->width(), pill->width() * 0.4251, 0.01);
  EXPECT_DOUBLE_EQ(line->width(), fill->width());
  EXPECT_EQ(h::color_of(line), QColor(colors::kBlue));

  // The text and the fill treat out-of-range progress differently: the text shows the number as it
  // comes (150 %, -5 %), while the fill is held between 0 and the full width of the pill.
  struct Case {
    float progress;
    const char* text;
    double fill;
  } cases[] = {{0.4249f, "• 42%", 0.4249},
               {1.5f, "• 150%", 1.0},
               {-0.05f, "• -5%", 0.0},
               {0.0f, "• 0%", 0.0}};
  for (const auto& c : cases) {
    win->library().set_download_progress(c.progress);
    h::polish();
    EXPECT_EQ(h::text_of(percent), QString::fromUtf8(c.text)) << c.progress;
    EXPECT_NEAR(loaded("download_fill_slot")->width(), pill->width() * c.fill, 0.01) << c.progress;
  }

  win->library().set_download_network_rate("");
  h::polish();
  // An empty rate removes the speed text altogether instead of leaving an empty pair of
  // parentheses.
  EXPECT_EQ(h::find_item(pill, QStringLiteral("download_speed_text")), nullptr);
  win->library().set_download_network_rate("5 MB/s");
  win->library().set_download_paused(
      true);  // as the pause handler does: paused first, then not active
  win->library().set_download_active(false);
  h::polish();
  // Looked up again because the flags have changed, and the pill's earlier text item need not be
  // the one in use now.
  status = h::find_item(pill, QStringLiteral("download_status_text"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(h::text_of(status), QStringLiteral("PAUSADO: Halvo Quest"));
  EXPECT_EQ(h::color_of(status), QColor(colors::kAmber));
  // The rate is still "5 MB/s" here. The text is gone because the download is no longer active, so
  // a stale rate does not show during a pause.
  EXPECT_EQ(h::find_item(pill, QStringLiteral("download_speed_text")), nullptr);
  EXPECT_EQ(h::color_of(loaded("download_line_slot")), QColor(colors::kAmber));
  EXPECT_EQ(loaded("download_fill_slot")->property("fill").value<QColor>(),
            QColor::fromRgba(colors::with_alpha(colors::kAmber, 33)));
  EXPECT_EQ(h::color_of(item("download_icon")), QColor(colors::kAmber));
  // Both flags: paused look, and the speed text is still there.
  win->library().set_download_active(true);
  h::polish();
  status = h::find_item(pill, QStringLiteral("download_status_text"));
  // The paused flag wins over the active one for the wording, while the speed text depends on the
  // active flag.
  EXPECT_EQ(h::text_of(status), QStringLiteral("PAUSADO: Halvo Quest"));
  EXPECT_NE(h::find_item(pill, QStringLiteral("download_speed_text")), nullptr);

  // A long name widens the pill; the bar keeps all three groups on one line at 980.
  win->library().set_download_game_name(std::string(60, 'W'));
  EXPECT_TRUE(h::wait_until([&] { return pill->width() > 320; })) << pill->width();
  // The minimum width is the tightest case: the widened pill now has to give way to the buttons on
  // both sides.
  win->window()->resize(980, 580);
  h::wait_for_size(win->window(), QSize(980, 580));
  auto add = h::scene_rect(item("add_game_button"));
  auto mid = h::scene_rect(pill);
  auto friends = h::scene_rect(item("friends_button"));
  EXPECT_LE(add.right(), mid.left());
  EXPECT_LE(mid.right(), friends.left());
  // The friends button ends 16 from the right edge of the window, at 964, even when the pill is
  // crowded.
  EXPECT_DOUBLE_EQ(friends.right(), 980 - 16);
}

TEST_F(MainWindowFrame, BottomBarCentresTheDownloadBoxAndFollowsTheFriendsBadge) {
  // Measures the free space on either side of the download box. Equal gaps mean that it is centred
  // between the two buttons, which is not the middle of the window when the buttons differ in
  // width.
  auto gaps = [&] {
    const auto add = h::scene_rect(item("add_game_button"));
    const auto mid = h::scene_rect(item("download_bar"));
    const auto friends = h::scene_rect(item("friends_button"));
    return std::pair{mid.left() - add.right(), friends.left() - mid.right()};
  };
  const auto [left, right] = gaps();
  EXPECT_NEAR(left, right, 0.5);
  const double without_badge = item("friends_button")->width();
  win->side_panel().set_friends_count(3);
  // The badge makes the friends button wider, so the free space shrinks on one side and the box
  // has to move to keep the gaps equal.
  ASSERT_TRUE(h::wait_until([&] { return item("friends_button")->width() > without_badge; }));
  const double with_badge = item("friends_button")->width();
  const double badge = loaded("friends_count_badge")->width();
  const auto [left3, right3] = gaps();
  EXPECT_NEAR(left3, right3, 0.5);
  win->side_panel().set_friends_count(0);
  ASSERT_TRUE(h::wait_until([&] { return item("friends_button")->width() < with_badge; }));
  // Removing the badge must give back its own width and the spacing of 8 beside it; a leftover gap
  // would show up here.
  EXPECT_NEAR(with_badge - item("friends_button")->width(), badge + 8, 0.5);

  // Loaded alone in a bar narrower than the buttons allow, the box keeps its 320 minimum.
  h::ComponentHost narrow(QStringLiteral("windows/main/BottomBar.qml"), {}, {420, 50});
  ASSERT_NE(narrow.root(), nullptr);
  EXPECT_GE(narrow.item("download_bar")->width(), 320);
}

TEST_F(MainWindowFrame, FriendsBadgeAndBottomBarHover) {
  EXPECT_EQ(loaded("friends_count_badge"), nullptr);
  win->side_panel().set_friends_count(1);
  h::polish();
  auto* badge = loaded("friends_count_badge");
  ASSERT_NE(badge, nullptr);
  // A single digit gives a badge 20 wide. With three digits, below, the width follows the text
  // plus 10.
  EXPECT_DOUBLE_EQ(badge->width(), 20);
  auto* count = h::find_item(badge, QStringLiteral("friends_count_text"));
  EXPECT_EQ(h::text_of(count), QStringLiteral("1"));
  win->side_panel().set_friends_count(123);
  h::polish();
  EXPECT_NEAR(loaded("friends_count_badge")->width(), count->implicitWidth() + 10, 1);
  // A negative count hides the badge just as zero does.
  win->side_panel().set_friends_count(-3);
  h::polish();
  EXPECT_EQ(loaded("friends_count_badge"), nullptr);

  h::hover(item("friends_button"));
  h::wait_for_animations();
  EXPECT_EQ(h::color_of(item("friends_button")), QColor(colors::kLine));
  EXPECT_EQ(h::color_of(item("friends_icon")), QColor(colors::kBlueLight));
  EXPECT_EQ(h::color_of(item("friends_label")), QColor(colors::kWhite));
  h::hover(item("add_game_button"));
  EXPECT_EQ(h::color_of(item("friends_label")), QColor(colors::kIdle));  // text switches at once
  EXPECT_EQ(h::color_of(item("add_game_label")), QColor(colors::kWhite));
}

TEST_F(MainWindowFrame, TextsAreAccessibleAndPlain) {
  for (auto name : {"brand_name", "view_menu_button_label", "library_tab_label", "profile_name",
                    "add_game_label", "friends_label"}) {
    auto* t = item(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(h::accessible_role(t), QAccessible::StaticText) << name;
    EXPECT_EQ(h::accessible_text(t), h::text_of(t)) << name;
    EXPECT_EQ(t->property("textFormat").toInt(), 0 /* Text.PlainText */) << name;
  }
  // The icon is exposed as a graphic with an empty name, so the pill's meaning for assistive tools
  // comes from its texts.
  EXPECT_EQ(h::accessible_role(item("download_icon")), QAccessible::Graphic);
  EXPECT_EQ(h::accessible_text(item("download_icon")), QString());
  // A name containing markup must appear letter for letter: interpreted as rich text it would lose
  // its tags and could change how the bar looks.
  win->set_user_display_name("<b>Ana</b>");
  win->set_logged_in(true);
  EXPECT_EQ(h::accessible_text(item("profile_name")), QStringLiteral("<b>Ana</b>"));
}

}  // namespace

namespace {

// The wallet chip's look inside the profile button: kGreen text at 10 px weight 800 on
// kHover, a 1 px green border at 27 % and radius 3, 6 px of text inset on both sides.
TEST_F(MainWindowFrame, WalletChipLooksInsideTheProfileButton) {
  win->set_logged_in(true);
  win->set_wallet_balance_cents(12550);
  win->set_wallet_text("R$ 125,50");
  h::polish();
  auto* chip = loaded("wallet_chip");
  ASSERT_NE(chip, nullptr);
  auto* text = h::find_item(chip, QStringLiteral("wallet_text"));
  EXPECT_EQ(h::text_of(text), QStringLiteral("R$ 125,50"));
  EXPECT_EQ(h::color_of(text), QColor(colors::kGreen));
  EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 10);
  EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::ExtraBold);
  EXPECT_EQ(h::accessible_text(text), QStringLiteral("R$ 125,50"));
  EXPECT_EQ(h::color_of(chip), QColor(colors::kHover));
  // `border` is a grouped QML property, so its width is reached through the object it returns.
  EXPECT_EQ(chip->property("border").value<QObject*>()->property("width").toDouble(), 1);
  const QColor border = h::color_of(chip, "border.color");
  // `rgb()` leaves the transparency out, so the hue is compared here and the alpha on its own in
  // the next line.
  EXPECT_EQ(border.rgb(), QColor(colors::kGreen).rgb());
  // The tolerance is a little more than one step of an 8-bit alpha: 0.27 x 255 is 68.85, and 69 /
  // 255 gives about 0.2706.
  EXPECT_NEAR(border.alphaF(), 0.27, 0.005);
  EXPECT_DOUBLE_EQ(chip->property("radius").toDouble(), 3);
  const auto c = h::scene_rect(chip);
  const auto t = h::scene_rect(text);
  // The two insets of 6 make up the 12 by which the chip is wider than its text.
  EXPECT_NEAR(t.x() - c.x(), 6, 0.01);
  EXPECT_NEAR(c.right() - t.right(), 6, 0.01);
  EXPECT_TRUE(h::scene_rect(item("profile_button")).contains(c));
}

// A notice with texts of the longest kept lengths without a space (a name or a message from
// outside): at the default and the minimum size the title elides on its line and the message
// and the detail break anywhere inside the card, above its buttons.
TEST_F(MainWindowFrame, ANoticeOfLongRunsWithoutSpacesStaysInsideItsCard) {
  // Created before any text is set, so that QML warnings raised by the layout at either size are
  // collected and make the last check fail.
  h::QmlWarnings warnings;
  win->set_notice_title(std::string(200, 'T'));
  win->set_notice_message(std::string(400, 'm'));
  win->set_notice_detail(std::string(400, 'd'));
  win->set_notice_has_actions(true);
  win->set_notice_visible(true);
  for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
    SCOPED_TRACE(size.width());
    win->window()->resize(size);
    ASSERT_TRUE(h::wait_until([&] { return win->window()->size() == size; }));
    h::polish();
    const QRectF card = h::scene_rect(item("notice_card"));
    for (const char* name : {"notice_title", "notice_message", "notice_detail"}) {
      SCOPED_TRACE(name);
      auto* text = item(name);
      // The content width is that of the laid-out text, which can exceed its item when a run has
      // no place to break. The item's rectangle alone would not reveal such an overflow.
      EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5);
      EXPECT_LE(h::scene_rect(text).right(), card.right());
    }
    // More than three lines shows that the 400 characters were really broken up and not cut off
    // after the first line.
    EXPECT_GT(item("notice_message")->property("lineCount").toInt(), 3);
    EXPECT_LE(h::scene_rect(item("notice_detail")).bottom(),
              h::scene_rect(item("notice_accept")).top());
    EXPECT_TRUE(card.contains(h::scene_rect(item("notice_accept"))));
  }
  EXPECT_EQ(warnings.text(), "");
}

}  // namespace
