#include "core/content/fastcdc.h"

#include <algorithm>
#include <array>

#include "core/content/fastcdc_gear.h"

namespace halvolauncher::core::content {

namespace {

using gear::find_cut;
using gear::kMaskL;
using gear::kMaskS;
using gear::kNone;

constexpr std::size_t kBufferSize = 2 * kMaxChunk;

// The cut of the chunk at data[0], resuming the scan at `pos` with the hash `h` there (the bytes
// before it examined without a match). `complete`: `data` holds every remaining byte of the input
// or at least kMaxChunk. A match found in fewer bytes is the match the whole input gives: the scan
// runs in order and a shorter input only ends the small mask's range earlier. So an incomplete
// buffer either decides the cut or returns kNone, leaving `pos` and `h` where the scan stopped.
std::size_t resume_cut(std::span<const std::uint8_t> data, bool complete, std::size_t& pos,
                       std::uint64_t& h) {
  if (complete && data.size() <= kMinChunk) return data.size();
  const auto [e1, e2, remaining] = gear::scan_range(data.size());
  const std::uint8_t* src = data.data();
  if (pos < e1) {
    if (std::size_t r = find_cut(src, pos, e1, kMaskS, h); r != kNone) return r;
    pos = e1;
  }
  if (pos < e2) {
    if (std::size_t r = find_cut(src, pos, e2, kMaskL, h); r != kNone) return r;
    pos = e2;
  }
  return complete ? remaining : kNone;
}

}  // namespace

std::size_t fastcdc_cut(std::span<const std::uint8_t> data) {
  std::size_t pos = kMinChunk;  // hashing starts at the minimum size
  std::uint64_t h = 0;
  return resume_cut(data, true, pos, h);
}

std::vector<std::size_t> fastcdc_chunks(std::span<const std::uint8_t> data) {
  std::vector<std::size_t> out;
  while (!data.empty()) {
    std::size_t n = fastcdc_cut(data);
    out.push_back(n);
    data = data.subspan(n);
  }
  return out;
}

FastCdcStream::FastCdcStream(byte_io::ByteReader& in) : window_(in, kBufferSize) {}

// The buffer is refilled only when the bytes in it cannot decide the next cut; the scan then
// goes on where it stopped. The tail is moved to the front about once per buffer.
base::Result<std::span<const std::uint8_t>> FastCdcStream::next() {
  for (;;) {
    std::span<const std::uint8_t> avail(window_.data() + begin_, window_.size() - begin_);
    const bool complete = window_.ended() || avail.size() >= kMaxChunk;
    if (complete && avail.empty()) return avail;
    if (std::size_t n = resume_cut(avail, complete, scan_pos_, scan_hash_); n != kNone) {
      scan_pos_ = kMinChunk;
      scan_hash_ = 0;
      begin_ += n;
      return avail.first(n);
    }
    if (auto s = window_.refill(begin_); !s) return std::unexpected(s.error());
    begin_ = 0;
  }
}

}  // namespace halvolauncher::core::content
