#pragma once

// File writes that are never seen half-done: whole-file replacement through a temporary file
// beside the target (flushed to the device, then renamed over it), and exclusive creation of a
// new file that is written, flushed and given its final mode before anyone renames it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "core/error.h"

namespace halvolauncher::platform::atomic_file {

// Replaces `path` with `content` (mode `mode`, e.g. 0644). On failure the old file is untouched
// and no temporary file is left behind.
core::Status write_atomic(const std::filesystem::path& path, std::string_view content,
                          unsigned mode);

// A file created by this object alone (O_EXCL, no symbolic link followed), written in order.
class ExclusiveFile {
 public:
  // Fails when `path` already exists.
  static core::Result<ExclusiveFile> create(const std::filesystem::path& path, unsigned mode);

  ExclusiveFile() = default;
  ~ExclusiveFile();
  ExclusiveFile(ExclusiveFile&& other) noexcept;
  ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  core::Status write(std::span<const std::uint8_t> data);
  // Sets the permission bits (e.g. the mode of the file this one will replace).
  core::Status set_mode(unsigned mode);
  // Flushes the contents to the storage device.
  core::Status sync();
  // Reads the whole file back from the start, in chunks, through the same descriptor.
  core::Status read_back(const std::function<void(std::span<const std::uint8_t>)>& sink);
  void close();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// The permission bits of an existing file (a symbolic link is followed: a replacement must carry
// the mode of the file it replaces).
core::Result<unsigned> file_mode(const std::filesystem::path& path);

}  // namespace halvolauncher::platform::atomic_file
