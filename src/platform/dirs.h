#pragma once

// The current user's folders, in their Linux (XDG base directory) form.
//
// Every query reads the environment afresh, so tests point HOME and the XDG variables at
// temporary folders. An XDG variable counts only when it holds an absolute path; otherwise its
// default below HOME applies. HOME unset or empty falls back to the password database.
// std::nullopt means the folder cannot be determined (no home folder known); callers have their
// own fallbacks for that. Nothing here creates a folder except runtime().
// Thread-safe as long as no other thread changes the environment at the same time.

#include <filesystem>
#include <optional>

namespace halvolauncher::platform::dirs {

using std::filesystem::path;

// The user's home folder.
std::optional<path> home();
// Roaming application data: $XDG_CONFIG_HOME, else ~/.config.
std::optional<path> roaming_data();
// Local (non-roaming) application data: $XDG_DATA_HOME, else ~/.local/share.
std::optional<path> local_data();
// Cache: $XDG_CACHE_HOME, else ~/.cache.
std::optional<path> cache();
// The user's known Desktop folder: XDG_DESKTOP_DIR of <roaming_data>/user-dirs.dirs, with no
// fallback.
std::optional<path> known_desktop();
// known_desktop(), else ~/Desktop (which may not exist).
std::optional<path> desktop();
// The temporary folder: $TMPDIR when absolute, else /tmp. Always known.
path temp();
// The folder for the user's sockets: $XDG_RUNTIME_DIR when absolute, else the folder
// "halvolauncher-<uid>" under temp(), created with mode 0700. A folder of that name that is not
// a real directory owned by this user is refused (nullopt) rather than used; one with looser
// permissions is tightened to 0700.
std::optional<path> runtime();

// The program's own folders below the per-user folders, known only when both the roaming and the
// local folders are: <roaming>/halvolauncher/halvolauncher/config,
// <local>/halvolauncher/halvolauncher/data and <cache>/halvolauncher/halvolauncher/cache.
struct ProgramDirs {
  path config_dir;
  path data_dir;
  path cache_dir;
};
std::optional<ProgramDirs> program();

// The user's documents folder for cloud-save rules: XDG_DOCUMENTS_DIR of
// <roaming>/user-dirs.dirs ("$HOME/..." expanded); none when not set there.
std::optional<path> documents();

}  // namespace halvolauncher::platform::dirs
