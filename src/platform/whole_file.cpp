/*
 * Reads a file in bounded pieces after checking, first by name and then on the open descriptor,
 * that it is a regular file within the caller's byte limit. read_pieces makes the system calls and
 * hands out the content; read gathers the pieces into one string, and read_text wraps read for
 * callers that need no failure kind. Failures travel back as a ReadFailure whose kind is taken
 * from errno, the file mode or the size. Nothing is kept between calls.
 */
#include "platform/whole_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform::whole_file {
namespace {

using std::filesystem::path;

std::unexpected<ReadFailure> failed(Failure kind, base::Error error) {
  return std::unexpected(ReadFailure{kind, std::move(error)});
}

// A failed stat or open, sorted by its errno.
std::unexpected<ReadFailure> failed_call(const path& file, int err, bool refuse_links) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return failed(Failure::missing, os_error("Arquivo não encontrado: " + file.string(), err));
    case EACCES:
    case EPERM:
      return failed(Failure::refused, os_error("Sem permissão para ler " + file.string(), err));
    case ELOOP:
      // With O_NOFOLLOW, open answers ELOOP for a symbolic link at the name, which catches a link
      // put there after the lstat. When links are followed, ELOOP means a circular or overlong
      // chain, so it ends as a plain io failure.
      if (refuse_links)
        return failed(Failure::link, base::Error("Link simbólico recusado: " + file.string()));
      break;
    default:
      break;
  }
  return failed(Failure::io, os_error("Não foi possível ler " + file.string(), err));
}

// The kind of a non-regular file, as the sentence names it.
const char* kind_name(mode_t mode) {
  if (S_ISDIR(mode)) return "uma pasta";
  if (S_ISFIFO(mode)) return "um FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "um dispositivo";
  if (S_ISSOCK(mode)) return "um socket";
  return "não é um arquivo comum";
}

std::unexpected<ReadFailure> too_large_failure(const path& file, std::uint64_t max_bytes) {
  return failed(Failure::too_large,
                base::Error("Arquivo grande demais: " + file.string(),
                            "larger than " + std::to_string(max_bytes) + " bytes"));
}

// Refuses what is not a regular file of at most `max_bytes`.
std::expected<void, ReadFailure> check_status(const path& file, const struct stat& st,
                                              std::uint64_t max_bytes) {
  // True only for a status from lstat, since stat and fstat describe the target and not the link.
  if (S_ISLNK(st.st_mode))
    return failed(Failure::link, base::Error("Link simbólico recusado: " + file.string()));
  if (!S_ISREG(st.st_mode))
    return failed(Failure::not_regular,
                  base::Error("Não é um arquivo comum (" + std::string(kind_name(st.st_mode)) +
                              "): " + file.string()));
  // The sign test comes first so that a negative size is not cast to a huge unsigned one. A size
  // of 0 passes even if the file yields bytes later (as /proc files do); the read loop then
  // enforces the bound. With a bound of 100, a size of 100 passes and 101 is refused.
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return too_large_failure(file, max_bytes);
  return {};
}

}  // namespace

Result<std::uint64_t> read_pieces(const path& file, std::uint64_t max_bytes, Links links,
                                  const std::function<void(std::string_view)>& piece) {
  const bool refuse_links = links == Links::refuse;
  // The status first: a folder, FIFO or device is refused without being opened at all.
  struct stat st {};
  if ((refuse_links ? ::lstat(file.c_str(), &st) : ::stat(file.c_str(), &st)) != 0)
    return failed_call(file, errno, refuse_links);
  if (auto ok = check_status(file, st, max_bytes); !ok) return std::unexpected(ok.error());

  // Non-blocking: a FIFO put at the name since the status was read never holds the open.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (refuse_links ? O_NOFOLLOW : 0);
  UniqueFd fd(::open(file.c_str(), flags));
  if (!fd.valid()) return failed_call(file, errno, refuse_links);
  // Overwrites the first status with that of the file actually opened, since the name may have
  // been given to another file between the two calls. The same checks therefore run again.
  if (::fstat(fd.get(), &st) != 0) return failed_call(file, errno, refuse_links);
  if (auto ok = check_status(file, st, max_bytes); !ok) return std::unexpected(ok.error());

  char buf[65536];
  std::uint64_t total = 0;
  // One byte past the bound tells a file that grew beyond it.
  while (total <= max_bytes) {
    const std::uint64_t left = max_bytes - total;
    // Asking for left + 1 never exceeds the buffer, as left is then at most 65535. With a bound of
    // 10, a 10-byte file gives 10, then one more byte is asked for, 0 comes back and 10 is
    // returned; an 11-byte file can give 11 at once, which ends the loop as too large.
    const ssize_t n = ::read(fd.get(), buf, left < sizeof buf ? left + 1 : sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(Failure::io, os_error("Erro de leitura em " + file.string(), errno));
    }
    if (n == 0) return total;
    total += static_cast<std::uint64_t>(n);
    // The piece that crosses the bound is held back, so the callback gets at most max_bytes in
    // total.
    if (total <= max_bytes) piece(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  return too_large_failure(file, max_bytes);
}

// A failure midway drops what was gathered, so the caller gets the whole content or an error, not
// a part.
Result<std::string> read(const path& file, std::uint64_t max_bytes, Links links) {
  std::string out;
  auto read = read_pieces(file, max_bytes, links, [&](std::string_view p) { out.append(p); });
  if (!read) return std::unexpected(std::move(read.error()));
  return out;
}

base::Result<std::string> read_text(const path& file, std::uint64_t max_bytes, Links links) {
  auto bytes = read(file, max_bytes, links);
  if (!bytes) return std::unexpected(std::move(bytes.error().error));
  return std::move(*bytes);
}

}  // namespace halvolauncher::platform::whole_file
