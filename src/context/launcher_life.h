#pragma once

// What the launcher's life after start-up offers the modules that act on it without being part
// of it (the self-update): the quit, the busy check that guards launcher updates, and when a
// found update installs. The lifecycle implements it; the self-update holds it weakly.

#include <optional>
#include <string>

#include "context/app_state.h"

namespace halvolauncher {

// Shut-down reasons.
enum class ShutdownReason {
  menu_exit,
  tray_exit,
  login_closed,
  setup_closed,
  setup_without_launch,
  update_applied,
  update_applied_background,
};

class LauncherLife {
 public:
  virtual ~LauncherLife() = default;
  // Whether start-up handed it its context; until then it does nothing.
  virtual bool has_context() const = 0;
  // Any thread.
  virtual void request_shutdown(ShutdownReason reason) = 0;
  virtual bool shutdown_requested() const = 0;
  // UI thread: shows the main window (or the login window without a stored session).
  virtual void show_main_window(const std::optional<std::string>& launch_id) = 0;
  // Any thread: an update check ran now.
  virtual void stamp_update_check() = 0;
  // Any thread: busy for launcher updates (a game runs, a download runs, the selected game is
  // resolved or downloaded).
  virtual bool is_busy() const = 0;
  // Installs the found update in the background when that is allowed now; true when started.
  virtual bool install_update_in_background(const LauncherUpdateInfo& update) = 0;
  // Any thread: the background install failed; a later attempt may start again.
  virtual void background_install_failed() = 0;
};

}  // namespace halvolauncher
