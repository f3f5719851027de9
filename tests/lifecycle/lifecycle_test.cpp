// The application shell in one process, with the real windows offscreen: the initial game
// selection, notices and the popup, the popup's buttons, closing to the background, restoring,
// the orderly quit and the tray's menu.
#include "lifecycle/lifecycle.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickItem>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>

#include <gtest/gtest.h>

#include "app/main_wiring.h"
#include "app/startup_tasks.h"
#include "app/tray_icon.h"
#include "context/app_state.h"
#include "context/notices.h"
#include "core/runtime.h"
#include "core/self_update.h"
#include "handlers/auth/account_state.h"
#include "platform/qt/user_attention.h"
#include "platform/user_attention.h"
#include "self_update/self_update.h"
#include "support/desktop_session.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/frame.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/toast_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace notices = halvolauncher::notices;
namespace lifecycle = halvolauncher::lifecycle;
namespace self_update = halvolauncher::self_update;
namespace h = halvotest::ui;
using hl::core::config::LauncherConfig;
using hl::core::content::GameCatalog;
using hl::core::content::GameEntry;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// The entries carry an id and nothing else, in the order given. The order matters: the selection
// can fall back to the first entry, so {"b", "a"} yields "b" when nothing better is known.
GameCatalog catalog_of(std::initializer_list<const char*> ids) {
  GameCatalog c;
  for (auto id : ids) {
    GameEntry e;
    e.id = id;
    c.games.push_back(e);
  }
  return c;
}

// A launch id wins even when the catalog does not know it. Next comes the configured game if the
// catalog has it, owned or not. Failing that, a user with a known list of owned games gets one
// that the catalog also has, and everybody else gets the catalog's first entry.
TEST(InitialSelection, FollowsLaunchIdConfigurationOwnedGamesAndCatalog) {
  using Owned = std::optional<std::vector<std::string>>;
  struct Case {
    std::optional<std::string> launch;
    std::string configured;
    bool user;
    // Three states count here: no list means that ownership is unknown and the first catalog entry
    // is taken, an empty list means nothing is owned and gives "", and with {"A", "B"} owned but
    // only "A" in the catalog the result is "A".
    Owned owned;
    GameCatalog catalog;
    std::string expected;
  } cases[] = {
      {"unknown", "a", false, {}, catalog_of({"a"}), "unknown"},
      {{}, "a", false, {}, catalog_of({"b", "a"}), "a"},
      {{}, "x", false, {}, catalog_of({"b", "a"}), "b"},
      {{}, "x", false, {}, catalog_of({}), ""},
      {{}, "x", true, std::nullopt, catalog_of({"b"}), "b"},
      {{}, "x", true, Owned(std::vector<std::string>{}), catalog_of({"b"}), ""},
      {{}, "b", true, Owned(std::vector<std::string>{}), catalog_of({"b"}), "b"},
      {{}, "B", true, Owned(std::vector<std::string>{"A", "B"}), catalog_of({"A"}), "A"},
      {{}, "B", true, Owned(std::vector<std::string>{"A", "B"}), catalog_of({"A", "B"}), "B"},
  };
  for (const auto& c : cases) {
    LauncherConfig cfg;
    cfg.selected_game_id = c.configured;
    if (c.user) {
      // The user must exist before its owned ids can be set; without one, the selection treats the
      // configuration as signed out.
      cfg.auth_user.emplace();
      cfg.auth_user->owned_game_ids = c.owned;
    }
    EXPECT_EQ(hl::initial_selected_game(c.launch, cfg, c.catalog).str(), c.expected)
        << c.configured;
  }
}

// A presence channel that records its commands.
struct RecordingPresence : halvotest::NoPresenceChannel {
  // True stands for a request to disconnect, which is what an orderly quit sends.
  std::vector<bool> commands;
  void send_disconnect(bool d) override { commands.push_back(d); }
};

// The account windows' openings and hidings, counted.
struct CountedAccount final : halvotest::NoAccount {
  int logins = 0;
  int login_hidden = 0;
  // Reports success without creating a window, so the counter and the main window's visibility are
  // the things left to check.
  bool open_login_window() override {
    ++logins;
    return true;
  }
  void hide_login_window() override { ++login_hidden; }
};

// The joins of server-hosted invitations, counted.
struct CountedJoins final : halvotest::NoJoins {
  int joins = 0;
  void join_server_game(const hl::PendingInvite&, ui::Weak<ui::MainWindow>) override { ++joins; }
};

