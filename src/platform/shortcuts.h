#pragma once

// Launcher shortcuts: Application entries "HalvoLauncher.desktop" on the desktop and in the
// user's applications menu folder (<data folder>/applications).

#include <filesystem>
#include <optional>

#include "base/error.h"

namespace halvolauncher::platform::shortcuts {

inline constexpr const char* kShortcutFileName = "HalvoLauncher.desktop";
inline constexpr const char* kDescription = "HalvoLauncher - Halvo Studios";

// The XDG desktop folder (~/Desktop when user-dirs.dirs names none); none without a home.
std::optional<std::filesystem::path> desktop_folder();
// The desktop folder only when user-dirs.dirs names it (no ~/Desktop fallback).
std::optional<std::filesystem::path> known_desktop_folder();
// The applications menu folder; none without a data folder.
std::optional<std::filesystem::path> menu_folder();

// Writes a shortcut file that starts `target` without arguments. Desktop shortcuts are made
// executable (0755), as file managers require before they run them; others are 0644.
base::Status create(const std::filesystem::path& shortcut_file, const std::filesystem::path& target,
                    bool executable_file);

}  // namespace halvolauncher::platform::shortcuts
