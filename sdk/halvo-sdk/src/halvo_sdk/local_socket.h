#pragma once

// The SDK's end of the local socket (a Unix domain stream socket on Linux). The server must run
// as the same user: its credentials are checked right after connecting, before the IPC token is
// sent.
//
// Thread safety: one thread may read while others write (writers serialise among themselves)
// and any thread may call shutdown() to wake the reader.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace halvo_sdk {

using halvolauncher::base::Result;

// Where an endpoint text points: a text with "/" anywhere is a file-system path; any other text
// is a name in this user's private socket folder, the one the launcher's listeners use
// (platform::local_socket::endpoint_path). Fails for an empty or unusable name.
Result<std::filesystem::path> endpoint_name(std::string_view endpoint);

class LocalStream {
 public:
  static Result<LocalStream> connect(const std::filesystem::path& path);

  LocalStream(LocalStream&&) noexcept;
  LocalStream& operator=(LocalStream&&) noexcept;
  ~LocalStream();

  // Blocks until bytes arrive: their count, 0 at the end of the stream, none on a failure.
  std::optional<std::size_t> read_some(std::span<char> buffer);
  // Writes every byte (interrupted writes are retried); false on a failure.
  bool write_all(std::string_view bytes);
  // Ends both directions; a blocked read_some returns.
  void shutdown();

 private:
  struct Impl;
  explicit LocalStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvo_sdk
