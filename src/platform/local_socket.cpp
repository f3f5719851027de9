/*
 * Turns an endpoint name into a socket path inside a private folder and builds both ends of a
 * connection on it. Listener::create takes the lock file first and touches the socket file only
 * once it holds that lock; connect() walks to the same path without looking at the lock, while
 * ownership() and wait_until_free() judge an owner by the lock alone. Both accept() and connect()
 * compare the other end's user with ours before they hand out a Stream. A Listener keeps socket,
 * lock, path and inode together, and release() removes the socket before it lets go of the lock.
 */
#include "platform/local_socket.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dirs.h"

namespace halvolauncher::platform::local_socket {

namespace fs = std::filesystem;

namespace {

// Accepts `dir` only as a real folder of ours that nobody else can enter; a folder of ours
// with a wider mode is narrowed when `fix_mode`.
base::Status check_private_dir(const fs::path& dir, bool fix_mode) {
  struct stat st {};
  // lstat judges a symbolic link as itself, so a link fails the folder test below instead of being
  // followed.
  if (::lstat(dir.c_str(), &st) != 0)
    return base::fail("cannot inspect " + dir.string(), errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return base::fail(dir.string() + " is not a folder");
  if (st.st_uid != ::getuid()) return base::fail(dir.string() + " belongs to another user");
  // Masks the group and other bits: 0755 leaves 055 and is narrowed or refused, 0700 leaves 0 and
  // passes. The owner test comes first, so chmod is tried only on a folder of ours.
  if ((st.st_mode & 077) != 0) {
    if (!fix_mode) return base::fail(dir.string() + " is open to other users");
    if (::chmod(dir.c_str(), 0700) != 0)
      return base::fail("cannot make " + dir.string() + " private", errno_text(errno));
  }
  return {};
}

sockaddr_un make_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copies the terminating zero too, without a length check: callers must pass a path that
  // fits_address() accepts, as those from endpoint_path() are.
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  return addr;
}

base::Result<std::uint32_t> socket_peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel recorded these credentials at connect() or listen(); nothing the peer sends can
  // influence them.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return base::fail("cannot read the peer's credentials", errno_text(errno));
  return static_cast<std::uint32_t>(cred.uid);
}

// The socket file at `path`, if any, must be a socket of ours.
base::Status check_socket_file(const fs::path& path, bool& exists) {
  struct stat st {};
  exists = false;
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing file is a success with `exists` false: create() then has nothing to remove, while
    // connect() turns it into an error of its own.
    if (errno == ENOENT) return {};
    return base::fail("cannot inspect " + path.string(), errno_text(errno));
  }
  exists = true;
  if (st.st_uid != ::getuid()) return base::fail(path.string() + " belongs to another user");
  if (!S_ISSOCK(st.st_mode)) return base::fail(path.string() + " is not a socket");
  return {};
}

}  // namespace

std::string user_part() { return std::to_string(current_uid()); }

namespace {

// The runtime folder, when it is a private folder of ours.
std::optional<fs::path> private_runtime_dir() {
  // An unset, empty or relative value counts as no runtime folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    // The mode is left alone here: a runtime folder at 0755 is passed over, its error dropped, and
    // callers fall back to the temporary folder.
    if (check_private_dir(runtime, false)) return fs::path(runtime);
  }
  return std::nullopt;
}

// The 0700 folder "halvolauncher-<uid>" of ours under the temporary folder.
fs::path temp_dir_path() { return dirs::temp() / ("halvolauncher-" + user_part()); }

// That folder, made when missing.
base::Result<fs::path> private_temp_dir() {
  fs::path dir = temp_dir_path();
  // EEXIST tells neither who made the entry nor what it is, so the check below runs on a found
  // folder and a new one alike.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return base::fail("cannot create " + dir.string(), errno_text(errno));
  if (auto ok = check_private_dir(dir, true); !ok) return std::unexpected(ok.error());
  return dir;
}

bool fits_address(const fs::path& path) {
  // Strictly less, to leave a byte for the terminating zero: with Linux's 108-byte sun_path, 107
  // bytes fit and 108 do not.
  return path.native().size() < sizeof(sockaddr_un{}.sun_path);
}

}  // namespace

base::Result<fs::path> endpoint_dir() {
  if (auto runtime = private_runtime_dir()) return *runtime;
  return private_temp_dir();
}

