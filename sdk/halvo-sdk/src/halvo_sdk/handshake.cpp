/*
 * Builds the hello a game sends, and judges a received one against the running game and the
 * sign-in state.
 */
#include "halvo_sdk/handshake.h"

#include <openssl/crypto.h>

namespace halvo_sdk {

client::Hello make_hello(std::string token, std::string game_id) {
  return client::Hello{kProtocolVersion, std::move(token), std::move(game_id),
                       std::string(kSdkVersion)};
}

bool same_secret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads a.size() bytes from both sides, so the lengths must be found equal first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string_view> hello_refusal(const Result<ClientMessage>& first_line,
                                              const std::optional<ExpectedSession>& running_game,
                                              bool signed_in) {
  // A line that failed to parse and a valid message of another type both give null here.
  const auto* hello = first_line ? std::get_if<client::Hello>(&*first_line) : nullptr;
  if (!hello) return kRejectExpectedHello;
  if (hello->protocol != kProtocolVersion) return kRejectUnsupportedProtocol;
  // Without the empty-token test, two empty tokens would match in same_secret.
  if (!running_game || running_game->token.empty() ||
      !same_secret(hello->token, running_game->token) || hello->game_id != running_game->game_id)
    return kRejectInvalidSession;
  if (!signed_in) return kRejectNotLoggedIn;
  return std::nullopt;
}

}  // namespace halvo_sdk
