#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace halvotest {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// A fresh folder on the tmpfs of /dev/shm, another file system than the temporary folder's (for
// moves and copies across volumes), removed with everything in it on destruction.
class ShmDir {
 public:
  ShmDir();
  ~ShmDir();
  ShmDir(const ShmDir&) = delete;
  ShmDir& operator=(const ShmDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A tmpfs of `bytes` mounted on a fresh folder for the object's lifetime (for writes that meet a
// full disk), unmounted after; mounted() is false where no file system can be mounted (mounting
// needs root), and the folder is then a plain one.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }
  // Removes everything on it.
  void clear() const;

 private:
  TempDir dir_;
  std::filesystem::path path_;
  bool mounted_ = false;
};

// Everything below a folder, by path relative to it: "folder", "link <target>" or, for a file,
// its size and a hash of its bytes, for a FIFO or a device its type (never opened). Two snapshots
// are equal when nothing below changed.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& dir);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// The launcher's log files in `dir` ("halvolauncher.log.*"), one after the other; empty when
// there are none.
std::string launcher_log_text(const std::filesystem::path& dir);
// Writes a whole file, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& content);

// Sets an environment variable for the lifetime of the object, restoring the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);  // value nullptr = unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace halvotest
