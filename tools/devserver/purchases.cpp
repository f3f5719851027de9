// The store's account side: adding games to an account, redeeming product codes, and the test
// control that completes a web shop purchase.
//   POST /api/users/me/games             bearer, {game_id} -> the updated user record; a free game
//                                        is added, a priced one is debited from the wallet (402
//                                        when the balance is short); 409 owned, 404 unknown game
//   POST /api/redeem                     bearer, {code} -> {kind: "game", game: {id, title}} or
//                                        {kind: "wallet", amount_cents, balance_cents}; codes are
//                                        single-use (redeem_codes.json); used or unknown: 4xx
//   POST /__devserver/purchase           {user_id, game_id}: a purchase paid in the web shop; the
//                                        game becomes owned and the user gets a "purchase"
//                                        notification over /ws

#include <algorithm>
#include <set>

#include "modules.h"
#include "social_state.h"

namespace devserver {

namespace {

struct RedeemCode {
  std::string code;  // XXXXX-XXXXX-XXXXX
  std::string kind;  // "game" or "wallet"
  std::optional<std::string> game_id;
  std::optional<int> amount_cents;

  static constexpr auto json_record() {
    using S = RedeemCode;
    return records::record<S>(
        "RedeemCode", records::field("code", &S::code), records::field("kind", &S::kind),
        records::field("game_id", &S::game_id), records::field("amount_cents", &S::amount_cents));
  }
};

struct Purchases {
  std::vector<RedeemCode> codes;
  std::set<std::string> used;  // codes already redeemed
};

const json* find_game(const State& state, const std::string& id) {
  for (const auto& game : state.store_games)
    if (game.is_object() && game.contains("id") && game["id"] == id) return &game;
  return nullptr;
}

long long price_of(const json& game) {
  auto it = game.find("price_cents");
  return it != game.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

std::string title_of(const json& game) {
  auto title = string_member(game, "title");
  return title ? *title : string_member(game, "id").value_or("");
}

bool owns(const User& user, const std::string& game_id) {
  return std::ranges::find(user.owned_game_ids, game_id) != user.owned_game_ids.end();
}

Response add_game(State& state, const Request& req) {
  auto body = json_object_body(req);
  auto game_id = body ? string_member(*body, "game_id") : std::nullopt;
  return with_session(state, req, [&](User& user) {
    if (!game_id) return error_response(400, kBadBody);
    const json* game = find_game(state, *game_id);
    if (!game) return error_response(404, "Jogo não encontrado");
    if (owns(user, *game_id)) return error_response(409, "Você já possui este jogo");
    long long price = price_of(*game);
    if (price > user.wallet_balance_cents)
      return error_response(402, "Saldo insuficiente na carteira");
    user.wallet_balance_cents -= static_cast<int>(price);
    user.owned_game_ids.push_back(*game_id);
    return json_response(200, user_info_json(user));
  });
}

Response redeem(State& state, const Request& req) {
  auto body = json_object_body(req);
  auto code = body ? string_member(*body, "code") : std::nullopt;
  return with_session(state, req, [&](User& user) {
    if (!code) return error_response(400, kBadBody);
    auto& area = state.area<Purchases>();
    auto found = std::ranges::find(area.codes, *code, &RedeemCode::code);
    if (found == area.codes.end()) return error_response(404, "Código não encontrado");
    if (area.used.contains(*code)) return error_response(409, "Este código já foi utilizado");
    if (found->kind == "game") {
      const json* game = found->game_id ? find_game(state, *found->game_id) : nullptr;
      if (!game) return error_response(404, "Jogo não encontrado");
      if (owns(user, *found->game_id)) return error_response(409, "Você já possui este jogo");
      user.owned_game_ids.push_back(*found->game_id);
      area.used.insert(*code);
      return json_response(
          200, json{{"kind", "game"},
                    {"game", json{{"id", *found->game_id}, {"title", title_of(*game)}}}});
    }
    int amount = found->amount_cents.value_or(0);
    user.wallet_balance_cents += amount;
    area.used.insert(*code);
    return json_response(200, json{{"kind", "wallet"},
                                   {"amount_cents", amount},
                                   {"balance_cents", user.wallet_balance_cents}});
  });
}

Response web_purchase(State& state, const Request& req) {
  auto body = json_object_body(req);
  auto user_id = body ? string_member(*body, "user_id") : std::nullopt;
  auto game_id = body ? string_member(*body, "game_id") : std::nullopt;
  if (!user_id || !game_id) return error_response(400, "Informe user_id e game_id");
  std::lock_guard lock(state.mutex);
  User* user = state.find_user(*user_id);
  if (!user) return error_response(404, kUserNotFound);
  const json* game = find_game(state, *game_id);
  if (!game) return error_response(404, "Jogo não encontrado");
  if (!owns(*user, *game_id)) user->owned_game_ids.push_back(*game_id);
  notify(state, *user_id, "purchase", "Compra aprovada", title_of(*game), std::nullopt);
  return json_response(200, user_info_json(*user));
}

}  // namespace

void install_purchases(Context& ctx) {
  State& state = ctx.state;
  if (auto file = state.data_dir / "redeem_codes.json"; std::filesystem::exists(file))
    state.area<Purchases>().codes = read_data_file<std::vector<RedeemCode>>(file);
  ctx.router.add("POST", "/api/users/me/games",
                 [&state](Request& req) { return add_game(state, req); });
  ctx.router.add("POST", "/api/redeem", [&state](Request& req) { return redeem(state, req); });
  ctx.router.add("POST", "/__devserver/purchase",
                 [&state](Request& req) { return web_purchase(state, req); });
}

}  // namespace devserver
