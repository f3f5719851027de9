#pragma once

// The user folders that cloud-save rules name, in their XDG form. Read afresh on every call, so
// tests point HOME and the XDG variables at temporary folders.

#include <filesystem>
#include <optional>

namespace halvolauncher::platform::known_folders {

// XDG_DOCUMENTS_DIR of <config>/user-dirs.dirs ("$HOME/..." expanded); none when not set there.
std::optional<std::filesystem::path> documents();

// Lower-cases one Unicode scalar value by the system's Unicode tables (C.UTF-8); values the
// tables do not know are returned unchanged.
char32_t to_lower(char32_t c);

}  // namespace halvolauncher::platform::known_folders
