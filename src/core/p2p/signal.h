#pragma once

// The peer-to-peer signalling messages (the `payload` of a presence "p2p_signal", whose
// `session_id` names the session) and the ICE server records of the backend's net area.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json.h"
#include "core/http.h"

namespace halvolauncher::core::p2p {

namespace signal {

// The joiner's request: the hosted game and its ICE credentials and X25519 public key.
struct Offer {
  std::string game_id;
  std::string ufrag;
  std::string pwd;
  std::string key;  // standard base64 of 32 bytes
  bool operator==(const Offer&) const = default;
  static constexpr auto json_record() {
    using S = Offer;
    return base::json::record<S>("Offer", base::json::field("game_id", &S::game_id),
                                 base::json::field("ufrag", &S::ufrag),
                                 base::json::field("pwd", &S::pwd),
                                 base::json::field("key", &S::key))
        .tag("offer");
  }
};

struct Answer {
  std::string ufrag;
  std::string pwd;
  std::string key;
  bool operator==(const Answer&) const = default;
  static constexpr auto json_record() {
    using S = Answer;
    return base::json::record<S>("Answer", base::json::field("ufrag", &S::ufrag),
                                 base::json::field("pwd", &S::pwd),
                                 base::json::field("key", &S::key))
        .tag("answer");
  }
};

// One trickled candidate line as libnice writes it.
struct Candidate {
  std::string candidate;
  bool operator==(const Candidate&) const = default;
  static constexpr auto json_record() {
    using S = Candidate;
    return base::json::record<S>("Candidate", base::json::field("candidate", &S::candidate))
        .tag("candidate");
  }
};

struct Reject {
  std::string reason;
  bool operator==(const Reject&) const = default;
  static constexpr auto json_record() {
    using S = Reject;
    return base::json::record<S>("Reject", base::json::field("reason", &S::reason)).tag("reject");
  }
};

struct Bye {
  bool operator==(const Bye&) const = default;
  static constexpr auto json_record() { return base::json::record<Bye>("Bye").tag("bye"); }
};

}  // namespace signal

using Signal =
    std::variant<signal::Offer, signal::Answer, signal::Candidate, signal::Reject, signal::Bye>;

// The payload of a received "p2p_signal" as a Signal (strict record rules; unknown keys are
// skipped).
base::Result<Signal> read_signal(const nlohmann::json& payload);
// The payload to send.
nlohmann::json write_signal(const Signal& signal);

// A STUN or TURN server: "stun:host:port" / "turn:host:port" addresses and the TURN
// credentials.
struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<std::string> credential;
  bool operator==(const IceServer&) const = default;
  static constexpr auto json_record() {
    using S = IceServer;
    return base::json::record<S>("IceServer", base::json::field("urls", &S::urls),
                                 base::json::field("username", &S::username).omit_none(),
                                 base::json::field("credential", &S::credential).omit_none());
  }
};

inline constexpr std::string_view kIceServersPath = "/api/net/ice-servers";

// GET kIceServersPath with the bearer token: the servers the backend offers.
base::Result<std::vector<IceServer>> fetch_ice_servers(const http::Client& client,
                                                       std::string_view token);

// One address of an IceServer read as its parts; none for a text that is not
// "stun:host:port" or "turn:host:port" (a numeric port from 1 to 65535).
struct IceAddress {
  bool turn = false;
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const IceAddress&) const = default;
};
std::optional<IceAddress> parse_ice_url(std::string_view url);

}  // namespace halvolauncher::core::p2p

template <>
inline constexpr std::string_view
    halvolauncher::base::json::enum_name<halvolauncher::core::p2p::Signal> = "Signal";
