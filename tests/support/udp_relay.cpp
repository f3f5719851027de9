/*
 * Carries datagrams between two agents through one loopback socket per agent. The relay's thread
 * polls these sockets and passes each datagram to forward(), which sends it on, records data and
 * applies queued faults. The test's thread meanwhile calls rewrite(), on_next_data(), resend() and
 * the counters, so mutex_ guards what they share. Writing to wake_ gets the thread out of poll().
 */
#include "support/udp_relay.h"

#include <array>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvotest {

namespace {

std::string key_of(const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

// A STUN message: its first two bits are zero and the magic cookie follows the type and length.
bool is_stun(const UdpRelay::Datagram& d) {
  // The size is tested first, so the indexes stay inside the datagram; a STUN header is 20 bytes
  // long.
  return d.size() >= 20 && (d[0] == 0x00 || d[0] == 0x01) && d[4] == 0x21 && d[5] == 0x12 &&
         d[6] == 0xA4 && d[7] == 0x42;
}

UdpRelay::Side other(UdpRelay::Side s) {
  return s == UdpRelay::Side::a ? UdpRelay::Side::b : UdpRelay::Side::a;
}

void send_datagram(int fd, const UdpRelay::Datagram& d, const sockaddr_in& to) {
  ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace

UdpRelay::UdpRelay() {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw std::runtime_error("eventfd failed");
  // Started last, because run() polls wake_ from its first round.
  thread_ = std::thread([this] { run(); });
}

UdpRelay::~UdpRelay() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  // The sockets are closed only after the join: until then the thread may still be using them.
  thread_.join();
  for (auto& [key, s] : stand_ins_) ::close(s.fd);
  ::close(wake_);
}

// Finds or makes the agent's socket; null when it cannot be opened or bound. The pointer stays
// valid as others are added, since a std::map does not move its entries.
UdpRelay::StandIn* UdpRelay::stand_in_for(const sockaddr_in& agent, Side side) {
  const std::string key = key_of(agent);
  if (auto it = stand_ins_.find(key); it != stand_ins_.end()) return &it->second;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ::close(fd);
    return nullptr;
  }
  // The entry is made only after the bind worked, so a failure leaves none behind.
  StandIn& s = stand_ins_[key];
  s.fd = fd;
  s.agent = agent;
  s.side = side;
  // A poll() already waiting does not know this socket: the wake makes run() build its list again.
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  return &s;
}

std::optional<std::string> UdpRelay::rewrite(Side from, const std::string& line) {
  // "a=candidate:<foundation> <component> <transport> <priority> <ip> <port> typ <type> ..."
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.size() < 8 || (tokens[2] != "UDP" && tokens[2] != "udp") || tokens[4] != "127.0.0.1")
    return std::nullopt;
  sockaddr_in agent{};
  agent.sin_family = AF_INET;
  agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  try {
    agent.sin_port = htons(static_cast<std::uint16_t>(std::stoi(tokens[5])));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  StandIn* s = stand_in_for(agent, from);
  if (s == nullptr) return std::nullopt;
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ::getsockname(s->fd, reinterpret_cast<sockaddr*>(&bound), &length);
  tokens[5] = std::to_string(ntohs(bound.sin_port));
  std::string out;
  for (const auto& t : tokens) out += (out.empty() ? "" : " ") + t;
  return out;
}

// Faults queue up per side, and each data datagram uses up one, in order.
void UdpRelay::on_next_data(Side from, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[from].push_back(std::move(fault));
}

// Sends from the recorded bytes, socket and target; the extra copy is not recorded, so
// data_count() stays the same.
bool UdpRelay::resend(Side from, std::size_t n) {
  std::lock_guard lock(mutex_);
  const auto& sent = data_[from];
  if (n >= sent.size()) return false;
  send_datagram(sent[n].fd, sent[n].bytes, sent[n].to);
  return true;
}

std::size_t UdpRelay::data_count(Side from) {
  std::lock_guard lock(mutex_);
  return data_[from].size();
}

std::size_t UdpRelay::stun_count() {
  std::lock_guard lock(mutex_);
  return stun_;
}

// `d` came to the stand-in `at` from `from`: it goes to the agent `at` stands for, from the
// stand-in of its sender, so that each agent hears the other at the address it was given.
void UdpRelay::forward(StandIn& at, const sockaddr_in& from, const Datagram& d) {
  StandIn* source = stand_in_for(from, other(at.side));
  if (source == nullptr) return;
  if (is_stun(d)) {
    ++stun_;
    send_datagram(source->fd, d, at.agent);
    return;
  }
  // Recorded before any fault applies, so resend() has the bytes as received.
  data_[source->side].push_back({d, source->fd, at.agent});
  Fault fault;
  if (auto& queued = faults_[source->side]; !queued.empty()) {
    fault = std::move(queued.front());
    queued.pop_front();
  }
  if (fault.tamper) {
    Datagram changed = d;
    fault.tamper(changed);
    send_datagram(source->fd, changed, at.agent);
  }
  // Without a queued fault repeats is 0 and this sends once; with repeats = 2 it sends three
  // times.
  for (int i = 0; i <= fault.repeats; ++i) send_datagram(source->fd, d, at.agent);
}

void UdpRelay::run() {
  std::array<std::uint8_t, 65536> buffer{};
  while (true) {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}};
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (const auto& [key, s] : stand_ins_) fds.push_back({s.fd, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      // Reading resets the eventfd's counter; otherwise poll() would return at once every round.
      std::uint64_t count = 0;
      (void)!::read(wake_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      while (true) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // The sockets do not block, so a failed read ends the draining of this one.
        if (n < 0) break;
        if (from.sin_family != AF_INET) continue;
        std::lock_guard lock(mutex_);
        for (auto& [key, s] : stand_ins_)
          if (s.fd == fds[i].fd) {
            forward(s, from, Datagram(buffer.begin(), buffer.begin() + n));
            break;
          }
      }
    }
  }
}

}  // namespace halvotest
