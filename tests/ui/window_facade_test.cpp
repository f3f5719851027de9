// The generated window facade: property change notification, callback rules, invokers, weak
// handles with ui::post, and loading (a QML error leaves no window behind).
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/window_host.h"
#include "ui/windows/account_area.h"
#include "ui/windows/inbox_area.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/profile_area.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace ui = halvolauncher::ui;
using ui::MainWindow;

int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Values are read straight after creation, before any setter runs, and partly through the getters
// and partly through the state objects, so both views must start out with the same defaults.
TEST(WindowFacade, DefaultsComeFromTheInterface) {
  auto w = MainWindow::create_without_ui();
  EXPECT_EQ(w.get_current_page(), 1);
  EXPECT_EQ(w.get_presence_status(), "offline");
  EXPECT_EQ(w.get_presence_choice(), "online");
  EXPECT_EQ(w.state().wallet_text(), QStringLiteral("R$ 0,00"));
  EXPECT_EQ(w.state().user_initial(), QStringLiteral("H"));
  EXPECT_FLOAT_EQ(w.state().notice_time_left(), 1.0f);
  EXPECT_EQ(w.profile().state().selected_inventory_index(), -1);
  EXPECT_TRUE(w.library().state().selected_game_available());
  EXPECT_EQ(w.library().state().selected_game_last_played(), QStringLiteral("Nunca jogado"));
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and a null model
  // would crash the run.
  ASSERT_NE(w.side_panel().get_friends(), nullptr);
  EXPECT_EQ(w.side_panel().get_friends()->rowCount(), 0);
  // Every list property has a model of its own.
  EXPECT_NE(w.side_panel().get_friends(), w.store().get_store_games());
  // A null image has width 0, so the width also says that no avatar is set.
  EXPECT_EQ(w.state().user_avatar_width(), 0);
}

TEST(WindowFacade, SettersNotifyOnlyOnARealChange) {
  auto w = MainWindow::create_without_ui();
  // A spy records signals from its construction on, so all four are made before the first setter
  // call.
  QSignalSpy page(&w.state(), &ui::MainWindowState::current_page_changed);
  QSignalSpy name(&w.state(), &ui::MainWindowState::user_name_changed);
  QSignalSpy progress(w.state().library(), &ui::LibraryAreaState::download_progress_changed);
  QSignalSpy avatar(&w.state(), &ui::MainWindowState::user_avatar_changed);

  // These four calls write what the properties already hold: page 1, an empty name, progress 0 and
  // a null image. None may emit.
  w.set_current_page(1);  // the default
  w.set_user_name("");
  w.library().set_download_progress(0.0f);
  w.set_user_avatar(QImage());
  // Counts cannot be negative, so a sum of 0 means that each of the four is 0.
  EXPECT_EQ(page.count() + name.count() + progress.count() + avatar.count(), 0);

  // The page goes from 1 to 4 and emits once; the second call goes from 4 to 4 and stays silent,
  // which gives the count of 1 below.
  w.set_current_page(4);
  w.set_current_page(4);
  w.set_user_name("ana123");
  // The same text as a std::string instead of a literal: the comparison is by content, whatever
  // type the caller passes.
  w.set_user_name(std::string("ana123"));
  w.library().set_download_progress(0.5f);
  w.library().set_download_progress(0.5f);
  QImage pic(4, 2, QImage::Format_ARGB32);
  pic.fill(Qt::red);
  w.set_user_avatar(pic);
  // A copy has its own pixel buffer and cache key, so an identity check would emit a second time.
  // The count of 1 below holds only if images are compared by their pixels.
  w.set_user_avatar(pic.copy());  // same pixels, other image object
  EXPECT_EQ(page.count(), 1);
  EXPECT_EQ(name.count(), 1);
  EXPECT_EQ(progress.count(), 1);
  EXPECT_EQ(avatar.count(), 1);
  EXPECT_EQ(w.state().user_name(), QStringLiteral("ana123"));
  EXPECT_EQ(w.state().user_avatar_width(), 4);

  // UTF-8 survives the trip through QString.
  w.set_user_display_name("Joăo Ñandú");
  EXPECT_EQ(w.state().user_display_name(), QStringLiteral("Joăo Ñandú"));
}

