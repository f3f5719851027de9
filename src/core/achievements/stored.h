#pragma once

// The answer of the stats store call: the achievements that the stored values unlocked for the
// first time, in the backend's order. Plain values: copy them freely between threads.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace halvolauncher::core::achievements {

// An achievement that a store of stats has just unlocked.
struct UnlockedAchievement {
  std::string api_name;
  std::string display_name;
  std::string description;
  std::string icon_url;

  bool operator==(const UnlockedAchievement&) const = default;

  static constexpr auto json_record() {
    using S = UnlockedAchievement;
    namespace j = base::json;
    return j::record<S>("UnlockedAchievement", j::field("api_name", &S::api_name),
                        j::field("display_name", &S::display_name),
                        j::field("description", &S::description).defaulted(),
                        j::field("icon_url", &S::icon_url).defaulted())
        .array_min(2);
  }
};

struct Stored {
  std::vector<UnlockedAchievement> unlocked;

  bool operator==(const Stored&) const = default;

  static constexpr auto json_record() {
    namespace j = base::json;
    return j::record<Stored>("Stored", j::field("unlocked", &Stored::unlocked)).array_min(1);
  }
};

// Reads one Stored answer (exactly one JSON value; white space may surround it).
base::Result<Stored> read_stored(std::string_view text);

}  // namespace halvolauncher::core::achievements
