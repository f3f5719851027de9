#pragma once

// Keeping folders that may hold secrets private to the user. Blocking; any thread. (Files that
// hold secrets are written through atomic_file with their own mode.)

#include <filesystem>

namespace halvolauncher::platform {

// Narrows a folder to 0700 when it is a real folder owned by the current user and not a shared
// folder (sticky bit, such as /tmp). Anything else is left alone. Failures are ignored.
void make_folder_private(const std::filesystem::path& folder);

}  // namespace halvolauncher::platform
