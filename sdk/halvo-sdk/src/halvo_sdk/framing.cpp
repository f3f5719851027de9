#include "halvo_sdk/framing.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace halvo_sdk {

namespace text = halvolauncher::base::text;

LineReader::LineReader(ReadSome read_some)
    : read_some_(std::move(read_some)), buffer_(kReadBufferBytes, '\0') {}

LineStatus LineReader::next(std::string& line) {
  std::string raw;
  for (;;) {
    if (start_ == end_) {
      auto n = read_some_(std::span<char>(buffer_.data(), buffer_.size()));
      if (!n) return LineStatus::read_error;
      if (*n == 0) {
        if (raw.empty()) return LineStatus::end;
        break;  // a last line without a line feed
      }
      start_ = 0;
      end_ = *n;
    }
    // Never take more than one byte past the limit: that byte alone proves the line too long.
    const std::size_t room = kMaxLineBytes + 1 - raw.size();
    const std::size_t available = std::min(end_ - start_, room);
    const char* begin = buffer_.data() + start_;
    const void* feed = std::memchr(begin, '\n', available);
    const std::size_t take =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1 : available;
    raw.append(begin, take);
    start_ += take;
    if (raw.size() > kMaxLineBytes) return LineStatus::too_long;
    if (feed) break;
  }
  if (!text::is_valid_utf8(raw)) return LineStatus::not_utf8;
  line.assign(text::trim(raw));
  return LineStatus::line;
}

}  // namespace halvo_sdk
