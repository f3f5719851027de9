/*
 * Works relative to open folder descriptors: a relative path is split into names, its folders are
 * opened one at a time with O_NOFOLLOW, and the last name is then examined, opened, renamed or
 * deleted through its folder's descriptor. Later steps use that descriptor, so swapping a folder
 * on the way for a link does not redirect them. write_file and remove_file go through open_folder,
 * which accepts a link at the root; the functions built on walk refuse one there. A few others
 * look at whole paths with lstat or renameat2. No state is kept between calls.
 */
#include "platform/no_follow.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/os_error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::no_follow {
namespace {

std::string os_error(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// Splits a path into plain names, dropping empty, "." and "/" parts: "/a/./b/" gives a and b, so a
// leading slash still lands below the root. ".." is kept, so that open_folder and walk can refuse
// it among the folders.
std::vector<std::string> components(const path& rel) {
  std::vector<std::string> out;
  for (const auto& part : rel) {
    std::string s = part.string();
    if (s.empty() || s == "." || s == "/") continue;
    out.push_back(std::move(s));
  }
  return out;
}

// Opens the folder of root/parts[0..n) without following links, creating missing ones when asked.
base::Result<UniqueFd> open_folder(const path& root, const std::vector<std::string>& parts,
                                   std::size_t n, bool create) {
  // O_NOFOLLOW is absent here, which is what lets the root be a link; the opens in the loop below
  // all carry it.
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return base::fail(os_error("cannot open " + root.string(), errno));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = parts[i];
    // ".." is a real folder, not a link, so O_NOFOLLOW would let it through; it has to be refused
    // by name.
    if (name == "..") return base::fail("path leaves its folder: " + root.string());
    UniqueFd next(
        ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid() && errno == ENOENT && create) {
      // EEXIST is accepted because another process may create the folder between the two calls.
      // The second open uses the same flags, so whatever now has the name must still be a real
      // folder.
      if (::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
        return base::fail(os_error("cannot create folder " + name, errno));
      next = UniqueFd(
          ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next.valid()) {
      int err = errno;
      // A link opened with both O_DIRECTORY and O_NOFOLLOW can fail with either code, and a plain
      // file gives ENOTDIR, so one message covers the three cases.
      if (err == ELOOP || err == ENOTDIR)
        return base::fail("symbolic link or non-folder refused in path: " + name);
      return base::fail(os_error("cannot open folder " + name, err));
    }
    dir = std::move(next);
  }
  return dir;
}

}  // namespace

bool has_symlink_component(const path& root, const path& rel) {
  path at = root;
  for (const auto& part : components(rel)) {
    at /= part;
    struct stat st {};
    // Each prefix is tested in turn: for a/b/c, root/a, then root/a/b, then root/a/b/c. Any lstat
    // failure ends the check with false, not just a missing name.
    if (::lstat(at.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

base::Status write_file(const path& root, const path& rel, std::string_view temp_name,
                        std::string_view bytes) {
  auto parts = components(rel);
  if (parts.empty()) return base::fail("empty file path below " + root.string());
  // The last name is the file and stays out of the walk: for a/b/c.txt the folders a and b are
  // opened or created. The check for empty parts above keeps size() - 1 from wrapping around.
  auto dir = open_folder(root, parts, parts.size() - 1, true);
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string& name = parts.back();
  const std::string temp(temp_name);
  struct stat st {};
  // The target is looked at without following it, so a link to a folder counts as a link and does
  // not trigger this error. A failed look, as for a file not there yet, lets the write go on.
  if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return base::fail("a folder is in the place of " + name);
  // A file left at the temporary name (even a link) is removed, never written through.
  (void)::unlinkat(dir->get(), temp.c_str(), 0);
  return atomic_file::write_atomic_in(*dir, name, bytes, 0644,
                                      {.temp_name = temp, .before_rename = {}});
}

base::Status remove_file(const path& root, const path& rel) {
  auto parts = components(rel);
  if (parts.empty()) return base::fail("empty file path below " + root.string());
  auto dir = open_folder(root, parts, parts.size() - 1, false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  // With flags 0 unlinkat does not remove folders. A file that is already gone is reported as an
  // error, not as success.
  if (::unlinkat(dir->get(), parts.back().c_str(), 0) != 0)
    return base::fail(os_error("cannot delete " + parts.back(), errno));
  return {};
}

bool is_executable(const path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return false;
  // One execute bit of owner, group or others is enough: 0755 & 0111 gives 0111, 0644 & 0111 gives
  // 0. Whether the current user may run the file is not asked.
  return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool exists_no_follow(const path& file) {
  struct stat st {};
  // Any lstat failure reads as false, including a folder on the way that may not be searched.
  return ::lstat(file.c_str(), &st) == 0;
}

}  // namespace halvolauncher::platform::no_follow

namespace halvolauncher::platform::no_follow {
namespace {

// `root` without a trailing separator, so that opening it never follows a final link.
path plain_root(const path& root) {
  // "games/" becomes "games", since a trailing slash would make the system resolve a link despite
  // O_NOFOLLOW. "/" stays as it is, and an empty root stands for the current folder.
  path r = root.empty() ? path(".") : root;
  while (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
  return r;
}

// The path of the first n parts, used just for error texts; passing i + 1 names the component that
// failed rather than the whole path.
path shown(const path& root, const std::vector<std::string>& parts, std::size_t n) {
  path p = root;
  for (std::size_t i = 0; i < n; ++i) p /= parts[i];
  return p;
}

// readlinkat writes no ending zero, so the string is built from the returned length; a target
// longer than the buffer is cut. "?" keeps the refusal usable when the link cannot be read.
std::string link_target(int dir, const char* name) {
  char buf[4096];
  ssize_t n = ::readlinkat(dir, name, buf, sizeof buf);
  return n < 0 ? std::string("?") : std::string(buf, static_cast<std::size_t>(n));
}

// The refusal of the link `name` in `dir`, which is root/parts[0..n).
base::Error link_refused(const path& root, const std::vector<std::string>& parts, std::size_t n,
                         int dir, const char* name) {
  // With parts a, b, c and n = 2 this gives "a/b". With n = 0 the refused link is the root itself,
  // so the root's own path is used.
  std::string rel;
  for (std::size_t i = 0; i < n; ++i) rel += (i ? "/" : "") + parts[i];
  if (n == 0) rel = root.string();
  return base::Error("Link simbólico recusado: " + shown(root, parts, n).string(),
                     rel + " is a symbolic link to " + link_target(dir, name));
}

// Callers use this after a failed open to tell a link from other causes. It makes a system call
// and so may overwrite errno, which must be saved first. A name that cannot be examined counts as
// no link.
bool is_link_at(int dir, const char* name) {
  struct stat st {};
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens root/parts[0..n) as a folder, following nothing below the folders above root. Missing
// folders are created when `create`; otherwise a missing one gives an empty descriptor.
base::Result<UniqueFd> walk(const path& given_root, const std::vector<std::string>& parts,
                            std::size_t n, bool create) {
  // Done here as well because some callers pass the root as they got it; a second pass over a
  // cleaned root changes nothing.
  const path root = plain_root(given_root);
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    int err = errno;
    if (is_link_at(AT_FDCWD, root.c_str()))
      return std::unexpected(link_refused(root, parts, 0, AT_FDCWD, root.c_str()));
    // A missing root is an empty descriptor just when nothing is to be created. With `create` it
    // is an error, as the loop below makes folders under the root but never the root.
    if (err == ENOENT && !create) return UniqueFd();
    return std::unexpected(
        platform::os_error("Não foi possível abrir a pasta " + root.string(), err));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const char* name = parts[i].c_str();
    if (parts[i] == "..")
      return base::fail("Caminho inválido: " + shown(root, parts, i + 1).string());
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(::openat(dir.get(), name, flags));
    if (!next.valid() && errno == ENOENT && create) {
      if (::mkdirat(dir.get(), name, 0755) != 0 && errno != EEXIST)
        return std::unexpected(platform::os_error(
            "Não foi possível criar a pasta " + shown(root, parts, i + 1).string(), errno));
      next = UniqueFd(::openat(dir.get(), name, flags));
    }
    if (!next.valid()) {
      int err = errno;
      // The entry is asked what it is instead of reading it from the error code, because a link
      // may show up as ENOTDIR as well as ELOOP. This also covers a dangling link.
      if (is_link_at(dir.get(), name))
        return std::unexpected(link_refused(root, parts, i + 1, dir.get(), name));
      // The empty descriptor is a success value, so callers must test valid() as well as the
      // result before using it.
      if (err == ENOENT && !create) return UniqueFd();
      return std::unexpected(platform::os_error(
          "Não foi possível abrir a pasta " + shown(root, parts, i + 1).string(), err));
    }
    dir = std::move(next);
  }
  return dir;
}

// The folder of the file root/parts, which must exist.
base::Result<UniqueFd> file_folder(const path& root, const std::vector<std::string>& parts) {
  // Callers rely on this check: after a success, parts.back() exists and names the file inside the
  // returned folder.
  if (parts.empty()) return base::fail("Caminho vazio em " + root.string());
  auto dir = walk(root, parts, parts.size() - 1, false);
  // Turns walk's empty descriptor into an ENOENT error, so callers here need to test the result
  // alone.
  if (dir && !dir->valid())
    return std::unexpected(platform::os_error(
        "Não foi possível abrir a pasta " + shown(root, parts, parts.size() - 1).string(), ENOENT));
  return dir;
}

// write may take fewer bytes than offered: if 6 of 10 are accepted, p moves on by 6 and the loop
// offers the other 4. A call interrupted by a signal before writing anything is repeated.
base::Status write_all(int fd, const char* p, std::size_t size, const std::string& what) {
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os_error(what, errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// The kind of `name` in the open folder `dir` (links reported, never followed); `shown_path()`
// names it in an error.
template <class Shown>
base::Result<Entry> entry_at(int dir, const char* name, Shown shown_path) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // ENOENT alone means `missing`; a failure such as denied permission stays an error, so
    // `missing` is not reported for an entry that merely could not be examined.
    if (errno == ENOENT) return Entry{};
    return std::unexpected(
        platform::os_error("Não foi possível examinar " + shown_path().string(), errno));
  }
  Entry e;
  e.kind = S_ISLNK(st.st_mode)   ? EntryKind::link
           : S_ISDIR(st.st_mode) ? EntryKind::folder
           : S_ISREG(st.st_mode) ? EntryKind::file
                                 : EntryKind::other;
  // Folders and links also have an st_size, but their size is left at 0.
  if (e.kind == EntryKind::file) e.size = static_cast<std::uint64_t>(st.st_size);
  return e;
}

}  // namespace

base::Result<Entry> entry_beneath(const path& given_root, const path& rel) {
  const path root = plain_root(given_root);
  auto parts = components(rel);
  // When `rel` has no names, the root itself is examined by its path from the current folder.
  // Otherwise `name` is looked up in the opened folder. `dir` is declared out here because dir_fd
  // just borrows its descriptor and must stay open until entry_at returns.
  int dir_fd = AT_FDCWD;
  UniqueFd dir;
  std::string name = root.string();
  if (!parts.empty()) {
    auto opened = walk(root, parts, parts.size() - 1, false);
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (!opened->valid()) return Entry{};
    dir = std::move(*opened);
    dir_fd = dir.get();
    name = parts.back();
  }
  return entry_at(dir_fd, name.c_str(), [&] { return shown(root, parts, parts.size()); });
}

base::Status no_link_at(const path& given_root, const path& rel) {
  const path root = plain_root(given_root);
  auto parts = components(rel);
  // With no names in `rel`, walk opens the root alone, and that already refuses a link there; the
  // last name is otherwise left for is_link_at.
  auto dir = walk(root, parts, parts.empty() ? 0 : parts.size() - 1, false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  if (parts.empty() || !dir->valid()) return {};
  if (is_link_at(dir->get(), parts.back().c_str()))
    return std::unexpected(
        link_refused(root, parts, parts.size(), dir->get(), parts.back().c_str()));
  return {};
}

base::Status no_links_at(const path& given_root, const path& dir_rel,
                         const std::vector<std::string>& names) {
  const path root = plain_root(given_root);
  auto parts = components(dir_rel);
  auto dir = walk(root, parts, parts.size(), false);
  if (!dir) return std::unexpected(std::move(dir.error()));
  if (!dir->valid()) return {};
  for (const auto& name : names) {
    // Each entry must be one plain name. A slash would make the lookup pass through folders that
    // walk has not checked.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      return base::fail("Caminho inválido: " + name);
    if (is_link_at(dir->get(), name.c_str())) {
      // The name is added to a copy of the folder's parts, so that the refusal shows the link's
      // full path.
      auto at = parts;
      at.push_back(name);
      return std::unexpected(link_refused(root, at, at.size(), dir->get(), name.c_str()));
    }
  }
  return {};
}

base::Status make_folders_beneath(const path& root, const path& rel) {
  auto parts = components(rel);
  // All parts are folders here, so the full count is walked. Folders that already exist are simply
  // opened, which makes a repeated call succeed.
  auto dir = walk(root, parts, parts.size(), true);
  if (!dir) return std::unexpected(std::move(dir.error()));
  return {};
}

base::Result<std::FILE*> open_stream_beneath(const path& given_root, const path& rel,
                                             StreamMode mode) {
  const path root = plain_root(given_root);
  auto parts = components(rel);
  auto dir = file_folder(root, parts);
  if (!dir) return std::unexpected(std::move(dir.error()));
  const std::string& name = parts.back();
  const std::string full = shown(root, parts, parts.size()).string();
  const std::string what = mode == StreamMode::read
                               ? "Não foi possível abrir " + full
                               : "Não foi possível abrir " + full + " para gravação";
  struct stat st {};
  // This first look gives precise errors for links and folders. It can be outdated by the time of
  // the open, so O_NOFOLLOW and the checks on the open descriptor repeat the important parts.
  const bool present = ::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (present && S_ISLNK(st.st_mode))
    return std::unexpected(link_refused(root, parts, parts.size(), dir->get(), name.c_str()));
  if (present && S_ISDIR(st.st_mode)) return base::fail("Uma pasta ocupa o lugar de " + full);
  // Without O_NONBLOCK, opening a FIFO could wait for its other end before the regular-file check
  // is reached. The flag is cleared again once the file has passed.
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const char* stdio_mode = "rb";
  switch (mode) {
    case StreamMode::read:
      flags |= O_RDONLY;
      break;
    case StreamMode::truncate:
      // A new file: the old one may have other names, which must keep their bytes.
      if (present && ::unlinkat(dir->get(), name.c_str(), 0) != 0 && errno != ENOENT)
        return std::unexpected(platform::os_error(what, errno));
      // O_EXCL makes the open fail if something takes the name after the unlink, so the stream is
      // on a newly created file.
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      stdio_mode = "wb";
      break;
    case StreamMode::append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      stdio_mode = "ab";
      break;
    case StreamMode::read_write:
      // The file is created by openat's flags; "r+b" then matches O_RDWR and keeps existing bytes.
      flags |= O_RDWR | O_CREAT;
      stdio_mode = "r+b";
      break;
  }
  UniqueFd fd(::openat(dir->get(), name.c_str(), flags, 0666));
  if (!fd.valid()) {
    int err = errno;
    if (is_link_at(dir->get(), name.c_str()))
      return std::unexpected(link_refused(root, parts, parts.size(), dir->get(), name.c_str()));
    return std::unexpected(platform::os_error(what, err));
  }
  // The open descriptor is examined, not the name, so the checks below hold for the very file that
  // the stream will use.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(platform::os_error(what, errno));
  if (!S_ISREG(st.st_mode)) return base::fail("Não é um arquivo comum: " + full);
  // Writing to a file with a second hard link would change the bytes seen under the other name
  // too. Reading changes nothing, so it is allowed.
  if (mode != StreamMode::read && st.st_nlink > 1)
    return base::fail("Arquivo com outros nomes recusado: " + full);
  int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0)
    return std::unexpected(platform::os_error(what, errno));
  // From here on fclose closes the descriptor. `fd` gives it up only after fdopen succeeds:
  // earlier would leak it on failure, and not at all would close it twice.
  std::FILE* f = ::fdopen(fd.get(), stdio_mode);
  if (!f) return std::unexpected(platform::os_error(what, errno));
  (void)fd.release();
  return f;
}

namespace {

// Renames the regular file `fp`'s last part in the open folder `from` to `tp`'s last part in the
// open folder `to` (each path's parts as walked from its root): a link or another kind of entry
// is refused, and so is a folder in the target's place. False when the two lie on different
// file systems (nothing done). `what()` opens the error of a failed step.
template <class What>
base::Result<bool> rename_file_at(const path& from_root, const std::vector<std::string>& fp,
                                  int from, const path& to_root, const std::vector<std::string>& tp,
                                  int to, What what) {
  // Both part lists must be non-empty. The roots and the leading parts serve error texts; the
  // rename itself uses the two descriptors and last names.
  const char* from_name = fp.back().c_str();
  const char* to_name = tp.back().c_str();
  struct stat st {};
  if (::fstatat(from, from_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(platform::os_error(what(), errno));
  if (S_ISLNK(st.st_mode))
    return std::unexpected(link_refused(from_root, fp, fp.size(), from, from_name));
  if (!S_ISREG(st.st_mode))
    return base::fail("Não é um arquivo comum: " + shown(from_root, fp, fp.size()).string());
  // Checked first for a clear message. A failed look, usually a free name, is ignored, since
  // renameat reports any real problem.
  if (::fstatat(to, to_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    return base::fail("Uma pasta ocupa o lugar de " + shown(to_root, tp, tp.size()).string());
  if (::renameat(from, from_name, to, to_name) != 0) {
    // EXDEV is an answer for the caller, not an error: both files are still as they were.
    if (errno == EXDEV) return false;
    return std::unexpected(platform::os_error(what(), errno));
  }
  return true;
}

}  // namespace

base::Result<bool> rename_beneath(const path& from_root, const path& from_rel, const path& to_root,
                                  const path& to_rel, const std::string& what) {
  auto fp = components(from_rel), tp = components(to_rel);
  // Both folders stay open until the rename is done, and a missing one on either side is an error
  // before anything moves.
  auto from = file_folder(from_root, fp);
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = file_folder(to_root, tp);
  if (!to) return std::unexpected(std::move(to.error()));
  return rename_file_at(plain_root(from_root), fp, from->get(), plain_root(to_root), tp, to->get(),
                        [&] { return what; });
}

namespace {

// Accepts a single name that sits directly in an open folder: "a.txt" passes, while "", ".", ".."
// and "a/b" do not.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

base::Result<std::vector<bool>> rename_all_beneath(
    const path& given_from, const path& from_dir, const path& given_to, const path& to_dir,
    const std::vector<std::string>& names,
    const std::function<std::string(const std::string&)>& what) {
  const path from_root = plain_root(given_from), to_root = plain_root(given_to);
  auto fp = components(from_dir), tp = components(to_dir);
  auto from = walk(from_root, fp, fp.size(), false);
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = walk(to_root, tp, tp.size(), false);
  if (!to) return std::unexpected(std::move(to.error()));
  // walk reports a missing folder as an empty descriptor. If both are missing, the source folder
  // is the one named.
  if (!from->valid() || !to->valid())
    return std::unexpected(platform::os_error(
        "Não foi possível abrir a pasta " +
            (from->valid() ? shown(to_root, tp, tp.size()) : shown(from_root, fp, fp.size()))
                .string(),
        ENOENT));
  std::vector<bool> done;
  done.reserve(names.size());
  for (const auto& name : names) {
    if (!plain_name(name)) return base::fail("Caminho inválido: " + name);
    auto from_parts = fp, to_parts = tp;
    from_parts.push_back(name);
    to_parts.push_back(name);
    // Nothing is rolled back. For names a, b, c with a failure at b, a has already moved, c is
    // untouched, and the caller gets the error without the list.
    auto renamed = rename_file_at(from_root, from_parts, from->get(), to_root, to_parts, to->get(),
                                  [&] { return what(name); });
    if (!renamed) return std::unexpected(std::move(renamed.error()));
    done.push_back(*renamed);
  }
  return done;
}

base::Result<bool> rename_folder_to_new(const path& given_from, const path& given_to,
                                        const std::string& what) {
  const path from = plain_root(given_from), to = plain_root(given_to);
  // A bare name such as "games" has an empty parent path, which open would reject, so "." stands
  // in for it.
  auto parent = [](const path& p) { return p.has_parent_path() ? p.parent_path() : path("."); };
  UniqueFd from_dir(::open(parent(from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!from_dir.valid()) return std::unexpected(platform::os_error(what, errno));
  UniqueFd to_dir(::open(parent(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!to_dir.valid()) return std::unexpected(platform::os_error(what, errno));
  const std::string from_name = from.filename().string(), to_name = to.filename().string();
  // A path such as "/" or one ending in ".." has no last name that can be renamed within its
  // parent.
  if (!plain_name(from_name) || !plain_name(to_name))
    return base::fail("Caminho inválido: " + (plain_name(from_name) ? to : from).string());
  struct stat st {};
  if (::fstatat(from_dir.get(), from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(platform::os_error(what, errno));
  if (S_ISLNK(st.st_mode))
    return std::unexpected(link_refused(from, {}, 0, from_dir.get(), from_name.c_str()));
  if (!S_ISDIR(st.st_mode)) return base::fail("Não é uma pasta: " + from.string());
  // No replacing: whatever appeared at the target since the caller looked stays as it is.
  if (::renameat2(from_dir.get(), from_name.c_str(), to_dir.get(), to_name.c_str(),
                  RENAME_NOREPLACE) != 0) {
    // EINVAL covers a target inside the source and also a file system that does not support
    // RENAME_NOREPLACE. Nothing has been renamed in any of these cases.
    if (errno == EEXIST || errno == EXDEV || errno == EINVAL) return false;
    return std::unexpected(platform::os_error(what, errno));
  }
  return true;
}

base::Result<std::vector<Entry>> entries_beneath(const path& given_root, const path& dir,
                                                 const std::vector<std::string>& names) {
  const path root = plain_root(given_root);
  auto parts = components(dir);
  auto opened = walk(root, parts, parts.size(), false);
  if (!opened) return std::unexpected(std::move(opened.error()));
  // Every slot starts as `missing` and out[i] belongs to names[i], so returning early for an
  // absent folder already gives a full answer.
  std::vector<Entry> out(names.size());
  if (!opened->valid()) return out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!plain_name(names[i])) return base::fail("Caminho inválido: " + names[i]);
    auto e = entry_at(opened->get(), names[i].c_str(),
                      [&] { return shown(root, parts, parts.size()) / names[i]; });
    if (!e) return std::unexpected(std::move(e.error()));
    out[i] = *e;
  }
  return out;
}

base::Status copy_beneath(const path& from_root, const path& from_rel, const path& to_root,
                          const path& to_rel, const std::string& what) {
  // The source is opened and checked before the target is touched, so a missing or refused source
  // leaves the old target in place.
  auto in = open_stream_beneath(from_root, from_rel, StreamMode::read);
  if (!in) return std::unexpected(std::move(in.error()));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> src(*in, &std::fclose);
  auto tp = components(to_rel);
  auto to = file_folder(to_root, tp);
  if (!to) return std::unexpected(std::move(to.error()));
  const char* name = tp.back().c_str();
  struct stat st {};
  if (::fstatat(to->get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode))
      return std::unexpected(link_refused(plain_root(to_root), tp, tp.size(), to->get(), name));
    if (S_ISDIR(st.st_mode))
      return base::fail("Uma pasta ocupa o lugar de " +
                        shown(plain_root(to_root), tp, tp.size()).string());
    if (::unlinkat(to->get(), name, 0) != 0 && errno != ENOENT)
      return std::unexpected(platform::os_error(what, errno));
  }
  // `st` held the target's data until now. From here it holds the source's, whose mode is used for
  // both the open and the fchmod: 0100755 & 07777 gives 0755.
  if (::fstat(::fileno(src.get()), &st) != 0)
    return std::unexpected(platform::os_error(what, errno));
  // The old file was unlinked above, so O_EXCL ensures that the copy goes to a new file and not
  // into one that appeared meanwhile.
  UniqueFd out(::openat(to->get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        st.st_mode & 07777));
  if (!out.valid()) {
    int err = errno;
    if (is_link_at(to->get(), name))
      return std::unexpected(link_refused(plain_root(to_root), tp, tp.size(), to->get(), name));
    return std::unexpected(platform::os_error(what, err));
  }
  // Used for every failure after the target is created: closes it, then deletes the partial file.
  // The error is built before the call, so the cleanup cannot change its errno text.
  auto dropped = [&](base::Error e) -> base::Status {
    out.reset();
    (void)::unlinkat(to->get(), name, 0);
    return std::unexpected(std::move(e));
  };
  std::vector<char> buf(1 << 20);
  // Reads go straight to the descriptor. That works because nothing has been read through the
  // stream, so no bytes sit in its buffer.
  const int src_fd = ::fileno(src.get());
  for (;;) {
    ssize_t n = ::read(src_fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return dropped(platform::os_error(what, errno));
    }
    if (n == 0) break;
    if (auto w = write_all(out.get(), buf.data(), static_cast<std::size_t>(n), what); !w)
      return dropped(std::move(w.error()));
  }
  // openat's mode is reduced by the umask (0775 under 022 becomes 0755), so fchmod sets the exact
  // bits. The close is checked because some file systems report a failed write only then.
  if (::fchmod(out.get(), st.st_mode & 07777) != 0 || out.close() != 0)
    return dropped(platform::os_error(what, errno));
  return {};
}

base::Status truncate_stream(std::FILE* stream, std::uint64_t length, const std::string& shown) {
  // Works below stdio and does not move the file position: a stream at byte 100 cut to 40 stays at
  // 100.
  if (::ftruncate(::fileno(stream), static_cast<off_t>(length)) != 0)
    return std::unexpected(platform::os_error("Erro ao ajustar o tamanho de " + shown, errno));
  return {};
}

base::Result<bool> rename_no_replace(const path& from, const path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Just an occupied target gives false. Different file systems are an error here, unlike in
  // rename_folder_to_new.
  if (errno == EEXIST) return false;
  return base::fail("cannot rename " + from.string() + " to " + to.string(), std::strerror(errno));
}

}  // namespace halvolauncher::platform::no_follow
