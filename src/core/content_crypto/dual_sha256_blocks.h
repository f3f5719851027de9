#pragma once

// The SHA-256 block function on the x86 SHA extensions, for code that runs other work in the same
// loop as the rounds (the chunk index scans for cut points between them: the round instructions
// wait on their own latency, and integer work issued between them costs almost nothing). Callers
// check has_sha_extensions() before using any of it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include <immintrin.h>

#include "core/content_crypto/digest.h"

namespace halvolauncher::core::content_crypto::sha_blocks {

bool has_sha_extensions();

alignas(16) inline constexpr std::uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline constexpr std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Work run between the rounds: called once per group of four rounds (16 times a block), and asked
// after each block whether the loop stops there.
struct NoSideWork {
  void operator()() {}
  bool stop() const { return false; }
};

// One group of four rounds (G = 0..15) for every lane; G is a constant, so the message words
// stay in registers.
template <int G, int N, class Side>
__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void rounds(
    __m128i (&s0)[N], __m128i (&s1)[N], __m128i (&w)[N][4], const std::uint8_t* const (&p)[N],
    __m128i mask, Side& side) {
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(&kK[4 * G]));
  side();
#pragma GCC unroll 4
  for (int l = 0; l < N; ++l) {
    if constexpr (G < 4)
      w[l][G] =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p[l] + 16 * G)), mask);
    __m128i msg = _mm_add_epi32(w[l][G % 4], k);
    s1[l] = _mm_sha256rnds2_epu32(s1[l], s0[l], msg);
    if constexpr (G >= 3 && G <= 14) {
      __m128i tmp = _mm_alignr_epi8(w[l][G % 4], w[l][(G + 3) % 4], 4);
      w[l][(G + 1) % 4] = _mm_add_epi32(w[l][(G + 1) % 4], tmp);
      w[l][(G + 1) % 4] = _mm_sha256msg2_epu32(w[l][(G + 1) % 4], w[l][G % 4]);
    }
    msg = _mm_shuffle_epi32(msg, 0x0E);
    s0[l] = _mm_sha256rnds2_epu32(s0[l], s1[l], msg);
    if constexpr (G >= 1 && G <= 12)
      w[l][(G + 3) % 4] = _mm_sha256msg1_epu32(w[l][(G + 3) % 4], w[l][G % 4]);
  }
}

template <int N, class Side, int... G>
__attribute__((target("sha,sse4.1,ssse3"), always_inline)) inline void all_rounds(
    __m128i (&s0)[N], __m128i (&s1)[N], __m128i (&w)[N][4], const std::uint8_t* const (&p)[N],
    __m128i mask, Side& side, std::integer_sequence<int, G...>) {
  (rounds<G, N>(s0, s1, w, p, mask, side), ...);
}

// Compresses up to `blocks` 64-byte blocks into each of N states (state i reads from data[i]),
// running `side` between the rounds; stops after the first block at which side.stop() holds.
// Returns the number of blocks compressed.
template <int N, class Side = NoSideWork>
__attribute__((target("sha,sse4.1,ssse3"))) inline std::size_t compress(
    std::uint32_t* const* states, const std::uint8_t* const* data, std::size_t blocks,
    Side&& side_work = {}) {
  // A local copy, so that the side work's state stays in registers across the rounds.
  std::remove_cvref_t<Side> side = side_work;
  const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i s0[N], s1[N];
  const std::uint8_t* p[N];
#pragma GCC unroll 4
  for (int l = 0; l < N; ++l) {
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&states[l][0]));
    s1[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&states[l][4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);
    s1[l] = _mm_shuffle_epi32(s1[l], 0x1B);
    s0[l] = _mm_alignr_epi8(tmp, s1[l], 8);
    s1[l] = _mm_blend_epi16(s1[l], tmp, 0xF0);
    p[l] = data[l];
  }
  std::size_t b = 0;
  while (b < blocks) {
    __m128i save0[N], save1[N], w[N][4];
#pragma GCC unroll 4
    for (int l = 0; l < N; ++l) {
      save0[l] = s0[l];
      save1[l] = s1[l];
    }
    all_rounds<N>(s0, s1, w, p, mask, side, std::make_integer_sequence<int, 16>{});
#pragma GCC unroll 4
    for (int l = 0; l < N; ++l) {
      s0[l] = _mm_add_epi32(s0[l], save0[l]);
      s1[l] = _mm_add_epi32(s1[l], save1[l]);
      p[l] += 64;
    }
    ++b;
    if (side.stop()) break;
  }
#pragma GCC unroll 4
  for (int l = 0; l < N; ++l) {
    __m128i tmp = _mm_shuffle_epi32(s0[l], 0x1B);
    __m128i t1 = _mm_shuffle_epi32(s1[l], 0xB1);
    __m128i a = _mm_blend_epi16(tmp, t1, 0xF0);
    __m128i b2 = _mm_alignr_epi8(t1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&states[l][0]), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&states[l][4]), b2);
  }
  side_work = side;
  return b;
}

// One SHA-256 in progress on the SHA extensions.
struct State {
  std::uint32_t h[8];
  std::uint8_t buf[64];
  std::size_t used = 0;
  std::uint64_t total = 0;
  State() { reset(); }
  void reset() {
    std::memcpy(h, kInit, sizeof h);
    used = 0;
    total = 0;
  }
  void blocks(const std::uint8_t* d, std::size_t n) {
    std::uint32_t* s[1] = {h};
    const std::uint8_t* p[1] = {d};
    compress<1>(s, p, n);
  }
  // Takes bytes until the buffer is empty again; returns how many it took.
  std::size_t top_up(const std::uint8_t* d, std::size_t n);
  // Keeps fewer bytes than the buffer still has room for.
  void tail(const std::uint8_t* d, std::size_t n) {
    if (n == 0) return;
    std::memcpy(buf + used, d, n);
    used += n;
    total += n;
  }
  Digest finish();  // also resets
};

// Feeds the same bytes to two states, their blocks interleaved.
void update_both(State& a, State& b, const std::uint8_t* d, std::size_t n);

}  // namespace halvolauncher::core::content_crypto::sha_blocks
