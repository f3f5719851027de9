/*
 * Computes two SHA-256 digests over the same bytes, choosing at construction between interleaved
 * SHA-extension states and a pair of OpenSSL contexts. Each state buffers its own partial block,
 * so the two may sit at different offsets; an update first fills those buffers, then compresses
 * whole blocks in step, then stores the leftovers. Finishing the second digest resets that one
 * alone, while finishing the first resets both.
 */
#include "core/content_crypto/dual_sha256.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <cpuid.h>

#include "core/content_crypto/dual_sha256_blocks.h"

namespace halvolauncher::core::content_crypto {

namespace sha_blocks {

bool has_sha_extensions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  // Leaf 7 EBX bit 29 reports the SHA instructions; compress is also built for SSSE3 and SSE4.1,
  // so all three are required.
  return ssse3 && sse41 && (b & (1u << 29));
}

std::size_t State::top_up(const std::uint8_t* d, std::size_t n) {
  if (used == 0 || n == 0) return 0;
  std::size_t k = std::min(n, 64 - used);
  std::memcpy(buf + used, d, k);
  used += k;
  total += k;
  if (used == 64) {
    blocks(buf, 1);
    used = 0;
  }
  return k;
}

Digest State::finish() {
  std::uint64_t bits = total * 8;
  std::uint8_t pad[72] = {0x80};
  // Pads to byte 56 of a block, leaving 8 for the bit length: 3 buffered bytes get 53 of padding,
  // while 60 get 60 and spill into a second block.
  std::size_t padlen = (used < 56 ? 56 : 120) - used;
  for (int i = 0; i < 8; ++i) pad[padlen + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  std::size_t n = padlen + 8, off = 0;
  while (off < n) {
    std::size_t k = std::min(n - off, 64 - used);
    std::memcpy(buf + used, pad + off, k);
    used += k;
    off += k;
    if (used == 64) {
      blocks(buf, 1);
      used = 0;
    }
  }
  Digest d;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) d[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  reset();
  return d;
}

void update_both(State& a, State& b, const std::uint8_t* d, std::size_t n) {
  std::size_t ia = a.top_up(d, n), ib = b.top_up(d, n);
  // A state whose buffer is still partly filled took every byte.
  const bool a_done = a.used > 0, b_done = b.used > 0;
  // With n = 100, a.used = 60 and b.used = 0, a takes 4 bytes first, each state then has one whole
  // block, and the tails are 32 and 36 bytes.
  const std::size_t ba = a_done ? 0 : (n - ia) / 64, bb = b_done ? 0 : (n - ib) / 64;
  const std::size_t both = std::min(ba, bb);
  if (both > 0) {
    std::uint32_t* states[2] = {a.h, b.h};
    const std::uint8_t* ptrs[2] = {d + ia, d + ib};
    compress<2>(states, ptrs, both);
  }
  if (ba > both) a.blocks(d + ia + both * 64, ba - both);
  if (bb > both) b.blocks(d + ib + both * 64, bb - both);
  if (!a_done) {
    a.total += ba * 64;
    a.tail(d + ia + ba * 64, n - ia - ba * 64);
  }
  if (!b_done) {
    b.total += bb * 64;
    b.tail(d + ib + bb * 64, n - ib - bb * 64);
  }
}

}  // namespace sha_blocks

struct DualSha256::Impl {
  bool fast = sha_blocks::has_sha_extensions();
  sha_blocks::State a, b;  // SHA extensions
  Sha256 oa, ob;           // otherwise
};

DualSha256::DualSha256() : impl_(std::make_unique<Impl>()) {}
DualSha256::~DualSha256() = default;

void DualSha256::update(std::span<const std::uint8_t> data) {
  auto& m = *impl_;
  if (!m.fast) {
    m.oa.update(data);
    m.ob.update(data);
    return;
  }
  sha_blocks::update_both(m.a, m.b, data.data(), data.size());
}

Digest DualSha256::finish_second() { return impl_->fast ? impl_->b.finish() : impl_->ob.finish(); }

Digest DualSha256::finish_first() {
  auto d = impl_->fast ? impl_->a.finish() : impl_->oa.finish();
  // Called for its reset; the digest itself is dropped.
  finish_second();
  return d;
}

}  // namespace halvolauncher::core::content_crypto
