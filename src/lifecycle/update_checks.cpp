#include "lifecycle/update_checks.h"

#include <mutex>

#include "app/notices.h"
#include "core/logging/logging.h"
#include "lifecycle/lifecycle.h"

namespace halvolauncher::lifecycle {
namespace {

constexpr core::logging::Logger kLogger{kLog};

struct SourceSlot {
  std::mutex mutex;
  core::updater::UpdateSource source;
};
SourceSlot& source_slot() {
  static SourceSlot slot;
  return slot;
}

void show_update_on_button(const ui::MainWindow& w, const LauncherUpdateInfo& update) {
  w.set_update_available(true);
  w.set_update_busy(false);
  w.set_update_text("Atualizar (v" + update.version + ")");
}

// The main window goes away without the "keeps running in background" notice: the updater
// window takes its place.
void hide_and_start_update(const Services& services, const ui::MainWindow& w,
                           const LauncherUpdateInfo& update) {
  w.hide();
  if (services.start_update_flow)
    services.start_update_flow(update);
  else
    kLogger.warn("No updater to hand the launcher update to", {{"version", update.version}});
}

}  // namespace

void set_update_source(core::updater::UpdateSource source) {
  std::lock_guard lock(source_slot().mutex);
  source_slot().source = std::move(source);
}

core::updater::UpdateSource update_source() {
  std::lock_guard lock(source_slot().mutex);
  return source_slot().source;
}

void background_update_check(Lifecycle& lifecycle) {
  auto found = core::updater::fetch_manifest(update_source());
  if (!found)
    kLogger.warn("Background launcher update check failed: " + found.error().chain());
  else if (*found) {
    kLogger.info("Background check found a launcher update", {{"version", (*found)->version}});
    lifecycle.set_pending_update(**found);
  }
  lifecycle.stamp_update_check();
}

void periodic_update_tick(Lifecycle& lifecycle) {
  if (lifecycle.shutdown_requested() || !lifecycle.has_context()) return;
  auto found = core::updater::fetch_manifest(update_source());
  lifecycle.stamp_update_check();
  if (!found) {
    kLogger.warn("Periodic launcher update check failed: " + found.error().chain());
  } else if (*found) {
    kLogger.info("Periodic check found a launcher update", {{"version", (*found)->version}});
    lifecycle.set_pending_update(**found);
  }
}

core::runtime::Timer start_periodic_update_check(core::runtime::Runtime& runtime,
                                                 std::weak_ptr<Lifecycle> lifecycle,
                                                 std::chrono::steady_clock::duration period) {
  // Ticks run on a worker; the check blocks, so it goes to the blocking pool.
  return core::runtime::every(runtime, period, [&runtime, lifecycle] {
    (void)runtime.spawn_blocking([lifecycle] {
      if (auto life = lifecycle.lock()) periodic_update_tick(*life);
    });
  });
}

bool start_background_install(core::runtime::Runtime& runtime, std::weak_ptr<Lifecycle> lifecycle,
                              const LauncherUpdateInfo& update) {
  if (runtime.is_shut_down()) return false;
  (void)runtime.spawn_blocking([update, lifecycle = std::move(lifecycle)] {
    static const std::vector<std::string> kRestartArgs = {"--silent"};
    auto applied = core::updater::download_and_apply(update, {}, kRestartArgs, update_source());
    if (!applied) {
      kLogger.warn("Background launcher update failed: " + applied.error->chain());
      if (auto life = lifecycle.lock()) life->background_install_failed();
      return;
    }
    ui::post([lifecycle] {
      if (auto life = lifecycle.lock()) life->request_shutdown(Reason::update_applied_background);
    });
  });
  return true;
}

void show_available_update(Lifecycle& lifecycle, const notices::NoticeBoard& notices,
                           const ui::Weak<ui::MainWindow>& main, const LauncherUpdateInfo& update,
                           bool is_new) {
  if (lifecycle.has_context() && lifecycle.install_update_in_background(update)) return;
  auto w = main.upgrade();
  if (!w) return;
  show_update_on_button(*w, update);
  if (is_new)
    notices::show_notification(
        notices, *w, kUpdateFoundTitle, "HalvoLauncher v" + update.version + " está disponível.",
        kUpdateFoundDetail, notices::NoticeKind::info, notices::kLauncherIcon);
}

void show_found_update(const Services& services, const ui::Weak<ui::MainWindow>& main,
                       const LauncherUpdateInfo& update, bool install_now) {
  auto w = main.upgrade();
  if (!w) return;
  show_update_on_button(*w, update);
  if (install_now) hide_and_start_update(services, *w, update);
}

void hand_off_update(const Services& services, const ui::Weak<ui::MainWindow>& main,
                     const LauncherUpdateInfo& update) {
  auto w = main.upgrade();
  if (!w) return;
  hide_and_start_update(services, *w, update);
}

void start_deferred_hand_off(core::runtime::Runtime& runtime,
                             std::shared_ptr<const Services> services,
                             ui::Weak<ui::MainWindow> main, LauncherUpdateInfo update,
                             std::chrono::steady_clock::duration delay) {
  auto task = [](std::shared_ptr<const Services> services, ui::Weak<ui::MainWindow> main,
                 LauncherUpdateInfo update,
                 std::chrono::steady_clock::duration delay) -> core::asio::awaitable<void> {
    co_await core::runtime::sleep_for(delay);
    ui::post([services = std::move(services), main = std::move(main), update = std::move(update)] {
      hand_off_update(*services, main, update);
    });
  };
  (void)runtime.spawn(task(std::move(services), std::move(main), std::move(update), delay));
}

void wire_update_services(Services& services, core::runtime::Runtime& runtime,
                          const SharedLifecycle& lifecycle, ui::Weak<ui::MainWindow> main,
                          notices::SharedNoticeBoard notices,
                          std::chrono::steady_clock::duration period) {
  core::runtime::Runtime* rt = &runtime;
  std::weak_ptr<Lifecycle> weak = lifecycle;
  services.background_update_check = [rt, weak] {
    (void)rt->spawn_blocking([weak] {
      if (auto life = weak.lock()) background_update_check(*life);
    });
  };
  auto ticker = std::make_shared<core::runtime::Timer>();
  services.periodic_update_check = [rt, weak, ticker, period] {
    if (!ticker->active()) *ticker = start_periodic_update_check(*rt, weak, period);
  };
  services.start_background_install = [rt, weak](const LauncherUpdateInfo& update) {
    return start_background_install(*rt, weak, update);
  };
  services.announce_update = [weak, main = std::move(main), notices = std::move(notices)](
                                 const LauncherUpdateInfo& update, bool is_new) {
    if (auto life = weak.lock()) show_available_update(*life, *notices, main, update, is_new);
  };
}

void start_update_checks(const Services& services, bool setup_completed) {
  if (setup_completed && services.background_update_check) services.background_update_check();
  if (services.periodic_update_check) services.periodic_update_check();
}

}  // namespace halvolauncher::lifecycle
