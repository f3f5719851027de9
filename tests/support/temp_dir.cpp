/*
 * Implements the fixtures that change the file system or the environment and undo it in their
 * destructors, plus helpers that read, write and compare files. Cleanup uses error codes, so a
 * folder that is already gone doesn't throw from a destructor.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <system_error>

#include <sys/mount.h>

namespace halvotest {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("halvo-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    // False without an error when the name already exists, so a folder is never shared: the loop
    // draws a new name.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable again so read-only test fixtures can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder gets its permissions before the increment enters it, so a closed one can be walked.
    // Links are not followed, which leaves targets outside untouched. An error here doesn't end
    // the walk, as the increment resets `ec`.
    std::filesystem::permissions(
        it->path(), std::filesystem::perms::owner_all,
        std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The files come in the order the directory lists them, which need not be by name or age.
std::string launcher_log_text(const std::filesystem::path& dir) {
  std::string all;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().starts_with("halvolauncher.log.")) all += read_file(e.path());
  return all;
}

void write_file(const std::filesystem::path& p, const std::string& content) {
  // A bare name such as "a.txt" has no parent to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    // Copied before the change below, which may invalidate the pointer from getenv. `had_` tells a
    // variable set to "" from one that was unset.
    old_ = old;
  }
  if (value)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ShmDir::ShmDir() {
  std::random_device rd;
  path_ = std::filesystem::path("/dev/shm") /
          ("halvo-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

ShmDir::~ShmDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// `dir_` is declared before `path_`, so the folder exists when the path is built from it. For
// 65536 bytes the mount option reads "size=65536".
SmallDisk::SmallDisk(std::size_t bytes) : path_(dir_.path() / "disk") {
  std::filesystem::create_directories(path_);
  const std::string options = "size=" + std::to_string(bytes);
  mounted_ = ::mount("halvo-small", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Runs before `dir_` is destroyed, so its removal finds a plain folder, not a busy mount point.
  // MNT_DETACH works even while files on it are open.
  if (mounted_) (void)::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::clear() const {
  std::error_code ec;
  // Removes the entries only, since the folder itself is the mount point.
  for (const auto& e : std::filesystem::directory_iterator(path_, ec))
    std::filesystem::remove_all(e.path(), ec);
}

std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    auto rel = it->path().lexically_relative(dir).generic_string();
    // Doesn't follow links, so a link is recorded by its target text, even a dangling one.
    auto st = it->symlink_status();
    if (fs::is_symlink(st))
      out[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(st))
      out[rel] = "folder";
    else if (!fs::is_regular_file(st))  // a FIFO or a device: never opened
      out[rel] = "special of type " + std::to_string(static_cast<int>(st.type()));
    else
      out[rel] = "file of " + std::to_string(fs::file_size(it->path())) + " bytes, hash " +
                 std::to_string(std::hash<std::string>{}(read_file(it->path())));
  }
  return out;
}

}  // namespace halvotest
