// Achievements and stats per account and game.
//   GET  /api/apps/{id}/achievements   bearer -> {total, unlocked, achievements: [AchievementView]}
//                                      in definition order; 404 {error} for an unknown game
//   GET  /api/stats/{id}               bearer -> {stats, achievements: held api names}
//   POST /api/stats/{id}               bearer {achievements: [api name], stats: {name: number}}
//                                      -> {unlocked: [UnlockedAchievement]}: the names defined
//                                      for the game and unlocked by this store; stats replaced
//   GET  /api/achievement-icons/{name} an icon of achievements/icons/
// Seeded from achievements.json of the data folder when it exists: "games" (game id -> the
// definitions: api_name, display_name, description, icon, icon_locked, global_percent),
// "unlocked" (user id -> game id -> api name -> RFC 3339 time) and "stats" (user id -> game id ->
// stat name -> number).

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "modules.h"

namespace devserver {

namespace {

// Merges each game's achievement definitions with what the signed-in account has unlocked, and
// records new unlocks and stats. The session routes share one AchievementsArea in State, filled
// from the seed file at install time; later changes stay in memory and are not written back. A
// store request is checked in full before it changes anything, and the two GET routes then show
// its result. The icon route uses neither the area nor a session and reads its image from disk.
inline constexpr const char* kGameNotFound = "Jogo não encontrado";

// games maps a game id to its list of definitions; the other two map user id, then game id, to
// that account's values. They start as empty objects so that lookups work without a seed file.
struct AchievementsArea {
  json games = json::object();
  json unlocked = json::object();
  json stats = json::object();
};

// Accepts a bare file name: without slashes or a leading dot it cannot leave the icons folder.
// "sword_1.png" passes, "a/b.png" and "..png" do not. The loop variable is unsigned because
// isalnum is undefined for negative values.
bool is_plain_name(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// A definition without an icon gives an empty string instead of a link that leads nowhere.
std::string icon_url(const State& state, const std::string& name) {
  return name.empty() ? std::string() : state.base_url + "/api/achievement-icons/" + name;
}

// operator[] creates a null entry for a user or game not seen before, which is turned into an
// object here. The reference points into the area, so writing through it changes the stored state.
json& unlocked_of(AchievementsArea& area, const std::string& user, const std::string& game) {
  json& per_game = area.unlocked[user][game];
  if (!per_game.is_object()) per_game = json::object();
  return per_game;
}

json& stats_of(AchievementsArea& area, const std::string& user, const std::string& game) {
  json& per_game = area.stats[user][game];
  if (!per_game.is_object()) per_game = json::object();
  return per_game;
}

}  // namespace

void install_achievements(Context& ctx) {
  State& state = ctx.state;
  {
    std::lock_guard lock(state.mutex);
    auto& area = state.area<AchievementsArea>();
    const auto file = state.data_dir / "achievements.json";
    // Without the file no game is known, and the session routes answer 404 for any id.
    if (std::filesystem::exists(file)) {
      const json seed = read_data_object(file);
      area.games = seed.value("games", json::object());
      area.unlocked = seed.value("unlocked", json::object());
      area.stats = seed.value("stats", json::object());
    }
  }

  ctx.router.add("GET", "/api/apps/{id}/achievements", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& area = state.area<AchievementsArea>();
      const std::string game = req.param("id");
      if (!area.games.contains(game)) return error_response(404, kGameNotFound);
      const json& held = unlocked_of(area, me.id, game);
      json list = json::array();
      long long unlocked = 0;
      // Walks the definitions, not the held names, so a held name that is no longer defined is
      // left out of the count. With definitions a, b, c and held names a and x, the answer has
      // total 3 and unlocked 1.
      for (const auto& def : area.games[game]) {
        const std::string name = def.value("api_name", "");
        json entry{{"api_name", name},
                   {"display_name", def.value("display_name", "")},
                   {"description", def.value("description", "")},
                   {"icon_url", icon_url(state, def.value("icon", ""))},
                   {"icon_locked_url", icon_url(state, def.value("icon_locked", ""))},
                   {"unlocked_at", nullptr},
                   {"global_percent", def.value("global_percent", 0.0)}};
        // held is const, and operator[] on a const json must not be given a missing key, so
        // contains has to come first.
        if (held.contains(name)) {
          entry["unlocked_at"] = held[name];
          ++unlocked;
        }
        list.push_back(std::move(entry));
      }
      return json_response(
          200, json{{"total", list.size()}, {"unlocked", unlocked}, {"achievements", list}});
    });
  });

  ctx.router.add("GET", "/api/stats/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& area = state.area<AchievementsArea>();
      const std::string game = req.param("id");
      if (!area.games.contains(game)) return error_response(404, kGameNotFound);
      json names = json::array();
      // Lists the held names as stored, including any that have no definition.
      for (const auto& [name, when] : unlocked_of(area, me.id, game).items()) names.push_back(name);
      return json_response(200,
                           json{{"stats", stats_of(area, me.id, game)}, {"achievements", names}});
    });
  });

  ctx.router.add("POST", "/api/stats/{id}", [&state](Request& req) {
    return with_session(state, req, [&](User& me) {
      auto& area = state.area<AchievementsArea>();
      const std::string game = req.param("id");
      if (!area.games.contains(game)) return error_response(404, kGameNotFound);
      auto body = json_object_body(req);
      if (!body || !body->contains("achievements") || !(*body)["achievements"].is_array() ||
          !body->contains("stats") || !(*body)["stats"].is_object())
        return error_response(400, kBadBody);
      // Both loops finish before the first write, so a refused body leaves stats and unlocks as
      // they were.
      for (const auto& name : (*body)["achievements"])
        if (!name.is_string()) return error_response(400, kBadBody);
      for (const auto& [name, value] : (*body)["stats"].items())
        if (!value.is_number()) return error_response(400, kBadBody);

      json& stats = stats_of(area, me.id, game);
      // Merges by name: with {kills: 3, deaths: 1} stored, posting {kills: 5} leaves {kills: 5,
      // deaths: 1}.
      for (const auto& [name, value] : (*body)["stats"].items()) stats[name] = value;
      json& held = unlocked_of(area, me.id, game);
      json fresh = json::array();
      const std::string now = now_rfc3339();
      for (const auto& name : (*body)["achievements"]) {
        const std::string api_name = name.get<std::string>();
        // Keeps the first unlock time, and makes a name repeated within one request count once, as
        // its first pass has already added it to held. A name without a definition falls through
        // the loop below and is ignored.
        if (held.contains(api_name)) continue;
        for (const auto& def : area.games[game]) {
          if (def.value("api_name", "") != api_name) continue;
          held[api_name] = now;
          fresh.push_back(json{{"api_name", api_name},
                               {"display_name", def.value("display_name", "")},
                               {"description", def.value("description", "")},
                               {"icon_url", icon_url(state, def.value("icon", ""))}});
          break;
        }
      }
      return json_response(200, json{{"unlocked", fresh}});
    });
  });

  const auto icons = state.data_dir / "achievements" / "icons";
  // icons is captured by value because the local is gone by the time a request arrives.
  ctx.router.add("GET", "/api/achievement-icons/{name}", [icons](Request& req) {
    const std::string name = req.param("name");
    const bool png = name.size() > 4 && name.ends_with(".png");
    std::ifstream in(icons / name, std::ios::binary);
    if (!is_plain_name(name) || !png || !in) return error_response(404, "Imagem não encontrada");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Response{200, "image/png", std::move(bytes), {}};
  });
}

}  // namespace devserver
