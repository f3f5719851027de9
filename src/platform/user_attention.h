#pragma once

// Whether the user should not be disturbed by a popup right now.
//
// The Linux form asks the desktop three questions, each of which may go unanswered:
//   - X11: is the active window (_NET_ACTIVE_WINDOW on the root window) full screen
//     (_NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE)? Unanswered without DISPLAY, on a Wayland
//     session (where the X view misses native windows) or without a window manager that
//     publishes the active window.
//   - the session bus: is the screen saver active (org.freedesktop.ScreenSaver.GetActive)?
//   - the session bus: has the notification server been told to hold notifications back (its
//     "Inhibited" property, which not every server offers)?
// Every request waits at most the probe's timeout; a request that times out, fails or meets a
// missing service counts as unanswered. Unanswered questions never make the user busy. Opening
// a connection to a local display or bus is not bounded by the timeout (it fails at once when
// nothing listens).
//
// A UserAttention keeps its X and D-Bus connections between queries (reconnecting after a
// failure). One object is used by one thread at a time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace halvolauncher::platform {

enum class NotificationState {
  unknown,       // no question answered: popups allowed
  accepts,       // every question answered, none says busy
  busy,          // notifications are held back (do not disturb)
  fullscreen,    // a full-screen program runs in front
  presentation,  // presentation mode
  away,          // the screen saver runs: nobody would see a popup
};

// Busy, full screen, presenting or away: the states that suppress a popup.
bool suppresses_popup(NotificationState state);

struct UserAttentionOptions {
  // The X display name (DISPLAY); empty: no X11 question.
  std::string x_display;
  // A Wayland session: the X11 question is not asked.
  bool wayland = false;
  // The session bus address (DBUS_SESSION_BUS_ADDRESS); empty: no D-Bus questions.
  std::string session_bus;
  // The longest wait for one answer.
  std::chrono::milliseconds timeout{200};
};
// The options of this process's session, read from the environment.
UserAttentionOptions user_attention_options_from_environment();

class UserAttention {
 public:
  explicit UserAttention(UserAttentionOptions options);
  ~UserAttention();
  UserAttention(const UserAttention&) = delete;
  UserAttention& operator=(const UserAttention&) = delete;

  // The single questions: true or false, or none when unanswered.
  std::optional<bool> active_window_fullscreen();
  std::optional<bool> screen_saver_active();
  std::optional<bool> notifications_inhibited();

  // All three together: full screen before busy before away; accepts when at least one
  // question was answered and none says busy.
  NotificationState query();

  struct X11;
  struct Bus;

 private:
  UserAttentionOptions options_;
  std::unique_ptr<X11> x11_;
  std::unique_ptr<Bus> bus_;
};

}  // namespace halvolauncher::platform
