/*
 * Starts, polls and reaps child processes, and turns bad output from them into test failures.
 * start_program records a spawned pid with its output file in a map guarded by one mutex;
 * wait_exit and terminate_child reap the pid and pass it to check_reaped, which takes the entry
 * out and scans that file. A pid from fork_child has no entry, so nothing is scanned for it.
 * run_program joins these steps into one blocking call with a temporary output file.
 */
#include "support/child.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace halvotest {

namespace {

// The programs start_program started, by pid, with the file their output goes to: once one is
// reaped, a crash report or a QML warning there (a Qt program writes them to standard error)
// fails the running test, as the UI harness fails a test in its own process.
struct Started {
  std::string program;
  std::filesystem::path output;
};
std::mutex g_started_mutex;
std::map<pid_t, Started> g_started;
int g_warnings_expected = 0;  // under g_started_mutex

// ".qml:" matches anywhere in the line, the other marks only at its start: "Main.qml:12: x" and
// "qml: x" match, "see qml: x" does not.
bool is_qml_warning_line(std::string_view line) {
  // A warning at a place in a QML file, a console call's line (category "qml" or "js"), a delegate
  // model's warning.
  return line.find(".qml:") != std::string_view::npos || line.starts_with("qml: ") ||
         line.starts_with("js: ") || line.starts_with("DelegateModel::");
}

// The report of a crash (the launcher's fatal-signal line, a sanitizer's error), written by the
// program or by a process it started with its output inherited (the overlay host, a game).
bool is_crash_report_line(std::string_view line) {
  // Searched anywhere in the line, since a sanitizer puts the process id or a source position
  // before its message.
  return line.find("CRITICAL FATAL PANIC") != std::string_view::npos ||
         line.find("ERROR: AddressSanitizer") != std::string_view::npos ||
         line.find("ERROR: LeakSanitizer") != std::string_view::npos ||
         line.find(": runtime error: ") != std::string_view::npos;
}

// Call only after the pid is reaped, when the program itself can write no more. Erasing the entry
// keeps a later process with a reused pid from being judged by this output.
void check_reaped(pid_t pid) {
  Started started;
  bool warnings_expected = false;
  {
    std::lock_guard lock(g_started_mutex);
    auto it = g_started.find(pid);
    if (it == g_started.end()) return;
    started = std::move(it->second);
    g_started.erase(it);
    // Read at the time of reaping, so a ChildQmlWarningsExpected must still be alive when the test
    // waits for the program. It silences warnings only; crash lines are collected regardless.
    warnings_expected = g_warnings_expected > 0;
  }
  // The lock is released by now, so reading a long file does not hold up other threads.
  std::istringstream lines(read_file(started.output));
  std::string warnings;
  std::string crashes;
  for (std::string line; std::getline(lines, line);) {
    if (is_crash_report_line(line)) crashes += line + "\n";
    if (!warnings_expected && is_qml_warning_line(line)) warnings += line + "\n";
  }
  if (!crashes.empty())
    ADD_FAILURE() << "A crash report in the output of " << started.program
                  << " (or of a process it started):\n"
                  << crashes;
  if (!warnings.empty())
    ADD_FAILURE() << "QML warnings from " << started.program << ":\n" << warnings;
}

}  // namespace

ChildQmlWarningsExpected::ChildQmlWarningsExpected() {
  std::lock_guard lock(g_started_mutex);
  // A count rather than a flag, so when two of these objects overlap, the end of one leaves the
  // other in force.
  ++g_warnings_expected;
}

ChildQmlWarningsExpected::~ChildQmlWarningsExpected() {
  std::lock_guard lock(g_started_mutex);
  --g_warnings_expected;
}

pid_t fork_child(const std::function<int()>& body) {
  pid_t pid = fork();
  // The parent sees only the low 8 bits of the result: 256 arrives as 0.
  if (pid == 0) _exit(body());
  return pid;
}

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last try after the deadline, so a condition met during the final sleep still counts and a
  // zero limit still tests once.
  return pred();
}

int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  // waitpid gives 0 while the child runs and the pid once it has reaped it; wait_until stops at
  // that first success, so `status` is not asked for twice.
  if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends; it also leaves no zombie.
    waitpid(pid, &status, 0);
    check_reaped(pid);
    return -1;
  }
  check_reaped(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int terminate_child(pid_t pid, std::chrono::milliseconds grace) {
  kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // EINTR means only that the call was interrupted, so polling goes on.
    if (r < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  check_reaped(pid);
  // A child ended by SIGTERM (15) gives 143 and one that had to be killed (9) gives 137, whereas
  // wait_exit gives -1 for both.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> launcher_env(const std::filesystem::path& dir,
                                      const std::filesystem::path& logs) {
  std::filesystem::create_directories(dir / "run");
  // Mode 0700, because a runtime folder under XDG rules must be open to its owner alone.
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  return {"HALVOLAUNCHER_CONFIG_PATH=" + (dir / "config.json").string(),
          "HALVOLAUNCHER_LOGS_DIR=" + logs.string(),
          "HALVOLAUNCHER_DISABLE_VAULT=1",
          "HOME=" + (dir / "home").string(),
          "XDG_CONFIG_HOME=" + (dir / "home/.config").string(),
          "XDG_DATA_HOME=" + (dir / "home/.local/share").string(),
          "XDG_RUNTIME_DIR=" + (dir / "run").string(),
          "QT_QPA_PLATFORM=offscreen"};
}

pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::filesystem::path& output_file) {
  std::vector<std::string> argv_s{program.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv_s, so that vector must be complete before they
  // are taken and must not change before the spawn.
  std::vector<char*> argv;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry gives way to one of the same name in `env`: with HOME=/a inherited and
    // HOME=/b passed, the child gets only HOME=/b.
    for (const auto& o : env)
      if (o.substr(0, o.find('=')) == name) replaced = true;
    if (!replaced) env_s.push_back(entry);
  }
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& s : env_s) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_APPEND keeps what the file already holds, and check_reaped reads the whole file, earlier
  // lines included.
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // Must follow the open: descriptor 2 becomes a copy of the new descriptor 1, so both streams
  // share one file position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid > 0) {
    std::lock_guard lock(g_started_mutex);
    // The caller learns the pid only after this, so the entry is in place before the caller can
    // reap the program.
    g_started[pid] = Started{program.filename().string(), output_file};
  }
  return pid;
}

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, std::chrono::milliseconds limit) {
  TempDir tmp;
  auto out = tmp / "output.txt";
  RunResult r;
  pid_t pid = start_program(program, args, env, out);
  // A failed start leaves the defaults: status -1 and empty output.
  if (pid < 0) return r;
  r.status = wait_exit(pid, limit);
  r.output = read_file(out);
  return r;
}

}  // namespace halvotest
