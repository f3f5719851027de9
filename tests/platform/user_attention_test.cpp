// The user-attention probe against a real X server (Xvfb) and a private session bus
// (dbus-daemon) started here, with the test publishing the active window as a window manager
// would and a small GDBus service standing in for the screen saver and notification server.
#include "platform/user_attention.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/desktop_session.h"

namespace {

namespace hp = halvolauncher::platform;
using hp::NotificationState;
using namespace std::chrono_literals;

using halvotest::DesktopServices;
using halvotest::WindowManagerSide;
using Window = WindowManagerSide::Window;
// X never gives the id 0 to a window, so publishing it says that a window manager is present but
// no window is active.
constexpr Window kNoWindow = 0;

// One Xvfb and one private session bus for the whole suite.
class UserAttentionTest : public ::testing::Test {
 protected:
  // The servers are shared by the tests of the suite, and so is what is published on them. A test
  // that sets the active window therefore clears it at its end.
  static void SetUpTestSuite() {
    x_ = new halvotest::XServer();
    bus_ = new halvotest::SessionBus();
  }
  static void TearDownTestSuite() {
    delete x_;
    delete bus_;
    x_ = nullptr;
    bus_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the bodies can use both servers
  // without checking them again.
  void SetUp() override {
    ASSERT_TRUE(x_->ok()) << "Xvfb did not start";
    ASSERT_TRUE(bus_->ok()) << "dbus-daemon did not start";
  }

  static std::string display() { return x_->display(); }
  static std::string bus() { return bus_->address(); }
  // Long enough for a loaded machine; only a service that never answers waits it out.
  static hp::UserAttentionOptions options(std::string x_display, std::string session_bus,
                                          bool wayland = false) {
    // The order is display, Wayland flag, bus address, time-out. A test passes an empty string for
    // the source it wants to leave out.
    return {std::move(x_display), wayland, std::move(session_bus), 2000ms};
  }

  static halvotest::XServer* x_;
  static halvotest::SessionBus* bus_;
};
halvotest::XServer* UserAttentionTest::x_ = nullptr;
halvotest::SessionBus* UserAttentionTest::bus_ = nullptr;

TEST_F(UserAttentionTest, TheActiveWindowIsFullScreenOnlyWhenItsStateSaysSo) {
  WindowManagerSide wm(display());
  ASSERT_TRUE(wm.ok());
  const Window game = wm.create_window();
  const Window other = wm.create_window();
  const Window plain = wm.create_window();
  const Window gone = wm.create_window();
  // Destroyed before it is ever published, so its id names no window when the probe asks for its
  // state. The X server answers such a request with an error, which must come out as "not full
  // screen".
  wm.destroy_window(gone);
  // The full-screen state stands second in the list, so looking at the first entry alone would
  // miss it.
  wm.set_state(game, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"});
  wm.set_state(other, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT"});

  // One probe for all cases: its kept connection sees every change.
  hp::UserAttention probe(options(display(), ""));
  // "unpublished" and "none" are different answers: with nothing published the probe cannot tell
  // and gives nullopt, while a published window 0 is a definite false.
  enum class Active { unpublished, none, game, other, plain, gone };
  struct Case {
    const char* name;
    Active active;
    std::optional<bool> expected;
  } cases[] = {
      {"no window manager publishes an active window", Active::unpublished, std::nullopt},
      {"no window is active", Active::none, false},
      {"the active window is full screen", Active::game, true},
      {"the active window is maximised, not full screen", Active::other, false},
      {"the active window has no state", Active::plain, false},
      {"the active window was destroyed", Active::gone, false},
      {"full screen again after a change", Active::game, true},
  };
  // The order of the rows matters, because they share one probe. The last row goes back to the
  // first full-screen window after several false answers, so a remembered answer would fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.active) {
      case Active::unpublished:
        wm.clear_active();
        break;
      case Active::none:
        wm.set_active(kNoWindow);
        break;
      case Active::game:
        wm.set_active(game);
        break;
      case Active::other:
        wm.set_active(other);
        break;
      case Active::plain:
        wm.set_active(plain);
        break;
      case Active::gone:
        wm.set_active(gone);
        break;
    }
    EXPECT_EQ(probe.active_window_fullscreen(), c.expected);
  }
  // The X server outlives this test, and the next one must not find this window published.
  wm.clear_active();
}

TEST_F(UserAttentionTest, NoX11AnswerWithoutAReachableXDisplayOrOnWayland) {
  WindowManagerSide wm(display());
  ASSERT_TRUE(wm.ok());
  const Window game = wm.create_window();
  wm.set_state(game, {"_NET_WM_STATE_FULLSCREEN"});
  // A full-screen window is really there, so an empty answer in the rows below comes from the
  // options and not from the desktop.
  wm.set_active(game);
  struct Case {
    const char* name;
    hp::UserAttentionOptions options;
  } cases[] = {
      {"no DISPLAY", options("", "")},
      {"a Wayland session", options(display(), "", true)},
      {"a display nobody serves", options(":" + std::to_string(x_->number() + 4000), "")},
  };
  // Each row needs a probe of its own, as the options are given at construction. The unserved
  // display lies 4000 above the running one: with :99 in use it would be :4099.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hp::UserAttention probe(c.options);
    EXPECT_EQ(probe.active_window_fullscreen(), std::nullopt);
    // No bus is given either, so no source is left to answer and the combined state is unknown.
    EXPECT_EQ(probe.query(), NotificationState::unknown);
  }
  // The same window on the display itself is seen.
  hp::UserAttention probe(options(display(), ""));
  EXPECT_EQ(probe.active_window_fullscreen(), true);
  wm.clear_active();
}

TEST_F(UserAttentionTest, TheScreenSaverAndTheNotificationServerAnswerOnTheSessionBus) {
  // Before any service runs on the bus, and without a bus at all, nothing is answered.
  for (const std::string& address :
       {bus(), std::string(), std::string("unix:path=/nonexistent/bus")}) {
    SCOPED_TRACE(address);
    hp::UserAttention probe(options("", address));
    EXPECT_EQ(probe.screen_saver_active(), std::nullopt);
    EXPECT_EQ(probe.notifications_inhibited(), std::nullopt);
    EXPECT_EQ(probe.query(), NotificationState::unknown);
  }

  // Started only after the loop above, whose first row needs the bus to be up with no service on
  // it.
  DesktopServices desktop(bus());
  // The services come up on their own time. Asking earlier could give nullopt where the first row
  // expects false.
  ASSERT_TRUE(halvotest::wait_until([&] { return desktop.ready(); }, 10s));
  using A = DesktopServices::Answer;
  // Busy wins over away when both apply. One definite "no" is enough for accepts, even if the
  // other source gives nothing; unknown remains only when neither answers. In the silent row each
  // screen saver call runs into the 2000 ms time-out, and the inhibited answer must still get
  // through.
  struct Case {
    const char* name;
    A screen_saver;
    A inhibited;
    std::optional<bool> saver_expected;
    std::optional<bool> inhibited_expected;
    NotificationState state;
  } cases[] = {
      {"both answer no", A::no, A::no, false, false, NotificationState::accepts},
      {"the screen saver runs", A::yes, A::no, true, false, NotificationState::away},
      {"notifications are inhibited", A::no, A::yes, false, true, NotificationState::busy},
      {"both", A::yes, A::yes, true, true, NotificationState::busy},
      {"a server without the Inhibited property", A::no, A::unoffered, false, std::nullopt,
       NotificationState::accepts},
      {"a screen saver without GetActive", A::unoffered, A::unoffered, std::nullopt, std::nullopt,
       NotificationState::unknown},
      {"a screen saver that never answers", A::silent, A::no, std::nullopt, false,
       NotificationState::accepts},
      {"answers again after the silent one", A::yes, A::no, true, false, NotificationState::away},
  };
  // Kept for all rows, so the last one also shows that the connection still works after calls that
  // timed out.
  hp::UserAttention probe(options("", bus()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.screen_saver = c.screen_saver;
    desktop.inhibited = c.inhibited;
    EXPECT_EQ(probe.screen_saver_active(), c.saver_expected);
    EXPECT_EQ(probe.notifications_inhibited(), c.inhibited_expected);
    EXPECT_EQ(probe.query(), c.state);
  }
}

TEST_F(UserAttentionTest, AFullScreenWindowComesFirstAndOnlyBusyStatesSuppressThePopup) {
  WindowManagerSide wm(display());
  ASSERT_TRUE(wm.ok());
  const Window game = wm.create_window();
  // It gets no state at all, so with this window active the X side answers a definite false and
  // the session bus decides.
  const Window browser = wm.create_window();
  wm.set_state(game, {"_NET_WM_STATE_FULLSCREEN"});
  DesktopServices desktop(bus());
  ASSERT_TRUE(halvotest::wait_until([&] { return desktop.ready(); }, 10s));
  using A = DesktopServices::Answer;
  // Full screen wins over both bus answers, as the third row shows. In the last row neither
  // service offers an answer, yet the state is accepts and not unknown, because the X side did
  // answer that nothing is full screen.
  struct Case {
    bool game_active;
    A screen_saver;
    A inhibited;
    NotificationState state;
    bool suppressed;
  } cases[] = {
      {false, A::no, A::no, NotificationState::accepts, false},
      {true, A::no, A::no, NotificationState::fullscreen, true},
      {true, A::yes, A::yes, NotificationState::fullscreen, true},
      {false, A::no, A::yes, NotificationState::busy, true},
      {false, A::yes, A::no, NotificationState::away, true},
      {false, A::unoffered, A::unoffered, NotificationState::accepts, false},
  };
  hp::UserAttention probe(options(display(), bus()));
  for (const auto& c : cases) {
    // The rows have no names, so a failure is labelled with the number of the expected state.
    SCOPED_TRACE(static_cast<int>(c.state));
    wm.set_active(c.game_active ? game : browser);
    desktop.screen_saver = c.screen_saver;
    desktop.inhibited = c.inhibited;
    const NotificationState state = probe.query();
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(hp::suppresses_popup(state), c.suppressed);
  }
  wm.clear_active();
  // The table yields neither of these two states, so they are checked directly. Not knowing must
  // not hide the popup.
  EXPECT_FALSE(hp::suppresses_popup(NotificationState::unknown));
  EXPECT_TRUE(hp::suppresses_popup(NotificationState::presentation));
}

}  // namespace
