#pragma once

// Library folders: the root folders that hold game installations, one of them the default for
// new installations, and where each game is (or will be) installed.
//
// A game's own folder is its id inside a library folder, so an id becomes a folder name only
// when it is one safe path component, and every game or staging path handed out is checked to
// lie inside its library folder. Paths that are not valid UTF-8 text are refused where they
// enter, because the configuration file could not hold them.
//
// The calls touch the file system (existence checks, resolving, listing, creating a folder), so
// they work on a record the caller owns, never on the shared one under the shared state's lock:
// a copy taken under the lock, or edit_shared_library_folders for a change of the shared record.
// The changing operations leave the record unchanged on refusal; the ones that take a Store also
// save on success (a failed save is ignored: the change stays in memory).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/config/file.h"
#include "core/config/store.h"

namespace halvolauncher::core::config {

// Texts shown to the user.
inline constexpr std::string_view kFolderAlreadyAddedText =
    "Esta pasta já foi adicionada à biblioteca.";
inline constexpr std::string_view kOnlyFolderText =
    "Não é possível remover a única pasta de biblioteca existente.";
inline constexpr std::string_view kFolderNotFoundText = "Pasta de biblioteca não encontrada.";
inline constexpr std::string_view kInvalidPathText =
    "O caminho da pasta contém caracteres inválidos. Escolha uma pasta cujo nome seja texto "
    "válido.";
inline constexpr std::string_view kInvalidGameIdText =
    "Identificador de jogo inválido para uma pasta de instalação.";
inline constexpr std::string_view kOutsideLibraryText =
    "A pasta do jogo está fora da pasta de biblioteca.";
// "Não é possível remover: o jogo '<id>' está instalado nesta pasta. Mova ou desinstale o jogo
// antes."
std::string game_installed_here_text(std::string_view game_id);
// "Não é possível remover: o jogo '<name>' está localizado nesta pasta."
std::string game_located_here_text(std::string_view name);

// The file that marks an installed game folder.
inline constexpr std::string_view kInstalledMarkerName = ".halvolauncher_installed.json";
// The folder, inside a library folder, that holds download staging folders.
inline constexpr std::string_view kStagingFolderName = "downloading";

// The longest game id that can name a folder.
inline constexpr std::size_t kMaxGameIdBytes = 128;
// A game id that can name a folder: ASCII letters, digits, ".", "_" and "-" only, not "." or "..",
// 1 to kMaxGameIdBytes bytes. Such an id is also one URL path segment as it stands.
bool is_safe_game_id(std::string_view game_id);
// Success when the path is valid UTF-8 text; otherwise kInvalidPathText. For every place a
// folder path enters the configuration (add, move, settings, setup wizard).
base::Status check_folder_path(const path& folder);
// Success when `inside` lies strictly within `root`, judged on the paths as the file system
// resolves them (links followed as far as they exist); otherwise kOutsideLibraryText.
base::Status check_inside(const path& root, const path& inside);

// The list itself, or for an empty list one folder at `install_dir` labelled "Biblioteca Padrão"
// and flagged default. No change to the record.
std::vector<LibraryFolder> library_folders(const LauncherConfig& config);
// The first folder flagged default, else the first folder, else `install_dir`.
path default_library_path(const LauncherConfig& config);

// The game's own folder: the recorded location's folder when it exists there, else the first
// library folder that holds it, else its place in the default library folder. Fails for an
// unsafe id or a folder that resolves outside its library folder.
base::Result<path> game_dir(const LauncherConfig& config, std::string_view game_id);
// The library folder that holds (or will hold) the game, as stored in the list.
base::Result<path> library_folder_of_game(const LauncherConfig& config, std::string_view game_id);
// The library folder of the game, then "downloading", then the game id (the download creates
// and removes it).
base::Result<path> staging_dir(const LauncherConfig& config, std::string_view game_id);

// The space of a volume in bytes: what the user may still write, and its size.
struct DiskSpace {
  std::uint64_t free = 0;
  std::uint64_t total = 0;

  bool operator==(const DiskSpace&) const = default;
};
// The space of the volume that holds the path, judged on its nearest existing ancestor (the path
// itself when it exists); none when no ancestor exists or the system query fails.
std::optional<DiskSpace> disk_space(const path& p);
// The ids, in the given (catalog) order, whose folder inside `folder` is a directory holding at
// least one entry. Ids that cannot name a folder are skipped.
std::vector<std::string> installed_games_in_folder(const path& folder,
                                                   const std::vector<std::string>& game_ids);

// Adds a folder (created when missing). Refusals: kInvalidPathText, kFolderAlreadyAddedText, or
// the file system's error when the folder cannot be created.
base::Status add_library_folder_to(LauncherConfig& config, const path& folder,
                                   std::optional<std::string> label = std::nullopt);
// Removes a folder. Refused for the only folder and while a game is installed there (recorded
// in `game_locations`, or a subfolder holding an installed marker or named like a recorded game).
base::Status remove_library_folder_from(LauncherConfig& config, const path& folder);
// Makes a folder of the list the default; kFolderNotFoundText when it is not in the list.
base::Status make_default_library_folder(LauncherConfig& config, const path& folder);

// The same three, saving the record on success.
base::Status add_library_folder(const Store& store, LauncherConfig& config, const path& folder,
                                std::optional<std::string> label = std::nullopt);
base::Status remove_library_folder(const Store& store, LauncherConfig& config, const path& folder);
base::Status set_default_library_folder(const Store& store, LauncherConfig& config,
                                        const path& folder);

// Runs fn on the shared configuration under the shared state's lock.
using WithSharedConfig = std::function<void(const std::function<void(LauncherConfig&)>&)>;
// A change of the shared record's library folders with its file work off the lock: `edit` runs
// on a copy taken under the lock and may touch the file system; the copy's library folders and
// install folder then go into the shared record under the lock, provided its library folders,
// install folder and game locations are still the ones the copy started from. Otherwise `edit`
// runs again on a fresh copy, so that a change made meanwhile is neither lost nor judged on stale
// folders (`edit` starts afresh each time). Returns the shared record as the change left it,
// copied under the lock: what the caller hands to the save queue. Blocking: never under the
// lock, never on the UI thread. Writes nothing to disk but what `edit` does.
LauncherConfig edit_shared_library_folders(const WithSharedConfig& with,
                                           const std::function<void(LauncherConfig&)>& edit);

}  // namespace halvolauncher::core::config
