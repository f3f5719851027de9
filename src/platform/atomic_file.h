#pragma once

// File writes that are never seen half-done: whole-file replacement through a temporary file
// beside the target (flushed to the device, then renamed over it), and exclusive creation of a
// new file that is written, flushed and given its final mode before anyone renames it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::atomic_file {

// How a replacement names its temporary file and what runs before the rename.
struct ReplaceOptions {
  // The temporary file's name in the target's folder. Empty: the target's name + ".tmp-" and a
  // random number, created exclusively. A fixed name is reused when a file of that name was left
  // behind; a symbolic link of that name is refused, never followed.
  std::string temp_name;
  // Runs once the temporary file is complete and flushed, just before it is renamed over the
  // target (tests stop the process here to see that the old file survives).
  std::function<void()> before_rename;
};

// Replaces `path` with `content` (mode `mode`, e.g. 0644): the bytes go to a temporary file
// beside it, flushed to the device, renamed over the target; then the folder entry is flushed.
// On failure the old file is untouched and no temporary file of ours is left behind.
base::Status write_atomic(const std::filesystem::path& path, std::string_view content,
                          unsigned mode, const ReplaceOptions& options = {});

// The same for the file `name` in an open folder (no path resolved again, so no symbolic link on
// the way can be swapped in).
base::Status write_atomic_in(const UniqueFd& folder, std::string_view name,
                             std::string_view content, unsigned mode,
                             const ReplaceOptions& options = {});

// A file created by this object alone (O_EXCL, no symbolic link followed), written in order.
class ExclusiveFile {
 public:
  // Fails when `path` already exists.
  static base::Result<ExclusiveFile> create(const std::filesystem::path& path, unsigned mode);

  const std::filesystem::path& path() const { return path_; }
  base::Status write(std::span<const std::uint8_t> data);
  // Sets the permission bits (e.g. the mode of the file this one will replace).
  base::Status set_mode(unsigned mode);
  // Flushes the contents to the storage device.
  base::Status sync();
  // Reads the whole file back from the start, in chunks, through the same descriptor.
  base::Status read_back(const std::function<void(std::span<const std::uint8_t>)>& sink);
  void close();

 private:
  UniqueFd fd_;
  std::filesystem::path path_;
};

// The permission bits of an existing file (a symbolic link is followed: a replacement must carry
// the mode of the file it replaces).
base::Result<unsigned> file_mode(const std::filesystem::path& path);

}  // namespace halvolauncher::platform::atomic_file
