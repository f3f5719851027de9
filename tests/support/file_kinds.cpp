/*
 * Makes the entries a reader may meet in place of a plain file, and runs code without root's
 * rights. plant() reports a failed C call at once as text, and gathers std::filesystem errors in
 * one error_code that becomes text at the end.
 */
#include "support/file_kinds.h"

#include <chrono>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/child.h"

namespace halvotest {

namespace fs = std::filesystem;

const std::vector<FileKindCase>& file_kinds() {
  static const std::vector<FileKindCase> kinds = {
      {FileKind::folder, "a folder"},
      {FileKind::fifo, "a FIFO"},
      {FileKind::device, "a device"},
      {FileKind::link, "a link"},
      {FileKind::refused, "a file it may not read"},
      {FileKind::io_error, "a file whose read fails"},
      {FileKind::refused_to_all, "a link to a file nobody may read"},
  };
  return kinds;
}

namespace {

std::string write_text(const fs::path& file, const std::string& text) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return "cannot write " + file.string();
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition, so the file is closed after a short write too, and an
  // error while flushing counts.
  return std::fclose(f) == 0 && ok ? "" : "cannot write " + file.string();
}

}  // namespace

std::string plant(FileKind kind, const fs::path& at, const std::string& text) {
  std::error_code ec;
  switch (kind) {
    case FileKind::folder:
      fs::create_directory(at, ec);
      break;
    case FileKind::fifo:
      if (::mkfifo(at.c_str(), 0600) != 0) return "mkfifo failed";
      break;
    case FileKind::device:
      if (::geteuid() == 0) {
        if (::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) return "mknod failed";
      } else {
        fs::create_symlink("/dev/null", at, ec);
      }
      break;
    case FileKind::link: {
      fs::path target = at;
      // += extends the name itself: "a.json" gets its target "a.json.target" in the same folder.
      target += ".target";
      if (auto e = write_text(target, text); !e.empty()) return e;
      fs::create_symlink(target, at, ec);
      break;
    }
    case FileKind::refused:
      if (auto e = write_text(at, text); !e.empty()) return e;
      // The mode is dropped after writing, since a file of mode 0 could not be opened for writing
      // by an ordinary user.
      fs::permissions(at, fs::perms::none, ec);
      break;
    case FileKind::io_error:
      fs::create_symlink("/proc/self/mem", at, ec);
      break;
    case FileKind::refused_to_all:
      if (!fs::exists("/proc/sys/vm/compact_memory", ec)) return "no /proc/sys/vm/compact_memory";
      fs::create_symlink("/proc/sys/vm/compact_memory", at, ec);
      break;
  }
  return ec ? ec.message() : "";
}

int run_refused(const std::function<int()>& body) {
  const pid_t child = fork_child([&] {
    // The group changes first: once setuid has given up root, setgid would be refused. Without
    // root both calls are skipped.
    if (::geteuid() == 0 && (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0)) return -1;
    return body();
  });
  return wait_exit(child, std::chrono::seconds(60));
}

}  // namespace halvotest
