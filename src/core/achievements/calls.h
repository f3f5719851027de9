#pragma once

// The achievements and stats calls of the signed-in user for one game. Each sends the bearer
// token, places the game id as one encoded path segment, and returns its record or an error
// whose sentence is one of the texts below, or the backend's own `error` text. Blocking: call
// from the blocking pool. Nothing is logged or retried.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/achievements/records.h"
#include "core/auth/client.h"
#include "core/http.h"

namespace halvolauncher::core::achievements {

// Answer caps: a game's achievement definitions (about 400 bytes each: 4 MiB holds some 10,000),
// and a player's stats and unlocks.
inline constexpr std::uint64_t kAchievementsMaxBytes = 4ull << 20;
// The definitions are read within their records' bounds (core/bounded_answer.h): at most 10,000
// of at most 6 KiB with their texts at their bounds (core/achievements/bounds.h).
inline constexpr http::ListBounds kAchievementsBounds = http::list_bounds(10000, 6ull << 10);
inline constexpr std::uint64_t kStatsMaxBytes = 1ull << 20;

namespace texts {
inline constexpr std::string_view kNoConnection = "Sem conexão com a API";
inline constexpr std::string_view kInvalidAchievements = "Resposta inválida de conquistas";
inline constexpr std::string_view kInvalidStats = "Resposta inválida de estatísticas";
inline constexpr std::string_view kBatchTooLarge = "Lote de estatísticas grande demais";
inline constexpr auth::CallTexts achievements{kNoConnection, kInvalidAchievements, "Erro HTTP ",
                                              ""};
inline constexpr auth::CallTexts stats{kNoConnection, kInvalidStats, "Erro HTTP ", ""};
}  // namespace texts

// The largest store that is sent: more names or more stats fail with kBatchTooLarge.
inline constexpr std::size_t kMaxStoredAchievements = 500;
inline constexpr std::size_t kMaxStoredStats = 200;

// GET /api/apps/<game>/achievements.
base::Result<GameAchievements> fetch_game_achievements(const auth::AuthClient& client,
                                                       std::string_view token,
                                                       std::string_view game_id);

// GET /api/stats/<game>.
base::Result<PlayerStats> fetch_player_stats(const auth::AuthClient& client, std::string_view token,
                                             std::string_view game_id);

// POST /api/stats/<game> {"achievements": [...], "stats": {...}}: the achievements this store
// unlocked for the first time, in the backend's order. An oversized batch fails before sending.
base::Result<std::vector<UnlockedAchievement>> store_stats(
    const auth::AuthClient& client, std::string_view token, std::string_view game_id,
    const std::vector<std::string>& achievements, const std::map<std::string, double>& stats);

// The error of an answer whose status is outside 200-299: the body's string `error` member,
// else "Erro HTTP " and the status text ("404 Not Found"). No cause.
base::Error error_from_response(const http::Response& response);

}  // namespace halvolauncher::core::achievements