base::Result<fs::path> endpoint_path(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return base::fail("invalid endpoint name");
  // Bytes are compared as unsigned: as signed chars, the bytes of non-ASCII UTF-8 letters would be
  // negative and fall under the 0x20 test.
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7f)
      return base::fail("invalid endpoint name \"" + std::string(name) + "\"");
  }
  // Room for the ".lock" companion is not needed in the address, only the socket itself. A
  // runtime folder whose path leaves no room for the name gives way to the temporary folder's
  // private folder, which every end of the endpoint chooses alike.
  if (auto runtime = private_runtime_dir()) {
    fs::path path = *runtime / std::string(name);
    if (fits_address(path)) return path;
  }
  // A name that fits there neither makes no folder.
  fs::path path = temp_dir_path() / std::string(name);
  // With /tmp as the temporary folder and uid 1000, the prefix "/tmp/halvolauncher-1000/" takes 24
  // of the 107 bytes and leaves 83 for the name.
  if (!fits_address(path))
    return base::fail("endpoint path too long for a socket address (" +
                      std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) +
                      " bytes at most): " + path.string());
  auto dir = private_temp_dir();
  if (!dir) return std::unexpected(dir.error());
  return *dir / std::string(name);
}

// ---- Listener ------------------------------------------------------------------------------

base::Result<Listener> Listener::create(std::string_view name) {
  ignore_sigpipe();
  auto path = endpoint_path(name);
  if (!path) return std::unexpected(path.error());
  // The lock file stays in place when the owner goes. Were it unlinked, one process could hold the
  // lock on the removed file while another locked a new file of the same name.
  fs::path lock_path = path->string() + ".lock";

  Listener l;
  l.path_ = *path;
  l.shut_down_ = std::make_shared<std::atomic<bool>>(false);
  // A flock lives as long as any descriptor of this open file: without O_CLOEXEC a program started
  // from here would inherit it and keep the name owned after we are gone.
  l.lock_fd_.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!l.lock_fd_.valid())
    return base::fail("cannot open " + lock_path.string(), errno_text(errno));
  struct stat st {};
  // Looks at the opened descriptor, not the path, so the file examined is the very file that gets
  // locked.
  if (::fstat(l.lock_fd_.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
    return base::fail(lock_path.string() + " is not a lock file of ours");
  if (::flock(l.lock_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return base::fail("endpoint " + std::string(name) + " is owned by another process");
    return base::fail("cannot lock " + lock_path.string(), errno_text(errno));
  }

  // We hold the lock: whatever socket file is there was left by an owner that is gone.
  bool exists = false;
  // Runs before the unlink, so that a foreign file or one that is not a socket ends the call
  // instead of being deleted. The unlink itself is needed because bind() fails on an existing
  // path.
  if (auto ok = check_socket_file(*path, exists); !ok) return std::unexpected(ok.error());
  if (exists && ::unlink(path->c_str()) != 0 && errno != ENOENT)
    return base::fail("cannot remove the stale socket " + path->string(), errno_text(errno));

  l.fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!l.fd_.valid()) return base::fail("cannot create a socket", errno_text(errno));
  sockaddr_un addr = make_address(*path);
  // 0777 without 0177 leaves 0600, so the socket is never open to others, not even between bind()
  // and chmod(). The mask applies to the whole process and is put back right after the bind.
  mode_t old_mask = ::umask(0177);
  int rc = ::bind(l.fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int bind_err = errno;
  ::umask(old_mask);
  if (rc != 0) return base::fail("cannot bind " + path->string(), errno_text(bind_err));
  // The inode must come from the path: fstat() on the descriptor would report the socket object's
  // number, not that of the file release() compares.
  if (::chmod(path->c_str(), 0600) != 0 || ::lstat(path->c_str(), &st) != 0) {
    int err = errno;
    ::unlink(path->c_str());
    return base::fail("cannot secure " + path->string(), errno_text(err));
  }
  // Up to here inode_ is 0, so the release() run by an early return does not recognise the file as
  // ours; the failure branch above therefore unlinks it explicitly.
  l.inode_ = st.st_ino;
  if (::listen(l.fd_.get(), 16) != 0) {
    int err = errno;
    ::unlink(path->c_str());
    return base::fail("cannot listen on " + path->string(), errno_text(err));
  }
  return l;
}

Listener::~Listener() { release(); }

Listener::Listener(Listener&& other) noexcept = default;

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    // Gives up the endpoint held so far, socket file and lock included, before taking over the
    // other one.
    release();
    fd_ = std::move(other.fd_);
    lock_fd_ = std::move(other.lock_fd_);
    path_ = std::move(other.path_);
    inode_ = other.inode_;
    shut_down_ = std::move(other.shut_down_);
  }
  return *this;
}

