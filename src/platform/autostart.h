#pragma once

// Starting the launcher when the user signs in: the XDG autostart entry
// "<config folder>/autostart/HalvoLauncher.desktop" running the executable with "--silent".

#include <filesystem>
#include <optional>

#include "base/error.h"

namespace halvolauncher::platform::autostart {

inline constexpr const char* kEntryFileName = "HalvoLauncher.desktop";
inline constexpr const char* kSilentArgument = "--silent";

// The entry's path; none when the user's config folder is unknown.
std::optional<std::filesystem::path> entry_path();

// Writes the entry for `executable` (creating the autostart folder), replacing an older one.
base::Status enable(const std::filesystem::path& executable);
// Removes the entry; a missing entry is no error.
base::Status disable();

}  // namespace halvolauncher::platform::autostart
