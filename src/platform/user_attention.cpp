#include "platform/user_attention.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <poll.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "base/env.h"

namespace halvolauncher::platform {

bool suppresses_popup(NotificationState state) {
  switch (state) {
    case NotificationState::busy:
    case NotificationState::fullscreen:
    case NotificationState::presentation:
    case NotificationState::away:
      return true;
    case NotificationState::unknown:
    case NotificationState::accepts:
      return false;
  }
  return false;
}

UserAttentionOptions user_attention_options_from_environment() {
  UserAttentionOptions options;
  options.x_display = base::env::text("DISPLAY").value_or("");
  options.wayland = base::env::text("WAYLAND_DISPLAY").has_value() ||
                    base::env::text("XDG_SESSION_TYPE").value_or("") == "wayland";
  if (auto address = base::env::text("DBUS_SESSION_BUS_ADDRESS")) {
    options.session_bus = *address;
  } else if (auto runtime = base::env::text("XDG_RUNTIME_DIR")) {
    // The per-user bus of a systemd session, which does not always export its address.
    const std::string path = *runtime + "/bus";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      gchar* escaped = g_dbus_address_escape_value(path.c_str());
      options.session_bus = std::string("unix:path=") + escaped;
      g_free(escaped);
    }
  }
  return options;
}

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

struct GErrorPtr {
  GError* error = nullptr;
  ~GErrorPtr() {
    if (error != nullptr) g_error_free(error);
  }
  GError** out() { return &error; }
};

struct VariantPtr {
  GVariant* value = nullptr;
  ~VariantPtr() {
    if (value != nullptr) g_variant_unref(value);
  }
};

}  // namespace

// The X connection, its root window and the EWMH atoms once known (0 until then).
struct UserAttention::X11 {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_atom_t active_window = XCB_ATOM_NONE;
  xcb_atom_t wm_state = XCB_ATOM_NONE;
  xcb_atom_t fullscreen = XCB_ATOM_NONE;

  ~X11() {
    if (conn != nullptr) xcb_disconnect(conn);
  }

  // Waits for the reply (or error) of `sequence` until `deadline`. False on a timeout or a broken
  // connection, which then has to be dropped: a late reply would stay queued in it.
  bool await(unsigned int sequence, Clock::time_point deadline, void** reply,
             xcb_generic_error_t** error) {
    if (xcb_flush(conn) <= 0) return false;
    pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
    for (;;) {
      if (xcb_poll_for_reply(conn, sequence, reply, error) != 0)
        return xcb_connection_has_error(conn) == 0;
      if (xcb_connection_has_error(conn) != 0) return false;
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
      if (ready < 0 && errno != EINTR) return false;
      // Reading queues what arrived; this connection selects no events, so any event read here
      // is of no interest.
      if (ready > 0) std::free(xcb_poll_for_event(conn));
    }
  }

  // The reply of a request: none when the wait failed; *was_error when the server answered with
  // an error (the reply is then empty).
  template <class Reply, class Cookie>
  std::optional<XcbPtr<Reply>> reply(Cookie cookie, Clock::time_point deadline, bool* was_error) {
    void* raw = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!await(cookie.sequence, deadline, &raw, &error)) {
      std::free(raw);
      std::free(error);
      return std::nullopt;
    }
    *was_error = error != nullptr;
    std::free(error);
    return XcbPtr<Reply>(static_cast<Reply*>(raw));
  }
};

struct UserAttention::Bus {
  GDBusConnection* conn = nullptr;
  ~Bus() {
    if (conn != nullptr) g_object_unref(conn);
  }
};

UserAttention::UserAttention(UserAttentionOptions options) : options_(std::move(options)) {}
UserAttention::~UserAttention() = default;

