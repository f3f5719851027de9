#include "core/store/purchases.h"

#include "base/text.h"
#include "core/auth/calls.h"

namespace halvolauncher::core::store {

namespace {

constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

base::Result<auth::AuthUserInfo> acquire_game(const auth::AuthClient& client,
                                              std::string_view token, std::string_view game_id) {
  auth::Call call{"POST", "/api/users/me/games", std::string(token),
                  nlohmann::json{{"game_id", std::string(game_id)}}, std::nullopt};
  auto sent = client.send(call, texts::acquire_game.connection);
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<auth::AuthUserInfo>(*sent, texts::acquire_game);
}

base::Result<auth::AuthUserInfo> refresh_after_purchase(const auth::AuthClient& client,
                                                        std::string_view token) {
  return auth::fetch_me(client, token);
}

std::string reduce_game_id(std::string_view game_id) {
  std::string out;
  for (char c : game_id)
    if (is_ascii_alnum(c) || c == '_' || c == '-') out.push_back(c);
  return out;
}

std::optional<std::string> normalize_redeem_code(std::string_view typed) {
  std::string kept;
  for (std::size_t pos = 0; pos < typed.size();) {
    const auto step = base::text::decode_next(typed, pos);
    const std::string_view bytes = typed.substr(pos, step.length);
    pos += step.length;
    if (step.valid && (base::text::is_white_space(step.code_point) || step.code_point == U'-'))
      continue;
    if (bytes.size() == 1 && bytes[0] >= 'a' && bytes[0] <= 'z')
      kept.push_back(static_cast<char>(bytes[0] - 'a' + 'A'));
    else
      kept.append(bytes);
  }
  if (kept.size() != 15) return std::nullopt;
  for (char c : kept)
    if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
  return kept.substr(0, 5) + "-" + kept.substr(5, 5) + "-" + kept.substr(10, 5);
}

base::Result<RedeemResult> redeem_code(const auth::AuthClient& client, std::string_view token,
                                       std::string_view code) {
  auth::Call call{"POST", "/api/redeem", std::string(token),
                  nlohmann::json{{"code", std::string(code)}}, std::nullopt};
  auto sent = client.send(call, texts::redeem_code.connection);
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<RedeemResult>(*sent, texts::redeem_code);
}

std::string redeem_success_text(const RedeemResult& result) {
  if (result.kind == "game" && result.game)
    return result.game->title + " foi adicionado à sua biblioteca.";
  return base::text::format_reais(result.amount_cents.value_or(0)) + " adicionados à sua carteira.";
}

}  // namespace halvolauncher::core::store
