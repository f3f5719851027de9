#pragma once

// Uploads that could not be made (the backend was down, the session was gone): kept per user and
// game as "<local data>/halvolauncher/halvolauncher/data/cloud/<user>/<game>.pending", beside the
// game's sync state, so that a restart keeps them. The file holds the game id (its name is the
// game id's safe name), and while the game runs a second line naming its process: "<pid>
// <start token>" (platform::process::start_token), so that a launcher started while that game
// still runs knows it. What is owed is kept beside it: at a game's end the files its cloud rules
// name (the rules the last download read, kept as "<game>.rules.json") are copied, as they are
// then, into "<game>.owed/" with their hashes ("manifest.json", written last; the folder is put
// in place by a rename), so that the owed upload sends exactly those, whatever the game's shared
// folder holds by then and whoever plays it meanwhile.
//
// The user's folder is never passed through a link (user_folder). A file at a record's name that
// is not one is logged and kept aside. Blocking file work; any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/cloud_sync/local.h"
#include "core/cloud_sync/records.h"
#include "core/ids.h"

namespace halvolauncher::core::cloud_sync {

// The longest game id a record holds; a longer game id is not a record's.
inline constexpr std::size_t kMaxPendingBytes = 256;
// The longest record (its game id and its process); a longer file is not a record.
inline constexpr std::size_t kMaxPendingRecordBytes = kMaxPendingBytes + 128;

// The process of a game whose upload is owed while it runs: its pid and its start token.
struct OwedProcess {
  int pid = 0;
  std::string start;
  bool operator==(const OwedProcess&) const = default;
};

// None without the program's folders.
std::optional<std::filesystem::path> pending_path(std::string_view user_id,
                                                  std::string_view game_id);

// Writes the record (through a temporary file renamed over it), naming `process` when given (a
// game that runs); an unusable game id is refused, an unusable process is not written.
base::Status mark_pending(std::string_view user_id, const GameId& game_id,
                          const std::optional<OwedProcess>& process = std::nullopt);
// The process the record names; none without a record or a process line that reads.
std::optional<OwedProcess> owed_process(std::string_view user_id, const GameId& game_id);
// Removes the record; a missing one is no error. Errors are ignored.
void clear_pending(std::string_view user_id, const GameId& game_id);
bool is_pending(std::string_view user_id, const GameId& game_id);

// The games the user owes an upload of, in file-name order. A file that is not a regular file
// (a link, a folder, a FIFO), is longer than kMaxPendingRecordBytes, holds no usable game id (one
// path component of letters, digits, ".", "_" and "-") or whose game id does not give its name is
// logged and renamed aside ("<name>.refused"). A link at the user's folder reads none (logged).
std::vector<GameId> pending_games(std::string_view user_id);

// The users whose cloud folders hold records (folder names that are safe names, never a link),
// at most `limit`, in name order.
std::vector<std::string> users_with_records(std::size_t limit);

// The game's cloud rules, as the account's last status call gave them (replaced atomically).
base::Status keep_rules(std::string_view user_id, const GameId& game_id,
                        const std::vector<CloudRule>& rules);
// None when none were kept or the file does not read.
std::optional<std::vector<CloudRule>> kept_rules(std::string_view user_id, const GameId& game_id);

// The most files, and bytes in all, kept for one owed upload.
inline constexpr std::size_t kMaxOwedFiles = 4096;
inline constexpr std::uint64_t kMaxOwedBytes = 1ull << 30;

// Copies the files that `rules` name under `install_dir`, as they are now, into the account's
// owed folder of the game, replacing what it held; an error (the data folder read-only or full,
// past the bounds) leaves the earlier copy as it was.
base::Status keep_owed_files(std::string_view user_id, const GameId& game_id,
                             const std::vector<CloudRule>& rules,
                             const std::filesystem::path& install_dir);
// The kept files as a scan of them (paths inside the owed folder); none when none are kept. A
// manifest that does not read, or names a file that is not there, is logged and reads none.
std::optional<LocalIndex> owed_files(std::string_view user_id, const GameId& game_id);
// The key -> sha256 of the files kept for the account's owed upload of the game, read from the
// manifest alone (at most kStateMaxBytes and kMaxOwedFiles entries); empty when none are kept.
// A manifest that does not read is an error. Nothing is logged.
base::Result<std::map<std::string, std::string>> owed_hashes(std::string_view user_id,
                                                             const GameId& game_id);
// Removes the owed folder; errors are ignored.
void clear_owed_files(std::string_view user_id, const GameId& game_id);

}  // namespace halvolauncher::core::cloud_sync
