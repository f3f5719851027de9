#include "platform/private_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvolauncher::platform {
namespace {

std::string os_error(const char* what, const std::filesystem::path& p, int err) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(err);
}

}  // namespace

core::Status write_synced(const std::filesystem::path& file, std::string_view bytes,
                          bool private_mode) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return core::fail(os_error("cannot create", file, errno));
  auto close_with = [&](std::string error) -> core::Status {
    ::close(fd);
    return core::fail(std::move(error));
  };
  if (private_mode && ::fchmod(fd, 0600) != 0)
    return close_with(os_error("cannot protect", file, errno));
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_with(os_error("cannot write", file, errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return close_with(os_error("cannot flush", file, errno));
  if (::close(fd) != 0) return core::fail(os_error("cannot close", file, errno));
  return {};
}

core::Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return core::fail(os_error("cannot rename over", to, errno));
  // Make the new directory entry durable too; a failure here changes nothing for the reader.
  auto folder = to.parent_path();
  if (folder.empty()) folder = ".";
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

void make_folder_private(const std::filesystem::path& folder) {
  struct stat st {};
  auto dir = folder.empty() ? std::filesystem::path(".") : folder;
  if (::lstat(dir.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX)) return;
  if ((st.st_mode & 07777) != 0700) (void)::chmod(dir.c_str(), 0700);
}

}  // namespace halvolauncher::platform
