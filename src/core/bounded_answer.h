#pragma once

// List answers read within their records' bounds: while the body arrives, every JSON string
// longer than `max_string_bytes` is cut on a character boundary and the rest of it dropped unheld,
// so that one over-long record costs no more than its cut and the list's other records are read as
// they are; only when what is kept passes `max_kept_bytes` (the list's longest length times its
// record's bounds, plus slack) is the answer refused, as over its cap. The records' readers then
// cut each text to its own bound. Any thread; send_bounded blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/http.h"

namespace halvolauncher::core::http {

// The longest string kept as the answer arrives: above the escaped form of every record text's
// bound (a URL's 2,048 bytes, mostly ASCII), so that the records' own cuts decide what shows.
inline constexpr std::uint64_t kAnswerStringMaxBytes = 16ull << 10;
// The bytes a bounded answer may send, whatever it keeps: past them the transfer ends.
inline constexpr std::uint64_t kBoundedAnswerRawMaxBytes = 256ull << 20;

struct ListBounds {
  std::uint64_t max_kept_bytes = 0;
  std::uint64_t max_string_bytes = kAnswerStringMaxBytes;
};

// The kept bytes of a list whose records are at most `record_bytes` (their texts at their bounds),
// at most `records` of them, with room for `cut_records` records cut to kAnswerStringMaxBytes.
constexpr ListBounds list_bounds(std::uint64_t records, std::uint64_t record_bytes,
                                 std::uint64_t cut_records = 64) {
  return {records * record_bytes + cut_records * 4 * kAnswerStringMaxBytes + (64ull << 10),
          kAnswerStringMaxBytes};
}

// Copies JSON text piece by piece, each string value or key cut to at most `max_string_bytes` of
// its escaped text (never inside an escape, a UTF-8 sequence or a surrogate pair). Text that is
// no JSON passes as it is; the reader refuses it.
class StringCut {
 public:
  explicit StringCut(std::uint64_t max_string_bytes) : max_(max_string_bytes) {}
  void feed(std::string_view piece, std::string& out);

 private:
  enum class State : std::uint8_t { outside, string, dropping };
  std::uint64_t max_;
  State state_ = State::outside;
  std::uint64_t length_ = 0;      // escaped bytes kept of the current string
  int escape_ = 0;                // 0 none; -1 after a backslash; n: hex digits still to come
  unsigned code_ = 0;             // the \u escape being read
  std::size_t escape_start_ = 0;  // where the latest escape starts in `out`
  bool high_surrogate_ = false;   // the latest kept text is a \u escape of a high surrogate
  bool drop_escape_ = false;      // dropping: the next byte is escaped
};

// Sends `request` with its 2xx body kept through a StringCut within `bounds`: the response's body
// is the kept text; past max_kept_bytes it fails, with body_over_cap set. Other answers are read
// as send() reads them.
base::Result<Response> send_bounded(const Client& client, Request request,
                                    const ListBounds& bounds);

}  // namespace halvolauncher::core::http
