#include "core/game_link/legacy_port.h"

#include <algorithm>
#include <charconv>
#include <thread>
#include <vector>

#include "base/text.h"
#include "core/logging/logging.h"
#include "platform/socket_stream.h"

namespace halvolauncher::core::game_link {

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::instance"};
constexpr logging::Logger kMainLog{"halvolauncher"};

// Same length and same bytes, in time that does not depend on where they differ.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool is_host_name(std::string_view host) {
  if (host.empty()) return false;
  std::size_t start = 0;
  while (start <= host.size()) {
    auto dot = host.find('.', start);
    auto label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!base::text::is_ascii_alnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

bool is_ipv6_literal(std::string_view host) {
  if (host.size() < 2) return false;
  for (char c : host) {
    bool hex = base::text::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != ':' && c != '.') return false;
  }
  return host.find(':') != std::string_view::npos;
}

}  // namespace

bool is_host_port(std::string_view address) {
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = address.substr(0, colon), port = address.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!base::text::is_ascii_digit(c)) return false;
  unsigned value = 0;
  std::from_chars(port.data(), port.data() + port.size(), value);
  if (value == 0 || value > 65535) return false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return is_ipv6_literal(host.substr(1, host.size() - 2));
  return is_host_name(host);  // dotted IPv4 addresses are host names by these rules too
}

