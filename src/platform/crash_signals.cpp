#include "platform/crash_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace halvolauncher::platform::crash_signals {

namespace {

struct SignalInfo {
  int number;
  const char* name;
};
constexpr std::array<SignalInfo, 5> kSignals{{{SIGSEGV, "SIGSEGV"},
                                              {SIGABRT, "SIGABRT"},
                                              {SIGBUS, "SIGBUS"},
                                              {SIGFPE, "SIGFPE"},
                                              {SIGILL, "SIGILL"}}};

// Everything the handler needs, prepared in advance in fixed buffers (no allocation in the
// handler). The file path is completed with the date at signal time.
constexpr size_t kPathMax = 4096;
constexpr size_t kBodyMax = 1024;
char g_path_prefix[kPathMax];  // "<log_dir>/<file_prefix>."
size_t g_path_prefix_len = 0;
char g_level[32];
size_t g_level_len = 0;
char g_bodies[kSignals.size()][kBodyMax];
size_t g_body_len[kSignals.size()];
std::atomic<bool> g_reported{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The frames written after the line: enough to name the place of a crash inside Qt's event
// dispatch, few enough to unwind quickly on the signal stack.
constexpr int kMaxFrames = 64;
constexpr char kBacktraceHeader[] = "Backtrace:\n";

// A stack of its own, so a stack overflow can still be reported.
alignas(16) char g_alt_stack[64 * 1024];

size_t copy_into(char* dst, size_t cap, std::string_view src) {
  size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
  return n;
}

// Small async-signal-safe text building.
struct Buf {
  char* data;
  size_t cap;
  size_t len = 0;
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n && len < cap; ++i) data[len++] = s[i];
  }
  void digits(unsigned long v, int width) {
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 24);
    for (int i = n; i < width; ++i) put("0", 1);
    while (n > 0) put(&tmp[--n], 1);
  }
  void chr(char c) { put(&c, 1); }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), pure arithmetic.
void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void write_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
}

void handler(int sig) {
  const int saved_errno = errno;
  size_t index = kSignals.size();
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (kSignals[i].number == sig) index = i;
  if (index < kSignals.size() && !g_reported.exchange(true)) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const long secs = ts.tv_sec;
    long days = secs / 86400;
    long rem = secs % 86400;
    if (rem < 0) {
      rem += 86400;
      --days;
    }
    long year;
    unsigned month, day;
    civil_from_days(days, year, month, day);

    char date_buf[16];
    Buf date{date_buf, sizeof date_buf};
    date.digits(static_cast<unsigned long>(year), 4);
    date.chr('-');
    date.digits(month, 2);
    date.chr('-');
    date.digits(day, 2);

    char line_buf[kBodyMax + 128];
    Buf line{line_buf, sizeof line_buf};
    line.put(date.data, date.len);
    line.chr('T');
    line.digits(static_cast<unsigned long>(rem / 3600), 2);
    line.chr(':');
    line.digits(static_cast<unsigned long>(rem / 60 % 60), 2);
    line.chr(':');
    line.digits(static_cast<unsigned long>(rem % 60), 2);
    line.chr('.');
    line.digits(static_cast<unsigned long>(ts.tv_nsec / 1000), 6);
    line.put("Z ", 2);
    line.put(g_level, g_level_len);
    line.chr(' ');
    line.digits(static_cast<unsigned long>(::syscall(SYS_gettid)), 1);
    line.chr(' ');
    line.put(g_bodies[index], g_body_len[index]);
    line.chr('\n');

    // The frames, one a line as "object(symbol+offset) [address]" (for the executable's own
    // functions "(+offset)", which addr2line resolves against the build). backtrace() was
    // called once at install time, so that its unwinder is loaded and it allocates nothing here.
    void* frames[kMaxFrames];
    const int depth = ::backtrace(frames, kMaxFrames);
    const auto report = [&](int fd) {
      write_all(fd, line.data, line.len);
      write_all(fd, kBacktraceHeader, sizeof kBacktraceHeader - 1);
      ::backtrace_symbols_fd(frames, depth, fd);
    };
    if (g_path_prefix_len > 0) {
      char path_buf[kPathMax + 16];
      Buf p{path_buf, sizeof path_buf - 1};
      p.put(g_path_prefix, g_path_prefix_len);
      p.put(date.data, date.len);
      path_buf[p.len] = '\0';
      UniqueFd fd(::open(path_buf, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
      if (fd.valid()) report(fd.get());
    }
    report(STDERR_FILENO);
  }
  // SA_RESETHAND restored the default action; raising again ends the process with this signal.
  errno = saved_errno;
  ::raise(sig);
}

}  // namespace

void install(const std::filesystem::path& log_dir, std::string_view file_prefix,
             std::string_view level_text, const RenderBody& render_body) {
  std::string prefix = (log_dir / file_prefix).string() + ".";
  g_path_prefix_len = prefix.size() < kPathMax ? copy_into(g_path_prefix, kPathMax, prefix) : 0;
  g_level_len = copy_into(g_level, sizeof g_level, level_text);
  for (size_t i = 0; i < kSignals.size(); ++i)
    g_body_len[i] = copy_into(g_bodies[i], kBodyMax, render_body(kSignals[i].name));
  g_reported.store(false);
  // Loads the unwinder now: glibc opens it at the first call, which allocates, and a signal
  // handler must not. A size of 0 stops there, before the first frame: unwinding one would read
  // the executable's unwind tables, whose pages would then stay resident for the whole run.
  void* warm[1];
  (void)::backtrace(warm, 0);

  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  ::sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
  for (const auto& s : kSignals) ::sigaction(s.number, &sa, nullptr);
}

void uninstall() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (const auto& s : kSignals) ::sigaction(s.number, &sa, nullptr);
}

void mark_reported() { g_reported.store(true); }

std::string backtrace_text() {
  void* frames[kMaxFrames];
  const int depth = ::backtrace(frames, kMaxFrames);
  std::string text;
  if (char** names = ::backtrace_symbols(frames, depth)) {
    for (int i = 0; i < depth; ++i) {
      text += names[i];
      text += '\n';
    }
    std::free(names);
  }
  return text;
}

}  // namespace halvolauncher::platform::crash_signals
