#include "lifecycle/update_checks.h"

#include <mutex>

#include "core/logging.h"
#include "handlers/window/notices.h"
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
  else if (*found)
    lifecycle.set_pending_update(**found);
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

void show_available_update(Lifecycle& lifecycle, const handlers::window::NoticeBoard& notices,
                           const ui::Weak<ui::MainWindow>& main, const LauncherUpdateInfo& update,
                           bool is_new) {
  if (lifecycle.has_context() && lifecycle.install_update_in_background(update)) return;
  auto w = main.upgrade();
  if (!w) return;
  w->set_update_available(true);
  w->set_update_busy(false);
  w->set_update_text("Atualizar (v" + update.version + ")");
  if (is_new)
    handlers::window::show_notification(
        notices, *w, kUpdateFoundTitle, "HalvoLauncher v" + update.version + " está disponível.",
        kUpdateFoundDetail, handlers::window::NoticeKind::info, handlers::window::kLauncherIcon);
}

void wire_update_services(Services& services, core::runtime::Runtime& runtime,
                          const SharedLifecycle& lifecycle, ui::Weak<ui::MainWindow> main,
                          handlers::window::SharedNoticeBoard notices,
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