// The real main window and popup share one context with a lifecycle, notices and a self-update
// that cannot reach a server. The lifecycle is created here but not initialised: a test calls
// init_lifecycle() with or without a tray, or leaves it out to see the behaviour without a
// context.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.lifecycle = std::make_shared<lifecycle::Lifecycle>();
    // This override belongs to the process and not to the fixture, so it is cleared both before
    // and after each test; otherwise a "busy" left by one test would suppress the popups of the
    // next.
    hl::platform::qt::set_user_notification_state(std::nullopt);
    ctx.notices->set_sdk_connection_probe({});
    auto m = ui::MainWindow::create();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use an
    // empty window.
    ASSERT_TRUE(m.has_value()) << m.error().chain();
    main.emplace(std::move(*m));
    auto t = ui::ToastWindow::create();
    ASSERT_TRUE(t.has_value()) << t.error().chain();
    toast.emplace(std::move(*t));
    ctx.notices->set_toast_window(toast->as_weak());
    ctx.main_window = main->as_weak();
    // The one game in the catalog has the id that invite_notice() uses, so the invitation refers
    // to a known game.
    ctx.app_state = hl::make_app_state(LauncherConfig{}, catalog_of({"a"}), hl::core::GameId("a"));
    services = std::make_shared<hl::Services>();
    ctx.services = services;
    // Comes last because it takes the lifecycle, the notices and the main window from the context.
    ctx.self_update = make_self_update(ctx.main_window);
  }
  void TearDown() override {
    // An updater window left open is closed through its own way back to the launcher, which
    // cancels the running attempt, before the runtime is given ten seconds to finish.
    if (auto w = ctx.self_update ? ctx.self_update->open_window() : std::nullopt)
      w->state().raise_open_launcher();
    runtime.shutdown(std::chrono::seconds(10));
    hl::platform::qt::set_user_notification_state(std::nullopt);
  }
  // The lifecycle receives the same services object that the tests fill in, so a counted account
  // or join handler can be installed before or after this call.
  void init_lifecycle(bool has_tray) {
    ctx.lifecycle->init({ctx.main_window, ctx.app_state, ctx.presence_slot, ctx.self_update,
                         has_tray, false, services, ctx.notices});
  }
  // A self-update whose checks and downloads fail at once: nothing listens on its address.
  std::shared_ptr<self_update::SelfUpdate> make_self_update(
      ui::Weak<ui::MainWindow> window,
      std::chrono::milliseconds hand_off_delay = self_update::kHandOffDelay) {
    // The delay is a parameter so that a test of the deferred hand-off need not sit through the
    // real one.
    auto updates = self_update::SelfUpdate::create({window, ctx.lifecycle, ctx.notices, &runtime},
                                                   {.hand_off_delay = hand_off_delay});
    hl::core::self_update::UpdateSource nowhere;
    nowhere.base_url = "https://127.0.0.1:1";
    nowhere.loopback = true;
    updates->set_source(nowhere);
    return updates;
  }
  // The updater window that owns the screen ("<version> hidden" or "<version> shown", after the
  // main window), closed again; empty when none is open.
  std::vector<std::string> take_updater_window(self_update::SelfUpdate& updates) {
    auto w = updates.open_window();
    if (!w) return {};
    // The text is put together before the updater window is closed, because closing it brings the
    // main window back and would turn "hidden" into "shown".
    std::vector<std::string> opened{w->get_new_version() +
                                    (main->is_hidden() ? " hidden" : " shown")};
    const bool hidden = main->is_hidden();
    w->state().raise_open_launcher();
    // Puts the main window back as it was found, so taking the updater window has no effect on
    // later visibility checks.
    if (hidden) main->hide();
    return opened;
  }
  // A token and an empty user are enough for a session here; without them, restoring opens the
  // login window instead of the main window.
  void sign_in() {
    ctx.app_state->with([](hl::AppStateData& d) {
      d.config.auth_token = "token";
      d.config.auth_user.emplace();
    });
  }
  // The invitation lives in two places: the slot holds what accepting acts on, the notice is what
  // the user sees. Both are set, so tests can check that one outlives the other or that both go
  // together.
  void invite_notice() {
    ctx.areas->social->pending_invite->set(
        {hl::core::UserId("u1"), "alice", hl::core::GameId("a"), "Jogo A", "127.0.0.1:7777"});
    notices::show_notification(*ctx.notices, *main, "CONVITE DE JOGO", "alice convidou você",
                               "Jogo A", notices::NoticeKind::Invite, "🎮", true, "ACEITAR",
                               "RECUSAR");
  }
  // Runs the event loop until it quits; the time it took (ms), or -1 when it did not quit.
  static qint64 run_loop_until_quit(int limit_ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    bool timed_out = false;
    QTimer guard;
    guard.setSingleShot(true);
    // The guard is local to this call, so it is gone on return and cannot quit a later loop.
    QObject::connect(&guard, &QTimer::timeout, [&] {
      timed_out = true;
      QCoreApplication::quit();
    });
    guard.start(limit_ms);
    QCoreApplication::exec();
    // The -1 is below every lower bound used by the callers, so a loop that had to be stopped by
    // the guard fails their checks.
    return timed_out ? -1 : clock.elapsed();
  }

  // Declared first and therefore destroyed last, after the windows, the context and the services
  // whose work it runs.
  hl::core::runtime::Runtime runtime{hl::core::runtime::Options{.worker_threads = 1}};
  // The windows are optional because creating them can fail and is left to SetUp, where the
  // failure can be reported.
  std::optional<ui::MainWindow> main;
  std::optional<ui::ToastWindow> toast;
  hl::HandlerContext ctx;
  // The same object that ctx.services points to, kept here in a form through which tests can
  // replace single services.
  std::shared_ptr<hl::Services> services;
};

// Every notice kind with its name in lower case.
constexpr std::pair<notices::NoticeKind, std::string_view> kKindTags[] = {
    {notices::NoticeKind::Info, "info"},       {notices::NoticeKind::Success, "success"},
    {notices::NoticeKind::Warning, "warning"}, {notices::NoticeKind::Error, "error"},
    {notices::NoticeKind::System, "system"},   {notices::NoticeKind::Friend, "friend"},
    {notices::NoticeKind::Chat, "chat"},       {notices::NoticeKind::Invite, "invite"}};

// The kinds' names in lower case.
TEST(NoticeKinds, TagsTable) {
  for (const auto& [kind, tag] : kKindTags) EXPECT_EQ(notices::tag_of(kind), tag);
}

