// The HCE1 stream reader. The first byte picks the form of the input:
//   even: the rest is an object as it came from the network, read in memory and as a stream;
//   odd:  the rest describes a plaintext, a segment size and one change (truncation, a flipped
//         byte, two segments swapped, or none) to a freshly sealed object. An unchanged object
//         must give the plaintext back; any object whose bytes changed must be refused.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/byte_io.h"
#include "core/content_crypto/hce1.h"
#include "fuzz_input.h"

namespace {

namespace cc = halvolauncher::core::content_crypto;
namespace byte_io = halvolauncher::core::byte_io;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kName = "objects/ab/abcdef.bin";

void check(bool ok) {
  if (!ok) std::abort();
}

const cc::ContentKey& key() {
  static const cc::ContentKey k = [] {
    cc::ContentKey k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return k;
  }();
  return k;
}

// A reader over owned bytes that hands out at most `step` bytes per call.
class SteppedReader final : public byte_io::ByteReader {
 public:
  SteppedReader(Bytes data, std::size_t step) : data_(std::move(data)), step_(step) {}
  halvolauncher::base::Result<std::size_t> read(std::uint8_t* dst, std::size_t n) override {
    std::size_t k = std::min({n, step_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, k, dst);
    pos_ += k;
    return k;
  }

 private:
  Bytes data_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

// Both readers on `object`: they agree on success and on the plaintext.
halvolauncher::base::Result<Bytes> read_both(const Bytes& object, std::size_t step,
                                             std::size_t out_chunk) {
  auto in_memory = cc::decrypt_chunk(key(), kName, object);
  Bytes streamed;
  bool stream_ok = false;
  if (auto r = cc::open_encrypted(key(), kName, std::make_unique<SteppedReader>(object, step),
                                  object.size())) {
    Bytes buf(out_chunk);
    for (;;) {
      auto n = (*r)->read(buf.data(), buf.size());
      if (!n) break;
      if (*n == 0) {
        stream_ok = true;
        break;
      }
      check(*n <= buf.size());
      streamed.insert(streamed.end(), buf.begin(), buf.begin() + *n);
    }
  }
  check(in_memory.has_value() == stream_ok);
  if (in_memory) check(*in_memory == streamed);
  return in_memory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  std::uint8_t mode = in.byte();
  std::size_t step = 1 + in.u16() % 9000;
  std::size_t out_chunk = 1 + in.u16() % 9000;
  if (mode % 2 == 0) {
    auto rest = in.rest();
    (void)read_both(Bytes(rest.begin(), rest.end()), step, out_chunk);
    return 0;
  }

  std::uint32_t segment = cc::kMinSegmentSize + in.u16() % 512;
  std::size_t plain_len = in.u16() % (3 * cc::kMinSegmentSize + 600);
  std::uint8_t change = in.byte() % 4;
  std::size_t at = in.u16();
  std::uint8_t flip = static_cast<std::uint8_t>(in.byte() | 1);
  auto pattern = in.rest();
  Bytes plain(plain_len);
  for (std::size_t i = 0; i < plain_len; ++i)
    plain[i] = pattern.empty() ? static_cast<std::uint8_t>(i) : pattern[i % pattern.size()];

  auto sealed = cc::encrypt_object(key(), kName, plain, segment);
  check(sealed.has_value());
  check(sealed->size() == cc::encrypted_length(plain_len, segment));
  Bytes object = *sealed;
  std::size_t full = std::size_t(segment) + cc::kTagSize;
  std::size_t segments = (object.size() - cc::kHeaderSize + full - 1) / full;
  switch (change) {
    case 0:
      break;
    case 1:
      object.resize(at % object.size());
      break;
    case 2:
      object[at % object.size()] ^= flip;
      break;
    case 3:
      // Two neighbouring full segments trade places.
      if (segments >= 3) {
        std::size_t a = at % (segments - 2);
        auto first = object.begin() + static_cast<std::ptrdiff_t>(cc::kHeaderSize + a * full);
        std::swap_ranges(first, first + static_cast<std::ptrdiff_t>(full),
                         first + static_cast<std::ptrdiff_t>(full));
      }
      break;
  }
  auto got = read_both(object, step, out_chunk);
  if (object == *sealed) {
    check(got.has_value());
    check(*got == plain);
  } else {
    check(!got.has_value());
  }
  return 0;
}
