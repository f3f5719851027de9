// The leak check's set-up's own test (tools/sanitize.sh asan runs it with tests/lsan.supp).
// "leak-glib-string" loses a GLib string that code of ours owns, a g_strdup result never freed:
// the leak check must report it (the program then exits non-zero). "glib-once" makes GLib's,
// GIO's and libsecret's one-time allocations that live for the whole process (the type system's
// classes, the default main context, the session bus connection and its worker thread,
// libsecret's service proxy, through the keyring's own calls): it must run clean.
// "leak-thread-self-name" loses a block in a function of ours whose name holds a GLib function's
// ("g_thread_self"): it must be reported. "leak-slice" loses a 4 KiB GLib slice of ours
// (g_slice_alloc): it must be reported.
//
// Usage: lsan_probe <case>; the cases are listed when none is given.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <glib.h>

#include "platform/vault.h"

namespace {

// Where the planted string's last pointer is dropped: volatile, so that the optimiser keeps the
// store and the string is allocated at all.
char* volatile g_string = nullptr;

int leak_glib_string() {
  g_string = g_strdup("planted");
  std::printf("%s\n", g_string);
  g_string = nullptr;
  return 0;
}

void* volatile g_block = nullptr;

}  // namespace

// Named as a function of ours that logs its thread's name would be; its C name is the frame's
// whole name.
extern "C" [[gnu::noinline]] void log_thread_self_name() {
  g_block = std::malloc(4096);
  std::printf("%p\n", g_block);
  g_block = nullptr;
}

namespace {

int leak_thread_self_name() {
  log_thread_self_name();
  return 0;
}

int leak_slice() {
  g_block = g_slice_alloc(4096);
  std::printf("%p\n", g_block);
  g_block = nullptr;
  return 0;
}

int glib_once() {
  GMainContext* context = g_main_context_default();
  while (g_main_context_iteration(context, FALSE)) {
  }
  GObject* object = G_OBJECT(g_simple_action_new("probe", nullptr));
  g_object_unref(object);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::printf("no session bus: %s\n", error != nullptr ? error->message : "");
    g_clear_error(&error);
    return 1;
  }
  g_object_unref(bus);
  auto vault = halvolauncher::platform::make_secret_service_vault("halvolauncher-lsan-probe",
                                                                  std::chrono::milliseconds(5000));
  if (!vault->store("probe", "value").has_value()) return 1;
  auto read = vault->read("probe");
  const bool ok = read.has_value() && *read == std::optional<std::string>("value");
  (void)vault->remove("probe");
  std::printf("keyring %s\n", ok ? "read back" : "failed");
  return ok ? 0 : 1;
}

struct Case {
  const char* name;
  int (*run)();
};
constexpr Case kCases[] = {{"leak-glib-string", leak_glib_string},
                           {"leak-thread-self-name", leak_thread_self_name},
                           {"leak-slice", leak_slice},
                           {"glib-once", glib_once}};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const auto& c : kCases)
      if (std::string_view(argv[1]) == c.name) return c.run();
  }
  for (const auto& c : kCases) std::printf("%s\n", c.name);
  return 2;
}
