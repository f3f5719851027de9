#pragma once

// The installed marker ".halvolauncher_installed.json" directly inside a game folder: which
// manifest version the folder holds.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvolauncher::core::content {

// Writes the marker; failures are silent (it only tidies up).
void write_installed_marker(const std::filesystem::path& game, std::string_view version);
// The marker's version; none when it is missing, unreadable, not UTF-8 or not a marker.
std::optional<std::string> read_installed_version(const std::filesystem::path& game);

}  // namespace halvolauncher::core::content
