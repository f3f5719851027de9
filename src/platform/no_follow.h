#pragma once

// File work below a trusted folder along a path that must not pass through symbolic links:
// each component below `root` is opened with O_NOFOLLOW, so a link planted anywhere on the way
// (or as the file itself) is refused instead of followed. `root` itself may be a link (a home
// folder on another disk). `rel` is relative, made of plain names (no "..").
// Blocking; any thread. Errors carry the system's text.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::platform::no_follow {

using std::filesystem::path;

// True when a component of `rel` below `root` exists and is a symbolic link. Components that do
// not exist end the check (false).
bool has_symlink_component(const path& root, const path& rel);

// Writes `bytes` to root/rel: missing folders are created (0755), the bytes go to `temp_name`
// in the file's folder (anything left there removed first; 0644, flushed) and are renamed over
// the file (see atomic_file::write_atomic_in).
// Fails when a component is a link or not a folder, or the target is a folder.
base::Status write_file(const path& root, const path& rel, std::string_view temp_name,
                        std::string_view bytes);

// Removes the file root/rel (a link at the end is removed itself, never its target).
base::Status remove_file(const path& root, const path& rel);

// Whether the file exists with any execute bit set (links are not followed).
bool is_executable(const path& file);

// Whether anything (a file, folder or link) exists at the path, without following a final link.
bool exists_no_follow(const path& file);

// Renames `from` (a final link is renamed itself) to `to` unless something stands at `to`:
// then false, and nothing changes. Other failures are errors.
base::Result<bool> rename_no_replace(const path& from, const path& to);

// ---- Files beneath a folder the launcher owns (a game folder, a staging folder) ----
// Here `root` itself must not be a symbolic link either (the folders above it may be), and no
// component of `rel` is ever followed: a link there, dangling or not, is refused with an error
// that names it ("Link simbólico recusado: " + the link's path, the link's target in the chain).
// Failed system calls give platform::os_error texts (the step, then the cause).

enum class EntryKind { missing, file, folder, link, other };
struct Entry {
  EntryKind kind = EntryKind::missing;
  std::uint64_t size = 0;  // of a regular file
};

// What is at root/rel itself (a link there is reported as a link, not refused). A link or a
// non-folder on the way is refused; a missing folder on the way gives `missing`.
base::Result<Entry> entry_beneath(const path& root, const path& rel);

// Refuses root/rel when it, a folder on the way or root itself is a link (dangling or not); a
// missing component ends the check.
base::Status no_link_at(const path& root, const path& rel);

// no_link_at for names in one folder, root/dir, walked once.
base::Status no_links_at(const path& root, const path& dir, const std::vector<std::string>& names);

// Creates the folder root/rel with its missing parents (root must exist).
base::Status make_folders_beneath(const path& root, const path& rel);

enum class StreamMode { read, truncate, append, read_write };
// Opens the regular file root/rel as an unbuffered stdio stream; the folders on the way must
// exist. `truncate` starts a new file (whatever was at the name is replaced: a file with other
// names too is never written through); `append` and `read_write` create a missing file and
// refuse one that has other names. The caller closes the stream.
base::Result<std::FILE*> open_stream_beneath(const path& root, const path& rel, StreamMode mode);

// Renames the regular file from_root/from_rel to to_root/to_rel, whose folder must exist. A file
// at the target is replaced, a link there is replaced itself (never followed), a folder there
// is an error. False: the two places are on different file systems (nothing was done).
// `what` opens the error of a failed rename.
base::Result<bool> rename_beneath(const path& from_root, const path& from_rel, const path& to_root,
                                  const path& to_rel, const std::string& what);

// rename_beneath for files of one folder, from_root/from_dir, into one folder, to_root/to_dir
// (which must exist), each keeping its name: both folders are walked once for all of them. For
// each name in order, true (renamed) or false (different file systems, nothing done); the first
// failure ends the call, its error opened by `what` of the file's name.
base::Result<std::vector<bool>> rename_all_beneath(
    const path& from_root, const path& from_dir, const path& to_root, const path& to_dir,
    const std::vector<std::string>& names,
    const std::function<std::string(const std::string&)>& what);

// Renames the folder `from` to `to`, which must not exist (nothing there, not even a link):
// neither final name is followed, the folders above both may be links. False when nothing was
// done because something is at `to`, `to` lies inside `from` or the two lie on different file
// systems; a link or a non-folder at `from` is refused. `what` opens the error of a failed
// rename.
base::Result<bool> rename_folder_to_new(const path& from, const path& to, const std::string& what);

// entry_beneath for names in one folder, root/dir, walked once; a missing folder on the way gives
// `missing` for all of them.
base::Result<std::vector<Entry>> entries_beneath(const path& root, const path& dir,
                                                 const std::vector<std::string>& names);

// Copies the regular file from_root/from_rel to to_root/to_rel (a new file replacing whatever
// file was there, with the source's permission bits); a link at the target is refused. `what`
// opens the error of a failed read or write; a partial copy is removed.
base::Status copy_beneath(const path& from_root, const path& from_rel, const path& to_root,
                          const path& to_rel, const std::string& what);

// Cuts or extends the file of an open stream (flushed by the caller) to `length`; `shown` names
// the file in the error.
base::Status truncate_stream(std::FILE* stream, std::uint64_t length, const std::string& shown);

}  // namespace halvolauncher::platform::no_follow
