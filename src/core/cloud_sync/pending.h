#pragma once

// Uploads that could not be made (the backend was down, the session was gone): kept per user and
// game as "<local data>/halvolauncher/halvolauncher/data/cloud/<user>/<game>.pending", beside the
// game's sync state, so that a restart keeps them. The file holds the game id; its name the
// game id's safe name. The upload itself always starts over from the status call, so the
// record names only what is owed, never what to send.
//
// The user's folder is never passed through a link (user_folder). A file at a record's name that
// is not one is logged and kept aside. Blocking file work; any thread.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/ids.h"

namespace halvolauncher::core::cloud_sync {

// The longest game id a record holds; a longer file is not a record.
inline constexpr std::size_t kMaxPendingBytes = 256;

// None without the program's folders.
std::optional<std::filesystem::path> pending_path(std::string_view user_id,
                                                  std::string_view game_id);

// Writes the record (through a temporary file renamed over it); an unusable game id is refused.
base::Status mark_pending(std::string_view user_id, const GameId& game_id);
// Removes the record; a missing one is no error. Errors are ignored.
void clear_pending(std::string_view user_id, const GameId& game_id);
bool is_pending(std::string_view user_id, const GameId& game_id);

// The games the user owes an upload of, in file-name order. A file that is not a regular file
// (a link, a folder, a FIFO), is longer than kMaxPendingBytes, holds no usable game id (one path
// component of letters, digits, ".", "_" and "-") or whose game id does not give its name is
// logged and renamed aside ("<name>.refused"). A link at the user's folder reads none (logged).
std::vector<GameId> pending_games(std::string_view user_id);

}  // namespace halvolauncher::core::cloud_sync
