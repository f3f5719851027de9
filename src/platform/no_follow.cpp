#include "platform/no_follow.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::no_follow {
namespace {

std::string os_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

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
core::Result<UniqueFd> open_folder(const path& root, const std::vector<std::string>& parts,
                                   std::size_t n, bool create) {
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return core::fail(os_error("cannot open " + root.string(), errno));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = parts[i];
    if (name == "..") return core::fail("path leaves its folder: " + root.string());
    UniqueFd next(
        ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid() && errno == ENOENT && create) {
      if (::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
        return core::fail(os_error("cannot create folder " + name, errno));
      next = UniqueFd(
          ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next.valid()) {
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
  // A file left at the temporary name (even a link) is removed, never written through.
  (void)::unlinkat(dir->get(), temp.c_str(), 0);
  return atomic_file::write_atomic_in(*dir, name, bytes, 0644,
                                      {.temp_name = temp, .before_rename = {}});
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
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return core::fail(std::strerror(errno));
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
