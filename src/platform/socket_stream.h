#pragma once

// A connected stream socket (Unix domain or TCP) owned by one object: blocking reads with a
// byte cap, whole writes that never raise SIGPIPE, and a receive time-out. Every descriptor is
// close-on-exec. One thread at a time per stream; the object may move between threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace halvolauncher::platform {

// The real user id of this process.
std::uint32_t current_uid();

// Makes a write to a closed socket or pipe fail with an error instead of ending the process.
// Idempotent; called by every socket constructor of this layer.
void ignore_sigpipe();

// The text of an errno value ("Connection refused").
std::string errno_text(int err);

class Stream {
 public:
  Stream() = default;
  explicit Stream(int fd) : fd_(fd) {}

  bool is_open() const { return fd_.valid(); }
  int native_handle() const { return fd_.get(); }
  void close();

  // One receive of at most `cap` bytes (buffered bytes of an earlier read_line come first).
  // The peer's orderly or abrupt close (reset, broken pipe, not connected) gives an empty text;
  // a time-out or any other failure is an error.
  base::Result<std::string> read_some(std::size_t cap);

  // The next line without its line feed. None at a clean end of stream between lines.
  // A line longer than `cap` bytes, a stream that ends inside a line, a time-out or a read
  // failure is an error; the stream should then be closed.
  base::Result<std::optional<std::string>> read_line(std::size_t cap);

  // What has arrived, at most `cap` bytes, without waiting (buffered bytes of an earlier
  // read_line come first): empty when nothing has; `ended` once the peer has closed its side or
  // the stream failed.
  struct Available {
    std::string bytes;
    bool ended = false;
  };
  Available read_available(std::size_t cap);

  // Writes every byte (retrying short writes).
  base::Status write_all(std::string_view data);

  // Receive time-out for the following reads; zero means wait for ever.
  base::Status set_receive_timeout(std::chrono::milliseconds timeout);

  // Ends both directions; a thread blocked in a read on this stream wakes up.
  void shutdown();

 private:
  UniqueFd fd_;
  std::string buffer_;  // bytes read past the last line handed out
};

// Which of these are readable: a listening socket with a connection to accept, a stream with
// bytes or its end to read. Waits up to `timeout` (none: until one is); an interrupted wait
// reports nothing readable. Null entries and a null listener are never readable.
struct Readable {
  bool listener = false;
  std::vector<bool> streams;
};
base::Result<Readable> wait_readable(int listener_handle, const std::vector<const Stream*>& streams,
                                     std::optional<std::chrono::milliseconds> timeout);

}  // namespace halvolauncher::platform
