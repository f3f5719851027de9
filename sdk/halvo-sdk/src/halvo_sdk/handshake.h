#pragma once

// The hello that opens every SDK connection, and the launcher's rules for admitting it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "halvo_sdk/client_message.h"

namespace halvo_sdk {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::string_view kSdkVersion = "0.2.0";

// The reasons of a "rejected" answer.
inline constexpr std::string_view kRejectExpectedHello = "expected hello";
inline constexpr std::string_view kRejectUnsupportedProtocol = "unsupported protocol version";
inline constexpr std::string_view kRejectInvalidSession = "invalid session";
inline constexpr std::string_view kRejectNotLoggedIn = "not logged in";

// The hello a client sends after every connect.
client::Hello make_hello(std::string token, std::string game_id);

// Compares two secrets in time that depends on their lengths only.
bool same_secret(std::string_view a, std::string_view b);

// The game the launcher is running, as a hello must name it.
struct ExpectedSession {
  std::string token;
  std::string game_id;
};

// Judges the first line of a connection (as read_client_message gave it): the refusal reason, or
// none when the hello is admitted. Checked in order: a hello at all, the protocol version, the
// running game's token and id (no running game, or one without a token, admits nobody; tokens
// are compared in constant time), a signed-in user.
std::optional<std::string_view> hello_refusal(const Result<ClientMessage>& first_line,
                                              const std::optional<ExpectedSession>& running_game,
                                              bool signed_in);

}  // namespace halvo_sdk
