#include "platform/atomic_file.h"

#include <random>
#include <utility>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/socket_stream.h"

namespace halvolauncher::platform::atomic_file {

namespace fs = std::filesystem;

namespace {

core::Status write_fd(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::fail(errno_text(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

void sync_parent(const fs::path& path) {
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

core::Status write_atomic(const fs::path& path, std::string_view content, unsigned mode) {
  std::random_device rd;
  auto exclusive = ExclusiveFile::create(path.string() + ".tmp-" + std::to_string(rd()), 0600);
  if (!exclusive) return std::unexpected(exclusive.error());
  fs::path tmp = exclusive->path();
  auto fail_with = [&](const core::Error& e) -> core::Status {
    exclusive->close();
    ::unlink(tmp.c_str());
    return core::fail("cannot write " + path.string(), e);
  };
  if (auto ok =
          exclusive->write({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
      !ok)
    return fail_with(ok.error());
  if (auto ok = exclusive->set_mode(mode); !ok) return fail_with(ok.error());
  if (auto ok = exclusive->sync(); !ok) return fail_with(ok.error());
  exclusive->close();
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail_with(core::Error(errno_text(errno)));
  sync_parent(path);
  return {};
}

core::Result<ExclusiveFile> ExclusiveFile::create(const fs::path& path, unsigned mode) {
  ExclusiveFile f;
  f.fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(mode));
  if (f.fd_ < 0) return core::fail("cannot create " + path.string(), errno_text(errno));
  f.path_ = path;
  return f;
}

ExclusiveFile::~ExclusiveFile() { close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void ExclusiveFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

core::Status ExclusiveFile::write(std::span<const std::uint8_t> data) {
  if (fd_ < 0) return core::fail("file closed");
  return write_fd(fd_, data.data(), data.size());
}

core::Status ExclusiveFile::set_mode(unsigned mode) {
  if (fd_ < 0) return core::fail("file closed");
  if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) return core::fail(errno_text(errno));
  return {};
}

core::Status ExclusiveFile::sync() {
  if (fd_ < 0) return core::fail("file closed");
  if (::fsync(fd_) != 0) return core::fail(errno_text(errno));
  return {};
}

core::Status ExclusiveFile::read_back(
    const std::function<void(std::span<const std::uint8_t>)>& sink) {
  if (fd_ < 0) return core::fail("file closed");
  // The descriptor is write-only; reopen this very inode for reading through /proc.
  int rfd = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC);
  if (rfd < 0) return core::fail("cannot read back " + path_.string(), errno_text(errno));
  std::vector<std::uint8_t> buf(1 << 16);
  core::Status result;
  for (;;) {
    ssize_t n = ::read(rfd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = core::fail("cannot read back " + path_.string(), errno_text(errno));
      break;
    }
    if (n == 0) break;
    sink({buf.data(), static_cast<std::size_t>(n)});
  }
  ::close(rfd);
  return result;
}

core::Result<unsigned> file_mode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return core::fail("cannot inspect " + path.string(), errno_text(errno));
  return static_cast<unsigned>(st.st_mode & 07777);
}

}  // namespace halvolauncher::platform::atomic_file
