// The capped Zstandard decoders. The first byte picks the form of the input:
//   even: the rest is a downloaded object, decoded in memory and as a stream under a limit taken
//         from the input; both agree, and nothing beyond the limit comes out;
//   odd:  the rest is content that is compressed and decoded again: it comes back under a limit
//         of its size and is refused under one byte less.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/byte_io.h"
#include "core/content/zstd.h"
#include "fuzz_input.h"

namespace {

namespace content = halvolauncher::core::content;
namespace byte_io = halvolauncher::core::byte_io;
using Bytes = std::vector<std::uint8_t>;

void check(bool ok) {
  if (!ok) std::abort();
}

// A reader that hands out at most `step` bytes per call.
class SteppedReader final : public byte_io::ByteReader {
 public:
  SteppedReader(std::span<const std::uint8_t> data, std::size_t step) : data_(data), step_(step) {}
  halvolauncher::base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
    std::size_t k = std::min({n, step_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, k, dst);
    pos_ += k;
    return k;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

halvolauncher::base::Result<Bytes> stream_decode(std::span<const std::uint8_t> data,
                                                 std::uint64_t limit, std::size_t step,
                                                 std::size_t out_chunk) {
  SteppedReader source(data, step);
  auto reader = content::ZstdReader::open(source, limit);
  if (!reader) return std::unexpected(reader.error());
  Bytes out, buf(out_chunk);
  for (;;) {
    auto n = (*reader)->read(buf.data(), buf.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    check(*n <= buf.size());
    out.insert(out.end(), buf.begin(), buf.begin() + *n);
    check(out.size() <= limit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  std::uint8_t mode = in.byte();
  std::size_t step = 1 + in.u16() % 70000;
  std::size_t out_chunk = 1 + in.u16() % 70000;
  if (mode % 2 == 0) {
    // Limits below 16 MiB, as a chunk's declared size gives them.
    std::uint64_t limit = std::uint64_t(in.u16()) << 8 | in.byte();
    auto rest = in.rest();
    auto whole = content::decode_chunk(rest, limit);
    auto streamed = stream_decode(rest, limit, step, out_chunk);
    if (whole) check(whole->size() <= limit);
    check(whole.has_value() == streamed.has_value());
    if (whole) check(*whole == *streamed);
    return 0;
  }

  int level = 1 + in.byte() % 5;
  auto plain = in.rest();
  auto packed = content::compress(plain, level);
  check(packed.has_value());
  auto whole = content::decode_chunk(*packed, plain.size());
  check(whole.has_value());
  check(std::equal(whole->begin(), whole->end(), plain.begin(), plain.end()));
  auto streamed = stream_decode(*packed, plain.size(), step, out_chunk);
  check(streamed.has_value());
  check(*streamed == *whole);
  if (!plain.empty()) {
    check(!content::decode_chunk(*packed, plain.size() - 1).has_value());
    check(!stream_decode(*packed, plain.size() - 1, step, out_chunk).has_value());
  }
  return 0;
}