// Handing over the same model twice emits once. Setting null counts as a change, and the getter
// still returns a model afterwards, so readers of a list property need no null check.
TEST(WindowFacade, ModelPropertiesReplaceAndFallBackToEmpty) {
  auto w = MainWindow::create_without_ui();
  QSignalSpy spy(w.state().side_panel(), &ui::SidePanelAreaState::friends_changed);
  auto model = std::shared_ptr<QAbstractItemModel>(std::make_shared<ui::EmptyListModel>());
  w.side_panel().set_friends(model);
  w.side_panel().set_friends(model);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(w.side_panel().get_friends(), model.get());
  w.side_panel().set_friends(nullptr);
  ASSERT_NE(w.side_panel().get_friends(), nullptr);
  EXPECT_EQ(spy.count(), 2);
}

// Covers both ways to raise a callback, the facade's invoke_ functions and the state's raise_
// functions, on the window and on its areas. Reaching the end without a crash is most of the test;
// the page staying at 1 shows that navigating is left to the handler.
TEST(WindowFacade, CallbackWithoutHandlerDoesNothing) {
  auto w = MainWindow::create_without_ui();
  w.invoke_navigate(ui::Page::Profile);
  w.library().invoke_select_game("g1");
  w.state().raise_close();
  w.account().state().raise_register(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
  EXPECT_EQ(w.get_current_page(), 1);
}

// A callback has one slot, not a list of listeners: registering again drops the earlier handler,
// so only `second` counts.
TEST(WindowFacade, OnReplacesTheHandler) {
  auto w = MainWindow::create_without_ui();
  int first = 0, second = 0;
  w.on_close([&] { ++first; });
  w.on_close([&] { ++second; });
  w.state().raise_close();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(WindowFacade, ArgumentsReachTheHandlerUnchanged) {
  auto w = MainWindow::create_without_ui();
  std::vector<std::string> got;
  // Starts at a value that differs from the expected 2, so a handler that never ran fails the
  // check.
  int page = -1;
  w.side_panel().on_invite_friend([&](std::string id, std::string name) { got = {id, name}; });
  w.on_navigate([&](ui::Page p) { page = static_cast<int>(p); });
  // Raised with QString and received as std::string; the non-ASCII letter would show a conversion
  // that is not UTF-8.
  w.side_panel().state().raise_invite_friend(QStringLiteral("u-7"), QStringLiteral("Zoë"));
  w.invoke_navigate(ui::Page::Community);
  EXPECT_EQ(got, (std::vector<std::string>{"u-7", "Zoë"}));
  EXPECT_EQ(page, 2);
}

// Without the guard the handler would call itself until the stack ran out. The guard belongs to
// one callback, not to the window: the nested navigate is dropped while the nested minimize goes
// through.
TEST(WindowFacade, RaiseWhileTheSameCallbackRunsDoesNothing) {
  auto w = MainWindow::create_without_ui();
  int calls = 0, other = 0;
  w.on_minimize([&] { ++other; });
  w.on_navigate([&](ui::Page) {
    ++calls;
    w.invoke_navigate(ui::Page::Downloads);  // re-entrant raise of the same callback: ignored
    w.state().raise_minimize();              // another callback still runs
  });
  w.invoke_navigate(ui::Page::Store);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(other, 1);
  // Had the first raise left its slot marked as running, this one would be dropped as well and
  // `calls` would stay at 1.
  w.invoke_navigate(ui::Page::Store);  // the slot is free again afterwards
  EXPECT_EQ(calls, 2);
}

// Registering a handler from inside the old one must not destroy the closure that is still
// executing. The first raise logs "old;" and installs the new handler, the second logs "new;".
TEST(WindowFacade, HandlerReplacingItselfFinishesAndTheNewOneServesTheNextRaise) {
  auto w = MainWindow::create_without_ui();
  std::string log;
  w.account().on_sign_out([&] {
    w.account().on_sign_out([&] { log += "new;"; });
    // Runs after the replacement and reaches `log` through the old closure's capture, so that
    // closure has to live until it returns.
    log += "old;";
  });
  w.account().state().raise_sign_out();
  w.account().state().raise_sign_out();
  EXPECT_EQ(log, "old;new;");
}

// The page change is part of the invoker itself: it happens with no handler set, and before the
// handler when there is one.
TEST(WindowFacade, InvokeOpenProfileShowsTheProfilePageEvenWithoutHandler) {
  auto w = MainWindow::create_without_ui();
  w.invoke_open_profile("u1");
  EXPECT_EQ(w.get_current_page(), 3);
  int page_in_handler = -1;
  std::string id;
  // Leaves page 3 again, so that the 3 seen by the handler can only come from the second invoke.
  w.set_current_page(0);
  w.on_open_profile([&](std::string u) {
    page_in_handler = w.get_current_page();
    id = u;
  });
  w.invoke_open_profile("u2");
  EXPECT_EQ(page_in_handler, 3);
  EXPECT_EQ(id, "u2");
}

// The worker holds only the weak handle and never touches the window itself; the setter runs
// inside the posted function, on the UI thread.
TEST(WindowFacade, PostWithWeakHandleReachesALiveWindowOnTheUiThread) {
  auto w = MainWindow::create_without_ui();
  auto weak = w.as_weak();
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    ui::post_to(weak, [](MainWindow& win) {
      EXPECT_TRUE(ui::on_ui_thread());
      win.side_panel().set_friends_count(7);
    });
    posted = true;
  });
  // This thread is blocked here, so the join returns only because post_to queues the function
  // without waiting for it to run.
  worker.join();
  ASSERT_TRUE(posted);
  // The posted function needs the event loop to turn, hence a wait instead of a direct check.
  EXPECT_TRUE(
      halvotest::ui::wait_until([&] { return w.side_panel().state().friends_count() == 7; }));
}

