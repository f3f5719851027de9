/*
 * Two checks fetch the update manifest on the blocking pool and post the result to the UI thread,
 * where a found update is kept as pending and handed to start_update. That creates the updater
 * window and a shared attempt, starts the download and puts both in one process-wide slot. The
 * download task reports back through posted closures that hold weak handles, so a closed window
 * does not have to wait for it. Its final closure asks for a shutdown if the slot still holds the
 * same attempt. The busy test is repeated at the start of the update, because a game or download
 * may begin during a check.
 */
#include "updater/updater.h"

#include <QQuickWindow>
#include <cmath>

#include "base/text.h"
#include "core/job.h"
#include "core/logging/logging.h"
#include "core/updater.h"
#include "handlers/info_windows/info_windows.h"
#include "handlers/window/notices.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/update_checks.h"
#include "ui/post.h"
#include "version.h"

namespace halvolauncher::updater {
namespace {

namespace job = core::job;
namespace notices = handlers::window;
using notices::NoticeKind;
constexpr core::logging::Logger kLogger{kLog};

// One update attempt: its window (weakly: the slot owns it), the update and the stop token of
// the task running for it. UI thread only.
struct Attempt {
  Context ctx;
  LauncherUpdateInfo update;
  // The window's callbacks hold this attempt, so a strong handle here would make a cycle that
  // keeps both alive.
  ui::Weak<ui::UpdaterWindow> window;
  // Replaced at each run; the download task works with a copy, and a cancel made here reaches it.
  job::JobControl control;
};

// The updater-window slot and the attempt of the window it holds.
struct WindowSlot {
  // Set and cleared together with the attempt below, which tells whose window this is.
  std::optional<ui::UpdaterWindow> window;
  std::shared_ptr<Attempt> attempt;
};
// Never destroyed: a window held at exit must not outlive the application object in a static
// destructor.
WindowSlot& slot() {
  static auto* s = new WindowSlot;
  return *s;
}

// Compares the attempt's address, so an attempt whose window was closed, or whose place another
// attempt took, no longer counts as the owner.
bool slot_holds(const Attempt& attempt) {
  const auto& s = slot();
  return s.window && s.attempt.get() == &attempt;
}

// Drops the notice when the main window is gone or there is no notice board.
void notice(const Context& ctx, std::string_view title, std::string_view message,
            std::string_view detail, NoticeKind kind) {
  auto main = ctx.main.upgrade();
  if (!main || !ctx.notices) return;
  notices::show_notification(*ctx.notices, *main, title, message, detail, kind,
                             notices::kLauncherIcon);
}

// A game runs, the selected game resolves or downloads, or another update runs.
bool busy(const Context& ctx) {
  // An expired lifecycle counts as not busy; a running update counts as busy by itself.
  if (core::updater::update_in_progress()) return true;
  auto life = ctx.lifecycle.lock();
  return life && life->is_busy();
}

void show_busy_notice(const Context& ctx) {
  notice(ctx, kNoticeTitle, kBusyMessage, kBusyDetail, NoticeKind::warning);
}

void show_main(const Context& ctx) {
  if (auto main = ctx.main.upgrade()) {
    main->restore_window();
    main->show();
  }
}

// The main window goes first because start_update expects it hidden, and shows it again if the
// update cannot start.
void hide_main_and_start(const Context& ctx, const LauncherUpdateInfo& update) {
  if (auto main = ctx.main.upgrade()) main->hide();
  start_update(ctx, update);
}

// Without a runtime, or once it is shut down, fn is dropped without being run and the caller is
// not told.
template <class F>
void spawn_blocking(const Context& ctx, F fn) {
  if (ctx.runtime != nullptr && !ctx.runtime->is_shut_down())
    (void)ctx.runtime->spawn_blocking(std::move(fn));
}

void stamp_check(const Context& ctx) {
  if (auto life = ctx.lifecycle.lock()) life->stamp_update_check();
}

void set_button(const ui::MainWindow& w, bool busy_flag, bool available, std::string_view text) {
  w.set_update_busy(busy_flag);
  w.set_update_available(available);
  w.set_update_text(text);
}

// The download of one attempt on the blocking pool, with a fresh stop token.
void run_attempt(const std::shared_ptr<Attempt>& attempt) {
  // A retry reuses the attempt, so each run needs its own token: a stop asked of an earlier run
  // must not end this one.
  attempt->control = job::JobControl();
  std::weak_ptr<Attempt> weak_attempt = attempt;
  // The task gets copies of what it needs, since the attempt's fields belong to the UI thread; the
  // weak pointer is locked only in the posted closure.
  spawn_blocking(attempt->ctx, [weak_attempt, update = attempt->update, window = attempt->window,
                                control = attempt->control] {
    // Runs within the download, off the UI thread: the text and fraction are computed here and
    // travel by value, as p is only borrowed for the call.
    auto progress = [window](const job::JobProgress& p) {
      const float fraction = p.fraction();
      ui::post_to(window,
                  [text = progress_text(p.done, p.total), fraction](const ui::UpdaterWindow& w) {
                    w.set_progress(fraction);
                    w.set_status_text(text);
                  });
    };
    auto outcome = core::updater::download_and_apply(update, progress, {},
                                                     lifecycle::update_source(), control);
    ui::post([weak_attempt, outcome = std::move(outcome), version = update.version] {
      auto attempt = weak_attempt.lock();
      // Tested before ok(), so a stopped download is logged and not shown as an error.
      if (outcome.end == job::JobEnd::paused || outcome.end == job::JobEnd::cancelled) {
        kLogger.info("Launcher update stopped: the updater window was closed",
                     {{"version", version}});
        return;
      }
      if (!outcome.ok()) {
        if (!attempt) return;
        // The window stays in the slot after a failure, so the user can retry in it or close it.
        ui::post_to(attempt->window,
                    [message = outcome.error->message()](const ui::UpdaterWindow& w) {
                      w.set_failed(true);
                      w.set_error_message(std::string(kErrorPrefix) + message);
                    });
        return;
      }
      // The new launcher runs; this one leaves only while the updater owns the screen.
      if (!attempt || !slot_holds(*attempt)) {
        kLogger.info("Launcher update applied after its window was closed; no restart",
                     {{"version", version}});
        return;
      }
      // Reached only after a successful download whose attempt still holds the slot; the user may
      // have closed the window between the end of the work and this closure.
      if (auto life = attempt->ctx.lifecycle.lock())
        life->request_shutdown(lifecycle::Reason::update_applied);
    });
  });
}

// The updater window's × and "ABRIR LAUNCHER": stops the download, gives the slot back when it
// holds this window, hides the window and shows the main window again.
void open_launcher(const std::shared_ptr<Attempt>& attempt) {
  attempt->control.cancel();
  std::optional<ui::UpdaterWindow> keep;  // released after the hide, destroying the window
  if (slot_holds(*attempt)) {
    keep = std::move(slot().window);
    // A moved-from optional still has a value, so without this reset is_window_open would go on
    // answering true.
    slot().window.reset();
    slot().attempt.reset();
  }
  // Goes through the attempt's own handle, so its window is hidden even when the slot does not
  // hold it.
  if (auto w = attempt->window.upgrade()) w->hide();
  keep.reset();
  if (auto main = attempt->ctx.main.upgrade()) {
    main->restore_window();
    main->show();
  } else if (auto life = attempt->ctx.lifecycle.lock()) {
    life->show_main_window(std::nullopt);
  }
}

// Runs the same attempt again in the same window and leaves the slot as it is. While the launcher
// is busy the failure stays on show.
void retry_update(const std::shared_ptr<Attempt>& attempt) {
  if (busy(attempt->ctx)) {
    show_busy_notice(attempt->ctx);
    return;
  }
  auto w = attempt->window.upgrade();
  if (!w) return;
  w->set_failed(false);
  w->set_progress(0);
  w->set_status_text(kRetryingText);
  run_attempt(attempt);
}

}  // namespace

Context context_of(const HandlerContext& ctx) {
  Context out{ctx.main_window, ctx.pending_update_slot, ctx.lifecycle, ctx.notices, ctx.runtime};
  // Assigned separately because hand_off_delay stands before it in Context and keeps its default
  // of 600 ms.
  out.info_windows = ctx.info_windows;
  return out;
}

std::string progress_text(std::uint64_t received, std::uint64_t total) {
  const float fraction =
      total == 0 ? 1.0f : std::min(1.0f, static_cast<float>(received) / static_cast<float>(total));
  const long percent = std::lround(static_cast<double>(fraction) * 100.0);
  return "Baixando atualização: " + core::text::format_disk_size(received) + " de " +
         core::text::format_disk_size(total) + " (" + std::to_string(percent) + "%)";
}

void check_now(const Context& ctx) {
  if (busy(ctx)) {
    show_busy_notice(ctx);
    return;
  }
  // An update found by an earlier check skips the network; a null slot counts as nothing pending.
  if (auto pending = ctx.pending ? ctx.pending->get() : std::nullopt) {
    hide_main_and_start(ctx, *pending);
    return;
  }
  if (auto main = ctx.main.upgrade()) {
    main->set_update_busy(true);
    main->set_update_text(kCheckingText);
  }
  spawn_blocking(ctx, [ctx] {
    auto found = core::updater::fetch_manifest(lifecycle::update_source());
    // Stamped before the result is looked at, so a failed fetch counts as a check too.
    stamp_check(ctx);
    if (!found) {
      kLogger.warn("Launcher update check failed: " + found.error().chain());
      ui::post([ctx, message = found.error().message()] {
        if (auto w = ctx.main.upgrade()) set_button(*w, false, false, kIdleText);
        notice(ctx, kNoticeTitle, kCheckFailedMessage, std::string(kCheckFailedDetail) + message,
               NoticeKind::warning);
      });
      return;
    }
    // The result has two layers: the outer one failed above, and an empty inner one means there is
    // no newer version.
    if (!*found) {
      ui::post_to(ctx.main,
                  [](const ui::MainWindow& w) { set_button(w, false, false, kUpToDateText); });
      // Only the label goes back after three seconds; the busy and available flags were already
      // cleared with the text.
      ui::post_after(kUpToDateShown, [main = ctx.main] {
        if (auto w = main.upgrade()) w->set_update_text(kIdleText);
      });
      return;
    }
    const LauncherUpdateInfo update = **found;
    // Stored before the post, so the About window's refresh below finds it.
    if (ctx.pending) ctx.pending->set(update);
    ui::post([ctx, update] {
      if (auto about = ctx.info_windows.lock())
        handlers::info_windows::refresh_about_update(*about, ctx.pending);
      auto w = ctx.main.upgrade();
      // With the main window gone no updater opens here, but the update stays pending for a later
      // click.
      if (!w) return;
      set_button(*w, false, true, "Atualizar (v" + update.version + ")");
      hide_main_and_start(ctx, update);
    });
  });
}

void check_with_notice(const Context& ctx) {
  if (busy(ctx)) {
    show_busy_notice(ctx);
    return;
  }
  notice(ctx, kNoticeTitle, kCheckingMessage, kCheckingDetail, NoticeKind::info);
  spawn_blocking(ctx, [ctx] {
    auto found = core::updater::fetch_manifest(lifecycle::update_source());
    stamp_check(ctx);
    if (!found) {
      kLogger.warn("Launcher update check failed: " + found.error().chain());
      ui::post([ctx, message = found.error().message()] {
        notice(ctx, kNoticeTitle, kCheckFailedMessage, std::string(kCheckFailedDetail) + message,
               NoticeKind::warning);
      });
      return;
    }
    if (!*found) {
      ui::post([ctx] {
        notice(ctx, kNoticeTitle, kLatestMessage, std::string("Versão instalada: v") + kVersion,
               NoticeKind::success);
      });
      return;
    }
    const LauncherUpdateInfo update = **found;
    if (ctx.pending) ctx.pending->set(update);
    ui::post([ctx, update] {
      if (auto about = ctx.info_windows.lock())
        handlers::info_windows::refresh_about_update(*about, ctx.pending);
      notice(ctx, kFoundTitle, "Nova versão v" + update.version + " encontrada!", kFoundDetail,
             NoticeKind::success);
      // The main window stays up during the delay so the notice can be read; start_update tests
      // busy again when it ends.
      ui::post_after(std::chrono::duration_cast<std::chrono::milliseconds>(ctx.hand_off_delay),
                     [ctx, update] { hide_main_and_start(ctx, update); });
    });
  });
}

void start_update(const Context& ctx, const LauncherUpdateInfo& update) {
  if (busy(ctx)) {
    // Callers have hidden the main window, and the notice is shown on it, so it comes back first.
    show_main(ctx);
    show_busy_notice(ctx);
    return;
  }
  auto created = ui::UpdaterWindow::create();
  if (!created) {
    kLogger.error("Falha ao criar UpdaterWindow: " + created.error().chain());
    show_main(ctx);
    if (auto main = ctx.main.upgrade(); main && ctx.notices)
      notices::show_notification(*ctx.notices, *main, kNoticeTitle, kWindowFailedMessage,
                                 created.error().message(), NoticeKind::error,
                                 notices::kLauncherIcon);
    return;
  }
  const ui::UpdaterWindow& w = *created;
  // The texts and flags are set before the window shows, so it never appears with blank fields.
  w.set_new_version(update.version);
  w.set_heading(kHeading);
  w.set_status_text(kStartingText);
  w.set_note_text(kNoteText);
  w.set_progress(0);
  w.set_failed(false);
  auto attempt = std::make_shared<Attempt>(Attempt{ctx, update, w.as_weak(), {}});
  // Both callbacks share ownership of the attempt, which therefore lives as long as the window
  // keeps them.
  w.on_open_launcher([attempt] { open_launcher(attempt); });
  w.on_retry([attempt] { retry_update(attempt); });
  // The slot is filled only further down, yet the outcome finds it set: it is posted to the UI
  // thread, which is still busy in this function.
  run_attempt(attempt);
  w.show();
  kLogger.info("Updater window opened", {{"version", update.version}});
  slot().window = *created;
  slot().attempt = attempt;
}

bool is_window_open() { return slot().window.has_value(); }

// Hands out an owning handle; a caller that keeps it delays the window's destruction after a
// close.
std::optional<ui::UpdaterWindow> open_window() { return slot().window; }

// The closures keep their own copy of ctx, so the caller's may go; the window query needs none, as
// it reads the slot.
void wire_services(Services& services, const Context& ctx) {
  services.start_update_flow = [ctx](const LauncherUpdateInfo& update) {
    start_update(ctx, update);
  };
  services.updater_window_open = [] { return is_window_open(); };
  services.update_check_with_notice = [ctx] { check_with_notice(ctx); };
  services.update_check_now = [ctx] { check_now(ctx); };
}

}  // namespace halvolauncher::updater
