#pragma once

// The file-system steps around a download: staged files are moved into the game folder, files
// the new build no longer lists are pruned (player data and launcher files stay), and staging
// folders are thrown away. Blocking; never on the UI thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/content/records.h"

namespace halvolauncher::core::installer {

// The engine's temporary names beside a planned destination.
inline constexpr const char* kTempSuffixes[] = {".dl.part", ".zst.part", ".part", ".asm.part"};

inline constexpr std::string_view kNotInGameFolderText = "Arquivo não chegou à pasta do jogo: ";

// The file in a staging folder whose lock the install job holds while it works there (see
// install.h). It is no file of the game: the commit leaves it out.
inline constexpr std::string_view kStagingLockName = ".halvolauncher_staging.lock";
// The refusal of work on a staging folder whose lock another process (another launcher on the
// same library folder) holds.
inline constexpr std::string_view kStagingBusyText =
    "Outro HalvoLauncher já está baixando este jogo";

// The refusals of a staging folder whose lock's name holds a folder, or another thing that is not
// a file (a device, a pipe): what is in the way and what to do, before its path.
inline constexpr std::string_view kStagingLockFolderText =
    "Uma pasta ocupa o lugar do arquivo de bloqueio do download. Apague essa pasta e tente "
    "novamente: ";
inline constexpr std::string_view kStagingLockOtherText =
    "Um item que não é um arquivo ocupa o lugar do arquivo de bloqueio do download. Apague esse "
    "item e tente novamente: ";

// Moves every staged file of `staging` into `game` (rename, or copy across file systems), then
// deletes the staging folder. A first install (nothing at `game`'s name) takes the staging
// folder whole in one rename when nothing in it is to stay behind. Skips only the engine's own
// temporary files of the manifest's files (the suffixes above and the chunk objects
// "<path>.c<index>.part"); the staging lock file (unless the manifest lists that name) is not
// moved either, nor does it keep the folder from being taken whole: taken with it, it is removed
// from the game folder right after (its holder keeps the lock on the open file). No staging folder:
// success, nothing done. Nothing is followed: either folder being a link, a link in staging, or a
// link on the way in the game folder fails the commit naming the link. A manifest file that is not
// a regular file in `game` afterwards fails it with kNotInGameFolderText + its path; the staging
// folder stays after a failure.
base::Status commit_staging(const std::filesystem::path& staging, const std::filesystem::path& game,
                            const content::GameManifest& manifest);

// Deletes a staging folder with everything in it; a missing one is success. A folder whose
// lock another holder has (an install running in another process) is kept: the error is
// kStagingBusyText.
base::Status remove_staging(const std::filesystem::path& staging);
// The same for the holder of the folder's lock (the install job itself).
base::Status remove_held_staging(const std::filesystem::path& staging);

// Deletes the files of `game` that the manifest does not list, except launcher files, temporary
// files, saves, worlds, settings, logs, screenshots and crash reports; then removes folders left
// empty. Returns the number of files deleted.
std::uint64_t prune_orphans(const std::filesystem::path& game,
                            const content::GameManifest& manifest);

// Removes empty folders below `dir` (never `dir` itself, never logs/saves/worlds/screenshots).
void remove_empty_dirs(const std::filesystem::path& dir);

}  // namespace halvolauncher::core::installer