TEST_F(Shell, OnePresenceDrivesTheAvatarFrameAndBothMenus) {
  // The stored status shows only for a signed-in account outside offline mode: "online" becomes
  // "offline" when offline mode is on, and also when nobody is signed in.
  struct Case {
    bool signed_in;
    bool offline_mode;
    const char* stored;
    const char* shown;
  } cases[] = {
      {true, false, "online", "online"},       {true, false, "away", "away"},
      {true, false, "invisible", "invisible"}, {true, true, "online", "offline"},
      {false, false, "online", "offline"},
  };
  for (const auto& c : cases) {
    LauncherConfig cfg;
    // The token and user are filled in for the signed-out row too, so it is the flag passed to
    // announce() that decides, not what the configuration contains.
    cfg.auth_token = "token";
    cfg.auth_user.emplace();
    cfg.offline_mode = c.offline_mode;
    cfg.persona_status = c.stored;
    // A value none of the cases shows, so each write is seen ("in_game" shown while a game
    // runs is kept by design).
    main->set_presence_status("");
    main->set_presence_choice("");
    hl::handlers::auth::set_account_parts(*ctx.account_scope);
    ctx.account_scope->announce(ctx, hl::AccountChange::began, cfg, c.signed_in);
    EXPECT_EQ(main->get_presence_status(), c.shown) << c.stored << " " << c.signed_in;
    EXPECT_EQ(main->get_presence_choice(), c.shown) << c.stored << " " << c.signed_in;
  }
}

TEST_F(Shell, ANoticeFillsTheWindowAndShowsThePopupAtTheBottomRight) {
  notices::show_notification(*ctx.notices, *main, "HalvoLauncher", "Mensagem", "Detalhe",
                             notices::NoticeKind::Success, "H");
  EXPECT_TRUE(main->get_notice_visible());
  EXPECT_TRUE(main->notice_kind_is(notices::NoticeKind::Success));
  EXPECT_EQ(main->state().notice_title(), QStringLiteral("HalvoLauncher"));
  EXPECT_EQ(main->state().notice_message(), QStringLiteral("Mensagem"));
  EXPECT_EQ(main->state().notice_detail(), QStringLiteral("Detalhe"));
  EXPECT_FALSE(main->state().notice_has_actions());
  // The time left is a fraction that starts full at 1 and runs down with the ticks.
  EXPECT_FLOAT_EQ(main->state().notice_time_left(), 1.0f);

  EXPECT_FALSE(toast->is_hidden());
  EXPECT_EQ(toast->get_title(), "HalvoLauncher");
  EXPECT_EQ(toast->get_message(), "Mensagem");
  EXPECT_TRUE(toast->kind_is(notices::NoticeKind::Success));
  EXPECT_FALSE(toast->get_has_actions());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect geo = toast->window()->geometry();
  // The popup's far corner sits 16 pixels inside the available area. Position plus size is used
  // because QRect::right() and bottom() are one less than that sum.
  EXPECT_EQ(geo.x() + geo.width(), area.x() + area.width() - 16);
  EXPECT_EQ(geo.y() + geo.height(), area.y() + area.height() - 16);
  // The popup must not take the keyboard from whatever the user is working in.
  EXPECT_EQ(QGuiApplication::focusWindow() == toast->window(), false);
}

