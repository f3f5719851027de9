#pragma once

// The legacy game-notification port: games made before the SDK channel announce a hosted world
// by connecting to TCP 127.0.0.1:47829 and sending one line
//   "HOSTING <game id> <host:port> [<IPC token>]"
// An accepted line is handed to the peer-to-peer bridge. Only a connection that the kernel's
// socket table shows to be this user's is read: one of another user, or one whose socket is
// closed or gone before its owner is looked up (its owner can no longer be told), is closed as
// it is accepted, before anything is read or logged. The line must name the running game; with
// a token, the token must be the running game's; without one, the address must be host:port.
//
// One plain thread binds and serves every connection without blocking on any of them: each
// turn accepts every connection waiting, then reads those that sent their line; the others wait
// together, each with its receive time-out, a bounded number at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/loopback_tcp.h"

namespace halvolauncher::core::game_link {

inline constexpr std::uint16_t kGameNotificationPort = 47829;
inline constexpr std::size_t kNotificationReadLimit = 256;
inline constexpr std::size_t kHostedAddressLimit = 64;
// Connections the port's listener holds for accepting: a burst of short connections waits there
// instead of having its connection attempts dropped and retried a second later.
inline constexpr int kGamePortBacklog = 1024;

// The running game's id and IPC token, as copied from the shared state.
struct RunningGameInfo {
  std::string game_id;
  std::optional<std::string> ipc_token;
};

struct GameNotificationHooks {
  // A copy of the running game (taken under the shared state's lock), none when no game runs.
  std::function<std::optional<RunningGameInfo>()> running_game;
  // The bridge's hosting hand-off (game id, hosted address), called on the serving thread.
  std::function<void(const std::string&, const std::string&)> on_hosting;
};

struct GamePortTiming {
  int bind_attempts = 60;
  std::chrono::milliseconds bind_pause{2000};
  std::chrono::milliseconds receive_timeout{2000};
  // Connections that may wait for their line at once; one more closes the one waiting longest.
  std::size_t max_waiting = 16;
  // For this long from the first attempt a busy port is retried every 100 ms without a log line
  // (after a self-update the previous launcher is still releasing it); then as above.
  std::chrono::milliseconds takeover{0};
};

// What became of one connection.
enum class HostingOutcome {
  accepted,                // with the running game's token
  accepted_without_token,  // legacy line from this user with a valid address
  dropped,                 // not a HOSTING line, too few words, address too long: no log line
  not_running,             // names no running game
  bad_token,               // a token that is not the running game's
  foreign_sender,          // the sender is not known to be this user's: another user's process,
                           // or a socket closed before its owner was read (closed unread, no
                           // log line)
  bad_address,             // no token, and the address is not host:port
};

// "host:port": a host name, dotted IPv4 address or bracketed IPv6 address, and a port 1-65535.
bool is_host_port(std::string_view address);

// Binds 127.0.0.1:`port`, retrying a busy port (`bind_attempts` in all, `bind_pause` apart) with
// the launcher's log lines; an error once every attempt failed.
base::Result<platform::loopback_tcp::Listener> bind_game_port(std::uint16_t port,
                                                              const GamePortTiming& timing = {});

// Checks the sender, reads and judges one connection's line (waiting up to the receive
// time-out), calls the bridge when accepted, and closes it.
HostingOutcome handle_game_notification(platform::loopback_tcp::Connection& connection,
                                        const GameNotificationHooks& hooks,
                                        const GamePortTiming& timing = {});

// Accepts and handles connections until the listener is shut down.
void serve_game_port(platform::loopback_tcp::Listener& listener, const GameNotificationHooks& hooks,
                     const GamePortTiming& timing = {});

// The thread body: bind, then serve. Returns only when binding failed for good.
void serve_game_notifications(const GameNotificationHooks& hooks,
                              std::uint16_t port = kGameNotificationPort,
                              const GamePortTiming& timing = {});

}  // namespace halvolauncher::core::game_link
