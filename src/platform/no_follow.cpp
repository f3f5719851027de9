#include "platform/no_follow.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvolauncher::platform::no_follow {
namespace {

std::string os_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::vector<std::string> components(const path& rel) {
  std::vector<std::string> out;
  for (const auto& part : rel) {
    std::string s = part.string();
    if (s.empty() || s == "." || s == "/") continue;
    out.push_back(std::move(s));
  }
  return out;
}

// Opens the folder of root/parts[0..n) without following links, creating missing ones when asked.
core::Result<Fd> open_folder(const path& root, const std::vector<std::string>& parts, std::size_t n,
                             bool create) {
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return core::fail(os_error("cannot open " + root.string(), errno));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = parts[i];
    if (name == "..") return core::fail("path leaves its folder: " + root.string());
    Fd next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok() && errno == ENOENT && create) {
      if (::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
        return core::fail(os_error("cannot create folder " + name, errno));
      next = Fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next.ok()) {
      int err = errno;
      if (err == ELOOP || err == ENOTDIR)
        return core::fail("symbolic link or non-folder refused in path: " + name);
      return core::fail(os_error("cannot open folder " + name, err));
    }
    dir = std::move(next);
  }
  return dir;
}

}  // namespace

bool has_symlink_component(const path& root, const path& rel) {
  path at = root;
  for (const auto& part : components(rel)) {
    at /= part;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

core::Status write_file(const path& root, const path& rel, std::string_view temp_name,
                        std::string_view bytes) {
  auto parts = components(rel);
  if (parts.empty()) return core::fail("empty file path below " + root.string());
  auto dir = open_folder(root, parts, parts.size() - 1, true);
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string& name = parts.back();
  const std::string temp(temp_name);
  struct stat st {};
  if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return core::fail("a folder is in the place of " + name);
  (void)::unlinkat(dir->get(), temp.c_str(), 0);
  Fd file(::openat(dir->get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0644));
  if (!file.ok()) return core::fail(os_error("cannot create " + temp, errno));
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(file.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      (void)::unlinkat(dir->get(), temp.c_str(), 0);
      return core::fail(os_error("cannot write " + temp, err));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0) {
    int err = errno;
    (void)::unlinkat(dir->get(), temp.c_str(), 0);
    return core::fail(os_error("cannot flush " + temp, err));
  }
  file.reset();
  if (::renameat(dir->get(), temp.c_str(), dir->get(), name.c_str()) != 0) {
    int err = errno;
    (void)::unlinkat(dir->get(), temp.c_str(), 0);
    return core::fail(os_error("cannot move " + temp + " onto " + name, err));
  }
  return {};
}

core::Status remove_file(const path& root, const path& rel) {
  auto parts = components(rel);
  if (parts.empty()) return core::fail("empty file path below " + root.string());
  auto dir = open_folder(root, parts, parts.size() - 1, false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  if (::unlinkat(dir->get(), parts.back().c_str(), 0) != 0)
    return core::fail(os_error("cannot delete " + parts.back(), errno));
  return {};
}

core::Result<std::string> read_file(const path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return core::fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return core::fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return core::fail("not a regular file");
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::fail(std::strerror(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool is_executable(const path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool exists_no_follow(const path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0;
}

}  // namespace halvolauncher::platform::no_follow
