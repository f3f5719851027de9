#pragma once

// The large manifests of the benchmarks: `n` compressed files in folders of 500, about 190 bytes
// of manifest text each (300,000 files: 57 MB).

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace halvobench {

// 64 hexadecimal digits that differ from file to file.
inline std::string hex64(std::size_t i) {
  static const char* d = "0123456789abcdef";
  std::string s(64, '0');
  std::size_t x = i * 0x9e3779b97f4a7c15ull + 1;
  for (int k = 0; k < 64; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    s[static_cast<std::size_t>(k)] = d[x & 15];
  }
  return s;
}

// A manifest of `n` compressed files in folders of 500.
inline std::string manifest_text(std::size_t n) {
  std::string out =
      R"({"game_name":"Big Game","version":"1.0.0","base_url":"https://cdn.invalid/big/",)"
      R"("exec_linux":"bin/game","files":[)";
  out.reserve(n * 200 + 256);
  char buf[128];
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    std::snprintf(buf, sizeof buf, "data/pack-%04zu/asset-%07zu.bin", i / 500, i);
    const std::string path = buf;
    out += R"({"path":")" + path + R"(","size":)" + std::to_string(1000 + i % 50000) +
           R"(,"sha256":")" + hex64(i) + R"(","download_path":")" + path +
           R"(.zst","compressed_size":)" + std::to_string(500 + i % 20000) + "}";
  }
  out += "]}";
  return out;
}

// The number of files: the first argument when it is a number (run-all.sh passes Google
// Benchmark's options), otherwise 300,000.
inline std::size_t file_count(int argc, char** argv) {
  if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9')
    return std::strtoull(argv[1], nullptr, 10);
  return 300'000;
}

}  // namespace halvobench
