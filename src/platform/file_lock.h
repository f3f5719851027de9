#pragma once

// An exclusive advisory lock that processes (and holders within one process) take on a file in
// a folder, so that one of them at a time works on that folder. The lock is an open file
// description lock on the file: it lasts while its holder lives and goes with the holder's end
// however the process ends (a crash or a kill leaves nothing held). The folder is opened without
// following a final link and the file without following a link at its name; both descriptors
// are close-on-exec, so a child process never inherits the lock.
// Blocking (opens a folder and a file); any thread. One thread at a time per holder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::file_lock {

class FileLock {
 public:
  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Releases the lock (see release()).
  ~FileLock();

  // Removes the lock file when its name in the folder (wherever the folder has moved to) still
  // is this lock's file, then lets the lock go. Safe to call twice.
  void release() noexcept;

 private:
  friend base::Result<std::optional<FileLock>> try_lock_in(const std::filesystem::path& folder,
                                                           std::string_view name);
  FileLock(UniqueFd folder, UniqueFd file, std::string name) noexcept;
  UniqueFd folder_;
  UniqueFd file_;
  std::string name_;
};

// Takes the lock of the file `name` (a plain name, created 0600 when missing) in the existing
// folder `folder` without waiting. None: another holder has it. An error when the folder or the
// name is a link ("Link simbólico recusado: " + its path), the name is not a regular file, or a
// system call fails.
base::Result<std::optional<FileLock>> try_lock_in(const std::filesystem::path& folder,
                                                  std::string_view name);

}  // namespace halvolauncher::platform::file_lock
