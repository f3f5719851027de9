/*
 * Decides when the launcher quits, hides, returns to the foreground or installs its own update.
 * The context is set once and handed out as copies under a mutex, so work runs without holding
 * that lock. Atomic flags make shutdown, the background notice and the background install happen
 * once or one at a time. Closing the window and restoring it both consult the same update
 * conditions, and restoring also starts an update check when the last one is old enough.
 */
#include "lifecycle/lifecycle.h"

#include <QCoreApplication>
#include <QTimer>

#include "context/notices.h"
#include "core/config/store.h"
#include "core/logging/logging.h"
#include "self_update/self_update.h"
#include "ui/navigation.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::lifecycle {
namespace {

constexpr core::logging::Logger kLogger{kLog};

void quit_event_loop_after(std::chrono::milliseconds delay) {
  // The timer is created through a post to the UI thread, because request_shutdown may be called
  // from another thread and a QTimer needs a thread with a Qt event loop. Even a zero delay
  // therefore quits through the event loop, not inside the caller.
  ui::post([delay] {
    QTimer::singleShot(delay, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
  });
}

}  // namespace

std::string_view describe(Reason reason) {
  switch (reason) {
    case Reason::menu_exit:
      return "exit chosen from HalvoLauncher menu";
    case Reason::tray_exit:
      return "exit chosen from tray menu";
    case Reason::login_closed:
      return "login window closed";
    case Reason::setup_closed:
      return "setup wizard closed before completion";
    case Reason::setup_without_launch:
      return "setup finished without launching";
    case Reason::update_applied:
      return "launcher update applied; restarting";
    // Leaves the switch for the return below, so the function still returns a text after it.
    // Without a default label, compilers can warn when a new reason is not handled.
    case Reason::update_applied_background:
      break;
  }
  return "launcher update applied in background; restarting";
}

std::optional<LifecycleContext> Lifecycle::context() const {
  std::lock_guard lock(context_mutex_);
  return context_;
}

void Lifecycle::init(LifecycleContext ctx) {
  std::lock_guard lock(context_mutex_);
  // The first context stays; later calls change nothing.
  if (!context_) context_ = std::move(ctx);
}

bool Lifecycle::has_context() const {
  std::lock_guard lock(context_mutex_);
  return context_.has_value();
}

bool Lifecycle::shutdown_requested() const { return shutdown_requested_.load(); }

void Lifecycle::request_shutdown(Reason reason) {
  // The exchange lets one caller through, even if several threads ask at once; later reasons are
  // dropped.
  if (shutdown_requested_.exchange(true)) return;
  kLogger.info("HalvoLauncher shutdown requested", {{"reason", describe(reason)}});
  auto ctx = context();
  // Before init there are no windows, downloads or presence to wind down, so only the quit
  // remains.
  if (!ctx) {
    quit_event_loop_after(std::chrono::milliseconds(0));
    return;
  }
  // Windows are touched on the UI thread only.
  auto hide_windows = [ctx = *ctx] {
    if (auto main = ctx.main_window.upgrade()) main->hide();
    ctx.services->friends->hide_friends_windows();
    ctx.services->account->hide_login_window();
  };
  if (ui::on_ui_thread())
    hide_windows();
  else
    ui::post(hide_windows);

  // Only the download control and the running flag are taken from the state; the pause follows
  // after the access has ended.
  auto [download, game_running] = ctx->app_state->with([&](AppStateData& d) {
    return std::pair{ctx->app_state->jobs().active_control(), d.running_game.has_value()};
  });
  if (download) {
    kLogger.info("Pausing active download before shutdown");
    download->pause();
  }
  if (game_running)
    kLogger.warn(
        "Launcher is quitting while a game is still running; playtime of this session will not be "
        "recorded");

  // The quit is delayed only when a presence channel exists, to give the disconnect message time
  // to leave. Without one the delay stays 0 ms.
  auto delay = std::chrono::milliseconds(0);
  ctx->presence_slot->with([&](std::optional<std::shared_ptr<PresenceChannel>>& handle) {
    if (handle && *handle) {
      delay = kPresenceQuitDelay;
      (*handle)->send_disconnect(true);
    }
  });
  quit_event_loop_after(delay);
}

void Lifecycle::on_main_window_closed() {
  auto ctx = context();
  if (!ctx) return;
  kLogger.info("MainWindow closed: launcher keeps running in background",
               {{"has_tray", ctx->has_tray}});
  if (auto update = ctx->self_update ? ctx->self_update->pending() : std::nullopt) {
    // With an update pending, a started install or a tray icon ends the matter. Without a tray the
    // install is refused, and control reaches the notice below.
    if (install_update_in_background(*update) || ctx->has_tray) return;
  } else if (ctx->has_tray) {
    return;
  }
  // Shown at most once per Lifecycle object, however often the window is closed.
  if (background_notice_shown_.exchange(true)) return;
  if (auto main = ctx->main_window.upgrade())
    notices::show_notification(*ctx->notices, *main, kBackgroundTitle, kBackgroundMessage,
                               kBackgroundDetail, notices::NoticeKind::Info,
                               notices::kLauncherIcon);
}

bool Lifecycle::is_busy() const {
  auto ctx = context();
  if (!ctx) return false;
  // The qualified name is needed: inside this member, a plain is_busy would find the member
  // itself.
  return ctx->app_state->with(
      [&](AppStateData& d) { return halvolauncher::is_busy(d, ctx->app_state->jobs()); });
}

bool Lifecycle::may_install_update(const SharedAppState& app_state) const {
  const bool auto_update = app_state->with([](AppStateData& d) { return d.config.auto_update; });
  // The setting is read in an access of its own, which has ended before is_busy enters the state
  // again.
  if (!auto_update || is_busy() || shutdown_requested()) return false;
  if (core::config::active_profile()) return false;
  auto ctx = context();
  // A launcher that was itself started by an update does not install another automatically, which
  // prevents a chain of restarts.
  if (ctx && ctx->started_after_update) return false;
  return true;
}

bool Lifecycle::install_update_in_background(const LauncherUpdateInfo& update) {
  auto ctx = context();
  if (!ctx || !ctx->has_tray) return false;
  if (!may_install_update(ctx->app_state)) return false;
  if (!ctx->self_update || ctx->self_update->window_open()) return false;
  auto main = ctx->main_window.upgrade();
  if (main && !main->is_hidden()) return false;
  // Claimed after all other conditions, so a refusal above never leaves the flag set. It stays set
  // once the install has started, until background_install_failed clears it.
  if (background_install_running_.exchange(true)) return false;
  kLogger.info("Installing launcher update in the background (auto-update on)",
               {{"version", update.version}});
  if (!ctx->self_update->start_background_install(update)) {
    // Releases the claim so that a later close can try again.
    background_install_running_.store(false);
    return false;
  }
  return true;
}

void Lifecycle::background_install_failed() { background_install_running_.store(false); }

void Lifecycle::show_main_window(const std::optional<std::string>& launch_id) {
  auto ctx = context();
  if (!ctx) return;
  const bool signed_in =
      ctx->app_state->with([](AppStateData& d) { return has_stored_session(d.config); });
  // Without a login window in this build the main window is shown signed out: its account
  // dialog signs in.
  if (!signed_in && ctx->services->account->open_login_window()) return;
  auto main = ctx->main_window.upgrade();
  if (!main) return;
  main->restore_window();
  // Checked after the restore attempt, so a game is not selected or started behind a window that
  // stayed hidden.
  if (main->is_hidden()) {
    kLogger.error("Failed to show MainWindow: the window could not be shown");
    return;
  }
  if (!launch_id) return;
  ui::navigate(*main, ui::Page::Store);
  main->library().invoke_select_game(*launch_id);
  // Play follows the selection after a delay, and the weak handle makes it a no-op if the window
  // is gone by then.
  QTimer::singleShot(kPlayAfterShowDelay, QCoreApplication::instance(), [weak = ctx->main_window] {
    if (auto w = weak.upgrade()) w->library().invoke_play_game();
  });
}

void Lifecycle::restore(const std::optional<std::string>& launch_id) {
  auto ctx = context();
  if (!ctx || shutdown_requested()) return;
  if (ctx->self_update && ctx->self_update->window_open()) {
    kLogger.info("Restore requested while updater window is active; ignoring");
    return;
  }
  // A request to launch a game skips the automatic install and goes straight to the window.
  // Otherwise a hidden window with an installable update starts that update instead of being
  // shown.
  if (!launch_id) {
    auto main = ctx->main_window.upgrade();
    auto update = ctx->self_update ? ctx->self_update->pending() : std::nullopt;
    if (main && main->is_hidden() && update && may_install_update(ctx->app_state)) {
      kLogger.info("Installing pending launcher update on restore (auto-update on)",
                   {{"version", update->version}});
      ctx->self_update->start_update(*update);
      return;
    }
  }
  show_main_window(launch_id);
  bool due = true;
  {
    std::lock_guard lock(check_mutex_);
    // No recorded check counts as due, and so does one exactly kRestoreCheckAge old. The steady
    // clock keeps changes to the system time from affecting the age.
    due = !last_update_check_ ||
          std::chrono::steady_clock::now() - *last_update_check_ >= kRestoreCheckAge;
  }
  // Started after the lock is released, because stamp_update_check takes the same mutex.
  if (due && ctx->self_update) ctx->self_update->start_background_check();
}

void Lifecycle::stamp_update_check() {
  std::lock_guard lock(check_mutex_);
  last_update_check_ = std::chrono::steady_clock::now();
}

void Lifecycle::set_last_update_check_age_for_testing(std::optional<std::chrono::seconds> age) {
  std::lock_guard lock(check_mutex_);
  // An age of 60 seconds places the stamp one minute before now; no age removes it, which makes
  // the next restore due for a check.
  if (age)
    last_update_check_ = std::chrono::steady_clock::now() - *age;
  else
    last_update_check_.reset();
}

}  // namespace halvolauncher::lifecycle
