#pragma once

// The launcher update checks that run without the user asking, and what a found update leads
// to: the one-shot check (at start-up when setup is completed, and on a restore when the last
// check is old), the hourly check (first one an hour after start-up), the background install of
// a found update when automatic updates are on and the launcher is idle in the background, and
// otherwise the main window's update button and a notice the first time a version is found.
//
// The checks never show anything on failure; they log, stamp the time of the check and hand a
// found update to lifecycle::set_pending_update.

#include <chrono>
#include <string_view>

#include "app/handler_context.h"
#include "app/notices.h"
#include "core/runtime.h"
#include "core/updater.h"
#include "lifecycle/lifecycle.h"

namespace halvolauncher::lifecycle {

inline constexpr std::chrono::seconds kUpdateCheckPeriod{3600};

// Notice of an update found by a background check.
inline constexpr std::string_view kUpdateFoundTitle = "Atualização Disponível";
inline constexpr std::string_view kUpdateFoundDetail =
    "Clique em \"Atualizar\" no launcher quando quiser instalar.";

// Where the checks and installs fetch from (the publisher's endpoint unless changed). Any thread.
void set_update_source(core::updater::UpdateSource source);
core::updater::UpdateSource update_source();

// The one-shot check. Blocking.
void background_update_check(Lifecycle& lifecycle);
// One tick of the hourly check: nothing once shut-down is requested or without a lifecycle
// context. Blocking.
void periodic_update_tick(Lifecycle& lifecycle);
// The hourly ticker: the first tick one period from now, each tick a check on the blocking pool
// (none once the lifecycle is gone).
core::runtime::Timer start_periodic_update_check(
    core::runtime::Runtime& runtime, std::weak_ptr<Lifecycle> lifecycle,
    std::chrono::steady_clock::duration period = kUpdateCheckPeriod);
// Starts the background install of `update` (download, verification, swap, restart hidden);
// a failure lets a later attempt start again, success asks for the shut-down. Any thread.
bool start_background_install(core::runtime::Runtime& runtime, std::weak_ptr<Lifecycle> lifecycle,
                              const LauncherUpdateInfo& update);
// UI thread, posted by set_pending_update: install in the background when allowed, otherwise
// show the update on the main window's button and, for a version new to the user, a notice.
void show_available_update(Lifecycle& lifecycle, const notices::NoticeBoard& notices,
                           const ui::Weak<ui::MainWindow>& main, const LauncherUpdateInfo& update,
                           bool is_new);

// The delay between the "update found" notice of a notice check and the hand-off, so that the
// notice is seen before the main window goes away.
inline constexpr std::chrono::milliseconds kHandOffDelay{600};

// UI thread, posted by a check the user started when it found `update`: the main window's
// button shows the version; with install_now the main window is hidden (as its close does, but
// without a notice) and the update goes to services.start_update_flow. Nothing when the main
// window is gone.
void show_found_update(const Services& services, const ui::Weak<ui::MainWindow>& main,
                       const LauncherUpdateInfo& update, bool install_now);
// UI thread: hides the main window and hands `update` to services.start_update_flow. Nothing
// when the main window is gone.
void hand_off_update(const Services& services, const ui::Weak<ui::MainWindow>& main,
                     const LauncherUpdateInfo& update);
// A task on the runtime that posts hand_off_update to the UI thread `delay` after it starts
// (dropped when no event loop runs then, or when the runtime shuts down first). Any thread.
void start_deferred_hand_off(core::runtime::Runtime& runtime,
                             std::shared_ptr<const Services> services,
                             ui::Weak<ui::MainWindow> main, LauncherUpdateInfo update,
                             std::chrono::steady_clock::duration delay = kHandOffDelay);

// Fills the update entries of `services` with the functions above on `runtime`. The entries
// hold the lifecycle weakly (it holds the services).
void wire_update_services(Services& services, core::runtime::Runtime& runtime,
                          const SharedLifecycle& lifecycle, ui::Weak<ui::MainWindow> main,
                          notices::SharedNoticeBoard notices,
                          std::chrono::steady_clock::duration period = kUpdateCheckPeriod);
// The start-up's update checks: the one-shot check only when setup is completed, the hourly one
// always.
void start_update_checks(const Services& services, bool setup_completed);

}  // namespace halvolauncher::lifecycle
