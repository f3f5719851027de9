#pragma once

// Loopback UDP endpoints for the peer-to-peer tests: a socket of the bridge's platform layer that
// records every datagram it receives and, as a game's world, can echo it back to its sender.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ice.h"

namespace halvotest {

using Datagram = std::vector<std::uint8_t>;

// Runs fn on the "p2p" thread and returns its result.
template <class F>
auto on_ice_loop(F fn) {
  std::promise<decltype(fn())> done;
  auto result = done.get_future();
  halvolauncher::platform::ice::post([&] { done.set_value(fn()); });
  return result.get();
}

class LoopbackUdp {
 public:
  explicit LoopbackUdp(bool echo);
  ~LoopbackUdp();
  LoopbackUdp(const LoopbackUdp&) = delete;
  LoopbackUdp& operator=(const LoopbackUdp&) = delete;

  // "127.0.0.1:<port>".
  std::string address() const;
  void send(const Datagram& d, const std::string& to);
  std::size_t count();
  std::vector<Datagram> received();

 private:
  std::shared_ptr<halvolauncher::platform::ice::UdpSocket> socket_;
  std::atomic<halvolauncher::platform::ice::UdpSocket*> echo_socket_{nullptr};
  std::mutex mutex_;
  std::vector<Datagram> received_;
};

}  // namespace halvotest
