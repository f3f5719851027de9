#pragma once

// The launcher's life after start-up: showing and restoring the main window, hiding to the
// background on close, the busy check that guards launcher updates, when a found update installs
// (through the self-update object), and the orderly quit.
//
// One Lifecycle object per run, built and owned by start-up and shared with the modules that
// act on it. init() sets its context once (a second call changes nothing); until then every
// operation does nothing, except request_shutdown(), which then quits the event loop at once.
// request_shutdown, stamp_update_check, is_busy, may_install_update and background_install_failed
// may run on any thread; the others on the UI thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "context/handler_context.h"
#include "context/launcher_life.h"
#include "context/notices.h"

namespace halvolauncher::self_update {
class SelfUpdate;
}

namespace halvolauncher::lifecycle {

inline constexpr std::string_view kLog = "halvolauncher::lifecycle";

// Shut-down reasons.
using Reason = ShutdownReason;
// The reason as the shut-down log line names it.
std::string_view describe(Reason reason);

// The background notice shown the first time the main window is closed without a tray icon.
inline constexpr std::string_view kBackgroundTitle = "HalvoLauncher";
inline constexpr std::string_view kBackgroundMessage =
    "O HalvoLauncher continua em execução em segundo plano.";
inline constexpr std::string_view kBackgroundDetail =
    "Para encerrar, use \"Sair\" no menu HalvoLauncher.";

// How long the quit waits for the presence disconnect to go out.
inline constexpr std::chrono::milliseconds kPresenceQuitDelay{400};
// How long after the main window is shown a "--launch" game is played.
inline constexpr std::chrono::milliseconds kPlayAfterShowDelay{600};
// A restore runs the update check again when the last one is at least this old.
inline constexpr std::chrono::seconds kRestoreCheckAge{600};

struct LifecycleContext {
  ui::Weak<ui::MainWindow> main_window;
  SharedAppState app_state;
  PresenceSlot presence_slot;
  std::shared_ptr<halvolauncher::self_update::SelfUpdate> self_update;
  bool has_tray = false;
  bool started_after_update = false;  // "--updated" on the command line
  std::shared_ptr<const Services> services = std::make_shared<Services>();
  notices::SharedNoticeBoard notices = std::make_shared<notices::NoticeBoard>();
};

class Lifecycle final : public LauncherLife {
 public:
  void init(LifecycleContext context);
  bool has_context() const override;

  void request_shutdown(Reason reason) override;
  bool shutdown_requested() const override;

  // The main window's close request, after its handler hid the window.
  void on_main_window_closed();
  // Shows the main window (or the login window without a stored session); with a launch id the
  // game is selected and played 600 ms later.
  void show_main_window(const std::optional<std::string>& launch_id) override;
  // The request to open the launcher (tray, instance pipe, the window's own request).
  void restore(const std::optional<std::string>& launch_id);

  void stamp_update_check() override;
  bool is_busy() const override;
  bool may_install_update(const SharedAppState& app_state) const;
  // Installs the pending update in the background when a tray exists, installing is allowed, no
  // updater window is open and the main window is hidden; at most one at a time. True when
  // started.
  bool install_update_in_background(const LauncherUpdateInfo& update) override;
  // The background install ended with a failure: a later attempt may start again.
  void background_install_failed() override;

  // For tests: pretends the last update check ran that long ago.
  void set_last_update_check_age_for_testing(std::optional<std::chrono::seconds> age);

 private:
  std::optional<LifecycleContext> context() const;

  mutable std::mutex context_mutex_;
  std::optional<LifecycleContext> context_;
  mutable std::mutex check_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_update_check_;
  std::atomic<bool> shutdown_requested_{false};
  std::atomic<bool> background_notice_shown_{false};
  std::atomic<bool> background_install_running_{false};
};
using SharedLifecycle = std::shared_ptr<Lifecycle>;

}  // namespace halvolauncher::lifecycle
