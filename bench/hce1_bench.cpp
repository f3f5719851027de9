// HCE1 decryption of one object (1 MiB segments) against raw OpenSSL AES-256-GCM decryption of
// the same bytes in one operation.
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "bench_support.h"
#include "core/content_crypto/hce1.h"

using namespace halvolauncher::core;

namespace {

constexpr std::size_t kSize = 256u << 20;

content_crypto::ContentKey key() {
  content_crypto::ContentKey k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i + 1);
  return k;
}

const std::vector<std::uint8_t>& plain() {
  static std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> b(kSize);
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return b;
  }();
  return p;
}

const std::vector<std::uint8_t>& object() {
  static std::vector<std::uint8_t> o =
      *content_crypto::encrypt_object(key(), "chunks/bench", plain());
  return o;
}

// One GCM operation over the whole plaintext, with its tag.
struct RawSealed {
  std::vector<std::uint8_t> cipher;
  std::uint8_t tag[16];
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
    EVP_EncryptFinal_ex(ctx, s.cipher.data() + len, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, s.tag);
    EVP_CIPHER_CTX_free(ctx);
    return s;
  }();
  return r;
}

void RawAesGcm(benchmark::State& state) {
  const auto& s = raw();
  std::vector<std::uint8_t> out(kSize);
  auto k = key();
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, k.data(), s.iv);
    EVP_DecryptUpdate(ctx, out.data(), &len, s.cipher.data(), static_cast<int>(kSize));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(s.tag));
    if (EVP_DecryptFinal_ex(ctx, out.data() + len, &len) != 1) state.SkipWithError("tag mismatch");
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

void Hce1Decrypt(benchmark::State& state) {
  const auto& o = object();
  std::vector<std::uint8_t> out(kSize);  // reused, like the raw side's buffer
  for (auto _ : state) {
    auto n = content_crypto::decrypt_chunk_into(key(), "chunks/bench", o, out);
    if (!n || *n != kSize) state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}

BENCHMARK(RawAesGcm)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(Hce1Decrypt)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  object();
  raw();
  auto t = halvobench::run_all(argc, argv);
  std::printf("raw AES-256-GCM: %.0f MB/s, HCE1: %.0f MB/s\n", kSize / t["RawAesGcm"] / 1e6,
              kSize / t["Hce1Decrypt"] / 1e6);
  return halvobench::report_ratio("hce1_decrypt", t["RawAesGcm"] / t["Hce1Decrypt"], ">=", 0.8);
}
