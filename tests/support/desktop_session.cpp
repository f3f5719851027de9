/*
 * Gives tests an X server and a session bus of their own, and plays the desktop's part on them.
 * XServer and SessionBus each hold a ReadyProcess, which starts a program and keeps the one line
 * it writes when ready: a display number or a bus address. WindowManagerSide connects to a display
 * and sets the properties a window manager would set. DesktopServices serves two D-Bus interfaces
 * from its own GLib thread, and looks up the owner's screen_saver and inhibited answers at each
 * request, so a test can change them while it runs.
 */
#include "support/desktop_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace halvotest {
namespace {

// Returns the text before the first newline. End of file, a read error or the time limit also ends
// the line, and what was read so far is returned.
std::string read_line(int fd) {
  std::string text;
  char c = 0;
  // The limit only keeps a broken program from hanging the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 100 ms so that the deadline above is checked even when nothing arrives.
    if (::poll(&p, 1, 100) <= 0) continue;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

// The child inherits the pipe's write end and learns its number from the "{fd}" mark in its
// arguments. On a failed pipe or spawn the line stays empty.
ReadyProcess::ReadyProcess(const std::string& program, std::vector<std::string> args) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  for (auto& a : args) {
    const auto at = a.find("{fd}");
    // With descriptor 7, "--print-address={fd}" becomes "--print-address=7"; 4 is the length of
    // the mark, and only the first mark in an argument is replaced.
    if (at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp looks the program up in PATH, so a bare name is enough.
  if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's own write end is closed by now; otherwise a program that died early would give no
  // end of file and the read would last until its time limit.
  if (pid_ > 0) line_ = read_line(fds[0]);
  ::close(fds[0]);
}

ReadyProcess::~ReadyProcess() {
  // Needed before the kill: a pid of -1 would signal every process this user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

// With -displayfd the server chooses a free display number itself and writes it once it accepts
// clients, so parallel tests do not collide. -noreset keeps its state when the last client leaves.
XServer::XServer()
    : process_("Xvfb", {"-displayfd", "{fd}", "-noreset", "-nolisten", "tcp", "-screen", "0",
                        "640x480x24"}) {}

int XServer::number() const { return ok() ? std::stoi(process_.line()) : -1; }

// --nofork keeps the daemon under the pid that was spawned, which is the one the ReadyProcess
// destructor signals.
SessionBus::SessionBus()
    : process_("dbus-daemon", {"--session", "--nofork", "--nosyslog", "--print-address={fd}"}) {}

WindowManagerSide::WindowManagerSide(const std::string& display) {
  int screen_number = 0;
  // xcb_connect gives a connection object even on failure, so errors are asked for separately and
  // the destructor disconnects in either case.
  conn_ = xcb_connect(display.c_str(), &screen_number);
  if (xcb_connection_has_error(conn_) != 0) return;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  // Steps to the screen named in the display string: ":5.1" gives screen_number 1, so one step
  // from the first screen.
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  screen_ = it.data;
}

WindowManagerSide::~WindowManagerSide() { xcb_disconnect(conn_); }

bool WindowManagerSide::ok() const {
  return xcb_connection_has_error(conn_) == 0 && screen_ != nullptr;
}

// The 0 (only_if_exists) makes the server create a name it does not know yet. Without a reply the
// result is XCB_ATOM_NONE.
std::uint32_t WindowManagerSide::atom(const char* name) {
  auto* r =
      xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}

// A round trip: the server handles one connection's requests in order, so once this reply is here
// the earlier ones have taken effect and other clients can see them.
void WindowManagerSide::sync() {
  std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

WindowManagerSide::Window WindowManagerSide::create_window() {
  const xcb_window_t w = xcb_generate_id(conn_);
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 320, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
  // A new window starts unmapped, so it has to be mapped to be shown.
  xcb_map_window(conn_, w);
  sync();
  return w;
}

void WindowManagerSide::destroy_window(Window w) {
  xcb_destroy_window(conn_, w);
  sync();
}

void WindowManagerSide::set_active(Window w) {
  // The property sits on the root window, where clients look for the active window, and holds one
  // 32-bit window id.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_NET_ACTIVE_WINDOW"),
                      XCB_ATOM_WINDOW, 32, 1, &w);
  sync();
}

void WindowManagerSide::clear_active() {
  // Removes the property altogether, which differs from a property that holds window 0.
  xcb_delete_property(conn_, screen_->root, atom("_NET_ACTIVE_WINDOW"));
  sync();
}

// The names become the window's whole state, replacing the earlier one; an empty list leaves the
// property present but empty.
void WindowManagerSide::set_state(Window w, const std::vector<const char*>& names) {
  std::vector<xcb_atom_t> atoms;
  for (const char* n : names) atoms.push_back(atom(n));
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      atoms.size(), atoms.data());
  sync();
}

// State shared between the test's thread and the service thread. `owned` is atomic because the
// service thread raises it while ready() reads it from outside.
struct DesktopServices::Impl {
  DesktopServices* owner = nullptr;
  std::string address;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::atomic<int> owned{0};
  std::vector<GDBusMethodInvocation*> held;  // service thread only

  // The order matters: run() takes interfaces[0] as the screen saver and interfaces[1] as the
  // notifications.
  static constexpr const char* kIntrospection =
      "<node>"
      " <interface name='org.freedesktop.ScreenSaver'>"
      "  <method name='GetActive'><arg type='b' direction='out'/></method>"
      " </interface>"
      " <interface name='org.freedesktop.Notifications'>"
      "  <property name='Inhibited' type='b' access='read'/>"
      " </interface>"
      "</node>";

  void run() {
    // Must come before the connection and the registrations, since GLib delivers callbacks on the
    // context that is the thread's default at that time.
    g_main_context_push_thread_default(context);
    GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    std::vector<guint> names;
    // If the connection fails, nothing is registered but the loop below still runs, so ready()
    // stays false and the destructor can stop the thread as usual.
    if (conn != nullptr && node != nullptr) {
      static const GDBusInterfaceVTable kScreenSaver = {&Impl::on_call, nullptr, nullptr, {}};
      static const GDBusInterfaceVTable kNotifications = {nullptr, &Impl::on_get, nullptr, {}};
      g_dbus_connection_register_object(conn, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                        &kScreenSaver, this, nullptr, nullptr);
      g_dbus_connection_register_object(conn, "/org/freedesktop/Notifications", node->interfaces[1],
                                        &kNotifications, this, nullptr, nullptr);
      // Names are asked for after the objects are registered, so a client that sees a name finds
      // its object there.
      for (const char* name : {"org.freedesktop.ScreenSaver", "org.freedesktop.Notifications"})
        names.push_back(g_bus_own_name_on_connection(
            conn, name, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
              static_cast<Impl*>(self)->owned.fetch_add(1);
            },
            nullptr, this, nullptr));
    }
    g_main_loop_run(loop);
    // Names go first and the connection last, because giving up a name still uses the connection.
    for (guint id : names) g_bus_unown_name(id);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (conn != nullptr) {
      g_dbus_connection_close_sync(conn, nullptr, nullptr);
      g_object_unref(conn);
    }
    g_main_context_pop_thread_default(context);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    auto* s = static_cast<Impl*>(self);
    const Answer answer = s->owner->screen_saver.load();
    switch (answer) {
      case Answer::silent:
        // Kept without a reply, so the caller waits until its own timeout or until the destructor
        // answers.
        s->held.push_back(invocation);
        return;
      case Answer::unoffered:
        // The same error a service without this method would give.
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no screen saver");
        return;
      case Answer::no:
      case Answer::yes:
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(b)", answer == Answer::yes));
        return;
    }
  }

  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GError** error, gpointer self) {
    auto* s = static_cast<Impl*>(self);
    const Answer answer = s->owner->inhibited.load();
    // A property getter has to return a value or an error and cannot hold the request back, so
    // `silent` is treated like `unoffered` here.
    if (answer == Answer::unoffered || answer == Answer::silent) {
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no Inhibited property");
      return nullptr;
    }
    return g_variant_new_boolean(answer == Answer::yes);
  }
};

// Returns before the names are owned, so wait for ready() before using the services. The fields
// are filled in before the thread starts, because run() reads them at once.
DesktopServices::DesktopServices(const std::string& bus_address) : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->address = bus_address;
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

DesktopServices::~DesktopServices() {
  // Goes through the context because `held` and the loop belong to the service thread.
  g_main_context_invoke(
      impl_->context,
      [](gpointer self) -> gboolean {
        auto* s = static_cast<Impl*>(self);
        // Calls held back are answered now, so nothing waits on them.
        for (GDBusMethodInvocation* inv : s->held)
          g_dbus_method_invocation_return_value(inv, g_variant_new("(b)", FALSE));
        s->held.clear();
        g_main_loop_quit(s->loop);
        return G_SOURCE_REMOVE;
      },
      impl_.get());
  // run() uses the loop and the context until it returns, so both are released only after the
  // join.
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

// Two names are requested, and each adds one when acquired. The count never goes down, so this
// stays true even if a name is lost later.
bool DesktopServices::ready() const { return impl_->owned.load() == 2; }

}  // namespace halvotest
