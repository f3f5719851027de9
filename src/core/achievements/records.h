#pragma once

// The achievements and stats records the backend answers, read with the shared record rules
// (unknown keys skipped, null only where a field is optional). Plain values. The store's answer,
// Stored with UnlockedAchievement, is in core/achievements/stored.h.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/achievements/stored.h"

namespace halvolauncher::core::achievements {

// One achievement of a game as the signed-in user sees it.
struct AchievementView {
  std::string api_name;
  std::string display_name;
  std::string description;
  std::string icon_url;
  std::string icon_locked_url;
  std::optional<std::string> unlocked_at;  // RFC 3339; none: locked
  double global_percent = 0;               // share of players holding it, in percent

  bool operator==(const AchievementView&) const = default;

  static constexpr auto json_record() {
    using S = AchievementView;
    namespace j = base::json;
    return j::record<S>("AchievementView", j::field("api_name", &S::api_name),
                        j::field("display_name", &S::display_name),
                        j::field("description", &S::description).defaulted(),
                        j::field("icon_url", &S::icon_url).defaulted(),
                        j::field("icon_locked_url", &S::icon_locked_url).defaulted(),
                        j::field("unlocked_at", &S::unlocked_at),
                        j::field("global_percent", &S::global_percent).defaulted())
        .array_min(2);
  }
};

// The answer of the achievements call.
struct GameAchievements {
  std::uint64_t total = 0;
  std::optional<std::uint64_t> unlocked;  // none: the backend did not count
  std::vector<AchievementView> achievements;

  bool operator==(const GameAchievements&) const = default;

  static constexpr auto json_record() {
    using S = GameAchievements;
    namespace j = base::json;
    return j::record<S>("GameAchievements", j::field("total", &S::total),
                        j::field("unlocked", &S::unlocked),
                        j::field("achievements", &S::achievements));
  }
};

// The answer of the stats read.
struct PlayerStats {
  std::map<std::string, double> stats;
  std::vector<std::string> achievements;  // api names the player holds

  bool operator==(const PlayerStats&) const = default;

  static constexpr auto json_record() {
    using S = PlayerStats;
    namespace j = base::json;
    return j::record<S>("PlayerStats", j::field("stats", &S::stats).defaulted(),
                        j::field("achievements", &S::achievements).defaulted())
        .array_min(0);
  }
};

}  // namespace halvolauncher::core::achievements
