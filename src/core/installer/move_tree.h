#pragma once

// Moving a game's folder to another place: one rename within a volume; across volumes a copy
// that never follows links (the source's links are skipped, none is followed at the
// destination), then the old folder is deleted. Blocking.

#include <filesystem>

#include "base/error.h"

namespace halvolauncher::core::installer {

inline constexpr std::string_view kRemoveOldFolderFailedText =
    "Falha ao remover diretório de origem antigo ";
inline constexpr std::string_view kDestinationNotEmptyText =
    "A pasta de destino já existe e não está vazia: ";

// Moves `source` to `dest` (the same path: success, nothing done). `dest` must be missing or an
// empty folder: a link there ("Link simbólico recusado: " + dest) or anything else there
// (kDestinationNotEmptyText + dest) is refused before anything moves. `complete`, when given, is
// set when `dest` holds the whole tree, also when only deleting the old folder failed
// (kRemoveOldFolderFailedText). Failed file operations name their cause in the message.
base::Status copy_game_tree(const std::filesystem::path& source, const std::filesystem::path& dest,
                            bool* complete = nullptr);

}  // namespace halvolauncher::core::installer
