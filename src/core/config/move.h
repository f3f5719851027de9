#pragma once

// Moving a game's folder to another place: one rename within a volume; across volumes a copy
// that never follows links (links are skipped), then the old folder is deleted. Blocking.

#include <filesystem>

#include "core/error.h"

namespace halvolauncher::core::config {

inline constexpr std::string_view kRemoveOldFolderFailedText =
    "Falha ao remover diretório de origem antigo ";

// Moves `source` to `dest` (the same path: success, nothing done). An existing `dest` is written
// into, files of the same name overwritten. `complete`, when given, is set when `dest` holds the
// whole tree, also when only deleting the old folder failed (kRemoveOldFolderFailedText).
Status copy_game_tree(const std::filesystem::path& source, const std::filesystem::path& dest,
                      bool* complete = nullptr);

}  // namespace halvolauncher::core::config
