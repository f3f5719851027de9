// Starts a program on the current X display and measures it as a user would meet it: the time
// from exec to the map of its first top-level window (a window whose _NET_WM_PID is the
// program), then, after a quiet time, its resident memory from /proc. Ends the program with
// SIGTERM afterwards.
//
//   footprint_probe [--settle-ms N] [--timeout-ms N] [--click X,Y] [--output FILE] -- PROGRAM
//                   [ARGS...]
//
// The program's standard output and error go to FILE (default /dev/null).
// Prints one "key=value" line each: mapped_ms, rss_kb, pss_kb, anon_kb, threads, thread_names
// (each distinct name of /proc/PID/task/*/comm with its count, "name*count" comma-separated), exit.
// With --click (given once or more), after those figures the probe clicks the left button at X,Y
// of the mapped window (a pointer move there, a press and a release, sent to the window's own
// client), waits the quiet time again and prints clickN_rss_kb, clickN_pss_kb and clickN_anon_kb,
// N counting the clicks from 1, before the exit line (with FOOTPRINT_SMAPS=<file>, the smaps of
// that moment go to <file>.clickN).
// Exits 1 when the program ends or no window is mapped before the timeout.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<pid_t> window_pid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t net_wm_pid) {
  XcbReply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, net_wm_pid, XCB_ATOM_CARDINAL, 0, 1),
                             nullptr),
      &std::free);
  if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return std::nullopt;
  return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())));
}

// The "Name: <number> kB" fields of a /proc file.
std::map<std::string, long> proc_fields(const std::string& path) {
  std::map<std::string, long> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    long n = 0;
    if (value >> n) out[line.substr(0, colon)] = n;
  }
  return out;
}

bool child_running(pid_t pid, int& status) { return ::waitpid(pid, &status, WNOHANG) == 0; }

// Writes to FILE which pages of the program's executable are mapped: one line per mapping of the
// file ("start end file_offset perms"), then one line of '1' (mapped) and '0' per page of it,
// read from the present bit of /proc/PID/pagemap. bench/footprint_pages.py reads it against the
// executable's sections.
void keep_executable_pages(const std::string& proc, const std::string& file) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink(proc + "/exe", ec);
  if (ec) return;
  std::ifstream maps(proc + "/maps");
  // pagemap takes reads of whole 8-byte entries only, which a buffered stream does not make.
  const int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  std::ofstream out(file, std::ios::trunc);
  const long page = ::sysconf(_SC_PAGESIZE);
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode >> path;
    if (path != exe.string()) continue;
    const auto dash = range.find('-');
    const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
    const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
    out << range.substr(0, dash) << ' ' << range.substr(dash + 1) << ' ' << offset << ' ' << perms
        << '\n';
    std::vector<std::uint64_t> entries((end - start) / page);
    const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
    const bool read = ::pread(pagemap, entries.data(), bytes,
                              static_cast<off_t>(start / page * sizeof(std::uint64_t))) == bytes;
    std::string present;
    for (const std::uint64_t entry : entries) present += read && (entry >> 63) != 0 ? '1' : '0';
    out << present << '\n';
  }
  ::close(pagemap);
}

int usage() {
  std::fprintf(stderr,
               "usage: footprint_probe [--settle-ms N] [--timeout-ms N] [--click X,Y] [--output "
               "FILE] -- PROGRAM [ARGS...]\n");
  return 2;
}

// A left click at x, y of the window: a pointer move there, a press and a release. The events go
// with an empty event mask, so the server hands them to the client that made the window whatever
// input events that client selected.
void click(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, int x, int y) {
  XcbReply<xcb_translate_coordinates_reply_t> on_root(
      xcb_translate_coordinates_reply(
          c,
          xcb_translate_coordinates(c, window, root, static_cast<std::int16_t>(x),
                                    static_cast<std::int16_t>(y)),
          nullptr),
      &std::free);
  const auto at = [&](auto& e) {
    e.root = root;
    e.event = window;
    e.child = XCB_NONE;
    e.event_x = static_cast<std::int16_t>(x);
    e.event_y = static_cast<std::int16_t>(y);
    e.root_x = on_root ? on_root->dst_x : e.event_x;
    e.root_y = on_root ? on_root->dst_y : e.event_y;
    e.same_screen = 1;
    e.time = XCB_CURRENT_TIME;
  };
  xcb_motion_notify_event_t move{};
  move.response_type = XCB_MOTION_NOTIFY;
  at(move);
  xcb_button_press_event_t press{};
  press.response_type = XCB_BUTTON_PRESS;
  press.detail = 1;
  at(press);
  xcb_button_release_event_t release = press;
  release.response_type = XCB_BUTTON_RELEASE;
  release.state = XCB_BUTTON_MASK_1;
  for (const auto* e : {reinterpret_cast<const char*>(&move), reinterpret_cast<const char*>(&press),
                        reinterpret_cast<const char*>(&release)})
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, e);
  xcb_flush(c);
}

