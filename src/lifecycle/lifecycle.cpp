#include "lifecycle/lifecycle.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <mutex>

#include "core/config/store.h"
#include "core/logging.h"
#include "handlers/window/navigation.h"
#include "handlers/window/notices.h"

namespace halvolauncher::lifecycle {
namespace {

constexpr core::logging::Logger kLogger{kLog};

struct Globals {
  std::mutex context_mutex;
  std::optional<LifecycleContext> context;
  std::mutex announced_mutex;
  std::optional<std::string> announced_version;
  std::mutex check_mutex;
  std::optional<std::chrono::steady_clock::time_point> last_update_check;
  std::atomic<bool> shutdown_requested{false};
  std::atomic<bool> background_notice_shown{false};
  std::atomic<bool> background_install_running{false};
};
Globals& globals() {
  static Globals g;
  return g;
}

std::optional<LifecycleContext> context() {
  std::lock_guard lock(globals().context_mutex);
  return globals().context;
}

void quit_event_loop_after(std::chrono::milliseconds delay) {
  ui::post([delay] {
    QTimer::singleShot(delay, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
  });
}

template <class F>
void call(const F& fn, auto&&... args) {
  if (fn) fn(std::forward<decltype(args)>(args)...);
}

void spawn_background_update_check(const LifecycleContext& ctx) {
  call(ctx.services->background_update_check);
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
    case Reason::update_applied_background:
      break;
  }
  return "launcher update applied in background; restarting";
}

void init(LifecycleContext ctx) {
  std::lock_guard lock(globals().context_mutex);
  if (!globals().context) globals().context = std::move(ctx);
}

bool has_context() {
  std::lock_guard lock(globals().context_mutex);
  return globals().context.has_value();
}

bool shutdown_requested() { return globals().shutdown_requested.load(); }

void request_shutdown(Reason reason) {
  if (globals().shutdown_requested.exchange(true)) return;
  kLogger.info("HalvoLauncher shutdown requested", {{"reason", describe(reason)}});
  auto ctx = context();
  if (!ctx) {
    quit_event_loop_after(std::chrono::milliseconds(0));
    return;
  }
  // Windows are touched on the UI thread only.
  auto hide_windows = [ctx = *ctx] {
    if (auto main = ctx.main_window.upgrade()) main->hide();
    call(ctx.services->hide_friends_windows);
    call(ctx.services->hide_login_window);
  };
  if (ui::on_ui_thread())
    hide_windows();
  else
    ui::post(hide_windows);

  auto [download, game_running] = ctx->app_state->with([](AppStateData& d) {
    return std::pair{d.active_download, d.running_game.has_value()};
  });
  if (download) {
    kLogger.info("Pausing active download before shutdown");
    download->paused->store(true);
  }
  if (game_running)
    kLogger.warn(
        "Launcher is quitting while a game is still running; playtime of this session will not be "
        "recorded");

  auto delay = std::chrono::milliseconds(0);
  ctx->presence_slot->with([&](std::optional<std::shared_ptr<PresenceHandle>>& handle) {
    if (handle && *handle) {
      delay = kPresenceQuitDelay;
      (*handle)->send_disconnect(true);
    }
  });
  quit_event_loop_after(delay);
}

void on_main_window_closed() {
  auto ctx = context();
  if (!ctx) return;
  kLogger.info("MainWindow closed: launcher keeps running in background",
               {{"has_tray", ctx->has_tray}});
  if (auto update = ctx->pending_update_slot->get()) {
    if (install_update_in_background(*update) || ctx->has_tray) return;
  } else if (ctx->has_tray) {
    return;
  }
  if (globals().background_notice_shown.exchange(true)) return;
  if (auto main = ctx->main_window.upgrade())
    handlers::window::show_notification(*ctx->notices, *main, kBackgroundTitle, kBackgroundMessage,
                                        kBackgroundDetail, handlers::window::NoticeKind::info,
                                        handlers::window::kLauncherIcon);
}

bool is_busy() {
  auto ctx = context();
  if (!ctx) return false;
  return ctx->app_state->with([](AppStateData& d) { return halvolauncher::is_busy(d); });
}

bool may_install_update(const SharedAppState& app_state) {
  const bool auto_update = app_state->with([](AppStateData& d) { return d.config.auto_update; });
  if (!auto_update || is_busy() || shutdown_requested()) return false;
  if (core::config::active_profile()) return false;
  auto ctx = context();
  if (ctx && ctx->started_after_update) return false;
  return true;
}

bool install_update_in_background(const LauncherUpdateInfo& update) {
  auto ctx = context();
  if (!ctx || !ctx->has_tray) return false;
  if (!may_install_update(ctx->app_state)) return false;
  if (ctx->services->updater_window_open && ctx->services->updater_window_open()) return false;
  auto main = ctx->main_window.upgrade();
  if (main && !main->is_hidden()) return false;
  if (!ctx->services->start_background_install) return false;
  if (globals().background_install_running.exchange(true)) return false;
  kLogger.info("Installing launcher update in the background (auto-update on)",
               {{"version", update.version}});
  if (!ctx->services->start_background_install(update)) {
    globals().background_install_running.store(false);
    return false;
  }
  return true;
}

void background_install_failed() { globals().background_install_running.store(false); }

void show_main_window(const std::optional<std::string>& launch_id) {
  auto ctx = context();
  if (!ctx) return;
  const bool signed_in =
      ctx->app_state->with([](AppStateData& d) { return has_stored_session(d.config); });
  // Without a login window in this build the main window is shown signed out: its account
  // dialog signs in.
  if (!signed_in && ctx->services->open_login_window) {
    ctx->services->open_login_window();
    return;
  }
  auto main = ctx->main_window.upgrade();
  if (!main) return;
  main->restore_window();
  if (main->is_hidden()) {
    kLogger.error("Failed to show MainWindow: the window could not be shown");
    return;
  }
  if (!launch_id) return;
  handlers::window::navigate(*main, handlers::window::Page::store);
  main->invoke_select_game(*launch_id);
  QTimer::singleShot(kPlayAfterShowDelay, QCoreApplication::instance(), [weak = ctx->main_window] {
    if (auto w = weak.upgrade()) w->invoke_play_game();
  });
}

void restore(const std::optional<std::string>& launch_id) {
  auto ctx = context();
  if (!ctx || shutdown_requested()) return;
  if (ctx->services->updater_window_open && ctx->services->updater_window_open()) {
    kLogger.info("Restore requested while updater window is active; ignoring");
    return;
  }
  if (!launch_id) {
    auto main = ctx->main_window.upgrade();
    auto update = ctx->pending_update_slot->get();
    if (main && main->is_hidden() && update && ctx->services->start_update_flow &&
        may_install_update(ctx->app_state)) {
      kLogger.info("Installing pending launcher update on restore (auto-update on)",
                   {{"version", update->version}});
      ctx->services->start_update_flow(*update);
      return;
    }
  }
  show_main_window(launch_id);
  bool due = true;
  {
    std::lock_guard lock(globals().check_mutex);
    const auto& last = globals().last_update_check;
    due = !last || std::chrono::steady_clock::now() - *last >= kRestoreCheckAge;
  }
  if (due) spawn_background_update_check(*ctx);
}

void set_pending_update(const LauncherUpdateInfo& update) {
  auto ctx = context();
  if (ctx) ctx->pending_update_slot->set(update);
  bool is_new = false;
  {
    std::lock_guard lock(globals().announced_mutex);
    is_new = globals().announced_version != update.version;
    globals().announced_version = update.version;
  }
  if (ctx && ctx->services->announce_update)
    ui::post(
        [services = ctx->services, update, is_new] { services->announce_update(update, is_new); });
}

void stamp_update_check() {
  std::lock_guard lock(globals().check_mutex);
  globals().last_update_check = std::chrono::steady_clock::now();
}

void reset_for_testing() {
  auto& g = globals();
  {
    std::lock_guard lock(g.context_mutex);
    g.context.reset();
  }
  {
    std::lock_guard lock(g.announced_mutex);
    g.announced_version.reset();
  }
  set_last_update_check_age_for_testing(std::nullopt);
  g.shutdown_requested = false;
  g.background_notice_shown = false;
  g.background_install_running = false;
}

void set_last_update_check_age_for_testing(std::optional<std::chrono::seconds> age) {
  std::lock_guard lock(globals().check_mutex);
  if (age)
    globals().last_update_check = std::chrono::steady_clock::now() - *age;
  else
    globals().last_update_check.reset();
}

}  // namespace halvolauncher::lifecycle