base::Result<platform::loopback_tcp::Listener> bind_game_port(std::uint16_t port,
                                                              const GamePortTiming& timing) {
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // The take-over window first: quick, quiet retries.
  const auto takeover_end = std::chrono::steady_clock::now() + timing.takeover;
  for (;;) {
    auto listener = platform::loopback_tcp::Listener::bind(port, kGamePortBacklog);
    if (listener) return listener;
    if (std::chrono::steady_clock::now() >= takeover_end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int attempt = 1; attempt <= timing.bind_attempts; ++attempt) {
    auto listener = platform::loopback_tcp::Listener::bind(port, kGamePortBacklog);
    if (listener) return listener;
    if (attempt == 1)
      kLog.info("Game notification port busy (" + listener.error().chain() +
                "); retrying in background");
    std::this_thread::sleep_for(timing.bind_pause);
  }
  kLog.info("Legacy game notification port " + address + " unavailable; games use the SDK channel");
  return base::fail("porta " + address + " indisponível");
}

namespace {

// Whether the kernel's socket table names this user as the owner of the connecting socket. A
// socket that is gone or closed already keeps no owner: such a sender may be anyone, and is
// treated as another user's.
bool from_this_user(const platform::loopback_tcp::Connection& connection) {
  auto owner = platform::loopback_tcp::peer_owner_uid(connection);
  return owner && *owner == platform::current_uid();
}

// The log lines a sender can repeat at will, each through a repeat limiter.
struct NotificationLog {
  logging::RepeatLimiter warnings{kMainLog, logging::Level::warn};
};

// Judges the bytes of a connection of this user's.
HostingOutcome judge(std::string_view bytes, const GameNotificationHooks& hooks,
                     NotificationLog& log) {
  const std::string decoded = base::text::decode_utf8_lossy(bytes);
  const std::string_view line = base::text::trim(decoded);
  if (line.size() <= 8 || !line.starts_with("HOSTING ")) return HostingOutcome::dropped;
  const auto words = base::text::split_white_space(line.substr(8));
  if (words.size() < 2 || words[1].size() > kHostedAddressLimit) return HostingOutcome::dropped;

  const std::string game_id(words[0]);
  const std::string address(words[1]);
  const auto running = hooks.running_game ? hooks.running_game() : std::nullopt;
  if (!running || running->game_id != game_id) {
    log.warnings.log("Ignoring HOSTING notification: that game is not running",
                     {{"game_id", game_id}});
    return HostingOutcome::not_running;
  }

  HostingOutcome outcome = HostingOutcome::accepted;
  if (words.size() >= 3) {
    if (!running->ipc_token || !same_token(words[2], *running->ipc_token)) {
      log.warnings.log("Ignoring HOSTING notification: invalid launcher IPC token",
                       {{"game_id", game_id}});
      return HostingOutcome::bad_token;
    }
  } else {
    // Without the token the line is taken only with a real address.
    if (!is_host_port(address)) {
      log.warnings.log(
          "Ignoring legacy HOSTING notification without IPC token: address is not host:port",
          {{"game_id", game_id}});
      return HostingOutcome::bad_address;
    }
    log.warnings.log("Accepting legacy HOSTING notification without IPC token",
                     {{"game_id", game_id}});
    outcome = HostingOutcome::accepted_without_token;
  }
  if (hooks.on_hosting) hooks.on_hosting(game_id, address);
  return outcome;
}

struct Waiting {
  platform::loopback_tcp::Connection connection;
  std::chrono::steady_clock::time_point deadline;
};

// Accepts in one turn at most as many connections as the listener's queue holds, so that a
// flood of connections never keeps the loop from reading the ones waiting.
constexpr std::size_t kAcceptsPerTurn = kGamePortBacklog;

// The longest a wait lasts, so that a missed wake-up of shutdown() still ends the loop soon.
constexpr std::chrono::milliseconds kLongestWait{500};

}  // namespace

HostingOutcome handle_game_notification(platform::loopback_tcp::Connection& connection,
                                        const GameNotificationHooks& hooks,
                                        const GamePortTiming& timing) {
  if (!from_this_user(connection)) return HostingOutcome::foreign_sender;
  (void)connection.stream.set_receive_timeout(timing.receive_timeout);
  auto bytes = connection.stream.read_some(kNotificationReadLimit);
  if (!bytes) return HostingOutcome::dropped;
  NotificationLog log;
  return judge(*bytes, hooks, log);
}

void serve_game_port(platform::loopback_tcp::Listener& listener, const GameNotificationHooks& hooks,
                     const GamePortTiming& timing) {
  using clock = std::chrono::steady_clock;
  NotificationLog log;
  const std::size_t max_waiting = std::max<std::size_t>(timing.max_waiting, 1);
  std::vector<Waiting> waiting;  // in the order they connected
  while (!listener.is_shut_down()) {
    auto now = clock::now();
    std::chrono::milliseconds wait = kLongestWait;
    for (const auto& w : waiting)
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                std::max(w.deadline - now, clock::duration::zero())));
    std::vector<const platform::Stream*> streams;
    streams.reserve(waiting.size());
    for (const auto& w : waiting) streams.push_back(&w.connection.stream);
    auto ready = platform::wait_readable(listener.native_handle(), streams, wait);
    if (listener.is_shut_down()) break;
    if (!ready) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }

    // One receive per connection that sent something or closed; then it is closed.
    std::vector<Waiting> still;
    still.reserve(waiting.size() + 1);
    now = clock::now();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (ready->streams[i]) {
        auto got = waiting[i].connection.stream.read_available(kNotificationReadLimit);
        if (!got.bytes.empty()) {
          judge(got.bytes, hooks, log);
          continue;
        }
        if (got.ended) continue;
      }
      if (waiting[i].deadline <= now) continue;  // sent nothing in time
      still.push_back(std::move(waiting[i]));
    }
    waiting = std::move(still);

    // Every connection waiting to be accepted first, so that the kernel's queue empties before
    // any line is judged; each owner is looked up as it is accepted, and a connection not known
    // to be this user's is closed before anything of it is read or logged.
    std::vector<platform::loopback_tcp::Connection> fresh;
    bool more = ready->listener;
    for (std::size_t accepted = 0; more && accepted < kAcceptsPerTurn; ++accepted) {
      auto connection = listener.accept();
      if (!connection) {
        if (!listener.is_shut_down()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      if (from_this_user(*connection)) fresh.push_back(std::move(*connection));
      auto next =
          platform::wait_readable(listener.native_handle(), {}, std::chrono::milliseconds(0));
      more = next && next->listener;
    }
    // A line that came with the connection is judged at once; the others wait for theirs.
    for (auto& connection : fresh) {
      auto got = connection.stream.read_available(kNotificationReadLimit);
      if (!got.bytes.empty()) {
        judge(got.bytes, hooks, log);
        continue;
      }
      if (got.ended) continue;
      if (waiting.size() >= max_waiting) waiting.erase(waiting.begin());
      waiting.push_back({std::move(connection), clock::now() + timing.receive_timeout});
    }
  }
}

void serve_game_notifications(const GameNotificationHooks& hooks, std::uint16_t port,
                              const GamePortTiming& timing) {
  auto listener = bind_game_port(port, timing);
  if (!listener) return;
  serve_game_port(*listener, hooks, timing);
}

}  // namespace halvolauncher::core::game_link
