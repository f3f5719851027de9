#pragma once

// The account side of the store: adding a game to the signed-in account, redeeming product codes
// (game keys and gift cards), and re-reading the account after a purchase made elsewhere. Each
// call blocks its thread (blocking pool); nothing here logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/client.h"
#include "core/auth/records.h"

namespace halvolauncher::core::store {

namespace texts {
inline constexpr auth::CallTexts acquire_game{
    "Não foi possível conectar ao servidor para adquirir o jogo",
    "Resposta inválida ao adquirir o jogo", "Erro HTTP ", ""};
inline constexpr auth::CallTexts redeem_code{
    "Não foi possível conectar ao servidor para resgatar o código",
    "Resposta inválida ao resgatar o código", "Erro HTTP ", ""};
}  // namespace texts

// POST /api/users/me/games {"game_id"}: the backend links the game to the account (debiting the
// wallet for a priced game) and answers the updated user record.
base::Result<auth::AuthUserInfo> acquire_game(const auth::AuthClient& client,
                                              std::string_view token, std::string_view game_id);

// The signed-in user as the backend now has it.
base::Result<auth::AuthUserInfo> refresh_after_purchase(const auth::AuthClient& client,
                                                        std::string_view token);

// The game id reduced to ASCII letters, digits, "_" and "-" (the web shop's wallet page argument).
std::string reduce_game_id(std::string_view game_id);

struct RedeemedGame {
  std::string id;
  std::string title;

  bool operator==(const RedeemedGame&) const = default;

  static constexpr auto json_record() {
    using S = RedeemedGame;
    return base::json::record<S>("RedeemedGame", base::json::field("id", &S::id),
                                 base::json::field("title", &S::title));
  }
};

// The answer of a redemption: kind "game" links `game`; any other kind is a wallet credit.
struct RedeemResult {
  std::string kind;
  std::optional<RedeemedGame> game;
  std::optional<std::int32_t> amount_cents;
  std::optional<std::int32_t> balance_cents;

  bool operator==(const RedeemResult&) const = default;

  static constexpr auto json_record() {
    using S = RedeemResult;
    return base::json::record<S>("RedeemResult", base::json::field("kind", &S::kind),
                                 base::json::field("game", &S::game),
                                 base::json::field("amount_cents", &S::amount_cents),
                                 base::json::field("balance_cents", &S::balance_cents));
  }
};

// The typed text as "XXXXX-XXXXX-XXXXX" over the alphabet 2-9 and A-Z without I and O: white
// space and "-" dropped, ASCII letters upper-cased; none when the rest is not 15 such characters.
std::optional<std::string> normalize_redeem_code(std::string_view typed);

// POST /api/redeem {"code"} with a normalised code.
base::Result<RedeemResult> redeem_code(const auth::AuthClient& client, std::string_view token,
                                       std::string_view code);

// The dialog's success line: "<title> foi adicionado à sua biblioteca." for a game, else
// "R$ x,yy adicionados à sua carteira." (an absent amount counts as zero).
std::string redeem_success_text(const RedeemResult& result);

}  // namespace halvolauncher::core::store
