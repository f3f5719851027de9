#pragma once

// Writing a file that must be complete on storage before it replaces another, and keeping files
// that may hold secrets private to the user. Blocking; any thread.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace halvolauncher::platform {

// Creates `file` (or empties it when it exists), with mode 0600 when created; an existing file
// is narrowed to 0600 when `private_mode` is set. The last path component is never followed
// when it is a symbolic link (the call fails instead). Writes all of `bytes`, flushes them to
// the storage device and closes the file. The error carries the system's text.
core::Status write_synced(const std::filesystem::path& file, std::string_view bytes,
                          bool private_mode);

// Renames `from` over `to` (atomically replacing it) and flushes the folder entry to storage.
core::Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Narrows a folder to 0700 when it is a real folder owned by the current user and not a shared
// folder (sticky bit, such as /tmp). Anything else is left alone. Failures are ignored.
void make_folder_private(const std::filesystem::path& folder);

}  // namespace halvolauncher::platform
