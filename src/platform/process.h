#pragma once

// Starting and watching child processes (the games the launcher runs), and the OS random source.
//
// A child starts with posix_spawn: its own working folder, standard input from /dev/null and
// standard output and error on one file, or the launcher's own standard streams; the
// environment is the launcher's with name=value pairs set on top, later pairs winning; signal
// dispositions and mask back at their defaults. Its end is noticed through a pidfd (poll), or,
// where the kernel has none, through a thread blocked in waitpid: never by polling in a loop.
//
// Thread safety: a Child's wait_for, kill and terminate may run on several threads at once (one
// waits for the end while another ends the process); moving or destroying it needs them done.
// Blocking calls; any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::process {

// A file opened for the child's output: created if missing, emptied if present, 0644.
class OutputFile {
 public:
  int fd() const { return fd_.get(); }

  // The error carries the system's text.
  static base::Result<OutputFile> create(const std::filesystem::path& file);
  // The same file, with what the child writes also copied to the launcher's standard output: the
  // child writes into a pipe that a launcher thread copies to both until every writer has closed
  // it (the child and its own children have ended). The file is complete once that thread ends.
  static base::Result<OutputFile> create_copied_to_stdout(const std::filesystem::path& file);
  // True when the launcher's standard output is a terminal, where that copy can be seen.
  static bool stdout_is_terminal();

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  UniqueFd fd_;
};

struct SpawnOptions {
  // The program: a path, or a bare name looked up in PATH.
  std::string program;
  // Arguments after the program name (argv[1...]).
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  std::vector<std::pair<std::string, std::string>> env;
  // Standard output and error go here; none = the launcher's own streams are inherited (and
  // standard input too).
  const OutputFile* output = nullptr;
};

class Child {
 public:
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  ~Child();  // closes the handles; never kills the process

  int pid() const;
  // Waits up to `limit` for the end; the exit status once it has ended (128 + signal when it
  // died of one), none while it still runs. A failing wait counts as the end (status -1).
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // Sends SIGKILL (tests and shut-down).
  void kill();
  // Sends SIGTERM: asks the process to end.
  void terminate();

  struct State;

 private:
  friend base::Result<Child> spawn(const SpawnOptions& options);
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The error's message is the system's text (for example "No such file or directory").
base::Result<Child> spawn(const SpawnOptions& options);

// Bytes from the OS random source (getrandom, else /dev/urandom).
base::Result<std::vector<std::uint8_t>> random_bytes(std::size_t n);

// An environment variable of the launcher: none when unset.
std::optional<std::string> getenv(const char* name);

// A token of the running process `pid`'s start (the boot's id and the start time, in clock ticks
// since the boot: /proc/<pid>/stat's field 22), so that a process named by a pid is known again
// only when both match: the same pid with another token is another process. None when no such
// process runs, or it has ended (a zombie). Letters, digits, "-" and one ":"; at most 80 bytes.
std::optional<std::string> start_token(int pid);

}  // namespace halvolauncher::platform::process