// Waits `ms` while the program runs; false when it ended.
bool idle_for(pid_t pid, int& status, long ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    if (!child_running(pid, status)) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long settle_ms = 6000;
  long timeout_ms = 30000;
  std::string output = "/dev/null";
  std::vector<std::pair<int, int>> clicks;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return usage();
    if (arg == "--settle-ms")
      settle_ms = std::atol(argv[++i]);
    else if (arg == "--timeout-ms")
      timeout_ms = std::atol(argv[++i]);
    else if (arg == "--output")
      output = argv[++i];
    else if (arg == "--click") {
      int x = 0, y = 0;
      if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) return usage();
      clicks.emplace_back(x, y);
    } else
      return usage();
  }
  if (i >= argc) return usage();

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "footprint_probe: cannot connect to the X display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t net_wm_pid = intern(c, "_NET_WM_PID");
  xcb_flush(c);

  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(127);
    ::execvp(argv[i], argv + i);
    std::perror("footprint_probe: exec");
    ::_exit(127);
  }

  int status = 0;
  std::optional<Clock::duration> mapped;
  xcb_window_t window = XCB_NONE;
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (!mapped && Clock::now() < deadline) {
    if (!child_running(pid, status)) {
      std::fprintf(stderr, "footprint_probe: the program ended before mapping a window\n");
      return 1;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const auto when = Clock::now();
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!map->override_redirect && window_pid(c, map->window, net_wm_pid) == pid) {
          mapped = when - start;
          window = map->window;
        }
      }
      std::free(event);
      if (mapped) break;
    }
    if (xcb_connection_has_error(c) != 0) return 1;
    if (!mapped) ::poll(&fd, 1, 20);
  }
  if (clicks.empty()) xcb_disconnect(c);
  if (!mapped) {
    std::fprintf(stderr, "footprint_probe: no window was mapped in time\n");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return 1;
  }

  if (!idle_for(pid, status, settle_ms)) {
    std::fprintf(stderr, "footprint_probe: the program ended while idle\n");
    return 1;
  }
  const std::string proc = "/proc/" + std::to_string(pid);
  auto status_fields = proc_fields(proc + "/status");
  auto rollup = proc_fields(proc + "/smaps_rollup");
  // For a breakdown by mapping: FOOTPRINT_SMAPS=<file> and FOOTPRINT_SMAPS_ROLLUP=<file> keep a
  // copy of the idle program's smaps and smaps_rollup; FOOTPRINT_PAGES=<file> the pages of its
  // executable that are mapped.
  for (const auto& [variable, source] : {std::pair{"FOOTPRINT_SMAPS", "/smaps"},
                                         std::pair{"FOOTPRINT_SMAPS_ROLLUP", "/smaps_rollup"}}) {
    const char* keep = std::getenv(variable);
    if (keep == nullptr || *keep == '\0') continue;
    std::ifstream in(proc + source, std::ios::binary);
    std::ofstream out(keep, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  if (const char* keep = std::getenv("FOOTPRINT_PAGES"); keep != nullptr && *keep != '\0')
    keep_executable_pages(proc, keep);
  std::map<std::string, int> names;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (!name.empty()) ++names[name];
  }
  std::string listed;
  for (const auto& [name, count] : names)
    listed += (listed.empty() ? "" : ",") + name + "*" + std::to_string(count);
  std::printf("mapped_ms=%.1f\n", std::chrono::duration<double, std::milli>(*mapped).count());
  std::printf("rss_kb=%ld\npss_kb=%ld\nanon_kb=%ld\nthreads=%ld\n", status_fields["VmRSS"],
              rollup["Pss"], rollup["Anonymous"], status_fields["Threads"]);
  std::printf("thread_names=%s\n", listed.c_str());
  std::fflush(stdout);

  for (std::size_t k = 0; k < clicks.size(); ++k) {
    click(c, screen->root, window, clicks[k].first, clicks[k].second);
    if (!idle_for(pid, status, settle_ms)) {
      xcb_disconnect(c);
      std::fprintf(stderr, "footprint_probe: the program ended after a click\n");
      return 1;
    }
    const std::string n = "click" + std::to_string(k + 1);
    if (const char* keep = std::getenv("FOOTPRINT_SMAPS"); keep != nullptr && *keep != '\0') {
      std::ifstream in(proc + "/smaps", std::ios::binary);
      std::ofstream out(std::string(keep) + "." + n, std::ios::binary | std::ios::trunc);
      out << in.rdbuf();
    }
    auto clicked = proc_fields(proc + "/status");
    auto clicked_rollup = proc_fields(proc + "/smaps_rollup");
    std::printf("%s_rss_kb=%ld\n%s_pss_kb=%ld\n%s_anon_kb=%ld\n", n.c_str(), clicked["VmRSS"],
                n.c_str(), clicked_rollup["Pss"], n.c_str(), clicked_rollup["Anonymous"]);
    std::fflush(stdout);
  }
  if (!clicks.empty()) xcb_disconnect(c);

  ::kill(pid, SIGTERM);
  const auto stop_deadline = Clock::now() + 10s;
  while (child_running(pid, status) && Clock::now() < stop_deadline)
    std::this_thread::sleep_for(20ms);
  if (Clock::now() >= stop_deadline) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  std::printf("exit=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
