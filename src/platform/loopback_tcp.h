#pragma once

// A TCP listener on the IPv4 loopback address, and the owner of the process at the other end
// of a loopback connection (Linux: one sock_diag query for that very socket; the uid column of
// /proc/net/tcp and /proc/net/tcp6 where sock_diag does not answer).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/socket_stream.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::loopback_tcp {

// An IPv4 address (host byte order) and port.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};
std::string to_string(const Endpoint& e);  // "127.0.0.1:47829"

struct Connection {
  Stream stream;
  Endpoint local;
  Endpoint peer;
};

class Listener {
 public:
  // Binds 127.0.0.1:`port` (0 picks a free port) and listens, with room for `backlog`
  // connections waiting to be accepted (the system caps it; past it a connecting peer waits
  // for its retry).
  static base::Result<Listener> bind(std::uint16_t port, int backlog = 16);

  std::uint16_t port() const { return port_; }
  // The listening socket, for waiting on it with poll().
  int native_handle() const { return fd_.get(); }
  base::Result<Connection> accept();
  // Wakes a thread blocked in accept(); later accepts fail. Thread-safe.
  void shutdown();
  bool is_shut_down() const;

 private:
  UniqueFd fd_;
  std::uint16_t port_ = 0;
  std::shared_ptr<std::atomic<bool>> shut_down_;
};

// The uid owning the socket whose local end is `peer` and whose remote end is `local`, i.e.
// the process that connected to us. Error when no such socket is found, and when the peer has
// closed its socket already (a closed socket keeps no owner).
base::Result<std::uint32_t> peer_owner_uid(const Connection& connection);

// The lookup on the text of a /proc/net/tcp (ipv6 false) or /proc/net/tcp6 (ipv6 true) table;
// IPv6 rows match IPv4-mapped addresses.
std::optional<std::uint32_t> find_socket_owner(std::string_view table, bool ipv6,
                                               const Endpoint& socket_local,
                                               const Endpoint& socket_remote);

}  // namespace halvolauncher::platform::loopback_tcp
