#pragma once

// File work below a trusted folder along a path that must not pass through symbolic links:
// each component below `root` is opened with O_NOFOLLOW, so a link planted anywhere on the way
// (or as the file itself) is refused instead of followed. `root` itself may be a link (a home
// folder on another disk). `rel` is relative, made of plain names (no "..").
// Blocking; any thread. Errors carry the system's text.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"

namespace halvolauncher::platform::no_follow {

using std::filesystem::path;

// True when a component of `rel` below `root` exists and is a symbolic link. Components that do
// not exist end the check (false).
bool has_symlink_component(const path& root, const path& rel);

// Writes `bytes` to root/rel: missing folders are created (0755), the bytes go to `temp_name`
// in the file's folder (anything left there removed first; 0644, flushed) and are renamed over
// the file (see atomic_file::write_atomic_in).
// Fails when a component is a link or not a folder, or the target is a folder.
core::Status write_file(const path& root, const path& rel, std::string_view temp_name,
                        std::string_view bytes);

// Removes the file root/rel (a link at the end is removed itself, never its target).
core::Status remove_file(const path& root, const path& rel);

// Reads a whole regular file, refusing a link as the last component.
core::Result<std::string> read_file(const path& file);

// Whether the file exists with any execute bit set (links are not followed).
bool is_executable(const path& file);

// Whether anything (a file, folder or link) exists at the path, without following a final link.
bool exists_no_follow(const path& file);

}  // namespace halvolauncher::platform::no_follow
