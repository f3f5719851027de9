#include "self_update/self_update.h"

#include <QQuickWindow>
#include <cmath>

#include "base/text.h"
#include "context/notices.h"
#include "core/job.h"
#include "core/logging/logging.h"
#include "ui/post.h"
#include "ui/windows/main_window.h"
#include "version.h"

namespace halvolauncher::self_update {
namespace {

namespace job = core::job;
using notices::NoticeKind;
constexpr core::logging::Logger kLogger{kLog};
// The unattended checks and the background install log under the lifecycle's name.
constexpr core::logging::Logger kChecksLogger{"halvolauncher::lifecycle"};

void notice(const Links& links, std::string_view title, std::string_view message,
            std::string_view detail, NoticeKind kind) {
  auto main = links.main.upgrade();
  if (!main || !links.notices) return;
  notices::show_notification(*links.notices, *main, title, message, detail, kind,
                             notices::kLauncherIcon);
}

void show_busy_notice(const Links& links) {
  notice(links, kNoticeTitle, kBusyMessage, kBusyDetail, NoticeKind::Warning);
}

void show_main(const Links& links) {
  if (auto main = links.main.upgrade()) {
    main->restore_window();
    main->show();
  }
}

void set_button(const ui::MainWindow& w, bool busy_flag, bool available, std::string_view text) {
  w.set_update_busy(busy_flag);
  w.set_update_available(available);
  w.set_update_text(text);
}

void show_update_on_button(const ui::MainWindow& w, const LauncherUpdateInfo& update) {
  set_button(w, false, true, "Atualizar (v" + update.version + ")");
}

}  // namespace

// One update attempt: its window (weakly: the object holds it while it owns the screen), the
// update and the stop token of the task running for it. UI thread only.
struct SelfUpdate::Attempt {
  std::weak_ptr<SelfUpdate> owner;
  LauncherUpdateInfo update;
  ui::Weak<ui::UpdaterWindow> window;
  job::JobControl control;
};

std::string progress_text(std::uint64_t received, std::uint64_t total) {
  const float fraction =
      total == 0 ? 1.0f : std::min(1.0f, static_cast<float>(received) / static_cast<float>(total));
  const long percent = std::lround(static_cast<double>(fraction) * 100.0);
  return "Baixando atualização: " + base::text::format_disk_size(received) + " de " +
         base::text::format_disk_size(total) + " (" + std::to_string(percent) + "%)";
}

SelfUpdate::SelfUpdate(Links links, Options options)
    : links_(std::move(links)), options_(options) {}

SelfUpdate::~SelfUpdate() = default;

std::shared_ptr<SelfUpdate> SelfUpdate::create(Links links, Options options) {
  return std::shared_ptr<SelfUpdate>(new SelfUpdate(std::move(links), options));
}

void SelfUpdate::set_source(core::self_update::UpdateSource source) {
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

core::self_update::UpdateSource SelfUpdate::source() const {
  std::lock_guard lock(mutex_);
  return source_;
}

std::optional<LauncherUpdateInfo> SelfUpdate::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void SelfUpdate::set_pending(const LauncherUpdateInfo& update) {
  std::lock_guard lock(mutex_);
  pending_ = update;
}

void SelfUpdate::on_pending_changed(
    std::function<void(const std::optional<LauncherUpdateInfo>&)> listener) {
  listeners_.push_back(std::move(listener));
}

void SelfUpdate::pending_changed() {
  const auto update = pending();
  for (const auto& listener : listeners_) listener(update);
}

void SelfUpdate::set_found(const LauncherUpdateInfo& update) {
  bool is_new = false;
  {
    std::lock_guard lock(mutex_);
    pending_ = update;
    is_new = offered_version_ != update.version;
    offered_version_ = update.version;
  }
  ui::post([self = shared_from_this(), update, is_new] {
    self->offer(update, is_new);
    self->pending_changed();
  });
}

void SelfUpdate::offer(const LauncherUpdateInfo& update, bool is_new) {
  auto life = links_.lifecycle.lock();
  if (!life) return;
  if (life->has_context() && life->install_update_in_background(update)) return;
  auto w = links_.main.upgrade();
  if (!w) return;
  show_update_on_button(*w, update);
  if (is_new)
    notice(links_, kFoundTitle, "HalvoLauncher v" + update.version + " está disponível.",
           kAvailableDetail, NoticeKind::Info);
}

base::Result<std::optional<LauncherUpdateInfo>> SelfUpdate::check() {
  auto found = core::self_update::fetch_manifest(source());
  if (auto life = links_.lifecycle.lock()) life->stamp_update_check();
  return found;
}

// A game runs, the selected game resolves or downloads, or another update runs.
bool SelfUpdate::busy() const {
  if (core::self_update::update_in_progress()) return true;
  auto life = links_.lifecycle.lock();
  return life && life->is_busy();
}

template <class F>
void SelfUpdate::spawn_blocking(F fn) const {
  if (links_.runtime != nullptr && !links_.runtime->is_shut_down())
    (void)links_.runtime->spawn_blocking(std::move(fn));
}

void SelfUpdate::check_now() {
  if (busy()) {
    show_busy_notice(links_);
    return;
  }
  if (auto update = pending()) {
    hand_off(*update);
    return;
  }
  if (auto main = links_.main.upgrade()) {
    main->set_update_busy(true);
    main->set_update_text(kCheckingText);
  }
  spawn_blocking([self = shared_from_this()] {
    auto found = self->check();
    const Links& links = self->links_;
    if (!found) {
      kLogger.warn("Launcher update check failed: " + found.error().chain());
      ui::post([self, message = found.error().message()] {
        if (auto w = self->links_.main.upgrade()) set_button(*w, false, false, kIdleText);
        notice(self->links_, kNoticeTitle, kCheckFailedMessage,
               std::string(kCheckFailedDetail) + message, NoticeKind::Warning);
      });
      return;
    }
    if (!*found) {
      ui::post_to(links.main,
                  [](const ui::MainWindow& w) { set_button(w, false, false, kUpToDateText); });
      ui::post_after(kUpToDateShown, [main = links.main] {
        if (auto w = main.upgrade()) w->set_update_text(kIdleText);
      });
      return;
    }
    const LauncherUpdateInfo update = **found;
    self->set_pending(update);
    ui::post([self, update] {
      self->pending_changed();
      self->show_found(update, true);
    });
  });
}

void SelfUpdate::check_with_notice() {
  if (busy()) {
    show_busy_notice(links_);
    return;
  }
  notice(links_, kNoticeTitle, kCheckingMessage, kCheckingDetail, NoticeKind::Info);
  spawn_blocking([self = shared_from_this()] {
    auto found = self->check();
    if (!found) {
      kLogger.warn("Launcher update check failed: " + found.error().chain());
      ui::post([self, message = found.error().message()] {
        notice(self->links_, kNoticeTitle, kCheckFailedMessage,
               std::string(kCheckFailedDetail) + message, NoticeKind::Warning);
      });
      return;
    }
    if (!*found) {
      ui::post([self] {
        notice(self->links_, kNoticeTitle, kLatestMessage,
               std::string("Versão instalada: v") + kVersion, NoticeKind::Success);
      });
      return;
    }
    const LauncherUpdateInfo update = **found;
    self->set_pending(update);
    ui::post([self, update] {
      self->pending_changed();
      notice(self->links_, kFoundTitle, "Nova versão v" + update.version + " encontrada!",
             kFoundDetail, NoticeKind::Success);
      self->hand_off_later(update);
    });
  });
}

void SelfUpdate::start_background_check() {
  spawn_blocking([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    auto found = self->check();
    if (!found)
      kChecksLogger.warn("Background launcher update check failed: " + found.error().chain());
    else if (*found) {
      kChecksLogger.info("Background check found a launcher update",
                         {{"version", (*found)->version}});
      self->set_found(**found);
    }
  });
}

void SelfUpdate::periodic_tick() {
  auto life = links_.lifecycle.lock();
  if (!life || life->shutdown_requested() || !life->has_context()) return;
  auto found = check();
  if (!found) {
    kChecksLogger.warn("Periodic launcher update check failed: " + found.error().chain());
  } else if (*found) {
    kChecksLogger.info("Periodic check found a launcher update", {{"version", (*found)->version}});
    set_found(**found);
  }
}

void SelfUpdate::start_periodic_checks() {
  if (links_.runtime == nullptr) return;
  std::lock_guard lock(mutex_);
  if (ticker_.active()) return;
  // Ticks run on a worker; the check blocks, so it goes to the blocking pool. The ticker is
  // held here, so it holds this object weakly.
  ticker_ = core::runtime::every(*links_.runtime, options_.check_period, [weak = weak_from_this()] {
    if (auto self = weak.lock())
      self->spawn_blocking([weak] {
        if (auto self = weak.lock()) self->periodic_tick();
      });
  });
}

void SelfUpdate::start_checks(bool setup_completed) {
  if (setup_completed) start_background_check();
  start_periodic_checks();
}

bool SelfUpdate::start_background_install(const LauncherUpdateInfo& update) {
  if (links_.runtime == nullptr || links_.runtime->is_shut_down()) return false;
  (void)links_.runtime->spawn_blocking([update, source = source(), lifecycle = links_.lifecycle] {
    const std::vector<std::string> restart_args = {"--silent"};
    auto applied = core::self_update::download_and_apply(update, {}, restart_args, source);
    if (!applied) {
      kChecksLogger.warn("Background launcher update failed: " + applied.error->chain());
      if (auto life = lifecycle.lock()) life->background_install_failed();
      return;
    }
    ui::post([lifecycle] {
      if (auto life = lifecycle.lock())
        life->request_shutdown(ShutdownReason::update_applied_background);
    });
  });
  return true;
}

void SelfUpdate::show_found(const LauncherUpdateInfo& update, bool install_now) {
  auto w = links_.main.upgrade();
  if (!w) return;
  show_update_on_button(*w, update);
  if (install_now) hand_off(update);
}

void SelfUpdate::hand_off(const LauncherUpdateInfo& update) {
  auto w = links_.main.upgrade();
  if (!w) return;
  w->hide();
  start_update(update);
}

void SelfUpdate::hand_off_later(const LauncherUpdateInfo& update) {
  ui::post_after(std::chrono::duration_cast<std::chrono::milliseconds>(options_.hand_off_delay),
                 [self = shared_from_this(), update] { self->hand_off(update); });
}

bool SelfUpdate::holds(const Attempt& attempt) const {
  return window_ && attempt_.get() == &attempt;
}

// The download of one attempt on the blocking pool, with a fresh stop token.
void SelfUpdate::run_attempt(const std::shared_ptr<Attempt>& attempt) {
  attempt->control = job::JobControl();
  std::weak_ptr<Attempt> weak_attempt = attempt;
  spawn_blocking([weak_attempt, update = attempt->update, window = attempt->window,
                  control = attempt->control, source = source()] {
    auto progress = [window](const job::JobProgress& p) {
      const float fraction = p.fraction();
      ui::post_to(window,
                  [text = progress_text(p.done, p.total), fraction](const ui::UpdaterWindow& w) {
                    w.set_progress(fraction);
                    w.set_status_text(text);
                  });
    };
    auto outcome = core::self_update::download_and_apply(update, progress, {}, source, control);
    ui::post([weak_attempt, outcome = std::move(outcome), version = update.version] {
      auto attempt = weak_attempt.lock();
      if (outcome.end == job::JobEnd::paused || outcome.end == job::JobEnd::cancelled) {
        kLogger.info("Launcher update stopped: the updater window was closed",
                     {{"version", version}});
        return;
      }
      if (!outcome.ok()) {
        if (!attempt) return;
        ui::post_to(attempt->window,
                    [message = outcome.error->message()](const ui::UpdaterWindow& w) {
                      w.set_failed(true);
                      w.set_error_message(std::string(kErrorPrefix) + message);
                    });
        return;
      }
      // The new launcher runs; this one leaves only while the updater owns the screen.
      auto self = attempt ? attempt->owner.lock() : nullptr;
      if (!self || !self->holds(*attempt)) {
        kLogger.info("Launcher update applied after its window was closed; no restart",
                     {{"version", version}});
        return;
      }
      if (auto life = self->links_.lifecycle.lock())
        life->request_shutdown(ShutdownReason::update_applied);
    });
  });
}

// The updater window's × and "ABRIR LAUNCHER": stops the download, lets the window go when it
// owns the screen, hides it and shows the main window again.
void SelfUpdate::open_launcher(const std::shared_ptr<Attempt>& attempt) {
  attempt->control.cancel();
  std::optional<ui::UpdaterWindow> keep;  // released after the hide, destroying the window
  if (holds(*attempt)) {
    keep = std::move(window_);
    window_.reset();
    attempt_.reset();
  }
  if (auto w = attempt->window.upgrade()) w->hide();
  keep.reset();
  if (auto main = links_.main.upgrade()) {
    main->restore_window();
    main->show();
  } else if (auto life = links_.lifecycle.lock()) {
    life->show_main_window(std::nullopt);
  }
}

void SelfUpdate::retry(const std::shared_ptr<Attempt>& attempt) {
  if (busy()) {
    show_busy_notice(links_);
    return;
  }
  auto w = attempt->window.upgrade();
  if (!w) return;
  w->set_failed(false);
  w->set_progress(0);
  w->set_status_text(kRetryingText);
  run_attempt(attempt);
}

void SelfUpdate::start_update(const LauncherUpdateInfo& update) {
  if (busy()) {
    show_main(links_);
    show_busy_notice(links_);
    return;
  }
  auto created = ui::UpdaterWindow::create();
  if (!created) {
    kLogger.error("Falha ao criar UpdaterWindow: " + created.error().chain());
    show_main(links_);
    notice(links_, kNoticeTitle, kWindowFailedMessage, created.error().message(),
           NoticeKind::Error);
    return;
  }
  const ui::UpdaterWindow& w = *created;
  w.set_new_version(update.version);
  w.set_heading(kHeading);
  w.set_status_text(kStartingText);
  w.set_note_text(kNoteText);
  w.set_progress(0);
  w.set_failed(false);
  auto attempt = std::make_shared<Attempt>(Attempt{weak_from_this(), update, w.as_weak(), {}});
  // The window is held here: its callbacks hold this object weakly.
  w.on_open_launcher([attempt] {
    if (auto self = attempt->owner.lock()) self->open_launcher(attempt);
  });
  w.on_retry([attempt] {
    if (auto self = attempt->owner.lock()) self->retry(attempt);
  });
  run_attempt(attempt);
  w.show();
  kLogger.info("Updater window opened", {{"version", update.version}});
  window_ = *created;
  attempt_ = attempt;
}

bool SelfUpdate::window_open() const { return window_.has_value(); }

std::optional<ui::UpdaterWindow> SelfUpdate::open_window() const { return window_; }

}  // namespace halvolauncher::self_update
