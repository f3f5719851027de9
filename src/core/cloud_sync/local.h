#pragma once

// The local half of cloud saves: rules to folders on this computer, the scan that finds and
// hashes save files, save keys back to local paths (and whether a cloud copy may be written
// there), the per-user-and-game state of the last sync, and the conflict-backup folder.
//
// A save key is the rule index in decimal, "/", and the file's path below the rule's folder
// with "/" between components ("0/saves/profile.dat").
//
// Rules apply on this platform when their "os" is "linux" or "all". Root keywords map to the
// XDG folders: "home" the home folder, "documents" XDG_DOCUMENTS_DIR (else ~/Documents),
// "appdata" and "xdg_config" the configuration folder ($XDG_CONFIG_HOME), "localappdata" and
// "xdg_data" the data folder ($XDG_DATA_HOME), "gamedir" the game's install folder.
//
// Nothing here logs. Blocking file work; any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/cloud_sync/records.h"

namespace halvolauncher::core::cloud_sync {

using std::filesystem::path;

inline constexpr std::string_view kPlatformOs = "linux";
inline constexpr std::size_t kMaxRulePathBytes = 400;
inline constexpr std::size_t kMaxDepth = 16;

// The folders the root keywords name; none where a folder cannot be determined.
struct KnownFolders {
  std::optional<path> home;
  std::optional<path> config;  // roaming application data
  std::optional<path> data;    // local application data
  std::optional<path> documents;
};
// From the environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, user-dirs.dirs).
KnownFolders known_folders();

bool rule_applies(const CloudRule& rule);

// The folder of a root keyword; none for an unknown keyword, or when the home, configuration
// or data folder cannot be determined.
std::optional<path> resolve_rule_root(std::string_view root, const path& install_dir,
                                      const KnownFolders& folders);
std::optional<path> resolve_rule_root(std::string_view root, const path& install_dir);

// A rule's folder, split into the trusted root and the relative part below it.
struct RulePlace {
  path root;
  path rel;  // may be empty (the root itself)
  path dir() const { return rel.empty() ? root : root / rel; }
};
std::optional<RulePlace> rule_place(const std::vector<CloudRule>& rules, std::uint64_t index,
                                    const path& install_dir, const KnownFolders& folders);
std::optional<path> rule_base_dir(const std::vector<CloudRule>& rules, std::uint64_t index,
                                  const path& install_dir);

// The rule index of a save key: the decimal number (one leading "+" allowed) before its first
// "/"; none when there is no such number.
std::optional<std::uint64_t> key_rule_index(std::string_view key);

// Where a save key lives: its rule, the rule's root, and the file's path below that root.
// Beyond the key rules (rule index, 1 to 400 bytes of plain names), the key must fit its rule:
// the file name matches the rule's pattern, and the file is directly in the rule folder for a
// non-recursive rule and at most kMaxDepth levels below it for a recursive one.
struct KeyPlace {
  std::uint64_t rule = 0;
  path root;
  path rel;  // from root to the file
  path full() const { return root / rel; }
};
std::optional<KeyPlace> key_place(const std::vector<CloudRule>& rules, std::string_view key,
                                  const path& install_dir, const KnownFolders& folders);
std::optional<path> local_path_for_key(const std::vector<CloudRule>& rules, std::string_view key,
                                       const path& install_dir);

// Why a cloud copy may not be written to (or a file deleted at) a place: a symbolic link on
// the way below the root, an autostart location (the autostart and systemd user folders, shell
// start-up files, ".desktop" entries), or an executable location (the user's bin folders, an
// existing file with an execute bit, names of programs and libraries). None when allowed.
std::optional<std::string> refused_destination(const KeyPlace& place, const KnownFolders& folders);

// Case-insensitive wildcard match ("?" one character, "*" any run); an empty pattern matches
// nothing.
bool pattern_matches(std::string_view pattern, std::string_view name);

struct LocalFile {
  std::filesystem::path path;
  std::string sha256;  // 64 lowercase hexadecimal digits
  std::uint64_t size = 0;
  UtcTime modified;
  bool operator==(const LocalFile&) const = default;
};

// What a scan saw: the files by save key (byte order), which rules were walked completely (a
// rule that applies, whose folder exists and every folder below could be read), and the keys of
// files that were found but could not be read. A key that is absent from `files` counts as
// locally deleted only when its rule is in `walked_rules` and the key is not in `unreadable`.
struct LocalIndex {
  std::map<std::string, LocalFile> files;
  std::set<std::uint64_t> walked_rules;
  std::set<std::string> unreadable;
};

// Walks every rule's folder without following links (to kMaxDepth levels for a recursive rule)
// and hashes every regular file whose name matches the pattern. A rule whose folder is reached
// through a link below its root is skipped.
LocalIndex scan_local_files(const std::vector<CloudRule>& rules, const path& install_dir);
LocalIndex scan_local_files(const std::vector<CloudRule>& rules, const path& install_dir,
                            const KnownFolders& folders);

// Whether the key's rule was walked and its file is really gone: nothing at all (not even a
// file outside the pattern or a link) exists at its local place.
bool locally_absent(const LocalIndex& index, const std::vector<CloudRule>& rules,
                    std::string_view key, const path& install_dir);

// Save key -> SHA-256 of the copy last in step with the backend.
using CloudState = std::map<std::string, std::string>;

// The text without every character but ASCII letters, digits, "_" and "-".
std::string safe_name(std::string_view text);
// <local data>/halvolauncher/halvolauncher/data/cloud/<user>/<game>.json; none without the
// program's folders.
std::optional<path> state_path(std::string_view user_id, std::string_view game_id);
// The user's cloud folder <local data>/halvolauncher/halvolauncher/data/cloud/<user>, refused
// like every folder of ours when it, "cloud" or the data folder is a symbolic link (an error
// that names the link), made when `create` and missing; an error too without the program's
// folders.
base::Result<path> user_folder(std::string_view user_id, bool create);
// The user's folder <data>/<area>/<user> of the program's data folder (`area` a single name),
// checked and made as user_folder does; "no usable user id" when nothing of the id is safe.
base::Result<path> user_data_folder(std::string_view area, std::string_view user_id, bool create);
// The largest state file read (a key of at most a rule path's length and a hash per file).
inline constexpr std::uint64_t kStateMaxBytes = 16ull << 20;
// Empty for a missing, unreadable or malformed file (not a JSON object of strings) and for one
// that is not a regular file of at most kStateMaxBytes (a link is refused, at the file or at the
// user's folder); a failure other than a missing file is logged.
CloudState load_state(std::string_view user_id, std::string_view game_id);
// Writes the compact JSON object to a temporary file beside the state file and renames it over
// the state file, so a failed write never leaves a half-written state; never through a link
// (user_folder). Callers ignore errors.
base::Status save_state(std::string_view user_id, std::string_view game_id,
                        const CloudState& state);
// <local data>/halvolauncher/halvolauncher/data/cloud-backups/<user>/<game> (not created);
// the relative "cloud-backups" without the program's folders.
path backup_dir(std::string_view user_id, std::string_view game_id);

// SHA-256 of bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace halvolauncher::core::cloud_sync
