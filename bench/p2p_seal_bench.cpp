// Sealing plus opening of 1,200-byte game datagrams (the bridge's per-datagram crypto) against
// raw OpenSSL AES-256-GCM doing the same work: per datagram a fresh 12-byte nonce, the 8-byte
// counter as associated data, the tag written and checked, one kept context per direction.
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "bench_support.h"
#include "core/p2p/seal.h"

using namespace halvolauncher::core;

namespace {

constexpr std::size_t kDatagram = 1200;
// One benchmark iteration handles this many datagrams. main multiplies it by kDatagram for the
// byte total, 1,200 * 20,000 = 24,000,000, so both loops below must run exactly this count or the
// printed figures go wrong.
constexpr std::size_t kCount = 20000;

// The cast keeps the low byte of i * 131, so the bytes run 0, 131, 6 (262 - 256) and so on. As 131
// is odd, all 256 values occur before the pattern repeats.
std::vector<std::uint8_t> payload() {
  std::vector<std::uint8_t> b(kDatagram);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131);
  return b;
}

// A fixed key and nonce prefix, the same on each call: whatever one side seals the other can open,
// and both benchmarks work with identical inputs.
p2p::DirectionKey key() {
  p2p::DirectionKey k;
  for (std::size_t i = 0; i < k.key.size(); ++i) k.key[i] = static_cast<std::uint8_t>(i + 3);
  k.nonce_prefix = {1, 2, 3, 4};
  return k;
}

void RawAesGcm(benchmark::State& state) {
  const auto plain = payload();
  const auto k = key();
  // Sealed layout: 8 bytes of counter, 1,200 of ciphertext, 16 of tag, 1,224 in all. The
  // ciphertext starts at offset 8 and the tag at 1,208.
  std::vector<std::uint8_t> sealed(8 + kDatagram + 16), opened(kDatagram);
  EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
  // Cipher and key are set once per context. The later Init calls pass null for both, which keeps
  // them and changes only the nonce.
  EVP_EncryptInit_ex(enc, EVP_aes_256_gcm(), nullptr, k.key.data(), nullptr);
  EVP_DecryptInit_ex(dec, EVP_aes_256_gcm(), nullptr, k.key.data(), nullptr);
  for (auto _ : state) {
    for (std::uint64_t counter = 0; counter < kCount; ++counter) {
      std::uint8_t nonce[12];
      std::memcpy(nonce, k.nonce_prefix.data(), 4);
      // Writes the counter big-endian into the nonce, after the 4-byte prefix, and into the
      // datagram's header at once. Counter 258 ends in the bytes 1, 2. A GCM nonce must not repeat
      // under one key for different data.
      for (int i = 0; i < 8; ++i) nonce[4 + i] = sealed[i] = std::uint8_t(counter >> (56 - 8 * i));
      int len = 0;
      EVP_EncryptInit_ex(enc, nullptr, nullptr, nullptr, nonce);
      // A null output buffer marks the input as associated data: the tag covers the header, which
      // stays unencrypted. It has to come before the payload.
      EVP_EncryptUpdate(enc, nullptr, &len, sealed.data(), 8);
      EVP_EncryptUpdate(enc, sealed.data() + 8, &len, plain.data(), int(kDatagram));
      EVP_EncryptFinal_ex(enc, sealed.data() + 8 + len, &len);
      // The tag can be read only after the Final call.
      EVP_CIPHER_CTX_ctrl(enc, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + 8 + kDatagram);
      EVP_DecryptInit_ex(dec, nullptr, nullptr, nullptr, nonce);
      EVP_DecryptUpdate(dec, nullptr, &len, sealed.data(), 8);
      EVP_DecryptUpdate(dec, opened.data(), &len, sealed.data() + 8, int(kDatagram));
      // The expected tag must be set before the Final call, which compares it and returns 1 only
      // on a match.
      EVP_CIPHER_CTX_ctrl(dec, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + 8 + kDatagram);
      if (EVP_DecryptFinal_ex(dec, opened.data() + len, &len) != 1) {
        state.SkipWithError("tag mismatch");
        break;
      }
      benchmark::DoNotOptimize(opened.data());
    }
  }
  EVP_CIPHER_CTX_free(enc);
  EVP_CIPHER_CTX_free(dec);
}

// The session's own path: each direction keeps its output buffer, so no datagram allocates.
void SealOpen(benchmark::State& state) {
  const auto plain = payload();
  p2p::Bytes sealed, opened;
  sealed.reserve(8 + kDatagram + 16);
  opened.reserve(kDatagram);
  for (auto _ : state) {
    // A new pair for each iteration, so no state carries over between runs. Its setup is inside
    // the timed loop, spread over 20,000 datagrams.
    p2p::Sealer sealer(key());
    p2p::Opener opener(key());
    for (std::size_t i = 0; i < kCount; ++i) {
      if (!sealer.seal(plain, sealed) || !opener.open(sealed, opened)) {
        state.SkipWithError("a datagram did not open");
        break;
      }
      benchmark::DoNotOptimize(opened.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = halvobench::rounds_or(25);
  auto f = halvobench::run_rounds(argc, argv, {{"RawAesGcm", RawAesGcm}, {"SealOpen", SealOpen}},
                                  rounds);
  const double bytes = double(kDatagram) * kCount;
  halvobench::print_header(rounds);
  halvobench::print_figure("baseline: raw AES-256-GCM per datagram", f["RawAesGcm"], bytes);
  halvobench::print_figure("sealing plus opening", f["SealOpen"], bytes);
  // Baseline time over sealing time, so higher is better: 9 ms against 10 ms gives 0.9 and just
  // meets the limit.
  return halvobench::report_ratio("p2p_seal", f["RawAesGcm"] / f["SealOpen"], ">=", 0.9, f.failed);
}
