// halvo_test_run PROGRAM [ARG...]: runs one test program as ctest runs every test of this tree
// (the tests' CROSSCOMPILING_EMULATOR, see tests/CMakeLists.txt), and as a test program started
// by hand runs itself again (tests/support/test_process.cpp).
//
// - The program gets a home of its own: a fresh temporary folder holding home/ (HOME),
//   home/.config, home/.cache and home/.local/share (XDG_CONFIG_HOME, XDG_CACHE_HOME,
//   XDG_DATA_HOME) and runtime/ (XDG_RUNTIME_DIR, mode 0700), removed when the program ends.
//   Nothing the test runs writes into the user's home, and no two test processes share a
//   writable file there.
// - Its exit code becomes ctest's outcome: 77 (the tests' SKIP_RETURN_CODE) only when the
//   program exited 0 and the one test its --gtest_filter names recorded a skip and no failure;
//   the program's own status otherwise, a signal raised again. A skip is therefore never counted
//   when the program failed anywhere (a fixture's set-up, a sanitizer report at exit).
// - With HALVO_SKIP_LOG naming a file, each skip appends "<test>\t<reason>\n" to it.
// - A program built with AddressSanitizer runs with intercept_tls_get_addr=0, ahead of the
//   ASAN_OPTIONS given (which may set it again). With it, GCC 12's leak check guesses the bounds
//   of each dynamic thread-local block, which glibc allocates with malloc: for a block that starts
//   16 bytes into a page it reads them from a header that is not there, and its tracer crashes
//   on the garbage range at exit (the UI thread's block of libLLVM, loaded by Mesa's llvmpipe
//   under Xvfb). Without it those blocks still count: the leak check holds every block the
//   dynamic linker allocated as live and scans it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSkipCode = 77;

pid_t child = -1;

void forward(int sig) {
  if (child > 0) ::kill(child, sig);
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "halvo_test_run: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// The test named by an exact --gtest_filter (one test, as ctest's discovered tests run).
std::string filtered_test(int argc, char** argv) {
  constexpr std::string_view flag = "--gtest_filter=";
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with(flag)) {
      const std::string_view name = a.substr(flag.size());
      if (name.find_first_of("*?:-") == std::string_view::npos) return std::string(name);
    }
  }
  return {};
}

// The reason the test recorded for its skip, when it recorded one ("<test>\t<reason>" lines
// written by every process of the test's program, children included).
bool skip_of(const fs::path& outcome, const std::string& test, std::string& reason) {
  std::ifstream in(outcome);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos && line.compare(0, tab, test) == 0 && tab == test.size()) {
      reason = line.substr(tab + 1);
      return true;
    }
  }
  return false;
}

void append_line(const char* file, const std::string& line) {
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const auto n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: halvo_test_run PROGRAM [ARG...]\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/halvo-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) die("cannot make a folder in " + pattern);
  const fs::path root = pattern;
  const fs::path home = root / "home";
  const fs::path runtime = root / "runtime";
  std::error_code ec;
  for (const auto& d : {home / ".config", home / ".cache", home / ".local/share", runtime}) {
    fs::create_directories(d, ec);
    if (ec) die("cannot make " + d.string());
  }
  ::chmod(runtime.c_str(), 0700);
  const fs::path outcome = root / "outcome";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("HALVO_TEST_HOME", root.c_str(), 1);
  ::setenv("HALVO_TEST_OUTCOME", outcome.c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string("intercept_tls_get_addr=0") +
      (asan != nullptr && *asan != '\0' ? std::string(":") + asan : "");
  ::setenv("ASAN_OPTIONS", asan_options.c_str(), 1);

  child = ::fork();
  if (child < 0) die("fork");
  if (child == 0) {
    // A program just linked can still be open for writing in a process that a parallel build
    // forked meanwhile (ETXTBSY) for a moment: wait it out.
    for (int tries = 0; tries < 100; ++tries) {
      ::execv(argv[1], argv + 1);
      if (errno != ETXTBSY) break;
      ::usleep(50 * 1000);
    }
    std::fprintf(stderr, "halvo_test_run: cannot run %s: %s\n", argv[1], std::strerror(errno));
    ::_exit(127);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, forward);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) die("waitpid");
  }

  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  const std::string test = filtered_test(argc, argv);
  std::string reason;
  if (WIFEXITED(status) && code == 0 && !test.empty() && skip_of(outcome, test, reason)) {
    code = kSkipCode;
    std::printf("halvo_test_run: %s skipped: %s\n", test.c_str(), reason.c_str());
    if (const char* log = std::getenv("HALVO_SKIP_LOG"); log != nullptr && *log != '\0')
      append_line(log, test + "\t" + reason + "\n");
  }
  fs::remove_all(root, ec);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
  return code;
}
