#pragma once

// What a file the launcher reads may be instead of a readable regular file, planted at the
// file's name for a test: a folder, a FIFO, a device, a symbolic link, a file the process may
// not read, and a file whose read fails with an I/O error.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace halvotest {

enum class FileKind { folder, fifo, device, link, refused, io_error, refused_to_all };

struct FileKindCase {
  FileKind kind;
  const char* name;
};
// Every kind, named.
const std::vector<FileKindCase>& file_kinds();

// Plants `kind` at `at` (its folder must exist), `text` being what a file there holds: a
// folder; a FIFO nobody writes; a character device (made by mknod as root, else a link to
// /dev/null, so only where links are followed); a link to a regular file beside it holding
// `text`; a file holding `text` with mode 0 (read it through read_refused); a link to
// /proc/self/mem, a regular file whose read at offset 0 fails with EIO, and a link to a file that
// no process may read, root included (/proc/sys/vm/compact_memory, write-only), both only where
// links are followed. Empty when planted; else why not (the case cannot be made here).
std::string plant(FileKind kind, const std::filesystem::path& at, const std::string& text = "{}");

// Runs `body` where a file of mode 0 is refused: in a child that has become another user when
// this process is root (root reads it anyway), else in a child of this user. The child's exit
// status is body's result; -1 when it could not run.
int run_refused(const std::function<int()>& body);

}  // namespace halvotest
