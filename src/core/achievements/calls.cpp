#include "core/achievements/calls.h"

#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/achievements/bounds.h"
#include "core/achievements/stored.h"

namespace halvolauncher::core::achievements {

namespace {

base::Result<std::string> game_path(std::string_view prefix, std::string_view game_id,
                                    std::string_view suffix) {
  auto segment = base::encoding::id_segment(game_id);
  if (!segment) return std::unexpected(segment.error());
  return std::string(prefix) + *segment + std::string(suffix);
}

template <class T>
base::Result<T> answer_of(base::Result<http::Response> sent, const auth::CallTexts& call_texts) {
  if (!sent) return std::unexpected(sent.error());
  auto value = auth::read_answer<T>(*sent, call_texts);
  // The texts are cut to their records' bounds (core/achievements/bounds.h) as they are read.
  if constexpr (requires { bound_texts(*value); })
    if (value) bound_texts(*value);
  return value;
}

}  // namespace

base::Error error_from_response(const http::Response& response) {
  return auth::refusal(response, texts::achievements);
}

base::Result<GameAchievements> fetch_game_achievements(const auth::AuthClient& client,
                                                       std::string_view token,
                                                       std::string_view game_id) {
  auto path = game_path("/api/apps", game_id, "/achievements");
  if (!path) return std::unexpected(path.error());
  auth::Call call{"GET",        *path,        std::string(token),
                  std::nullopt, std::nullopt, kAchievementsMaxBytes};
  call.list_bounds = kAchievementsBounds;
  return answer_of<GameAchievements>(client.send(call, texts::kNoConnection), texts::achievements);
}

base::Result<PlayerStats> fetch_player_stats(const auth::AuthClient& client, std::string_view token,
                                             std::string_view game_id) {
  auto path = game_path("/api/stats", game_id, "");
  if (!path) return std::unexpected(path.error());
  auth::Call call{"GET", *path, std::string(token), std::nullopt, std::nullopt, kStatsMaxBytes};
  return answer_of<PlayerStats>(client.send(call, texts::kNoConnection), texts::stats);
}

base::Result<std::vector<UnlockedAchievement>> store_stats(
    const auth::AuthClient& client, std::string_view token, std::string_view game_id,
    const std::vector<std::string>& achievements, const std::map<std::string, double>& stats) {
  if (achievements.size() > kMaxStoredAchievements || stats.size() > kMaxStoredStats)
    return base::fail(std::string(texts::kBatchTooLarge));
  auto path = game_path("/api/stats", game_id, "");
  if (!path) return std::unexpected(path.error());
  nlohmann::json names = nlohmann::json::array();
  for (const auto& name : achievements) names.push_back(name);
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [name, value] : stats) values[name] = value;
  auth::Call call{"POST",
                  *path,
                  std::string(token),
                  nlohmann::json{{"achievements", std::move(names)}, {"stats", std::move(values)}},
                  std::nullopt,
                  kStatsMaxBytes};
  auto stored = answer_of<Stored>(client.send(call, texts::kNoConnection), texts::stats);
  if (!stored) return std::unexpected(stored.error());
  return std::move(stored->unlocked);
}

}  // namespace halvolauncher::core::achievements
