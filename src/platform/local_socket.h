#pragma once

// Local endpoints of this user: Unix domain sockets named like the product's named pipes, kept in
// a private folder ($XDG_RUNTIME_DIR when it is a 0700 folder of ours, else a 0700 folder
// "halvolauncher-<uid>" of ours under the temporary folder). Sockets are 0600; a socket file
// or folder owned by another user is refused; both ends check the other end's user with
// SO_PEERCRED and accept only this process's user.
//
// Ownership of a name: the owner holds an exclusive lock on "<name>.lock" beside the socket for
// as long as its listener lives. The lock dies with the process, so a socket left behind by a
// crashed owner is recognised as stale and replaced, while a live owner can never be displaced.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/socket_stream.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::local_socket {

// The user part of endpoint names: the numeric user id, so that two users never share a name
// however their login names look.
std::string user_part();

// The private folder of this user's endpoints, created when missing. Error when the folder is
// not ours, is a symbolic link, or cannot be made private.
base::Result<std::filesystem::path> endpoint_dir();

// The socket path of an endpoint name. Names are single path components without control
// characters ("." and ".." refused) short enough for a socket address. The path lies in
// endpoint_dir(), unless the runtime folder's path is too long for the name in a socket address:
// then in the private folder under the temporary folder; an error when that is too long as well.
base::Result<std::filesystem::path> endpoint_path(std::string_view name);

class Listener {
 public:
  // Becomes the owner of `name`. Fails while another live process owns it, and when the socket
  // path is held by another user or by something that is not a socket.
  static base::Result<Listener> create(std::string_view name);

  Listener() = default;
  ~Listener();
  Listener(Listener&& other) noexcept;
  Listener& operator=(Listener&& other) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool is_open() const { return fd_.valid(); }
  // The listening socket, for waiting on it with poll().
  int native_handle() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  // Waits for the next client. A client of another user is dropped and reported as an error;
  // after shutdown() every call fails at once (is_shut_down() then tells why).
  base::Result<Stream> accept();

  // Wakes a thread blocked in accept() and makes later accepts fail. Thread-safe.
  void shutdown();
  bool is_shut_down() const;

 private:
  void release();

  UniqueFd fd_;
  UniqueFd lock_fd_;
  std::filesystem::path path_;
  std::uint64_t inode_ = 0;
  std::shared_ptr<std::atomic<bool>> shut_down_;
};

// Whether `name` is owned by a live process, as Listener::create would find it.
enum class Ownership { free, owned };
base::Result<Ownership> ownership(std::string_view name);

// Waits up to `limit` until nobody owns `name` (an owner on its way out releases it when its
// process ends), checking every 20 ms. True when free; false when still owned at the limit.
// `on_wait` is called once, before the first pause, when the name was owned at first.
bool wait_until_free(std::string_view name, std::chrono::milliseconds limit,
                     const std::function<void()>& on_wait = {});

// Connects to the owner of `name`. Fails when nothing listens (a stale socket: connection
// refused), when the socket path or the listening process belongs to another user.
base::Result<Stream> connect(std::string_view name);

// The user id of the process at the other end of a Unix socket.
base::Result<std::uint32_t> peer_uid(const Stream& stream);

// The process id at the other end of a Unix socket; -1 when the system does not tell.
std::int64_t peer_pid(const Stream& stream);

}  // namespace halvolauncher::platform::local_socket
