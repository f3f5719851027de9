/*
 * Converts signalling messages to and from JSON, fetches the ICE server list over HTTP and splits
 * server addresses into parts. The functions share no state. Fetched urls stay plain text until
 * parse_ice_url takes one, so a malformed address does not fail the whole list.
 */
#include "core/p2p/signal.h"

#include <charconv>

namespace halvolauncher::core::p2p {

base::Result<Signal> read_signal(const nlohmann::json& payload) {
  return base::json::from_generic<Signal>(payload);
}

nlohmann::json write_signal(const Signal& signal) {
  // The records hold only strings that came in as UTF-8 or that this side made; a text that
  // does not write leaves the payload empty, which every reader refuses.
  auto value = base::json::to_generic(signal);
  if (!value) return nlohmann::json::object();
  return *std::move(value);
}

base::Result<std::vector<IceServer>> fetch_ice_servers(const http::Client& client,
                                                       std::string_view token) {
  http::Request request;
  request.url = std::string(kIceServersPath);
  request.bearer(token);
  auto response = client.send(std::move(request));
  if (!response)
    return std::unexpected(base::Error("cannot reach the ICE server list", response.error()));
  if (!response->success())
    return std::unexpected(
        base::Error("the ICE server list answered HTTP " + std::to_string(response->status)));
  // The body is a result of its own and can hold an error even after a success status, so it is
  // checked before the dereference below.
  if (!response->body)
    return std::unexpected(base::Error("cannot read the ICE server list", response->body.error()));
  auto servers = base::json::read<std::vector<IceServer>>(*response->body);
  if (!servers)
    return std::unexpected(base::Error("the ICE server list does not read", servers.error()));
  return servers;
}

std::optional<IceAddress> parse_ice_url(std::string_view url) {
  IceAddress out;
  if (url.starts_with("stun:")) {
    url.remove_prefix(5);
  } else if (url.starts_with("turn:")) {
    out.turn = true;
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  // The last colon splits host from port: "turn:[::1]:3478" gives host "[::1]", brackets kept, and
  // port 3478.
  const auto colon = url.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view port = url.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // Digits must fill the whole port: "3478?transport=udp" stops at the "?" and is refused, and a
  // number too large for unsigned sets ec.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 65535)
    return std::nullopt;
  out.host = std::string(url.substr(0, colon));
  out.port = static_cast<std::uint16_t>(value);
  return out;
}

}  // namespace halvolauncher::core::p2p
