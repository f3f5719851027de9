// The store of the data folder: the catalog (store/catalog.json), one game's record, its review
// summary (store/reviews.json) and each user's wishlist, kept in memory per user.
//   GET    /api/store/catalog                -> [StoreGame...]
//   GET    /api/store/game/{id}              -> StoreGame, 404 {"error"} for an unknown id
//   GET    /api/store/game/{id}/reviews      -> {"summary": {total, counted, percent, label}}
//   GET    /api/users/me/wishlist            -> [{"game_id": id, "added_at": ...}] (bearer)
//   PUT    /api/users/me/wishlist/{id}       -> {"ok": true} (bearer; 404 for an unknown game)
//   DELETE /api/users/me/wishlist/{id}       -> {"ok": true} (bearer)

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules.h"

namespace devserver {

namespace {

// One seeded review of a game.
struct Review {
  std::string game_id;
  bool recommended = false;

  static constexpr auto json_record() {
    namespace j = records;
    return j::record<Review>("Review", j::field("game_id", &Review::game_id),
                             j::field("recommended", &Review::recommended));
  }
};

struct StoreArea {
  std::vector<Review> reviews;
  std::map<std::string, std::vector<std::string>> wishlists;  // user id -> game ids, in order
};

const json* find_game(const State& state, const std::string& id) {
  for (const auto& game : state.store_games)
    if (game.is_object() && game.value("id", std::string()) == id) return &game;
  return nullptr;
}

// The summary of a game's seeded reviews; empty without reviews.
json summary_of(const std::vector<Review>& reviews, const std::string& game_id) {
  long total = 0;
  long positive = 0;
  for (const auto& r : reviews) {
    if (r.game_id != game_id) continue;
    ++total;
    if (r.recommended) ++positive;
  }
  if (total == 0) return json::object();
  const long percent = positive * 100 / total;
  const char* label = percent >= 80   ? "Muito positivas"
                      : percent >= 70 ? "Positivas"
                      : percent >= 40 ? "Neutras"
                                      : "Negativas";
  return {{"total", total}, {"counted", total}, {"percent", percent}, {"label", label}};
}

}  // namespace

void install_store(Context& ctx) {
  State& state = ctx.state;
  {
    std::lock_guard lock(state.mutex);
    const auto file = state.data_dir / "store" / "reviews.json";
    if (std::filesystem::exists(file))
      state.area<StoreArea>().reviews = read_data_file<std::vector<Review>>(file);
  }
  ctx.router.add("GET", "/api/store/catalog", [&state](Request&) {
    std::lock_guard lock(state.mutex);
    return json_response(200, state.store_games);
  });
  ctx.router.add("GET", "/api/store/game/{id}", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    const json* game = find_game(state, req.param("id"));
    if (!game) return error_response(404, "Jogo não encontrado");
    return json_response(200, *game);
  });
  ctx.router.add("GET", "/api/store/game/{id}/reviews", [&state](Request& req) {
    std::lock_guard lock(state.mutex);
    const std::string id = req.param("id");
    if (!find_game(state, id)) return error_response(404, "Jogo não encontrado");
    return json_response(200, {{"summary", summary_of(state.area<StoreArea>().reviews, id)}});
  });
  ctx.router.add("GET", "/api/users/me/wishlist", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      json out = json::array();
      for (const auto& id : state.area<StoreArea>().wishlists[user.id])
        out.push_back({{"game_id", id}, {"added_at", "2026-01-01T00:00:00Z"}});
      return json_response(200, out);
    });
  });
  ctx.router.add("PUT", "/api/users/me/wishlist/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      const std::string id = req.param("id");
      if (!find_game(state, id)) return error_response(404, "Jogo não encontrado");
      auto& list = state.area<StoreArea>().wishlists[user.id];
      if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
      return json_response(200, {{"ok", true}});
    });
  });
  ctx.router.add("DELETE", "/api/users/me/wishlist/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& user) {
      auto& list = state.area<StoreArea>().wishlists[user.id];
      std::erase(list, req.param("id"));
      return json_response(200, {{"ok", true}});
    });
  });
}

}  // namespace devserver
