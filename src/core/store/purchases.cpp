#include "core/store/purchases.h"

#include <algorithm>

#include "base/text.h"
#include "core/auth/calls.h"

namespace halvolauncher::core::store {

namespace {

constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

const std::vector<std::string>& owned_of(const auth::AuthUserInfo& user) {
  static const std::vector<std::string> none;
  return user.owned_game_ids ? *user.owned_game_ids : none;
}

bool owns(const auth::AuthUserInfo& user, std::string_view game_id) {
  return std::ranges::find(owned_of(user), game_id) != owned_of(user).end();
}

template <class T>
base::Result<T> answer_of(const base::Result<http::Response>& sent, const auth::CallTexts& texts) {
  if (!sent) return std::unexpected(sent.error());
  return auth::read_answer<T>(*sent, texts);
}

// What the account gained between two reads: a game it did not own (the first, by the later
// read's order), else a balance that rose; none when neither changed.
std::optional<RedeemResult> gained(const auth::AuthUserInfo& before,
                                   const auth::AuthUserInfo& after,
                                   const std::function<std::string(std::string_view)>& title_of) {
  for (const auto& id : owned_of(after)) {
    if (owns(before, id)) continue;
    std::string title = title_of ? title_of(id) : std::string();
    return RedeemResult{"game", RedeemedGame{id, title.empty() ? id : std::move(title)},
                        std::nullopt, std::nullopt};
  }
  const std::int64_t was = before.wallet_balance_cents.value_or(0);
  const std::int64_t now = after.wallet_balance_cents.value_or(0);
  if (now > was)
    return RedeemResult{"wallet", std::nullopt, static_cast<std::int32_t>(now - was),
                        after.wallet_balance_cents};
  return std::nullopt;
}

// A lost answer of a request that reached the backend for certain (a status came): without the
// account, whether it was carried out is not known. An answer over its size cap is refused as
// the invalid answer it is.
bool unconfirmed(const base::Result<http::Response>& sent) {
  return sent && !sent->body_over_cap && (sent->status >= 500 || sent->success());
}

}  // namespace

bool answer_lost(const base::Result<http::Response>& sent) {
  if (!sent) return true;
  if (sent->status >= 500) return true;
  return sent->success();
}

base::Result<auth::AuthUserInfo> acquire_game(const auth::AuthClient& client,
                                              std::string_view token, std::string_view game_id,
                                              const std::optional<auth::AuthUserInfo>& known) {
  auth::Call call{"POST", "/api/users/me/games", std::string(token),
                  nlohmann::json{{"game_id", std::string(game_id)}}, std::nullopt};
  auto sent = client.send(call, texts::acquire_game.connection);
  auto answer = answer_of<auth::AuthUserInfo>(sent, texts::acquire_game);
  if (answer) return answer;
  // The backend may have linked the game before its answer was lost, and a refusal ("already
  // owned") may answer the HTTP client's own resend of the request after a reset: the account
  // says.
  auto user = auth::fetch_me(client, token);
  if (!user) {
    if (unconfirmed(sent))
      return base::fail(
          std::string(texts::kPurchaseUnconfirmed),
          answer.error().chain() + "; reading the account back: " + user.error().chain());
    return answer;
  }
  const bool owned_before = known && owns(*known, game_id);
  if (owns(*user, game_id) && (answer_lost(sent) || !owned_before)) return user;
  return answer;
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

base::Result<RedeemResult> redeem_code_checked(
    const auth::AuthClient& client, std::string_view token, std::string_view code,
    const std::optional<auth::AuthUserInfo>& known,
    const std::function<std::string(std::string_view game_id)>& title_of) {
  std::optional<auth::AuthUserInfo> before;
  if (auto read = auth::fetch_me(client, token))
    before = std::move(*read);
  else
    before = known;
  auth::Call call{"POST", "/api/redeem", std::string(token),
                  nlohmann::json{{"code", std::string(code)}}, std::nullopt};
  auto sent = client.send(call, texts::redeem_code.connection);
  auto answer = answer_of<RedeemResult>(sent, texts::redeem_code);
  if (answer) return answer;
  // The backend may have taken the code before its answer was lost, and a refusal may be the
  // answer to the HTTP client's own resend of the request after a reset ("already used"): the
  // account says what came.
  auto after = auth::fetch_me(client, token);
  if (!after || !before) {
    if (unconfirmed(sent))
      return base::fail(
          std::string(texts::kRedeemUnconfirmed),
          answer.error().chain() + "; reading the account back: " +
              (after ? std::string("no account read before") : after.error().chain()));
    return answer;
  }
  if (auto result = gained(*before, *after, title_of)) return *result;
  return answer;
}

std::string redeem_success_text(const RedeemResult& result) {
  if (result.kind == "game" && result.game)
    return result.game->title + " foi adicionado à sua biblioteca.";
  return base::text::format_reais(result.amount_cents.value_or(0)) + " adicionados à sua carteira.";
}

}  // namespace halvolauncher::core::store