std::optional<bool> UserAttention::active_window_fullscreen() {
  if (options_.x_display.empty() || options_.wayland) return std::nullopt;
  const auto deadline = Clock::now() + options_.timeout;
  if (!x11_) {
    int screen_number = 0;
    xcb_connection_t* conn = xcb_connect(options_.x_display.c_str(), &screen_number);
    auto x = std::make_unique<X11>();
    x->conn = conn;
    if (xcb_connection_has_error(conn) != 0) return std::nullopt;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; it.rem > 0 && i < screen_number; ++i) xcb_screen_next(&it);
    if (it.rem <= 0) return std::nullopt;
    x->root = it.data->root;
    x11_ = std::move(x);
  }
  X11& x = *x11_;
  // Any failure below leaves the connection unusable for the next query: it is dropped.
  auto drop = [this] {
    x11_.reset();
    return std::nullopt;
  };

  // Atoms that do not exist yet mean nobody has set them; they are looked up again next time.
  struct Needed {
    xcb_atom_t* slot;
    const char* name;
  } needed[] = {{&x.active_window, "_NET_ACTIVE_WINDOW"},
                {&x.wm_state, "_NET_WM_STATE"},
                {&x.fullscreen, "_NET_WM_STATE_FULLSCREEN"}};
  std::vector<std::pair<xcb_atom_t*, xcb_intern_atom_cookie_t>> pending;
  for (const auto& n : needed)
    if (*n.slot == XCB_ATOM_NONE)
      pending.emplace_back(n.slot, xcb_intern_atom(x.conn, 1, std::strlen(n.name), n.name));
  for (auto& [slot, cookie] : pending) {
    bool failed = false;
    auto r = x.reply<xcb_intern_atom_reply_t>(cookie, deadline, &failed);
    if (!r) return drop();
    if (!failed && *r) *slot = (*r)->atom;
  }
  // No window manager has published an active window: no answer.
  if (x.active_window == XCB_ATOM_NONE) return std::nullopt;

  bool failed = false;
  auto active = x.reply<xcb_get_property_reply_t>(
      xcb_get_property(x.conn, 0, x.root, x.active_window, XCB_ATOM_WINDOW, 0, 1), deadline,
      &failed);
  if (!active) return drop();
  if (failed || !*active || (*active)->type != XCB_ATOM_WINDOW || (*active)->format != 32 ||
      xcb_get_property_value_length(active->get()) < 4)
    return std::nullopt;
  const xcb_window_t window =
      *static_cast<const xcb_window_t*>(xcb_get_property_value(active->get()));
  if (window == XCB_WINDOW_NONE) return false;
  if (x.wm_state == XCB_ATOM_NONE || x.fullscreen == XCB_ATOM_NONE) return false;

  auto state = x.reply<xcb_get_property_reply_t>(
      xcb_get_property(x.conn, 0, window, x.wm_state, XCB_ATOM_ATOM, 0, 1024), deadline, &failed);
  if (!state) return drop();
  // The active window went away between the two requests: not full screen.
  if (failed || !*state || (*state)->type != XCB_ATOM_ATOM || (*state)->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state->get()));
  const int count = xcb_get_property_value_length(state->get()) / 4;
  return std::find(atoms, atoms + count, x.fullscreen) != atoms + count;
}

namespace {

// One method call on the bus; none on any failure (no owner, no such object, a timeout).
// *elsewhere tells that the name answered but has no such object or method there.
std::optional<GVariant*> call(GDBusConnection* conn, const char* name, const char* path,
                              const char* interface, const char* method, GVariant* args,
                              const GVariantType* reply_type, std::chrono::milliseconds timeout,
                              bool* elsewhere = nullptr) {
  GErrorPtr error;
  GVariant* reply = g_dbus_connection_call_sync(
      conn, name, path, interface, method, args, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      static_cast<gint>(timeout.count()), nullptr, error.out());
  if (reply != nullptr) return reply;
  if (elsewhere != nullptr)
    *elsewhere = g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                 g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                 g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE);
  return std::nullopt;
}

// The bus connection, made on first use and again after it closed.
GDBusConnection* bus_connection(std::unique_ptr<UserAttention::Bus>& bus,
                                const std::string& address) {
  if (bus && bus->conn != nullptr && !g_dbus_connection_is_closed(bus->conn)) return bus->conn;
  bus.reset();
  GErrorPtr error;
  GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out());
  if (conn == nullptr) return nullptr;
  g_dbus_connection_set_exit_on_close(conn, FALSE);
  bus = std::make_unique<UserAttention::Bus>();
  bus->conn = conn;
  return conn;
}

}  // namespace

std::optional<bool> UserAttention::screen_saver_active() {
  if (options_.session_bus.empty()) return std::nullopt;
  GDBusConnection* conn = bus_connection(bus_, options_.session_bus);
  if (conn == nullptr) return std::nullopt;
  // The freedesktop object path first, then the one older desktops use; a service that did not
  // answer in time is not asked again.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    bool elsewhere = false;
    auto reply = call(conn, "org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver",
                      "GetActive", nullptr, G_VARIANT_TYPE("(b)"), options_.timeout, &elsewhere);
    if (!reply) {
      if (elsewhere) continue;
      return std::nullopt;
    }
    VariantPtr held{*reply};
    gboolean active = FALSE;
    g_variant_get(held.value, "(b)", &active);
    return active != FALSE;
  }
  return std::nullopt;
}

std::optional<bool> UserAttention::notifications_inhibited() {
  if (options_.session_bus.empty()) return std::nullopt;
  GDBusConnection* conn = bus_connection(bus_, options_.session_bus);
  if (conn == nullptr) return std::nullopt;
  auto reply = call(conn, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                    "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Notifications", "Inhibited"),
                    G_VARIANT_TYPE("(v)"), options_.timeout);
  if (!reply) return std::nullopt;
  VariantPtr held{*reply};
  VariantPtr value;
  g_variant_get(held.value, "(v)", &value.value);
  if (!g_variant_is_of_type(value.value, G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value.value) != FALSE;
}

NotificationState UserAttention::query() {
  const auto fullscreen = active_window_fullscreen();
  if (fullscreen.value_or(false)) return NotificationState::fullscreen;
  const auto inhibited = notifications_inhibited();
  if (inhibited.value_or(false)) return NotificationState::busy;
  const auto screen_saver = screen_saver_active();
  if (screen_saver.value_or(false)) return NotificationState::away;
  if (fullscreen || inhibited || screen_saver) return NotificationState::accepts;
  return NotificationState::unknown;
}

}  // namespace halvolauncher::platform