void Listener::release() {
  if (fd_.valid()) {
    // Remove the socket file only while it is still the one we bound.
    struct stat st {};
    // The inode tells our file from a different one that has since taken the same path.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
    fd_.reset();
  }
  // Comes last: with the lock free any earlier, a new owner could bind between the lstat and the
  // unlink above and lose its socket file.
  lock_fd_.reset();  // releases the lock
}

void Listener::shutdown() {
  // The flag is set before the wake-up, so the thread returning from accept4 already sees it. The
  // descriptor stays open, which keeps its number from being reused under that thread.
  if (shut_down_) shut_down_->store(true);
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

// A default-constructed or moved-from listener has no flag and counts as shut down.
bool Listener::is_shut_down() const { return !shut_down_ || shut_down_->load(); }

base::Result<Stream> Listener::accept() {
  if (!fd_.valid() || is_shut_down()) return base::fail("listener closed");
  UniqueFd fd;
  do {
    fd.reset(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  } while (!fd.valid() && errno == EINTR && !is_shut_down());
  // Tested before the descriptor: a client that arrives together with the shutdown is dropped, and
  // the error of a woken accept4 is reported as closing.
  if (is_shut_down()) return base::fail("listener closed");
  if (!fd.valid()) return base::fail("accept failed", errno_text(errno));
  Stream stream(fd.release());
  auto uid = socket_peer_uid(stream.native_handle());
  if (!uid) return std::unexpected(uid.error());
  // Only this client is turned away; the listener is unchanged and the next accept() can go on.
  if (*uid != current_uid())
    return base::fail("refused a client of another user (uid " + std::to_string(*uid) + ")");
  return stream;
}

base::Result<Ownership> ownership(std::string_view name) {
  auto path = endpoint_path(name);
  if (!path) return std::unexpected(path.error());
  const fs::path lock_path = path->string() + ".lock";
  // Opened without O_CREAT, so asking about a name leaves no lock file behind; a missing one means
  // no owner. flock() needs no write access.
  UniqueFd lock(::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!lock.valid()) {
    if (errno == ENOENT) return Ownership::free;
    return base::fail("cannot open " + lock_path.string(), errno_text(errno));
  }
  // Held for an instant only: an owner that starts meanwhile finds it free a moment later.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return Ownership::free;
  if (errno == EWOULDBLOCK) return Ownership::owned;
  return base::fail("cannot lock " + lock_path.string(), errno_text(errno));
}

bool wait_until_free(std::string_view name, std::chrono::milliseconds limit,
                     const std::function<void()>& on_wait) {
  const auto end = std::chrono::steady_clock::now() + limit;
  bool waited = false;
  for (;;) {
    auto owned = ownership(name);
    if (!owned || *owned == Ownership::free) return true;  // nothing to wait for
    // Tested after the query, so a limit of 0 still asks once. With 50 ms the queries fall at
    // about 0, 20, 40 and 60 ms, and the last one gives up.
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!waited && on_wait) on_wait();
    waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- client --------------------------------------------------------------------------------

base::Result<Stream> connect(std::string_view name) {
  ignore_sigpipe();
  auto path = endpoint_path(name);
  if (!path) return std::unexpected(path.error());
  bool exists = false;
  // Examines the file before connecting, so no connection is opened to a socket file of another
  // user.
  if (auto ok = check_socket_file(*path, exists); !ok) return std::unexpected(ok.error());
  if (!exists) return base::fail("nothing listens on " + path->string());
  Stream stream(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!stream.is_open()) return base::fail("cannot create a socket", errno_text(errno));
  sockaddr_un addr = make_address(*path);
  // A socket file left by a crashed owner passes the check above and is refused here.
  if (::connect(stream.native_handle(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return base::fail("cannot connect to " + path->string(), errno_text(errno));
  auto uid = socket_peer_uid(stream.native_handle());
  if (!uid) return std::unexpected(uid.error());
  if (*uid != current_uid())
    return base::fail(path->string() + " is served by another user (uid " + std::to_string(*uid) +
                      ")");
  return stream;
}

base::Result<std::uint32_t> peer_uid(const Stream& stream) {
  return socket_peer_uid(stream.native_handle());
}

// The id was recorded when the connection was set up, so that process may have ended since.
std::int64_t peer_pid(const Stream& stream) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(stream.native_handle(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return cred.pid;
}

}  // namespace halvolauncher::platform::local_socket
