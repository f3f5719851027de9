#pragma once

// Two SHA-256 computations over the same bytes in one pass: the whole file's digest and the
// current chunk's. With the x86 SHA extensions the two block streams run interleaved, so the
// second digest costs little more than the first (one SHA-256 alone is bound by the latency of
// the round instructions). Without them, two OpenSSL contexts do the work.

#include <cstdint>
#include <memory>
#include <span>

#include "core/content_crypto/digest.h"

namespace halvolauncher::core::content_crypto {

class DualSha256 {
 public:
  DualSha256();
  ~DualSha256();
  DualSha256(const DualSha256&) = delete;
  DualSha256& operator=(const DualSha256&) = delete;

  // Feeds the bytes to both digests.
  void update(std::span<const std::uint8_t> data);
  // The second digest ("chunk") so far; it starts over afterwards.
  Digest finish_second();
  // The first digest ("whole"); both start over afterwards.
  Digest finish_first();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvolauncher::core::content_crypto
