#pragma once

// A UDP relay of the test's own between two ICE agents on loopback. The test rewrites each
// candidate line it forwards (rewrite()), so that each agent knows the other only by a stand-in
// socket on the relay: every datagram an agent sends reaches the relay, which sends it on to the
// real agent from the stand-in of its sender. STUN messages (connectivity checks, keep-alives)
// pass unchanged; data datagrams can be tampered with, repeated, or sent again later as they were.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace halvotest {

class UdpRelay {
 public:
  using Datagram = std::vector<std::uint8_t>;
  enum class Side { a, b };

  // What the relay does with the next data datagram one side sends.
  struct Fault {
    // When set, a copy changed by it goes out first, then the datagram as it was.
    std::function<void(Datagram&)> tamper;
    // The datagram goes out this many more times, right after itself.
    int repeats = 0;
  };

  UdpRelay();
  ~UdpRelay();
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  // The line as the peer of `from` is to see it: a UDP candidate on 127.0.0.1 with its address
  // replaced by its stand-in's; nullopt for any other candidate (TCP, other addresses), which
  // the test then does not forward.
  std::optional<std::string> rewrite(Side from, const std::string& line);
  // Applies `fault` to the next data datagram that `from` sends.
  void on_next_data(Side from, Fault fault);
  // Sends the n-th data datagram that `from` sent (0 = the first) again, as it was.
  bool resend(Side from, std::size_t n);
  // Data datagrams received from a side, and STUN messages from both.
  std::size_t data_count(Side from);
  std::size_t stun_count();

 private:
  struct StandIn {
    int fd = -1;
    sockaddr_in agent{};  // the real agent this socket stands in for
    Side side = Side::a;
  };
  struct Sent {
    Datagram bytes;
    int fd = -1;
    sockaddr_in to{};
  };
  // Under mutex_.
  StandIn* stand_in_for(const sockaddr_in& agent, Side side);
  void run();
  void forward(StandIn& at, const sockaddr_in& from, const Datagram& d);

  std::mutex mutex_;
  std::map<std::string, StandIn> stand_ins_;  // by the real agent's "ip:port"
  std::map<Side, std::deque<Fault>> faults_;
  std::map<Side, std::vector<Sent>> data_;
  std::size_t stun_ = 0;
  bool stopping_ = false;
  int wake_ = -1;  // an eventfd: the stand-ins changed or the relay stops
  std::thread thread_;
};

}  // namespace halvotest
