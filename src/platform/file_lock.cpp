#include "platform/file_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"

namespace halvolauncher::platform::file_lock {

namespace {

namespace fs = std::filesystem;

// A name that another holder removes and makes again between our open and our lock is opened
// again; this many times at most.
constexpr int kAttempts = 8;

bool is_link_at(int dir, const char* name) {
  struct stat st {};
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::string link_target(int dir, const char* name) {
  char buf[4096];
  ssize_t n = ::readlinkat(dir, name, buf, sizeof buf);
  return n < 0 ? std::string("?") : std::string(buf, static_cast<std::size_t>(n));
}

base::Error link_refused(const fs::path& shown, int dir, const char* name) {
  return base::Error("Link simbólico recusado: " + shown.string(),
                     shown.string() + " is a symbolic link to " + link_target(dir, name));
}

// The file at `name` in `dir` is the open file `fd` (not removed, not replaced meanwhile).
bool same_file(int dir, const char* name, int fd) {
  struct stat at {
  }, held{};
  return ::fstatat(dir, name, &at, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
         at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

}  // namespace

FileLock::FileLock(UniqueFd folder, UniqueFd file, std::string name) noexcept
    : folder_(std::move(folder)), file_(std::move(file)), name_(std::move(name)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    name_ = std::move(other.name_);
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept {
  if (!file_.valid()) return;
  // Removed while still held: a holder that opened this file meanwhile finds it locked, or,
  // once it is let go, finds the name gone or another file there and opens the name again.
  if (folder_.valid() && same_file(folder_.get(), name_.c_str(), file_.get()))
    (void)::unlinkat(folder_.get(), name_.c_str(), 0);
  file_.reset();
  folder_.reset();
}

base::Result<std::optional<FileLock>> try_lock_in(const fs::path& folder, std::string_view name) {
  const fs::path shown = folder / std::string(name);
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return base::fail("Nome de arquivo de bloqueio inválido: " + shown.string());
  const std::string file_name(name);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    const int err = errno;
    if (is_link_at(AT_FDCWD, folder.c_str()))
      return std::unexpected(link_refused(folder, AT_FDCWD, folder.c_str()));
    return std::unexpected(os_error("Não foi possível abrir a pasta " + folder.string(), err));
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Non-blocking: no open waits on whatever special file was planted at the name.
    UniqueFd file(::openat(dir.get(), file_name.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                           0600));
    if (!file.valid()) {
      const int err = errno;
      if (is_link_at(dir.get(), file_name.c_str()))
        return std::unexpected(link_refused(shown, dir.get(), file_name.c_str()));
      return std::unexpected(os_error("Não foi possível abrir " + shown.string(), err));
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
      return std::unexpected(os_error("Não foi possível ler " + shown.string(), errno));
    if (!S_ISREG(st.st_mode))
      return base::fail("Não é um arquivo comum: " + shown.string(),
                        shown.string() + " is not a regular file");
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.get(), F_OFD_SETLK, &lock) != 0) {
      const int err = errno;
      if (err == EAGAIN || err == EACCES) return std::optional<FileLock>();
      return std::unexpected(os_error("Não foi possível bloquear " + shown.string(), err));
    }
    // The previous holder may have removed the file between our open and our lock: a lock on a
    // file no longer at the name would exclude no one.
    if (same_file(dir.get(), file_name.c_str(), file.get()))
      return std::optional<FileLock>(FileLock(std::move(dir), std::move(file), file_name));
  }
  return base::fail("Não foi possível bloquear " + shown.string(),
                    "the lock file kept being replaced");
}

}  // namespace halvolauncher::platform::file_lock
