#include "core/game_link/legacy_port.h"

#include <charconv>
#include <thread>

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
  for (int attempt = 1; attempt <= timing.bind_attempts; ++attempt) {
    auto listener = platform::loopback_tcp::Listener::bind(port);
    if (listener) return listener;
    if (attempt == 1)
      kLog.info("Game notification port busy (" + listener.error().chain() +
                "); retrying in background");
    std::this_thread::sleep_for(timing.bind_pause);
  }
  kLog.info("Legacy game notification port " + address + " unavailable; games use the SDK channel");
  return base::fail("porta " + address + " indisponível");
}

HostingOutcome handle_game_notification(platform::loopback_tcp::Connection& connection,
                                        const GameNotificationHooks& hooks,
                                        const GamePortTiming& timing) {
  (void)connection.stream.set_receive_timeout(timing.receive_timeout);
  auto bytes = connection.stream.read_some(kNotificationReadLimit);
  if (!bytes) return HostingOutcome::dropped;
  const std::string decoded = base::text::decode_utf8_lossy(*bytes);
  const std::string_view line = base::text::trim(decoded);
  if (line.size() <= 8 || !line.starts_with("HOSTING ")) return HostingOutcome::dropped;
  const auto words = base::text::split_white_space(line.substr(8));
  if (words.size() < 2 || words[1].size() > kHostedAddressLimit) return HostingOutcome::dropped;

  const std::string game_id(words[0]);
  const std::string address(words[1]);
  const auto running = hooks.running_game ? hooks.running_game() : std::nullopt;
  if (!running || running->game_id != game_id) {
    kMainLog.warn("Ignoring HOSTING notification: that game is not running",
                  {{"game_id", game_id}});
    return HostingOutcome::not_running;
  }

  HostingOutcome outcome = HostingOutcome::accepted;
  if (words.size() >= 3) {
    if (!running->ipc_token || !same_token(words[2], *running->ipc_token)) {
      kMainLog.warn("Ignoring HOSTING notification: invalid launcher IPC token",
                    {{"game_id", game_id}});
      return HostingOutcome::bad_token;
    }
  } else {
    // Without the token anyone on this machine could redirect friends to a world of theirs:
    // take the line only from a process of this user, and only with a real address.
    auto owner = platform::loopback_tcp::peer_owner_uid(connection);
    if (!owner || *owner != platform::current_uid()) {
      kMainLog.warn(
          "Ignoring legacy HOSTING notification without IPC token: sender is not this user",
          {{"game_id", game_id}, {"peer", platform::loopback_tcp::to_string(connection.peer)}});
      return HostingOutcome::foreign_sender;
    }
    if (!is_host_port(address)) {
      kMainLog.warn(
          "Ignoring legacy HOSTING notification without IPC token: address is not host:port",
          {{"game_id", game_id}});
      return HostingOutcome::bad_address;
    }
    kMainLog.warn("Accepting legacy HOSTING notification without IPC token",
                  {{"game_id", game_id}});
    outcome = HostingOutcome::accepted_without_token;
  }
  if (hooks.on_hosting) hooks.on_hosting(game_id, address);
  return outcome;
}

void serve_game_port(platform::loopback_tcp::Listener& listener, const GameNotificationHooks& hooks,
                     const GamePortTiming& timing) {
  while (!listener.is_shut_down()) {
    auto connection = listener.accept();
    if (!connection) {
      if (!listener.is_shut_down()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    handle_game_notification(*connection, hooks, timing);
  }
}

void serve_game_notifications(const GameNotificationHooks& hooks, std::uint16_t port,
                              const GamePortTiming& timing) {
  auto listener = bind_game_port(port, timing);
  if (!listener) return;
  serve_game_port(*listener, hooks, timing);
}

}  // namespace halvolauncher::core::game_link
