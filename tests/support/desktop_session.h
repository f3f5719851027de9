#pragma once

// A desktop session of the tests' own: an X server (Xvfb) on a free display, a private session
// bus (dbus-daemon), the window manager's side of the EWMH properties (no window manager runs,
// so the test publishes the active window and its state as one would) and a GDBus service that
// stands in for the desktop's screen saver and notification server.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct xcb_connection_t;
struct xcb_screen_t;

namespace halvotest {

// A program started with the write end of a pipe as one of its descriptors; it writes one line
// there once it is ready (Xvfb -displayfd, dbus-daemon --print-address). Ended on destruction.
class ReadyProcess {
 public:
  // `args` may hold "{fd}", replaced by the pipe's descriptor number.
  ReadyProcess(const std::string& program, std::vector<std::string> args);
  ~ReadyProcess();
  ReadyProcess(const ReadyProcess&) = delete;
  ReadyProcess& operator=(const ReadyProcess&) = delete;

  // The ready line without its line end; empty when the program did not start.
  const std::string& line() const { return line_; }

 private:
  pid_t pid_ = -1;
  std::string line_;
};

// Xvfb on a display it picks itself; it does not reset when its last client leaves.
class XServer {
 public:
  XServer();
  bool ok() const { return !process_.line().empty(); }
  // ":N".
  std::string display() const { return ":" + process_.line(); }
  int number() const;

 private:
  ReadyProcess process_;
};

// A private session bus.
class SessionBus {
 public:
  SessionBus();
  bool ok() const { return !process_.line().empty(); }
  const std::string& address() const { return process_.line(); }

 private:
  ReadyProcess process_;
};

// The test's own X client, doing what a window manager does with the EWMH properties.
class WindowManagerSide {
 public:
  using Window = std::uint32_t;

  explicit WindowManagerSide(const std::string& display);
  ~WindowManagerSide();
  WindowManagerSide(const WindowManagerSide&) = delete;
  WindowManagerSide& operator=(const WindowManagerSide&) = delete;

  bool ok() const;
  // A mapped top-level window.
  Window create_window();
  void destroy_window(Window w);
  // _NET_ACTIVE_WINDOW on the root window (0 = no active window); clear_active deletes it.
  void set_active(Window w);
  void clear_active();
  // _NET_WM_STATE of `w`, atoms by name ("_NET_WM_STATE_FULLSCREEN").
  void set_state(Window w, const std::vector<const char*>& names);

 private:
  std::uint32_t atom(const char* name);
  // A round trip: everything sent before is done by the server when it returns.
  void sync();

  xcb_connection_t* conn_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

// The desktop's screen saver (org.freedesktop.ScreenSaver, GetActive) and notification server
// (org.freedesktop.Notifications, property Inhibited) on a bus, served by a thread of their own.
class DesktopServices {
 public:
  // no / yes: the answer; unoffered: the call fails as on a server without it; silent: the
  // screen saver never answers (the notification server treats it as unoffered).
  enum class Answer { no, yes, unoffered, silent };
  std::atomic<Answer> screen_saver{Answer::no};
  std::atomic<Answer> inhibited{Answer::no};

  explicit DesktopServices(const std::string& bus_address);
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  // Both names are owned on the bus.
  bool ready() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvotest
