#pragma once

// Line framing of the SDK connection, used by both ends: newline-delimited UTF-8 lines of at
// most 65,536 bytes (the line feed included), read through an 8 KiB buffer. A longer line, bytes
// that are not UTF-8 or a read failure end the connection; a last line without a line feed
// before the end of the stream is still a line.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace halvo_sdk {

inline constexpr std::size_t kMaxLineBytes = 65'536;  // line feed included
inline constexpr std::size_t kReadBufferBytes = 8'192;

enum class LineStatus {
  line,      // `line` holds the text, trimmed of white space at both ends
  end,       // the peer closed before sending another byte
  too_long,  // more than kMaxLineBytes: close without an answer
  not_utf8,
  read_error,
};

class LineReader {
 public:
  // Reads up to buffer.size() bytes, blocking until at least one arrives: the count, 0 at the
  // end of the stream, none on a failure.
  using ReadSome = std::function<std::optional<std::size_t>(std::span<char> buffer)>;

  explicit LineReader(ReadSome read_some);

  // The next line. After any status other than `line` the connection is over.
  LineStatus next(std::string& line);

 private:
  ReadSome read_some_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

}  // namespace halvo_sdk
