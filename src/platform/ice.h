#pragma once

// The peer-to-peer transport's OS side: one thread named "p2p" running a GLib main context,
// ICE agents over libnice on that context, and UDP sockets on the loopback interface watched
// by it.
//
// Threads: the agents' callbacks run on the "p2p" thread; a UDP socket's datagrams come on a
// reader thread of that socket's own. Agents and sockets are made, used and dropped on the
// "p2p" thread (post() gets there), except Agent::send and UdpSocket::send_to, which any thread
// may call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::platform::ice {

// Runs `fn` on the "p2p" thread (started on first use), after the work posted before it.
void post(std::function<void()> fn);
// As post() once the "p2p" thread has started; before that nothing lives on it, and `fn` is
// dropped on the caller's thread without starting the thread.
void post_if_started(std::function<void()> fn);
// Runs `fn` on the "p2p" thread after `delay` unless cancelled first; 0 is never a timer id.
std::uint64_t post_after(std::chrono::milliseconds delay, std::function<void()> fn);
// Cancels a timer that has not run yet (on the "p2p" thread).
void cancel(std::uint64_t timer);
bool on_loop_thread();

// Where libnice's GLib log lines go: (is_error, domain, text). Set once before any agent.
void set_log_sink(
    std::function<void(bool is_error, std::string_view domain, std::string_view text)>);

struct Server {
  bool turn = false;
  std::string host;  // resolved by libnice; numeric addresses are used as they are
  std::uint16_t port = 0;
  std::string username;
  std::string credential;
};

struct Credentials {
  std::string ufrag;
  std::string pwd;
};

class Agent {
 public:
  struct Callbacks {
    std::function<void(std::string candidate_line)> on_candidate;  // each local candidate
    std::function<void()> on_connected;                            // a pair was selected
    std::function<void()> on_failed;                               // the checks failed
    std::function<void(std::span<const std::uint8_t>)> on_datagram;
    // After the datagrams that one turn of the loop brought in, before the loop waits again (when
    // set), so that what they produced can go out together.
    std::function<void()> on_batch_end;
  };
  // One stream of one component, gathering at once. `relay_only` keeps only relayed local
  // candidates (TURN). `local_addresses` (numeric) are the only ones the agent binds; empty =
  // every interface libnice finds, which leaves out loopback when another interface exists.
  static base::Result<std::unique_ptr<Agent>> create(
      bool controlling, const std::vector<Server>& servers, bool relay_only, Callbacks callbacks,
      const std::vector<std::string>& local_addresses = {});
  virtual ~Agent() = default;
  virtual Credentials local_credentials() const = 0;
  virtual base::Result<void> set_remote_credentials(const Credentials& remote) = 0;
  // One candidate line as on_candidate gives them.
  virtual base::Result<void> add_remote_candidate(std::string_view line) = 0;
  // Whether the datagram went out on the selected pair. A relayed pair's datagrams sent from
  // another thread go out on the "p2p" thread, in order: true once queued for it (a bounded
  // queue, which drops past its bound).
  virtual bool send(std::span<const std::uint8_t> datagram) = 0;
  // Sends the datagrams in order on the selected pair, as many system calls as it takes fewer
  // than one each; how many went out, or were queued as send() queues them (a full socket buffer
  // drops the rest).
  virtual std::size_t send_all(std::span<const std::span<const std::uint8_t>> datagrams) = 0;
};

// A UDP socket on the loopback interface. Datagrams that arrive go to `on_datagram` with their
// source ("127.0.0.1:port" or "[::1]:port"), on the socket's reader thread, one at a time; after
// the datagrams that one read took in, `on_batch_end` (when set) runs there too, so that what
// they produced can go out together. The destructor waits for a call in progress to return (so
// neither callback ever drops its socket).
class UdpSocket {
 public:
  using OnDatagram = std::function<void(std::span<const std::uint8_t>, const std::string& from)>;
  using OnBatchEnd = std::function<void()>;
  // Bound to 127.0.0.1 with a free port.
  static base::Result<std::unique_ptr<UdpSocket>> bind_loopback(OnDatagram on_datagram,
                                                                OnBatchEnd on_batch_end = {});
  // Bound to a free port and connected to `address` (host:port; numeric IPv4, bracketed IPv6
  // or "localhost"), which only then sends to it and is heard from.
  static base::Result<std::unique_ptr<UdpSocket>> connect(std::string_view address,
                                                          OnDatagram on_datagram,
                                                          OnBatchEnd on_batch_end = {});
  virtual ~UdpSocket() = default;
  virtual std::uint16_t local_port() const = 0;
  // Sends to `to` (a source given by on_datagram), or to the connected address when empty.
  virtual bool send_to(std::span<const std::uint8_t> datagram, const std::string& to = {}) = 0;
  // Sends the datagrams in order as send_to does, as many system calls as it takes fewer than
  // one each; how many went out (a full socket buffer drops the rest).
  virtual std::size_t send_all(std::span<const std::span<const std::uint8_t>> datagrams,
                               const std::string& to = {}) = 0;
};

}  // namespace halvolauncher::platform::ice