TEST(WindowFacade, PostToADestroyedWindowDoesNothing) {
  ui::Weak<MainWindow> weak;
  int ran = 0;
  {
    auto w = MainWindow::create_without_ui();
    weak = w.as_weak();
    // Posted while the window is alive: the handle is upgraded when the function's turn comes, not
    // when it is queued.
    ui::post_to(weak, [&](MainWindow&) { ++ran; });
  }  // the last strong handle goes before the event loop runs the post
  EXPECT_TRUE(weak.expired());
  // Must come before the check of `ran`; otherwise 0 could just mean that the post had not had its
  // turn yet.
  ASSERT_TRUE(halvotest::ui::flush_posts());
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(weak.upgrade().has_value());
}

// An area's facade is a handle of the window: it keeps the window alive, its weak handle expires
// with the window, and the window's state exposes the same area state to QML.
TEST(WindowFacade, AreaHandlesShareTheWindow) {
  ui::Weak<ui::StoreArea> weak_store;
  int ran = 0;
  {
    // Declared outside the inner block so that it outlives `w`, and optional because there is no
    // window yet to take an area from.
    std::optional<ui::StoreArea> store;
    {
      auto w = MainWindow::create_without_ui();
      store = w.store();
      EXPECT_EQ(&store->state(), w.state().store());
      // The lookup by property name is the one QML uses; it must give the same object as the C++
      // accessor.
      EXPECT_EQ(w.state().property("store").value<QObject*>(), w.state().store());
      weak_store = store->as_weak();
    }  // the area's handle alone keeps the window
    ASSERT_FALSE(weak_store.expired());
    store->set_wishlist_count(3);
    ui::post_to(weak_store, [&](ui::StoreArea& s) { ran = s.get_wishlist_count(); });
    // Waits while `store` still holds the window; after this block the post would find nothing and
    // `ran` would stay 0.
    EXPECT_TRUE(halvotest::ui::wait_until([&] { return ran == 3; }));
  }
  // `store` was the last strong handle, so its end took the window along.
  EXPECT_TRUE(weak_store.expired());
  EXPECT_FALSE(weak_store.upgrade().has_value());
}

