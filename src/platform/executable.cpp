/*
 * Finds the file that stands for the running launcher and spawns programs. launcher() prefers the
 * AppImage path that honoured_appimage() confirms and otherwise reports what running() reads from
 * /proc. Any doubt in that confirmation yields nullopt, not an error.
 */
#include "platform/executable.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>

#include "platform/socket_stream.h"

extern char** environ;

namespace halvolauncher::platform::executable {

namespace fs = std::filesystem;

base::Result<fs::path> running() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return base::fail("cannot read /proc/self/exe", ec.message());
  return p;
}

std::optional<fs::path> honoured_appimage() {
  const char* image = std::getenv("APPIMAGE");
  const char* appdir = std::getenv("APPDIR");
  if (!image || !appdir || image[0] != '/' || appdir[0] != '/') return std::nullopt;
  struct stat st {};
  if (::stat(image, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto exe = running();
  if (!exe) return std::nullopt;
  std::error_code ec;
  fs::path dir = fs::canonical(appdir, ec);
  if (ec) return std::nullopt;
  // Both sides are resolved so that symbolic links cannot upset the comparison by path components;
  // the weak form tolerates an executable path that no longer exists.
  fs::path exe_real = fs::weakly_canonical(*exe, ec);
  if (ec) return std::nullopt;
  auto rel = exe_real.lexically_relative(dir);
  // With dir /tmp/m, /tmp/m/usr/h gives "usr/h" and is inside, while /usr/h gives "../../usr/h"
  // and is refused.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return fs::path(image);
}

base::Result<fs::path> launcher() {
  if (auto image = honoured_appimage()) return *image;
  return running();
}

base::Result<int> start_detached(const fs::path& program, std::span<const std::string> args) {
  ignore_sigpipe();
  std::vector<std::string> storage;
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once storage is complete, as growing it could move the strings.
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so rc is used and not errno.
  if (rc != 0) return base::fail("cannot start " + program.string(), errno_text(rc));
  return static_cast<int>(pid);
}

}  // namespace halvolauncher::platform::executable