// Every kind reaches the window and the popup as itself (and is read back as itself, which the
// invitation buttons act on), down to the popup's card, which styles by it.
TEST_F(Shell, EachNoticeKindReachesTheWindowAndThePopupAsItself) {
  for (const auto& [kind, tag] : kKindTags) {
    notices::show_notification(*ctx.notices, *main, "T", std::string(tag), "", kind, "H");
    EXPECT_TRUE(main->notice_kind_is(kind)) << tag;
    // The kind crosses into the window as a number, so the number has to equal the enum's value in
    // the window, the popup and the card alike.
    EXPECT_EQ(main->state().notice_kind(), static_cast<int>(kind)) << tag;
    EXPECT_EQ(ui::notice_kind(main->as_weak()), kind) << tag;
    EXPECT_TRUE(toast->kind_is(kind)) << tag;
    EXPECT_EQ(toast->get_kind(), static_cast<int>(kind)) << tag;
    // The card is looked up by name in the real scene, which also covers the binding between the
    // popup's state and its QML.
    QQuickItem* card = halvotest::ui::find_item(toast->window(), QStringLiteral("toast_card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("kind").toInt(), static_cast<int>(kind)) << tag;
    EXPECT_EQ(card->property("invite").toBool(), kind == notices::NoticeKind::Invite) << tag;
  }
  main->set_notice_kind(99);  // a number that names no kind
  // An unknown number gives no kind at all instead of falling back to one, so it cannot pass for
  // an invitation.
  EXPECT_EQ(ui::notice_kind(main->as_weak()), std::nullopt);
}

TEST_F(Shell, PopupPositionNeverGoesBelowZero) {
  // A 324 by 134 popup does not fit: 200 - 324 - 16 = -140 and 100 - 134 - 16 = -50, and both are
  // raised to 0.
  auto p = hl::platform::qt::popup_position(200, 100, 324, 134);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // With room to spare the margin is kept: the position is 1580, 890.
  p = hl::platform::qt::popup_position(1920, 1040, 324, 134);
  EXPECT_EQ(p.x, 1920 - 324 - 16);
  EXPECT_EQ(p.y, 1040 - 134 - 16);
}

TEST_F(Shell, PopupIsSuppressedWhileTheUserIsBusyOrAGameUsesTheSdkPipe) {
  using S = hl::platform::qt::NotificationState;
  // No popup has been shown in this test so far, so a hidden one after each notice means that it
  // did not appear. The message carries the state's number, which proves that the window still got
  // this very notice.
  for (S state : {S::busy, S::fullscreen, S::presentation, S::away}) {
    hl::platform::qt::set_user_notification_state(state);
    notices::show_notification(*ctx.notices, *main, "T", std::to_string(int(state)), "",
                               notices::NoticeKind::Info, "H");
    EXPECT_TRUE(main->get_notice_visible());
    EXPECT_EQ(main->state().notice_message().toStdString(), std::to_string(int(state)));
    EXPECT_TRUE(toast->is_hidden()) << int(state);
  }
  hl::platform::qt::set_user_notification_state(S::accepts);
  // With the user free to be notified, one open SDK connection is enough to hold the popup back.
  ctx.notices->set_sdk_connection_probe([] { return std::size_t{1}; });
  notices::show_notification(*ctx.notices, *main, "T", "sdk", "", notices::NoticeKind::Info, "H");
  EXPECT_EQ(main->state().notice_message(), QStringLiteral("sdk"));
  EXPECT_TRUE(toast->is_hidden());
  // Both obstacles are gone now; the popup appearing shows that they, and nothing else in the
  // setup, had suppressed it.
  ctx.notices->set_sdk_connection_probe({});
  notices::show_notification(*ctx.notices, *main, "T", "free", "", notices::NoticeKind::Info, "H");
  EXPECT_FALSE(toast->is_hidden());
}

// The popup asks the desktop itself: a session of the test's own with a full-screen window, a
// screen saver and a notification server.
TEST_F(Shell, ThePopupAsksTheDesktopWhetherTheUserIsBusy) {
  halvotest::XServer x;
  halvotest::SessionBus bus;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
  halvotest::WindowManagerSide wm(x.display());
  ASSERT_TRUE(wm.ok());
  halvotest::DesktopServices desktop(bus.address());
  // The notification and screen saver services come up on their own time, so the test waits until
  // they can answer before asking anything.
  ASSERT_TRUE(h::wait_until([&] { return desktop.ready(); }, 10000));
  const auto game = wm.create_window();
  const auto browser = wm.create_window();
  wm.set_state(game, {"_NET_WM_STATE_FULLSCREEN"});
  // The attention options are process-wide. The destructor puts them back even when an assertion
  // leaves the test early, and because it is declared after the display and the bus, it runs
  // before they are taken down.
  struct Restore {
    ~Restore() {
      hl::platform::qt::set_user_attention_options(
          hl::platform::user_attention_options_from_environment());
    }
  } restore;
  hl::platform::qt::set_user_attention_options(
      {x.display(), false, bus.address(), std::chrono::milliseconds(2000)});

  using A = halvotest::DesktopServices::Answer;
  // Each obstacle is tried alone, between a row with none and a row where the desktop offers no
  // answer. No answer counts as not busy, so the popup is shown.
  struct Case {
    const char* name;
    bool game_in_front;
    A screen_saver;
    A inhibited;
    bool popup;
  } cases[] = {
      {"a browser in front", false, A::no, A::no, true},
      {"a full-screen game in front", true, A::no, A::no, false},
      {"the screen saver runs", false, A::yes, A::no, false},
      {"notifications are inhibited", false, A::no, A::yes, false},
      {"the desktop does not say", false, A::unoffered, A::unoffered, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before may have left the popup open, which would look like a popup for this one.
    notices::hide_toast(*toast);
    // The game's window stays full screen in every row; what changes is which window is active. A
    // full-screen window behind the browser does not hold the popup back.
    wm.set_active(c.game_in_front ? game : browser);
    desktop.screen_saver = c.screen_saver;
    desktop.inhibited = c.inhibited;
    notices::show_notification(*ctx.notices, *main, "T", c.name, "", notices::NoticeKind::Info,
                               "H");
    EXPECT_TRUE(main->get_notice_visible());
    EXPECT_EQ(main->state().notice_message().toStdString(), c.name);
    EXPECT_EQ(!toast->is_hidden(), c.popup);
  }
  wm.clear_active();
}

TEST_F(Shell, ANoticeLastsSixtyOneTicksAndItsExpiryForgetsThePendingInvitation) {
  invite_notice();
  ASSERT_FALSE(toast->is_hidden());
  // Sixty ticks use up the countdown except for a remainder above 0 and below 0.01, so the notice
  // is still visible; the next tick ends it.
  for (int tick = 1; tick <= 60; ++tick) {
    notices::tick_notice_countdown(*ctx.notices, ctx.main_window,
                                   ctx.areas->social->pending_invite);
    ASSERT_TRUE(main->get_notice_visible()) << tick;
  }
  EXPECT_GT(main->state().notice_time_left(), 0.0f);
  EXPECT_LT(toast->get_countdown(), 0.01f);
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  notices::tick_notice_countdown(*ctx.notices, ctx.main_window, ctx.areas->social->pending_invite);
  EXPECT_FALSE(main->get_notice_visible());
  // The countdown is already back at full when the notice goes, so the next one does not start
  // with a spent bar.
  EXPECT_FLOAT_EQ(main->state().notice_time_left(), 1.0f);
  EXPECT_TRUE(toast->is_hidden());
  EXPECT_FLOAT_EQ(toast->get_countdown(), 1.0f);
  // The expired notice took the invitation with it: nothing could be accepted later that is no
  // longer on screen.
  EXPECT_FALSE(ctx.areas->social->pending_invite->has_value());
}

TEST_F(Shell, ASecondNoticeReplacesTheFirstAndRestartsTheCountdown) {
  notices::show_notification(*ctx.notices, *main, "A", "first", "", notices::NoticeKind::Info, "H");
  // About half of a notice's life passes, enough for a countdown that was not restarted to be
  // plainly below 1.
  for (int i = 0; i < 30; ++i)
    notices::tick_notice_countdown(*ctx.notices, ctx.main_window,
                                   ctx.areas->social->pending_invite);
  notices::show_notification(*ctx.notices, *main, "B", "second", "", notices::NoticeKind::Warning,
                             "H");
  EXPECT_EQ(main->state().notice_message(), QStringLiteral("second"));
  EXPECT_EQ(toast->get_message(), "second");
  EXPECT_FLOAT_EQ(main->state().notice_time_left(), 1.0f);
  EXPECT_FLOAT_EQ(toast->get_countdown(), 1.0f);
}

TEST_F(Shell, PopupButtonsActOnAnInvitationOnlyWhileTheyShowOne) {
  // The returned timers are held until the end of the test, so they live as long as the callbacks
  // they belong to.
  auto timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
  // Installed after the callbacks were registered, which works because the handlers reach the
  // services through the shared object.
  auto joins = std::make_shared<CountedJoins>();
  services->joins = joins;

  // The close button only hides the popup: the invitation and the notice stay.
  invite_notice();
  // One invitation is carried through the next four popups; each step checks that it is still
  // pending until a decline is aimed at it.
  toast->state().raise_close();
  EXPECT_TRUE(toast->is_hidden());
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  EXPECT_TRUE(main->get_notice_visible());

  // Decline on a popup that shows another kind of notice keeps the invitation.
  notices::show_notification(*ctx.notices, *main, "MENSAGEM", "oi", "", notices::NoticeKind::Chat,
                             "✉️", true, "RESPONDER", "FECHAR");
  toast->state().raise_decline();
  EXPECT_TRUE(toast->is_hidden());
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());

  // Accept on a chat notice opens the side panel and never consumes the invitation.
  notices::show_notification(*ctx.notices, *main, "MENSAGEM", "oi", "", notices::NoticeKind::Chat,
                             "✉️", true, "RESPONDER", "FECHAR");
  toast->state().raise_accept();
  EXPECT_TRUE(main->side_panel().get_friends_panel_visible());
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  EXPECT_FALSE(main->get_notice_visible());

  // Accept on any other non-invitation notice does nothing with the invitation.
  notices::show_notification(*ctx.notices, *main, "COMPRA", "ok", "", notices::NoticeKind::System,
                             "$", true, "IR PARA BIBLIOTECA", "FECHAR");
  toast->state().raise_accept();
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  // Counted over all the steps so far: none of the accepts on other notices led to a join.
  EXPECT_EQ(joins->joins, 0);

  // Decline while the popup shows the invitation declines it.
  invite_notice();
  // The same button as before, now with the invitation on the popup: the kind of notice shown
  // decides whether a decline reaches the pending invitation.
  toast->state().raise_decline();
  EXPECT_FALSE(ctx.areas->social->pending_invite->has_value());
  EXPECT_FALSE(main->get_notice_visible());
  EXPECT_TRUE(toast->is_hidden());
}

TEST_F(Shell, AcceptingAnInvitationToAGameThatIsNotInstalledSaysSo) {
  auto timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
  halvotest::TempDir tmp;
  // The install directory and the library folder both point to an empty temporary directory, so
  // the game is missing whatever the machine has installed.
  ctx.app_state->with([&](hl::AppStateData& d) {
    d.config.install_dir = tmp.path();
    d.config.library_folders = {{tmp.path(), "Biblioteca", true}};
  });
  invite_notice();
  toast->state().raise_accept();
  // The invitation waits until it is dismissed or its notice expires.
  EXPECT_TRUE(ctx.areas->social->pending_invite->has_value());
  // The answer appears in the library's status area, and its text uses the game's name from the
  // invitation, not its id.
  EXPECT_EQ(main->library().state().game_status_title(), QStringLiteral("Jogo não instalado"));
  EXPECT_EQ(main->library().state().game_status_message(),
            QStringLiteral("Instale Jogo A para aceitar o convite"));
}

TEST_F(Shell, ClosingWithoutATrayShowsTheBackgroundNoticeOnce) {
  halvotest::LogCapture log;
  // Without a tray there is no icon to show that the launcher is still running, so the first close
  // has to say it in a notice.
  init_lifecycle(false);
  auto timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
  main->show();
  main->state().raise_close();
  EXPECT_TRUE(main->is_hidden());
  EXPECT_TRUE(main->get_notice_visible());
  EXPECT_EQ(main->state().notice_message().toStdString(), lifecycle::kBackgroundMessage);
  EXPECT_EQ(main->state().notice_detail().toStdString(), lifecycle::kBackgroundDetail);
  EXPECT_TRUE(main->notice_kind_is(notices::NoticeKind::Info));
  EXPECT_EQ(main->state().notice_icon(), QStringLiteral("H"));

  // The notice is taken down by hand; if the second close raised it again, the check below would
  // see it.
  main->set_notice_visible(false);
  main->show();
  main->state().raise_close();
  EXPECT_FALSE(main->get_notice_visible());
  // Both closes are logged although the notice came once, so the once-only rule covers the notice
  // and not the handling of the close.
  EXPECT_EQ(log.count("MainWindow closed: launcher keeps running in background has_tray=false"), 2);
}

TEST_F(Shell, ClosingWithATrayOnlyLogs) {
  halvotest::LogCapture log;
  init_lifecycle(true);
  main->show();
  // No window callbacks are registered here, so the window is hidden and the lifecycle told by
  // hand, the two steps that a close brings about.
  main->hide();
  ctx.lifecycle->on_main_window_closed();
  EXPECT_FALSE(main->get_notice_visible());
  EXPECT_EQ(log.count("MainWindow closed: launcher keeps running in background has_tray=true"), 1);
}

TEST_F(Shell, RestoreShowsTheWindowAndChecksForUpdatesOnlyWhenTheLastCheckIsOld) {
  init_lifecycle(true);
  sign_in();
  // The checks go to the devserver's update server, which counts them.
  halvotest::DevServer server(halvotest::DevServerOptions{
      .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  hl::core::self_update::UpdateSource source;
  source.base_url = server.base_url();
  source.ca_file = server.ca_file();
  source.loopback = true;
  // Replaces the unreachable source from SetUp, so a check arrives somewhere and can be counted.
  ctx.self_update->set_source(source);
  auto checks = [&] {
    int n = 0;
    for (const auto& request : server.requests())
      if (request["path"] == "/launcher/version.json") ++n;
    return n;
  };
  // An age of 300 seconds counts as recent and 600 as old, so the limit lies above the first and
  // no higher than the second.
  ctx.lifecycle->set_last_update_check_age_for_testing(std::chrono::seconds(300));
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_FALSE(main->is_hidden());
  EXPECT_EQ(checks(), 0);
  ctx.lifecycle->set_last_update_check_age_for_testing(std::chrono::seconds(600));
  main->hide();
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_FALSE(main->is_hidden());
  // The check runs in the background after the window is shown, so its request is waited for;
  // exactly one is expected.
  ASSERT_TRUE(h::wait_until([&] { return checks() == 1; }));

  // With the updater window open nothing happens.
  hl::LauncherUpdateInfo update;
  update.version = "0.4.0";
  ctx.self_update->start_update(update);
  ASSERT_TRUE(ctx.self_update->window_open());
  main->hide();
  ctx.lifecycle->restore(std::nullopt);
  // The updater owns the screen while its window is open, so restoring must not bring the main
  // window up beside it.
  EXPECT_TRUE(main->is_hidden());
}

TEST_F(Shell, RestoreInstallsAPendingUpdateOnlyWhenAllowed) {
  init_lifecycle(true);
  sign_in();
  hl::LauncherUpdateInfo update;
  update.version = "0.4.0";
  // The same pending update stays in place for the three restores below. They differ in what
  // stands in its way: first the user's setting, then a running download, then nothing.
  ctx.self_update->set_pending(update);

  ctx.app_state->with([](hl::AppStateData& d) { d.config.auto_update = false; });
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_FALSE(main->is_hidden());
  EXPECT_FALSE(ctx.self_update->window_open());

  main->hide();
  ctx.app_state->with([](hl::AppStateData& d) { d.config.auto_update = true; });
  // A download task runs (its lease held).
  auto download =
      ctx.app_state->jobs().take(hl::core::GameId("jogo"), hl::core::library::JobKind::download);
  // Without the lease the next restore would start the update, and the test would no longer show
  // that a download blocks it.
  ASSERT_TRUE(download.has_value());
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_FALSE(main->is_hidden());
  EXPECT_FALSE(ctx.self_update->window_open());

  main->hide();
  // Giving the lease back removes the last obstacle; the pending update was kept through both
  // refusals and is installed now.
  download->release();
  ctx.app_state->with([](hl::AppStateData& d) { d.action_state = hl::ActionState::ready; });
  ctx.lifecycle->restore(std::nullopt);
  // This time the main window stays hidden, because the restore went to the updater instead.
  EXPECT_TRUE(main->is_hidden());
  EXPECT_EQ(take_updater_window(*ctx.self_update), std::vector<std::string>{"0.4.0 hidden"});
}

// A found update and the hand-off to the updater window.
TEST_F(Shell, AFoundUpdateShowsItsVersionAndInstallNowHandsTheScreenToTheUpdater) {
  init_lifecycle(true);
  hl::LauncherUpdateInfo update;
  update.version = "0.4.0";
  enum class Step { found, found_install_now, hand_off };
  // Finding an update changes the label and offers it; asking to install now hands over the screen
  // as well. A bare hand-off opens the updater but leaves the label as it was.
  struct Case {
    Step step;
    std::string label;
    bool hidden;
    std::vector<std::string> flows;
  } cases[] = {
      {Step::found, "Atualizar (v0.4.0)", false, {}},
      {Step::found_install_now, "Atualizar (v0.4.0)", true, {"0.4.0 hidden"}},
      {Step::hand_off, "Atualizar Launcher", true, {"0.4.0 hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.step));
    // The last case's update attempt, cancelled by opening the launcher, ends on its own thread;
    // an update still running would make this one wait as busy. Its task may not have started
    // yet (the update is marked running only once it has), so the wait is for the task's end.
    ASSERT_TRUE(h::wait_for_work(runtime));
    ASSERT_TRUE(h::wait_until([] { return !hl::core::self_update::update_in_progress(); }));
    main->show();
    ASSERT_FALSE(main->is_hidden());
    // The window starts each row with an update not available and busy set, the opposite of what a
    // found update shows. The values that remain after the hand-off row are therefore these, left
    // untouched.
    main->set_update_text("Atualizar Launcher");
    main->set_update_available(false);
    main->set_update_busy(true);
    main->set_notice_visible(false);
    main->set_notice_title("");
    if (c.step == Step::hand_off)
      ctx.self_update->hand_off(update);
    else
      ctx.self_update->show_found(update, c.step == Step::found_install_now);
    EXPECT_EQ(main->state().update_text().toStdString(), c.label);
    EXPECT_EQ(main->state().update_available(), c.step != Step::hand_off);
    EXPECT_EQ(main->state().update_busy(), c.step == Step::hand_off);
    EXPECT_EQ(main->is_hidden(), c.hidden);
    // Taking the window also closes it, which the next row needs in order to open its own.
    EXPECT_EQ(take_updater_window(*ctx.self_update), c.flows);
    // Hiding for the updater is not a close to the background: no notice says so.
    EXPECT_FALSE(main->get_notice_visible());
    EXPECT_EQ(main->state().notice_title().toStdString(), "");
  }
}

TEST_F(Shell, UpdateStepsForAClosedMainWindowDoNothing) {
  hl::LauncherUpdateInfo update;
  update.version = "0.4.0";
  ui::Weak<ui::MainWindow> gone;
  {
    // A second main window exists only inside this block; the weak handle taken from it outlives
    // it and then resolves to nothing.
    auto other = ui::MainWindow::create();
    ASSERT_TRUE(other.has_value()) << other.error().chain();
    gone = other->as_weak();
  }
  ASSERT_FALSE(gone.upgrade().has_value());
  // Its own self-update is bound to the vanished window, while the fixture's window is there to
  // show that nothing was redirected to it.
  auto updates = make_self_update(gone);
  updates->show_found(update, true);
  updates->hand_off(update);
  EXPECT_FALSE(updates->window_open());
  EXPECT_EQ(main->state().update_text().toStdString(), "Atualizar Launcher");
}

TEST_F(Shell, TheDeferredHandOffHidesTheMainWindowAndStartsTheUpdater) {
  // 20 milliseconds are long enough to see that nothing happens at once and short enough not to
  // slow the test.
  auto updates = make_self_update(ctx.main_window, std::chrono::milliseconds(20));
  hl::LauncherUpdateInfo update;
  update.version = "0.4.1";
  main->show();
  updates->hand_off_later(update);
  // hand_off_later() only schedules the change; the updater opens from the event loop, which has
  // not run yet.
  EXPECT_FALSE(updates->window_open());
  ASSERT_TRUE(h::wait_until([&] { return updates->window_open(); }));
  EXPECT_TRUE(main->is_hidden());
  EXPECT_EQ(take_updater_window(*updates), (std::vector<std::string>{"0.4.1 hidden"}));
}

TEST_F(Shell, ShowWithALaunchIdSelectsAndPlaysTheGame) {
  init_lifecycle(true);
  sign_in();
  std::vector<std::string> selected;
  int plays = 0, page = -1;
  main->library().on_select_game([&](std::string id) { selected.push_back(id); });
  main->on_navigate([&](ui::Page p) { page = static_cast<int>(p); });
  // Quitting from the play callback makes the loop's running time equal to the delay before the
  // game starts.
  main->library().on_play_game([&] {
    ++plays;
    QCoreApplication::quit();
  });
  ctx.lifecycle->show_main_window(std::string("a"));
  EXPECT_FALSE(main->is_hidden());
  EXPECT_EQ(page, 0);
  EXPECT_EQ(selected, std::vector<std::string>{"a"});
  // The page change and the selection happen within the call, but the play does not; it waits for
  // the event loop.
  EXPECT_EQ(plays, 0);
  const qint64 took = run_loop_until_quit();
  EXPECT_EQ(plays, 1);
  // The game is started at least 550 milliseconds after the window is shown, so the user sees the
  // selected game first.
  EXPECT_GE(took, 550);
}

TEST_F(Shell, WithoutASessionTheLoginWindowOpensInstead) {
  init_lifecycle(true);
  auto account = std::make_shared<CountedAccount>();
  // The counted account service takes the place of a real login window, so the opening shows up as
  // a number.
  services->account = account;
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_EQ(account->logins, 1);
  EXPECT_TRUE(main->is_hidden());
}

TEST_F(Shell, ShutdownHidesPausesDownloadsAndQuitsOnce) {
  halvotest::LogCapture log;
  init_lifecycle(true);
  auto account = std::make_shared<CountedAccount>();
  services->account = account;
  // The handle stays with the test while the download is registered with it; the stop asked for at
  // shutdown is read back through this copy.
  hl::core::job::JobControl download;
  ctx.app_state->with([&](hl::AppStateData& d) {
    (void)ctx.app_state->jobs().start_download({hl::core::GameId("a"), download, nullptr, nullptr},
                                               {});
    // A game still running at the quit is what brings up the log line about playtime checked
    // below.
    d.running_game = hl::RunningGame{hl::core::GameId("a"), "t"};
  });
  main->show();
  // Two requests with different reasons arrive before the loop runs. The first one counts: its
  // reason is logged once and the second adds neither a log line nor another pause.
  ctx.lifecycle->request_shutdown(lifecycle::Reason::tray_exit);
  ctx.lifecycle->request_shutdown(lifecycle::Reason::menu_exit);
  EXPECT_TRUE(main->is_hidden());
  EXPECT_EQ(account->login_hidden, 1);
  // The download ends as paused, not cancelled, and this is settled before the event loop runs at
  // all.
  EXPECT_EQ(download.stop_end(), hl::core::job::JobEnd::paused);
  const qint64 took = run_loop_until_quit();
  EXPECT_GE(took, 0);
  EXPECT_LT(took, 300);  // no presence channel: no delay
  EXPECT_EQ(log.count("HalvoLauncher shutdown requested"), 1);
  EXPECT_EQ(log.count("reason=\"exit chosen from tray menu\""), 1);
  EXPECT_EQ(log.count("Pausing active download before shutdown"), 1);
  EXPECT_EQ(log.count("playtime of this session will not be recorded"), 1);
  // Later requests change nothing, and a restore after the quit does nothing.
  ctx.lifecycle->restore(std::nullopt);
  EXPECT_TRUE(main->is_hidden());
}

TEST_F(Shell, ShutdownWithPresenceDisconnectsAndWaits400ms) {
  init_lifecycle(true);
  auto presence = std::make_shared<RecordingPresence>();
  ctx.presence_slot->set(presence);
  ctx.lifecycle->request_shutdown(lifecycle::Reason::menu_exit);
  // The disconnect is sent within the request itself, before the wait begins, so the channel has
  // the whole delay to pass it on.
  EXPECT_EQ(presence->commands, std::vector<bool>{true});
  const qint64 took = run_loop_until_quit();
  // The bound is a little under the 400 milliseconds to allow for timer rounding.
  EXPECT_GE(took, 380);
}

TEST_F(Shell, ShutdownWithoutContextQuitsAtOnce) {
  // init_lifecycle() was not called, so there is no window to hide and no presence to wait for.
  // The quit must still come through the event loop, since Qt drops a quit made before exec()
  // starts.
  ctx.lifecycle->request_shutdown(lifecycle::Reason::menu_exit);
  const qint64 took = run_loop_until_quit();
  EXPECT_GE(took, 0);
  EXPECT_LT(took, 300);
}

TEST_F(Shell, TrayMenuRestoresAndQuitsInArrivalOrder) {
  init_lifecycle(true);
  sign_in();
  auto tray = hl::main::create_tray_icon(false);
  ASSERT_TRUE(tray.has_value()) << tray.error().chain();
  auto& t = **tray;
  const auto actions = t.menu().actions();
  // Qt counts the separator as an action, hence three for two entries.
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Abrir HalvoLauncher"));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Sair do HalvoLauncher"));
  EXPECT_EQ(t.icon().toolTip(), QStringLiteral("HalvoLauncher - Halvo Studios"));
  EXPECT_FALSE(t.icon().icon().isNull());
  // The picture is read as PNG: probing it would load every image-format plugin.
  EXPECT_EQ(halvotest::read_file("/proc/self/maps").find("/imageformats/"), std::string::npos);

  // The menu only queues what was chosen; poll_tray_events() carries it out, so each step here
  // needs a poll before its effect can be seen.
  t.open_action().trigger();
  EXPECT_TRUE(main->is_hidden());  // nothing happens before the poll
  hl::main::poll_tray_events(t, *ctx.lifecycle);
  EXPECT_FALSE(main->is_hidden());

  main->hide();
  // Neither a context click nor a double click opens the window; the single click below does.
  emit t.icon().activated(QSystemTrayIcon::Context);
  emit t.icon().activated(QSystemTrayIcon::DoubleClick);
  hl::main::poll_tray_events(t, *ctx.lifecycle);
  EXPECT_TRUE(main->is_hidden());
  emit t.icon().activated(QSystemTrayIcon::Trigger);
  hl::main::poll_tray_events(t, *ctx.lifecycle);
  EXPECT_FALSE(main->is_hidden());

  // Two choices are waiting when the poll comes. Opening is carried out first and the exit after
  // it, so the window ends up hidden and the shutdown requested.
  t.open_action().trigger();
  t.exit_action().trigger();
  hl::main::poll_tray_events(t, *ctx.lifecycle);
  EXPECT_TRUE(ctx.lifecycle->shutdown_requested());
  EXPECT_TRUE(main->is_hidden());
  EXPECT_GE(run_loop_until_quit(), 0);
}

TEST_F(Shell, NoTrayOnADesktopWithoutOne) {
  // The test needs a desktop without a tray and is skipped elsewhere, since creating the icon
  // would succeed there.
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
  auto tray = hl::main::create_tray_icon();
  ASSERT_FALSE(tray.has_value());
  EXPECT_EQ(tray.error().message(), "Falha ao inicializar o ícone na bandeja do sistema");
}

TEST_F(Shell, TitleBarDoublePressTogglesMaximiseOnce) {
  auto timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
  int toggles = 0;
  main->show();
  ASSERT_TRUE(h::show_and_expose(main->window()));
  // The first press is the start of a pair; the state is read after it, so the second press is the
  // one measured.
  main->state().raise_title_bar_pressed();
  // Count toggles through the maximised property the handler writes.
  const bool before = main->state().maximized();
  main->state().raise_title_bar_pressed();
  if (main->state().maximized() != before) ++toggles;
  // A third quick press must not count with the second as another pair: that would toggle back,
  // and the last check would find the old state again.
  main->state().raise_title_bar_pressed();
  EXPECT_EQ(toggles, 1);
  EXPECT_NE(main->state().maximized(), before);
}

}  // namespace
