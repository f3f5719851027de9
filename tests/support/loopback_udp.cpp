#include "support/loopback_udp.h"

#include <span>

namespace ice = halvolauncher::platform::ice;

namespace halvotest {

LoopbackUdp::LoopbackUdp(bool echo) {
  socket_ = on_ice_loop([this, echo] {
    return std::shared_ptr<ice::UdpSocket>(
        ice::UdpSocket::bind_loopback([this, echo](std::span<const std::uint8_t> d,
                                                   const std::string& from) {
          {
            std::lock_guard lock(mutex_);
            received_.emplace_back(d.begin(), d.end());
          }
          // The socket's reader thread runs this; the socket outlives it.
          if (auto* self = echo_socket_.load(); echo && self) self->send_to(d, from);
        }).value());
  });
  echo_socket_ = socket_.get();
}

LoopbackUdp::~LoopbackUdp() {
  on_ice_loop([this] {
    socket_.reset();
    return 0;
  });
}

std::string LoopbackUdp::address() const {
  return "127.0.0.1:" + std::to_string(socket_->local_port());
}

void LoopbackUdp::send(const Datagram& d, const std::string& to) { socket_->send_to(d, to); }

std::size_t LoopbackUdp::count() {
  std::lock_guard lock(mutex_);
  return received_.size();
}

std::vector<Datagram> LoopbackUdp::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace halvotest
