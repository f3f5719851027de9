/*
 * Connects the main window's frame to the rest of the launcher: window controls, tray polling,
 * notices, the toast, page navigation and the menu entries. Callbacks hold the window weakly and
 * do nothing once it is gone. They also keep their own copy of the context, so its lifecycle,
 * services, areas and toast window must be in place before registration. The two timers belong to
 * the caller, and their ticks last only as long as it keeps them.
 */
#include "app/main_wiring.h"

#include <QQuickWindow>
#include <chrono>
#include <mutex>

#include "context/notices.h"
#include "core/logging/logging.h"
#include "handlers/frame/main_menu.h"
#include "handlers/friends/invites.h"
#include "handlers/profile/profile_page.h"
#include "handlers/store/catalog.h"
#include "lifecycle/lifecycle.h"
#include "ui/navigation.h"
#include "ui/windows/community_area.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::main"};

// Puts the live window in front of the callback's own arguments, so a status change calls
// `fn(window, status)`. The upgraded handle is held until `fn` returns.
template <class F>
auto weak_handler(const ui::Weak<ui::MainWindow>& weak, F fn) {
  // The lambda is not mutable, so `fn` is const here: a handler that changes state between calls
  // must keep it behind a pointer, as the title bar's does.
  return [weak, fn = std::move(fn)](auto&&... args) {
    if (auto w = weak.upgrade()) fn(*w, std::forward<decltype(args)>(args)...);
  };
}

void toggle_maximize(const ui::MainWindow& w) {
  QQuickWindow* win = w.window();
  if (win == nullptr) return;
  // The states are flags that can be combined, so the one bit is tested: a window both minimized
  // and maximized still counts as maximized.
  const bool maximize = !(win->windowStates() & Qt::WindowMaximized);
  if (maximize)
    win->showMaximized();
  else
    win->showNormal();
  w.set_maximized(maximize);
}

}  // namespace

// `tray` may be null, which leaves `tray_poll` empty. Otherwise the poll keeps the raw pointer, so
// the tray icon must outlive the returned timers.
UiTimers register_main_window_callbacks(const ui::MainWindow& main, const HandlerContext& ctx,
                                        TrayIcon* tray) {
  const auto weak = main.as_weak();
  UiTimers timers;

  // The window's close control and the window manager's close both land here (the QML turns
  // a platform close into this callback and keeps the window).
  const std::shared_ptr<lifecycle::Lifecycle> life = ctx.lifecycle;
  main.on_close(weak_handler(weak, [life](const ui::MainWindow& w) {
    w.hide();
    if (life) life->on_main_window_closed();
  }));
  main.on_exit_launcher([life] {
    if (life) life->request_shutdown(lifecycle::Reason::menu_exit);
  });
  if (tray != nullptr && life) {
    timers.tray_poll = std::make_unique<QTimer>();
    QObject::connect(timers.tray_poll.get(), &QTimer::timeout,
                     [tray, life] { poll_tray_events(*tray, *life); });
    timers.tray_poll->start(kTrayPollMs);
  }
  main.on_minimize(weak_handler(weak, [](const ui::MainWindow& w) {
    if (QQuickWindow* win = w.window()) win->showMinimized();
  }));
  main.on_toggle_maximize(weak_handler(weak, toggle_maximize));
  // Empty means that no earlier press is waiting for its second.
  auto last_press = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  main.on_title_bar_pressed(weak_handler(weak, [last_press](const ui::MainWindow& w) {
    const auto now = std::chrono::steady_clock::now();
    // Two presses within the limit toggle once and clear the time, so a quick third press starts a
    // new pair instead of toggling back.
    if (*last_press && now - **last_press <= kDoublePress) {
      last_press->reset();
      w.invoke_toggle_maximize();
      return;
    }
    *last_press = now;
    if (QQuickWindow* win = w.window()) win->startSystemMove();
  }));

  timers.notice_tick = std::make_unique<QTimer>();
  QObject::connect(timers.notice_tick.get(), &QTimer::timeout,
                   [weak, invites = ctx.areas->social->pending_invite, board = ctx.notices] {
                     notices::tick_notice_countdown(*board, weak, invites);
                   });
  timers.notice_tick->start(kNoticeTickMs);

  // Looked up once, here: with no live toast its buttons stay unconnected. The toast's handlers
  // hold it weakly, since it stores them itself.
  if (auto toast = ctx.notices->live_toast()) {
    auto weak_toast = toast->as_weak();
    toast->on_accept([weak_toast, weak] {
      if (auto t = weak_toast.upgrade()) handlers::friends::on_toast_accept(*t, weak);
    });
    toast->on_decline([weak_toast, weak] {
      if (auto t = weak_toast.upgrade()) handlers::friends::on_toast_decline(*t, weak);
    });
    toast->on_close([weak_toast] {
      if (auto t = weak_toast.upgrade()) handlers::friends::on_toast_close(*t);
    });
  }
  main.on_accept_game_invite([weak, ctx] { handlers::friends::accept_game_invite(weak, ctx); });
  main.on_dismiss_game_invite([weak, ctx] { handlers::friends::dismiss_game_invite(weak, ctx); });

  // The page switches first, then the store, library or profile refreshes its content on each
  // navigation, even to the page already shown.
  main.on_navigate(weak_handler(weak, [ctx](const ui::MainWindow& w, ui::Page page) {
    // A number that names no page is kept too: the window then shows no page.
    const int number = ui::page_number(page);
    w.set_current_page(number);
    kLogger.debug("Page shown", {{"page", number}});
    if (ui::page_of(number) == ui::Page::Store)
      handlers::store::refresh_store_page(w.as_weak(), ctx);
    if (ui::page_of(number) == ui::Page::Library)
      ctx.services->library->refresh_library_view(w.as_weak(), library_view(*ctx.app_state));
    if (ui::page_of(number) == ui::Page::Profile) handlers::profile::refresh_profile_page(ctx);
  }));

  main.on_change_status(
      weak_handler(weak, [ctx](const ui::MainWindow& w, const std::string& status) {
        handlers::frame::change_status(w, ctx, status);
      }));
  main.community().on_show_recent_players(weak_handler(weak, handlers::frame::show_recent_players));
  main.community().on_show_server_browser(weak_handler(weak, handlers::frame::show_server_browser));
  main.on_open_support(weak_handler(
      weak, [ctx](const ui::MainWindow& w) { handlers::frame::open_support(w, ctx); }));
  main.on_open_legal_info(weak_handler(weak, [ctx](const ui::MainWindow& w) {
    handlers::frame::open_site_page(w, ctx, handlers::frame::SitePage::legal_info);
  }));
  main.on_open_privacy_policy(weak_handler(weak, [ctx](const ui::MainWindow& w) {
    handlers::frame::open_site_page(w, ctx, handlers::frame::SitePage::privacy_policy);
  }));
  main.on_open_subscriber_agreement(weak_handler(weak, [ctx](const ui::MainWindow& w) {
    handlers::frame::open_site_page(w, ctx, handlers::frame::SitePage::subscriber_agreement);
  }));
  // The Help menu's logs entry is a separate callback, registered in launcher.cpp with
  // `open_logs_folder`; a change here does not reach it.
  main.on_open_logs_folder(weak_handler(
      weak, [ctx](const ui::MainWindow& w) { handlers::frame::open_logs_with_notice(w, ctx); }));
  return timers;
}

}  // namespace halvolauncher::main