// An area reached from a handle of its window (what a handler holding the shared context does) is
// the window's own area while the window lives, and nothing once it is gone.
TEST(WindowFacade, AnAreaComesFromTheWindowsHandle) {
  ui::Weak<MainWindow> weak_main;
  ui::Weak<ui::StoreArea> weak_store;
  {
    auto w = MainWindow::create_without_ui();
    weak_main = w.as_weak();
    auto store = ui::StoreArea::of(weak_main);
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(&store->state(), w.state().store());
    weak_store = ui::StoreArea::weak_of(weak_main);
    ASSERT_TRUE(weak_store.upgrade().has_value());
    // The temporary from upgrade() lasts to the end of the full expression, and the state belongs
    // to the window, so the address is valid for the comparison.
    EXPECT_EQ(&weak_store.upgrade()->state(), w.state().store());
    auto library = ui::LibraryArea::of(weak_main);
    ASSERT_TRUE(library.has_value());
    EXPECT_EQ(&library->state(), w.state().library());
  }
  EXPECT_TRUE(weak_store.expired());
  EXPECT_FALSE(ui::StoreArea::of(weak_main).has_value());
  EXPECT_TRUE(ui::StoreArea::weak_of(weak_main).expired());
  // A weak handle that never referred to a window behaves like an expired one.
  EXPECT_FALSE(ui::InboxArea::of(ui::Weak<MainWindow>()).has_value());
}

TEST(WindowFacade, CreateLoadsTheWindowHidden) {
  auto w = MainWindow::create();
  ASSERT_TRUE(w.has_value()) << w.error().chain();
  ASSERT_NE(w->window(), nullptr);
  EXPECT_TRUE(w->is_hidden());
  w->show();
  EXPECT_FALSE(w->is_hidden());
  w->hide();
  EXPECT_TRUE(w->is_hidden());
  // restore_window also shows a window that was hidden, not just one that was minimized.
  w->restore_window();
  EXPECT_FALSE(w->is_hidden());
}

// The window's icon is the module's picture, read in the format its name gives: probing a
// picture instead would load every image-format plugin into the process.
TEST(WindowFacade, WindowIconIsReadWithoutLoadingImagePlugins) {
  auto w = MainWindow::create();
  ASSERT_TRUE(w.has_value()) << w.error().chain();
  const QIcon icon = w->window()->icon();
  ASSERT_FALSE(icon.isNull());
  // QIcon does not scale a picture up, so a smaller source would give a smaller pixmap here.
  EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
  // Linux lists each mapped library in this file, and Qt keeps its image plugins in a folder named
  // imageformats. The check covers the whole process, so a plugin loaded by an earlier test would
  // show up too.
  EXPECT_EQ(halvotest::read_file("/proc/self/maps").find("/imageformats/"), std::string::npos);
  EXPECT_TRUE(ui::picture_icon(QStringLiteral(":/no/such/picture.png")).isNull());
}

TEST(WindowFacade, QmlErrorsFailCreationAndLeaveNoWindow) {
  halvotest::TempDir dir;
  // `expect` is a fragment to look for in the error chain. In syntax.qml the broken binding is on
  // the second line of the text, so the chain must contain "syntax.qml:2".
  struct Case {
    const char* name;
    const char* qml;
    const char* expect;
  } cases[] = {
      {"syntax.qml", "import QtQuick\nWindow { width: }\n", "syntax.qml:2"},
      {"unknown.qml", "import QtQuick\nWindow { property int x: nope.y; NoSuchType {} }\n",
       "NoSuchType"},
      {"not_window.qml", "import QtQuick\nItem { required property var state }\n", "not a Window"},
      {"no_state.qml", "import QtQuick\nWindow { }\n", "state"},
  };
  // Other tests may have left windows of their own, so the count is compared with this one and not
  // with 0.
  const auto before = QGuiApplication::topLevelWindows().size();
  for (const auto& c : cases) {
    halvotest::write_file(dir / c.name, c.qml);
    auto w = MainWindow::create_from(
        QUrl::fromLocalFile(QString::fromStdString((dir / c.name).string())).toString());
    ASSERT_FALSE(w.has_value()) << c.name;
    EXPECT_NE(w.error().chain().find(c.expect), std::string::npos)
        << c.name << ": " << w.error().chain();
    EXPECT_FALSE(w.error().message().empty());
  }
  // Lets pending events run first, so that a window appearing or closing late is counted
  // correctly.
  QCoreApplication::processEvents();
  EXPECT_EQ(QGuiApplication::topLevelWindows().size(), before);
  auto missing = MainWindow::create_from(QStringLiteral("qrc:/qt/qml/Halvo/windows/Nope.qml"));
  EXPECT_FALSE(missing.has_value());
}

}  // namespace
