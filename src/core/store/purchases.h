#pragma once

// The account side of the store: adding a game to the signed-in account, redeeming product codes
// (game keys and gift cards), and re-reading the account after a purchase made elsewhere. Each
// call blocks its thread (blocking pool); nothing here logs.

#include <cstdint>
#include <functional>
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
// A call whose answer was lost, and the account that would say whether it was carried out could
// not be read either.
inline constexpr std::string_view kPurchaseUnconfirmed =
    "Não foi possível confirmar a compra. Verifique sua biblioteca antes de tentar novamente.";
inline constexpr std::string_view kRedeemUnconfirmed =
    "Não foi possível confirmar o resgate do código. Verifique sua biblioteca e sua carteira antes "
    "de tentar novamente.";
}  // namespace texts

// Whether the backend may have carried out a call whose outcome the launcher does not know: no
// status came (the connection failed or was reset after the request may have gone out, a
// time-out), a 5xx, or a 2xx whose body does not read. A 4xx is the backend's refusal: nothing
// was done.
bool answer_lost(const base::Result<http::Response>& sent);

// POST /api/users/me/games {"game_id"}: the backend links the game to the account (debiting the
// wallet for a priced game) and answers the updated user record. On any failure the account is
// read back: a user that owns the game now is the result (it was bought) after a lost answer
// (answer_lost), or after a refusal when `known` (the account as the launcher last had it) did
// not own it (a refusal such as "already owned" may answer the HTTP client's own resend of the
// request after a reset); else the call's own failure. An account that cannot be read after a
// 5xx or an unreadable 2xx (not one over its size cap) gives texts::kPurchaseUnconfirmed over
// that failure.
base::Result<auth::AuthUserInfo> acquire_game(const auth::AuthClient& client,
                                              std::string_view token, std::string_view game_id,
                                              const std::optional<auth::AuthUserInfo>& known = {});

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

// The redemption with its outcome made sure of: the account is read first (`known`, the stored
// user, when that read fails), and after any failure read again. A game the account owns now and
// did not before is a game code's result (titled by `title_of`, the id when it gives nothing); a
// balance that rose a wallet credit of the difference; neither, the call's own failure. No
// account to compare after a 5xx or an unreadable 2xx (not one over its size cap) gives
// texts::kRedeemUnconfirmed over that failure.
base::Result<RedeemResult> redeem_code_checked(
    const auth::AuthClient& client, std::string_view token, std::string_view code,
    const std::optional<auth::AuthUserInfo>& known,
    const std::function<std::string(std::string_view game_id)>& title_of);

// The dialog's success line: "<title> foi adicionado à sua biblioteca." for a game, else
// "R$ x,yy adicionados à sua carteira." (an absent amount counts as zero).
std::string redeem_success_text(const RedeemResult& result);

}  // namespace halvolauncher::core::store
