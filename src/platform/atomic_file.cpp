#include "platform/atomic_file.h"

#include <random>
#include <utility>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/socket_stream.h"

namespace halvolauncher::platform::atomic_file {

namespace fs = std::filesystem;

namespace {

// A failed write's cause in the user's words (a full disk named as such), the system's text
// after it in the chain.
base::Error write_cause(int err) {
  const std::error_code ec(err, std::generic_category());
  base::Error e(failure_reason(ec));
  if (e.message() != ec.message()) e.caused_by(ec.message());
  return e;
}

base::Status write_fd(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(write_cause(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// Replaces `name` in `folder`; `shown` names the target in errors.
base::Status replace_in(const UniqueFd& folder, const std::string& name, const std::string& shown,
                        std::string_view content, unsigned mode, const ReplaceOptions& options) {
  std::string temp = options.temp_name;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  if (temp.empty()) {
    temp = name + ".tmp-" + std::to_string(std::random_device{}());
    flags |= O_EXCL;
  } else {
    flags |= O_TRUNC;
  }
  UniqueFd file(::openat(folder.get(), temp.c_str(), flags, 0600));
  if (!file.valid()) return base::fail("cannot create " + temp, errno_text(errno));
  auto fail_with = [&](const base::Error& e) -> base::Status {
    file.reset();
    (void)::unlinkat(folder.get(), temp.c_str(), 0);
    return base::fail("cannot write " + shown, e);
  };
  if (auto ok = write_fd(file.get(), content.data(), content.size()); !ok)
    return fail_with(ok.error());
  if (::fchmod(file.get(), static_cast<mode_t>(mode & 07777)) != 0 || ::fsync(file.get()) != 0 ||
      file.close() != 0)
    return fail_with(write_cause(errno));
  if (options.before_rename) options.before_rename();
  if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0)
    return fail_with(base::Error("cannot move " + temp + " onto " + name, errno_text(errno)));
  // Make the new folder entry durable too; a failure here changes nothing for a reader.
  (void)::fsync(folder.get());
  return {};
}

}  // namespace

base::Status write_atomic_in(const UniqueFd& folder, std::string_view name,
                             std::string_view content, unsigned mode,
                             const ReplaceOptions& options) {
  const std::string target(name);
  return replace_in(folder, target, target, content, mode, options);
}

base::Status write_atomic(const fs::path& path, std::string_view content, unsigned mode,
                          const ReplaceOptions& options) {
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid())
    return base::fail("cannot write " + path.string(),
                      base::Error("cannot open " + parent.string(), errno_text(errno)));
  return replace_in(folder, path.filename().string(), path.string(), content, mode, options);
}

base::Result<ExclusiveFile> ExclusiveFile::create(const fs::path& path, unsigned mode) {
  ExclusiveFile f;
  f.fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode)));
  if (!f.fd_.valid()) return base::fail("cannot create " + path.string(), errno_text(errno));
  f.path_ = path;
  return f;
}

void ExclusiveFile::close() { fd_.reset(); }

base::Status ExclusiveFile::write(std::span<const std::uint8_t> data) {
  if (!fd_.valid()) return base::fail("file closed");
  return write_fd(fd_.get(), data.data(), data.size());
}

base::Status ExclusiveFile::set_mode(unsigned mode) {
  if (!fd_.valid()) return base::fail("file closed");
  if (::fchmod(fd_.get(), static_cast<mode_t>(mode & 07777)) != 0)
    return base::fail(errno_text(errno));
  return {};
}

base::Status ExclusiveFile::sync() {
  if (!fd_.valid()) return base::fail("file closed");
  if (::fsync(fd_.get()) != 0) return std::unexpected(write_cause(errno));
  return {};
}

base::Status ExclusiveFile::read_back(
    const std::function<void(std::span<const std::uint8_t>)>& sink) {
  if (!fd_.valid()) return base::fail("file closed");
  // The descriptor is write-only; reopen this very inode for reading through /proc.
  UniqueFd rfd(
      ::open(("/proc/self/fd/" + std::to_string(fd_.get())).c_str(), O_RDONLY | O_CLOEXEC));
  if (!rfd.valid()) return base::fail("cannot read back " + path_.string(), errno_text(errno));
  std::vector<std::uint8_t> buf(1 << 16);
  base::Status result;
  for (;;) {
    ssize_t n = ::read(rfd.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = base::fail("cannot read back " + path_.string(), errno_text(errno));
      break;
    }
    if (n == 0) break;
    sink({buf.data(), static_cast<std::size_t>(n)});
  }
  return result;
}

base::Result<unsigned> file_mode(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return base::fail("cannot inspect " + path.string(), errno_text(errno));
  return static_cast<unsigned>(st.st_mode & 07777);
}

}  // namespace halvolauncher::platform::atomic_file
