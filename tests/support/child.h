#pragma once

// Child processes for tests that need a second process: a forked function (optionally running
// as another user) or a spawned program with its output captured.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace halvotest {

// Forks; the child runs `body` and exits with its result (no destructors, no atexit handlers).
pid_t fork_child(const std::function<int()>& body);

// Waits for the child up to `limit`; kills it when late. The exit status, or -1 when it was
// killed or ended by a signal.
int wait_exit(pid_t pid, std::chrono::milliseconds limit);

// Sends SIGTERM and waits up to `grace`, then SIGKILL. The exit status, or 128 + the signal
// that ended it.
int terminate_child(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(10));

// Polls `pred` every 10 ms until it holds or `limit` passes.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit);

struct RunResult {
  int status = -1;     // exit status, -1 = killed / signalled
  std::string output;  // standard output and standard error, interleaved
};
// Runs `program` with `args` and the current environment plus `env` ("NAME=value" entries);
// kills it after `limit`.
RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, std::chrono::milliseconds limit);

// The environment of the launcher binary started on its own configuration file
// (`dir`/config.json), logs folder (`logs`), home (`dir`/home with its XDG folders) and private
// runtime folder (`dir`/run, made here), without the vault, offscreen.
std::vector<std::string> launcher_env(const std::filesystem::path& dir,
                                      const std::filesystem::path& logs);

// Starts `program` with its output sent to `output_file`; returns the pid (wait with wait_exit
// or terminate_child, which fail the running test when the output holds a QML warning or the
// report of a crash, its own or that of a process it started).
pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::filesystem::path& output_file);

// While one lives, a program reaped does not fail the test for its QML warnings: for a test
// that runs a program which plants them.
class ChildQmlWarningsExpected {
 public:
  ChildQmlWarningsExpected();
  ~ChildQmlWarningsExpected();
  ChildQmlWarningsExpected(const ChildQmlWarningsExpected&) = delete;
  ChildQmlWarningsExpected& operator=(const ChildQmlWarningsExpected&) = delete;
};

// The user id tests use for "another user" (nobody).
inline constexpr uid_t kOtherUid = 65534;

}  // namespace halvotest
