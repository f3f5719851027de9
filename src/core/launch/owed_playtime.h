#pragma once

// Playtime reports owed to the backend: each one is written down at the game's end, before its
// request, as "<local data>/halvolauncher/halvolauncher/data/playtime/<user>/<random>.owed"
// (the game id and the seconds, one a line), and removed once the backend took it, so that a
// report refused (the session ended meanwhile) or never answered is made at that account's next
// sign-in. The user's folder is never passed through a link. Blocking file work; any thread;
// nothing here logs.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/ids.h"

namespace halvolauncher::core::launch::owed_playtime {

// The most reports kept per user; past it a new one is refused (the oldest are the owed ones).
inline constexpr std::size_t kMaxOwed = 256;

struct Owed {
  std::filesystem::path file;
  GameId game_id;
  std::uint64_t seconds = 0;
};

// Writes the report down (through a temporary file renamed in place); its file.
base::Result<std::filesystem::path> keep(std::string_view user_id, const GameId& game_id,
                                         std::uint64_t seconds);
// Removes a kept report; errors are ignored.
void forget(const std::filesystem::path& file);
// The user's kept reports, in file-name order; a file that is not one is skipped.
std::vector<Owed> load(std::string_view user_id);

}  // namespace halvolauncher::core::launch::owed_playtime
