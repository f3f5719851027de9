/*
 * Remembers on disk that a game's upload is still owed, together with what that upload needs: the
 * process of the session, the cloud rules, and copies of the save files. All of it lies beside the
 * game's state file in the user's cloud folder, under names made from the game id and an
 * extension. Functions that take a user id check that folder with user_folder before they read,
 * write or remove anything. users_with_records and pending_games find what is owed; owed_process,
 * kept_rules and owed_files then give the details for one game. The record, the rules and the
 * copies are separate, and clearing the record leaves the others in place.
 */
#include "core/cloud_sync/pending.h"

#include <algorithm>
#include <system_error>

#include "base/json.h"
#include "base/text.h"
#include "core/cloud_sync/local.h"
#include "core/config/library.h"
#include "core/logging/logging.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/no_follow.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::cloud_sync {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPendingExtension = ".pending";

constexpr logging::Logger kLog{"halvolauncher::core::cloud_sync"};

// A record as read from disk. process is empty both when the record names none and when its
// process line does not read.
struct Record {
  GameId game;
  std::optional<OwedProcess> process;
};

// "<pid> <start token>"; none when it does not read.
std::optional<OwedProcess> read_process(std::string_view line) {
  const auto space = line.find(' ');
  // At most nine digits before the space: 999999999 still fits an int, so stoi below cannot
  // overflow. An empty number, on which stoi would throw, is refused here as well.
  if (space == std::string_view::npos || space == 0 || space > 9) return std::nullopt;
  const std::string_view pid = line.substr(0, space);
  const std::string_view start = line.substr(space + 1);
  if (!std::ranges::all_of(pid, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // The rest of the line is the token, so a second space makes the line unreadable. "4321 ab:17"
  // gives process 4321 with the token "ab:17".
  if (start.empty() || start.size() > 80 || !std::ranges::all_of(start, [](char c) {
        return base::text::is_ascii_alnum(c) || c == '-' || c == ':';
      }))
    return std::nullopt;
  const int value = std::stoi(std::string(pid));
  if (value <= 0) return std::nullopt;
  return OwedProcess{value, std::string(start)};
}

// The record at `file`, or why the file there is not one (missing: none). A process line that
// does not read names no process.
base::Result<std::optional<Record>> read_record(const fs::path& file) {
  auto text = platform::whole_file::read(file, kMaxPendingRecordBytes);
  if (!text) {
    if (text.error().kind == platform::whole_file::Failure::missing) return std::nullopt;
    return std::unexpected(std::move(text.error().error));
  }
  std::string id = *text;
  std::optional<OwedProcess> process;
  // Without a line break the whole text is the game id and no process is named. "g1\n4321 ab:17\n"
  // gives the id "g1" and the process line "4321 ab:17".
  if (const auto eol = text->find('\n'); eol != std::string::npos) {
    id = text->substr(0, eol);
    std::string_view line = std::string_view(*text).substr(eol + 1);
    if (line.ends_with('\n')) line.remove_suffix(1);
    process = read_process(line);
  }
  if (id.empty() || id.size() > kMaxPendingBytes || !config::is_safe_game_id(id))
    return base::fail("not a pending upload record: no usable game id");
  // The name must follow from the id inside, so a record copied to another game's name is refused.
  // "g1" belongs in "g1.pending".
  if (safe_name(id) + std::string(kPendingExtension) != file.filename().string())
    return base::fail("not a pending upload record: its game id does not give its name");
  return std::optional<Record>(Record{GameId(std::move(id)), std::move(process)});
}

// A file at a record's name that is not one goes aside (renamed, never followed or deleted) so
// that it is neither read again nor lost: to "<name>.refused", or "<name>.refused-2", ... when
// that is taken (never replacing what stands there). False when no name was free.
constexpr int kMaxAsideNames = 100;
bool keep_aside(const fs::path& file) {
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    // "g1.pending" becomes "g1.pending.refused", then "g1.pending.refused-2". The extension is no
    // longer ".pending", so pending_games does not collect the file again.
    const fs::path aside = file.parent_path() / (file.filename().string() + ".refused" +
                                                 (n == 1 ? "" : "-" + std::to_string(n)));
    auto moved = platform::no_follow::rename_no_replace(file, aside);
    // An error of the rename ends the search; only a name already taken leads on to the next
    // number.
    if (!moved) return false;
    if (*moved) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> pending_path(std::string_view user_id, std::string_view game_id) {
  auto state = state_path(user_id, game_id);
  if (!state) return std::nullopt;
  return state->parent_path() / (safe_name(game_id) + std::string(kPendingExtension));
}

// Replaces an earlier record of the game, including the process it named. Success means that the
// record is in place under its final name.
base::Status mark_pending(std::string_view user_id, const GameId& game_id,
                          const std::optional<OwedProcess>& process) {
  // The same tests as in read_record, so a record is not written that would later be refused for
  // its id.
  if (game_id.str().size() > kMaxPendingBytes || !config::is_safe_game_id(game_id.str()))
    return base::fail("pending upload not recorded: unusable game id");
  auto file = pending_path(user_id, game_id.str());
  if (!file) return base::fail("pending upload not recorded: no data folder");
  if (auto folder = user_folder(user_id, true); !folder)
    return base::fail("pending upload not recorded", folder.error());
  std::string text = game_id.str();
  // The line is tried with the reader before it is written. A process that would not read back is
  // left out, and the upload is still recorded as owed.
  if (process && read_process(std::to_string(process->pid) + " " + process->start))
    text += "\n" + std::to_string(process->pid) + " " + process->start + "\n";
  // A leftover "g1.pending.tmp" from an interrupted write has the extension ".tmp", so
  // pending_games passes over it.
  return platform::atomic_file::write_atomic(
      *file, text, 0600, {.temp_name = file->filename().string() + ".tmp", .before_rename = {}});
}

// None does not mean that nothing is owed: a record without a process gives the same answer.
// is_pending tells the two apart.
std::optional<OwedProcess> owed_process(std::string_view user_id, const GameId& game_id) {
  auto file = pending_path(user_id, game_id.str());
  if (!file || !user_folder(user_id, false)) return std::nullopt;
  auto held = read_record(*file);
  // File names keep only the safe characters of an id, so the full id inside the record decides
  // whether it is this game's.
  if (!held || !*held || (*held)->game != game_id) return std::nullopt;
  return (*held)->process;
}

// Does not read the record first. A missing file is no error, and a failed removal is not
// reported; the upload then still counts as pending.
void clear_pending(std::string_view user_id, const GameId& game_id) {
  if (!user_folder(user_id, false)) return;
  if (auto file = pending_path(user_id, game_id.str())) {
    std::error_code ec;
    fs::remove(*file, ec);
  }
}

bool is_pending(std::string_view user_id, const GameId& game_id) {
  auto file = pending_path(user_id, game_id.str());
  if (!file || !user_folder(user_id, false)) return false;
  auto held = read_record(*file);
  return held && *held && (*held)->game == game_id;
}

// Returns the games with a readable record, in the order of their file names. This call also
// changes the folder: files refused as records are renamed aside.
std::vector<GameId> pending_games(std::string_view user_id) {
  std::vector<GameId> games;
  auto folder = user_folder(user_id, false);
  if (!folder) {
    kLog.warn("Pending cloud save uploads not read: " + folder.error().chain());
    return games;
  }
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return games;
  // The paths are collected before any is read, because keep_aside renames files in this folder
  // and that should not happen while it is being listed.
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == kPendingExtension) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  // One log line for every record refused in this read, naming the first.
  std::size_t refused = 0;
  // Counts refused files that could not be renamed. They keep their names and are refused again at
  // the next call.
  std::size_t stuck = 0;
  std::optional<std::pair<fs::path, base::Error>> first;
  for (const auto& file : files) {
    auto game = read_record(file);
    if (!game) {
      ++refused;
      if (!keep_aside(file)) ++stuck;
      if (!first) first.emplace(file, std::move(game.error()));
    } else if (*game) {
      // A file that vanished between the listing and the read gives an empty value and is passed
      // over, not counted as refused.
      games.push_back(std::move((*game)->game));
    }
  }
  if (first)
    kLog.warn("A pending cloud save upload record is not one; kept aside: " + first->second.chain(),
              {{"file", first->first}, {"refused", refused}, {"not_moved", stuck}});
  return games;
}

// Returns folder names, which are user ids after safe_name. They can be passed on as user ids,
// since safe_name leaves such a name unchanged. A folder counts because it exists; whether it
// holds a record is not looked at.
std::vector<std::string> users_with_records(std::size_t limit) {
  std::vector<std::string> users;
  auto dirs = platform::dirs::program();
  if (!dirs) return users;
  // The "cloud" folder itself is never followed through a link.
  if (!platform::no_follow::no_link_at(dirs->data_dir, "cloud")) return users;
  std::error_code ec;
  fs::directory_iterator it(dirs->data_dir / "cloud", ec);
  if (ec) return users;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // A name that safe_name would change is not one that a user id leads to, so it is not a user's
    // folder.
    if (name.empty() || name != safe_name(name)) continue;
    // The link test is needed because is_directory follows links and would accept a link to a
    // folder.
    if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
    users.push_back(name);
  }
  std::sort(users.begin(), users.end());
  // Cut after sorting, so the same users are kept whatever order the disk lists them in: with a
  // limit of 2, c, a, b gives a, b.
  if (users.size() > limit) users.resize(limit);
  return users;
}

namespace {

// safe_name drops dots, so "g1.rules.json" cannot be the state file of some other game.
constexpr std::string_view kRulesExtension = ".rules.json";
// Names a folder, not a file: it holds the numbered copies and the manifest.
constexpr std::string_view kOwedExtension = ".owed";
constexpr std::string_view kManifest = "manifest.json";
constexpr std::uint64_t kMaxRulesBytes = 1 << 20;

// Gives the path only. The folder need not exist, and the caller has to check it with user_folder.
std::optional<fs::path> beside_state(std::string_view user_id, const GameId& game_id,
                                     std::string_view extension) {
  auto state = state_path(user_id, game_id.str());
  if (!state) return std::nullopt;
  return state->parent_path() / (safe_name(game_id.str()) + std::string(extension));
}

// One manifest line: the save key, the name of its copy in the ".owed" folder, and the hash and
// size of that copy.
struct OwedEntry {
  std::string key;
  std::string file;
  std::string sha256;
  std::uint64_t size = 0;
  static constexpr auto json_record() {
    using S = OwedEntry;
    namespace j = base::json;
    return j::record<S>("OwedFile", j::field("key", &S::key), j::field("file", &S::file),
                        j::field("sha256", &S::sha256), j::field("size", &S::size));
  }
};

// Copies are named by plain numbers. Accepting digits alone keeps a manifest entry to a single
// name inside the folder, with no "/" or "..".
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

base::Status keep_rules(std::string_view user_id, const GameId& game_id,
                        const std::vector<CloudRule>& rules) {
  auto file = beside_state(user_id, game_id, kRulesExtension);
  if (!file) return base::fail("cloud rules not kept: no data folder");
  if (auto folder = user_folder(user_id, true); !folder)
    return base::fail("cloud rules not kept", folder.error());
  auto text = base::json::write_compact(rules);
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::atomic_file::write_atomic(
      *file, *text, 0600, {.temp_name = file->filename().string() + ".tmp", .before_rename = {}});
}

// None stands for missing, too large and malformed alike. A kept empty list comes back as an empty
// list, which is a different answer.
std::optional<std::vector<CloudRule>> kept_rules(std::string_view user_id, const GameId& game_id) {
  auto file = beside_state(user_id, game_id, kRulesExtension);
  if (!file || !user_folder(user_id, false)) return std::nullopt;
  auto text = platform::whole_file::read(*file, kMaxRulesBytes);
  if (!text) return std::nullopt;
  auto rules = base::json::read<std::vector<CloudRule>>(*text);
  if (!rules) return std::nullopt;
  return std::move(*rules);
}

// Copies the current save files so that they can be uploaded later even if the originals change.
// The copy is built under a temporary name and takes the final one when complete, so an error
// while copying leaves the earlier copy untouched.
base::Status keep_owed_files(std::string_view user_id, const GameId& game_id,
                             const std::vector<CloudRule>& rules, const fs::path& install_dir) {
  auto folder = user_folder(user_id, true);
  if (!folder) return base::fail("saves not kept", folder.error());
  auto owed = beside_state(user_id, game_id, kOwedExtension);
  if (!owed) return base::fail("saves not kept: no data folder");
  const LocalIndex scan = scan_local_files(rules, install_dir);
  if (scan.files.size() > kMaxOwedFiles) return base::fail("saves not kept: too many files");
  const fs::path fresh = owed->string() + ".tmp";
  const fs::path old = owed->string() + ".old";
  std::error_code ec;
  // An earlier call that failed may have left its partial copy here. If it cannot be removed,
  // create_directory returns false and the call fails instead of mixing two copies.
  fs::remove_all(fresh, ec);
  if (!fs::create_directory(fresh, ec) || ec)
    return base::fail("saves not kept: cannot create " + fresh.string(), ec.message());
  std::vector<OwedEntry> entries;
  std::uint64_t total = 0;
  std::size_t n = 0;
  for (const auto& [key, file] : scan.files) {
    // Adds the sizes seen by the scan and stops before reading the file that passes the limit. The
    // read has its own bound, since a file can have grown since the scan.
    total += file.size;
    if (total > kMaxOwedBytes) return base::fail("saves not kept: too large");
    auto bytes = platform::whole_file::read_text(file.path, kMaxOwedBytes);
    if (!bytes)
      return base::fail("saves not kept: cannot read " + file.path.string(), bytes.error());
    // Keys contain "/", so they cannot serve as file names. The first key, say "0/a.dat", is
    // stored as "0", the next as "1", and the manifest leads back to the keys.
    const std::string name = std::to_string(n++);
    if (auto w = platform::atomic_file::write_atomic(fresh / name, *bytes, 0600); !w)
      return base::fail("saves not kept", w.error());
    // Hash and size are taken from the bytes just copied, not from the scan, so the manifest
    // describes the copy even when the file changed in between.
    entries.push_back({key, name, sha256_hex(*bytes), bytes->size()});
  }
  auto manifest = base::json::write_compact(entries);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  if (auto w = platform::atomic_file::write_atomic(fresh / std::string(kManifest), *manifest, 0600);
      !w)
    return base::fail("saves not kept", w.error());
  // The new copy takes the old one's place; a crash in between leaves one of the two whole.
  fs::remove_all(old, ec);
  // Looks at the entry itself, so whatever has this name, even a link, is moved out of the way.
  if (fs::symlink_status(*owed, ec).type() != fs::file_type::not_found) {
    // A folder can be renamed onto another only when that one is empty, which is why the old copy
    // was removed first.
    fs::rename(*owed, old, ec);
    if (ec) return base::fail("saves not kept: cannot replace " + owed->string(), ec.message());
  }
  fs::rename(fresh, *owed, ec);
  if (ec) return base::fail("saves not kept: cannot rename " + fresh.string(), ec.message());
  // A failure here does not matter to the result: the new copy is in place, and the next call
  // removes the leftover first.
  fs::remove_all(old, ec);
  return {};
}

// Gives the kept copies in the form of a scan: original keys, but paths into the ".owed" folder.
// walked_rules stays empty, so locally_absent reports no key as deleted on the strength of this
// index.
std::optional<LocalIndex> owed_files(std::string_view user_id, const GameId& game_id) {
  auto owed = beside_state(user_id, game_id, kOwedExtension);
  if (!owed || !user_folder(user_id, false)) return std::nullopt;
  std::error_code ec;
  if (fs::symlink_status(*owed, ec).type() != fs::file_type::directory) return std::nullopt;
  auto text = platform::whole_file::read(*owed / std::string(kManifest), kStateMaxBytes);
  if (!text) {
    // No manifest is an ordinary case and is not logged.
    if (text.error().kind != platform::whole_file::Failure::missing)
      kLog.warn("Kept saves of an owed upload not read: " + text.error().error.chain(),
                {{"game_id", game_id.str()}});
    return std::nullopt;
  }
  auto entries = base::json::read<std::vector<OwedEntry>>(*text);
  if (!entries || entries->size() > kMaxOwedFiles) {
    kLog.warn("Kept saves of an owed upload not read: the manifest does not read",
              {{"game_id", game_id.str()}});
    return std::nullopt;
  }
  LocalIndex index;
  for (const auto& e : *entries) {
    // One bad entry refuses the whole set, so a caller does not get a part of the saves as if it
    // were all of them.
    if (!all_digits(e.file) || e.key.empty()) {
      kLog.warn("Kept saves of an owed upload not read: the manifest names an unknown file",
                {{"game_id", game_id.str()}});
      return std::nullopt;
    }
    const fs::path file = *owed / e.file;
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular) {
      kLog.warn("Kept saves of an owed upload not read: a kept file is missing",
                {{"game_id", game_id.str()}});
      return std::nullopt;
    }
    // The hash comes from the manifest and is not computed again. The manifest holds no file time,
    // so modified is the time of this call. If a key occurs twice, the later entry wins.
    index.files[e.key] = LocalFile{file, e.sha256, e.size, UtcTime::now()};
  }
  return index;
}

// Reads the manifest alone, without looking at the copies. An empty map means that no kept saves
// were found; an error means that something is there but cannot be used, a difference owed_files
// does not make.
base::Result<std::map<std::string, std::string>> owed_hashes(std::string_view user_id,
                                                             const GameId& game_id) {
  std::map<std::string, std::string> out;
  auto owed = beside_state(user_id, game_id, kOwedExtension);
  if (!owed || !user_folder(user_id, false)) return out;
  std::error_code ec;
  const auto kind = fs::symlink_status(*owed, ec).type();
  if (kind == fs::file_type::not_found) return out;
  if (kind != fs::file_type::directory) return base::fail("kept saves: not a folder");
  auto text = platform::whole_file::read(*owed / std::string(kManifest), kStateMaxBytes);
  if (!text) {
    // A folder without a manifest counts as nothing kept, as it does in owed_files.
    if (text.error().kind == platform::whole_file::Failure::missing) return out;
    return base::fail("kept saves: the manifest does not read", text.error().error);
  }
  auto entries = base::json::read<std::vector<OwedEntry>>(*text);
  if (!entries) return base::fail("kept saves: the manifest does not read", entries.error());
  if (entries->size() > kMaxOwedFiles) return base::fail("kept saves: too many files");
  for (auto& e : *entries) {
    if (e.key.empty()) return base::fail("kept saves: the manifest names an empty key");
    // A repeated key takes the later hash, the same choice as in owed_files.
    out.insert_or_assign(std::move(e.key), std::move(e.sha256));
  }
  return out;
}

// Removes the finished copy only; a leftover ".tmp" or ".old" folder stays until the next
// keep_owed_files. Errors are not reported, and having nothing to remove is fine.
void clear_owed_files(std::string_view user_id, const GameId& game_id) {
  if (!user_folder(user_id, false)) return;
  if (auto owed = beside_state(user_id, game_id, kOwedExtension)) {
    std::error_code ec;
    fs::remove_all(*owed, ec);
  }
}

}  // namespace halvolauncher::core::cloud_sync
