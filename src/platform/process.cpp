#include "platform/process.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvolauncher::platform::process {

base::Result<OutputFile> OutputFile::create(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0644);
  if (fd < 0) return base::fail(std::strerror(errno));
  return OutputFile(fd);
}

namespace {

// Writes all of `data`; false once the descriptor fails (a closed reader among them).
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the pipe to the file and to the copy of standard output until end of file.
void copy_output(UniqueFd pipe, UniqueFd file, UniqueFd out) {
  // A closed standard output fails the writes with EPIPE instead of ending the launcher.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::vector<char> buffer(64 * 1024);
  bool to_file = true;
  bool to_out = out.valid();
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto size = static_cast<std::size_t>(n);
    if (to_file) to_file = write_all(file.get(), buffer.data(), size);
    if (to_out) to_out = write_all(out.get(), buffer.data(), size);
  }
}

}  // namespace

bool OutputFile::stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

base::Result<OutputFile> OutputFile::create_copied_to_stdout(const std::filesystem::path& file) {
  auto log = create(file);
  if (!log) return std::unexpected(log.error());
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return base::fail(std::strerror(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd out(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  try {
    std::thread(copy_output, std::move(read_end), std::move(log->fd_), std::move(out)).detach();
  } catch (const std::system_error& e) {
    ::close(ends[1]);
    return base::fail(e.what());
  }
  return OutputFile(ends[1]);
}

static int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

struct Child::State {
  pid_t pid = -1;
  UniqueFd pidfd;
  // Guards `exit` and the reaping: a signal is never sent to a pid already reaped.
  std::mutex mu;
  std::optional<int> exit;
  // Without a pidfd: a thread waits in waitpid and reports here.
  struct Waiter {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<int> exit;
  };
  std::shared_ptr<Waiter> waiter;
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;

int Child::pid() const { return state_->pid; }

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
  State& s = *state_;
  {
    std::lock_guard lock(s.mu);
    if (s.exit) return s.exit;
  }
  if (s.pidfd.valid()) {
    pollfd p{s.pidfd.get(), POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return std::nullopt;
      break;  // readable, or the wait failed: both end the wait
    }
    std::lock_guard lock(s.mu);
    // Another thread's wait may have reaped it meanwhile.
    if (s.exit) return s.exit;
    int raw = 0;
    pid_t got;
    do got = ::waitpid(s.pid, &raw, 0);
    while (got < 0 && errno == EINTR);
    s.exit = got == s.pid ? status_of(raw) : -1;
    return s.exit;
  }
  std::unique_lock lock(s.waiter->mu);
  if (!s.waiter->cv.wait_for(lock, limit, [&] { return s.waiter->exit.has_value(); }))
    return std::nullopt;
  std::lock_guard exit_lock(s.mu);
  s.exit = s.waiter->exit;
  return s.exit;
}

namespace {

// Sends `signal` unless the child has been reaped.
void signal_child(Child::State& s, int signal) {
  std::lock_guard lock(s.mu);
  if (s.exit) return;
  if (s.waiter) {
    std::lock_guard waiter_lock(s.waiter->mu);
    if (s.waiter->exit) return;
  }
  ::kill(s.pid, signal);
}

}  // namespace

void Child::kill() { signal_child(*state_, SIGKILL); }

void Child::terminate() { signal_child(*state_, SIGTERM); }

base::Result<Child> spawn(const SpawnOptions& options) {
  std::vector<std::string> env_strings;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& [name, value] : options.env) {
    std::string prefix = name + "=";
    std::erase_if(env_strings, [&](const std::string& s) { return s.starts_with(prefix); });
    env_strings.push_back(prefix + value);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings;
  argv_strings.push_back(options.program);
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  struct Cleanup {
    posix_spawn_file_actions_t* a;
    posix_spawnattr_t* b;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(a);
      posix_spawnattr_destroy(b);
    }
  } cleanup{&actions, &attr};

  if (options.output != nullptr) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, options.output->fd(), 1);
    posix_spawn_file_actions_adddup2(&actions, options.output->fd(), 2);
  }
  if (!options.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
  // The launcher ignores SIGPIPE and may block signals in its threads; the game starts clean.
  sigset_t defaults, empty;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int err =
      ::posix_spawnp(&pid, options.program.c_str(), &actions, &attr, argv.data(), envp.data());
  if (err != 0) return base::fail(std::strerror(err));

  auto state = std::make_unique<Child::State>();
  state->pid = pid;
#ifdef SYS_pidfd_open
  state->pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (state->pidfd.valid()) (void)::fcntl(state->pidfd.get(), F_SETFD, FD_CLOEXEC);
#endif
  if (!state->pidfd.valid()) {
    state->waiter = std::make_shared<Child::State::Waiter>();
    std::thread([pid, waiter = state->waiter] {
      int raw = 0;
      pid_t got;
      do got = ::waitpid(pid, &raw, 0);
      while (got < 0 && errno == EINTR);
      std::lock_guard lock(waiter->mu);
      waiter->exit = got == pid ? status_of(raw) : -1;
      waiter->cv.notify_all();
    }).detach();
  }
  return Child(std::move(state));
}

base::Result<std::vector<std::uint8_t>> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  if (got == n) return out;
  // No getrandom (old kernel, filtered system call): the random device.
  UniqueFd fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return base::fail(std::strerror(errno));
  got = 0;
  while (got < n) {
    ssize_t r = ::read(fd.get(), out.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return base::fail(std::strerror(r < 0 ? errno : EIO));
    got += static_cast<std::size_t>(r);
  }
  return out;
}

std::optional<std::string> getenv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

namespace {

// A small file of the kernel's (its size reads 0, so it is read to its end), at most `max` bytes.
std::optional<std::string> read_small(const char* file, std::size_t max) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out(max, '\0');
  std::size_t got = 0;
  while (got < max) {
    const ssize_t r = ::read(fd, out.data() + got, max - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

}  // namespace

std::optional<std::string> start_token(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::string file = "/proc/" + std::to_string(pid) + "/stat";
  auto stat = read_small(file.c_str(), 4096);
  if (!stat) return std::nullopt;
  // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so the fields are
  // counted from the last ')'; the state is field 3 and the start time field 22.
  const auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = std::string_view(*stat).substr(close + 1);
  while (!rest.empty()) {
    const auto begin = rest.find_first_not_of(" \n");
    if (begin == std::string_view::npos) break;
    rest.remove_prefix(begin);
    const auto end = rest.find_first_of(" \n");
    fields.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  // fields[0] is field 3.
  if (fields.size() < 20) return std::nullopt;
  if (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x") return std::nullopt;
  const std::string_view start = fields[19];
  if (start.empty() || start.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // The boot's id ties the start time to this boot: after a restart the same pid and start time
  // may be another process.
  std::string boot;
  for (char c : read_small("/proc/sys/kernel/random/boot_id", 64).value_or(""))
    if (((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') && boot.size() < 40)
      boot.push_back(c);
  return boot + ":" + std::string(start.substr(0, 20));
}

}  // namespace halvolauncher::platform::process
