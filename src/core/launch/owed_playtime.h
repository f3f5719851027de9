#pragma once

// Playtime reports owed to the backend: each one is written down at the game's end, before its
// request, as "<local data>/halvolauncher/halvolauncher/data/playtime/<user>/<random>.owed"
// (the game id and the seconds, one a line), and removed once the backend took it, so that a
// report refused (the session ended meanwhile) or never answered is made at that account's next
// sign-in. The user's folder is never passed through a link. Blocking file work; any thread;
// nothing here logs.

#include <cstdint>
#include <filesystem>
#include <string>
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

// The game each launch started, whichever game and whoever is signed in, written as soon as its
// process runs and removed once its end work has kept what it owes, so that a launcher started
// while it still runs (the earlier one was killed, or quit) knows it:
// "<local data>/halvolauncher/halvolauncher/data/running/<user>/<game>.running" holding the game
// id, "<pid> <start token>" (platform::process::start_token), the start's Unix seconds, the
// game's app id and its title (at most kMaxRunningTitleChars characters, no line breaks), one a
// line. <user> is the launching account whose playtime report it owes (an online launch), or
// kNoAccount (offline or signed out: no report owed). One record per account and game.
inline constexpr std::string_view kNoAccount = "_";
// The most records read per account.
inline constexpr std::size_t kMaxRunningPerUser = 256;
inline constexpr std::size_t kMaxRunningTitleChars = 128;

struct Running {
  std::filesystem::path file;
  std::string user;  // the account folder's name; kNoAccount for none
  GameId game_id;
  int pid = 0;
  std::string start;
  std::int64_t started_unix = 0;
  std::uint64_t app_id = 0;
  std::string title;
};

// The wall clock in Unix seconds, as a record's start time holds it.
std::int64_t unix_now();

// Writes the record (through a temporary file renamed in place); empty `user_id`: kNoAccount.
// An unusable game id, pid or start token is refused; the title is cut to its bound, its line
// breaks and control characters left out.
base::Result<std::filesystem::path> keep_running(std::string_view user_id, const GameId& game_id,
                                                 int pid, std::string_view start,
                                                 std::int64_t started_unix,
                                                 std::uint64_t app_id = 0,
                                                 std::string_view title = {});
// Every account's records (at most `max_users` accounts, in name order), never through a link; a
// file that is not a record is skipped.
std::vector<Running> load_running(std::size_t max_users);

}  // namespace halvolauncher::core::launch::owed_playtime
