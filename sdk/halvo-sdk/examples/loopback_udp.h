#pragma once

// A UDP socket on 127.0.0.1 for the example games' hosted worlds and their joiners.

#include <chrono>
#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvo_examples {

struct Udp {
  int fd = -1;
  explicit Udp() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Udp() {
    if (fd >= 0) ::close(fd);
  }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;
  // Binds 127.0.0.1 on a free port; the port, or 0 on a failure.
  std::uint16_t bind_loopback() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return 0;
    return ntohs(a.sin_port);
  }
  bool readable(std::chrono::milliseconds within) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, int(within.count())) == 1;
  }
  // Sends one waiting datagram back to its sender; its size, or -1 when none was read.
  long echo_one(char* buffer, std::size_t size) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return -1;
    ::sendto(fd, buffer, std::size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
    return long(n);
  }
};

}  // namespace halvo_examples
