// HCE1 decryption of one 256 MiB object (1 MiB segments) into a reused buffer. Baseline: one raw
// OpenSSL AES-256-GCM decryption of the same number of bytes in one operation. Floor: plain
// OpenSSL decrypting the object's own segments one by one (nonce, associated data, tag per
// segment), the work the format itself asks for.
#include <algorithm>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "bench_support.h"
#include "core/content_crypto/hce1.h"

using namespace halvolauncher::core;

namespace {

// 268,435,456 bytes. The raw side passes this as an int to a single EVP call, so it has to stay
// below 2 GiB.
constexpr std::size_t kSize = 256u << 20;

// Bytes 1, 2, 3 and so on: each call rebuilds the same key, so sealing and opening agree without
// sharing state.
content_crypto::ContentKey key() {
  content_crypto::ContentKey k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i + 1);
  return k;
}

// Filled once, on the first call, then shared by both ciphertexts. The product is shifted before
// the cast keeps its low byte: i = 1 gives 2654435761 >> 13 = 324027, stored as 187.
const std::vector<std::uint8_t>& plain() {
  static std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> b(kSize);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return b;
  }();
  return p;
}

// Sealed once and kept. The name is authenticated with the data, so both readers of this object
// must give the same "chunks/bench".
const std::vector<std::uint8_t>& object() {
  static std::vector<std::uint8_t> o =
      *content_crypto::encrypt_object(key(), "chunks/bench", plain());
  return o;
}

// One GCM operation over the whole plaintext, with its tag.
struct RawSealed {
  std::vector<std::uint8_t> cipher;
  std::uint8_t tag[16];
  // 12 bytes is GCM's default nonce length, so neither direction has to set one.
  std::uint8_t iv[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
};
const RawSealed& raw() {
  static RawSealed r = [] {
    RawSealed s;
    s.cipher.resize(kSize);
    auto k = key();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), s.iv);
    EVP_EncryptUpdate(ctx, s.cipher.data(), &len, plain().data(), static_cast<int>(kSize));
    // Final adds no bytes in GCM but completes the tag, so the tag can be read only after it.
    EVP_EncryptFinal_ex(ctx, s.cipher.data() + len, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, s.tag);
    EVP_CIPHER_CTX_free(ctx);
    return s;
  }();
  return r;
}

// The context and key schedule are set up anew in each iteration, a cost spread over 256 MiB; the
// output buffer is allocated outside the timed loop.
void RawAesGcm(benchmark::State& state) {
  const auto& s = raw();
  std::vector<std::uint8_t> out(kSize);
  auto k = key();
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), s.iv);
    EVP_DecryptUpdate(ctx, out.data(), &len, s.cipher.data(), static_cast<int>(kSize));
    // The expected tag has to be in place before Final, which compares it and returns 1 only on a
    // match.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(s.tag));
    if (EVP_DecryptFinal_ex(ctx, out.data() + len, &len) != 1) state.SkipWithError("tag mismatch");
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
}

// The object's segments through OpenSSL alone: the header's segment size and nonce prefix, the
// header and name as associated data, and per segment the counter nonce and its tag.
void SegmentsAesGcm(benchmark::State& state) {
  constexpr std::size_t kHeader = content_crypto::kHeaderSize, kTag = content_crypto::kTagSize;
  const auto& o = object();
  std::vector<std::uint8_t> out(kSize);
  auto k = key();
  const std::uint8_t* header = o.data();
  // Little-endian size: for 1 MiB only header[6] is non-zero, 0x10 << 16 = 1,048,576.
  const std::size_t segment = std::size_t(header[4]) | std::size_t(header[5]) << 8 |
                              std::size_t(header[6]) << 16 | std::size_t(header[7]) << 24;
  std::vector<std::uint8_t> aad(header, header + kHeader);
  const char name[] = "chunks/bench";
  // sizeof counts the terminating NUL; the - 1 leaves the 12 characters of the name.
  aad.insert(aad.end(), name, name + sizeof name - 1);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Sets cipher and key once; the later init calls pass null for both and change only the nonce,
  // so the key schedule is reused.
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), nullptr);
  for (auto _ : state) {
    const std::uint8_t* sealed = o.data() + kHeader;
    std::size_t left = o.size() - kHeader, done = 0;
    for (std::uint32_t counter = 0; left > 0; ++counter) {
      std::size_t n = std::min(left, segment + kTag);
      // Also true when the final segment is full-sized: 256 MiB in 1 MiB segments ends at counter
      // 255 with n == left.
      bool last = n == left;
      std::uint8_t nonce[12];
      std::memcpy(nonce, header + 8, 7);
      // The counter is big-endian, unlike the header's size field: 255 is stored as 0, 0, 0, 255.
      // With the last-segment flag after it, a reordered or cut-off object fails its tag check.
      nonce[7] = std::uint8_t(counter >> 24);
      nonce[8] = std::uint8_t(counter >> 16);
      nonce[9] = std::uint8_t(counter >> 8);
      nonce[10] = std::uint8_t(counter);
      nonce[11] = last ? 1 : 0;
      int len = 0;
      int plain = static_cast<int>(n - kTag);
      // The order matters: nonce, associated data (null output), ciphertext, tag, then the check.
      // The first failure stops the chain.
      bool ok = EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) == 1 &&
                EVP_DecryptUpdate(ctx, nullptr, &len, aad.data(), int(aad.size())) == 1 &&
                EVP_DecryptUpdate(ctx, out.data() + done, &len, sealed, plain) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTag),
                                    const_cast<std::uint8_t*>(sealed + plain)) == 1 &&
                EVP_DecryptFinal_ex(ctx, out.data() + done + plain, &len) == 1;
      if (!ok) {
        state.SkipWithError("segment tag mismatch");
        break;
      }
      // Input advances past the tag, output by plaintext alone, so the segments land back to back
      // in out.
      sealed += n;
      left -= n;
      done += std::size_t(plain);
    }
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
}

void Hce1Decrypt(benchmark::State& state) {
  const auto& o = object();
  std::vector<std::uint8_t> out(kSize);  // reused, like the raw side's buffer
  for (auto _ : state) {
    // A result of the wrong length counts as a failure too; n is tested before it is dereferenced.
    auto n = content_crypto::decrypt_chunk_into(key(), "chunks/bench", o, out);
    if (!n || *n != kSize) state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Builds both ciphertexts up front, so their one-time encryption stays out of the measured
  // rounds.
  object();
  raw();
  const int rounds = halvobench::rounds_or(25);
  auto f = halvobench::run_rounds(
      argc, argv,
      {{"RawAesGcm", RawAesGcm}, {"SegmentsAesGcm", SegmentsAesGcm}, {"Hce1Decrypt", Hce1Decrypt}},
      rounds);
  const double bytes = double(kSize);
  halvobench::print_header(rounds);
  halvobench::print_figure("baseline: one raw AES-256-GCM operation", f["RawAesGcm"], bytes);
  halvobench::print_figure("floor: OpenSSL per segment of the object", f["SegmentsAesGcm"], bytes);
  halvobench::print_figure("HCE1 decryption", f["Hce1Decrypt"], bytes);
  halvobench::print_ratio("against the baseline (baseline / HCE1)",
                          f["RawAesGcm"] / f["Hce1Decrypt"]);
  // Only the ratio to the floor is judged: at 95 ms for the floor and 100 ms for HCE1 it is 0.95
  // and just passes. The baseline ratio is printed for information.
  return halvobench::report_ratio("hce1_decrypt", f["SegmentsAesGcm"] / f["Hce1Decrypt"],
                                  ">=", 0.95, f.failed);
}
