#pragma once

// The one read of a whole file into memory. It never throws and never blocks on what is not a
// regular file: a folder, a FIFO, a device or a socket at the name is refused from its status
// without being opened (and the open itself is non-blocking, so a FIFO swapped in meanwhile
// does not hang it); a file above the caller's bound is refused before and while reading, so
// memory stays bounded whatever the file grew to. Blocking; any thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace halvolauncher::platform::whole_file {

// Whether a symbolic link as the file's last component is followed (a file the user names) or
// refused (a file the launcher keeps for itself). The folders above are followed either way.
enum class Links { refuse, follow };

// Why a read failed.
enum class Failure {
  missing,      // nothing at the name (or a folder on the way is missing)
  link,         // a symbolic link where none is allowed
  not_regular,  // a folder, FIFO, device or socket
  refused,      // the system refused access (permissions)
  too_large,    // above the bound
  io,           // any other failure of the open or the read (an I/O error)
};

struct ReadFailure {
  Failure kind = Failure::io;
  // The sentence names the file and the reason; the system's text stays in the causes.
  base::Error error;
};

template <class T>
using Result = std::expected<T, ReadFailure>;

// The whole content of `file`, at most `max_bytes` bytes.
Result<std::string> read(const std::filesystem::path& file, std::uint64_t max_bytes,
                         Links links = Links::refuse);

// read() that hands the content to `piece` as it comes (pieces of up to 64 KiB, in order)
// instead of keeping it: for a file hashed or copied whole without holding it. The same checks
// and bound; on a failure the pieces already given are all there was. The byte count on success.
Result<std::uint64_t> read_pieces(const std::filesystem::path& file, std::uint64_t max_bytes,
                                  Links links, const std::function<void(std::string_view)>& piece);

// read() with the failure as a plain error.
base::Result<std::string> read_text(const std::filesystem::path& file, std::uint64_t max_bytes,
                                    Links links = Links::refuse);

}  // namespace halvolauncher::platform::whole_file
