#pragma once

// The release the install and verification benchmarks share: one 1 GiB file (a whole-file
// object), one 512 MiB chunked file and 2,000 small files, half compressible, packed encrypted
// and compressed with the development keys. Built once into <build>/bench-data and reused.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvobench {

namespace fs = std::filesystem;

inline fs::path data_root() { return fs::path(HALVO_BIN_DIR).parent_path() / "bench-data"; }
inline fs::path source_dir() { return data_root() / "source"; }
inline fs::path release_dir() { return data_root() / "release"; }
inline fs::path dev_keys() { return fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys"; }

// Half noise, half repeated text: zstd level 1 takes it to about two thirds.
inline void write_content(const fs::path& p, std::uint64_t size, std::uint64_t seed) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 7;
  static const char text[] = "level asset chunk content halvo game data mesh texture sound ";
  for (std::uint64_t done = 0; done < size;) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      if ((i >> 12) & 1)
        std::memcpy(&block[i], &s, 8);
      else
        std::memcpy(&block[i], text + (i % 56), 8);
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
    out.write(block.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Builds the source folder and the release when they are not there yet.
inline bool ensure_release() {
  if (fs::exists(release_dir() / "manifest.json.sig")) return true;
  fs::remove_all(data_root());
  std::printf("building the benchmark release in %s ...\n", data_root().c_str());
  write_content(source_dir() / "big.bin", 1ull << 30, 1);
  write_content(source_dir() / "data/pak.bin", 512ull << 20, 2);
  for (int i = 0; i < 2000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "small/%02d/file%04d.dat", i % 20, i);
    write_content(source_dir() / name, 1024 + (std::uint64_t(i) * 7919) % (64 * 1024), 100 + i);
  }
  std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + source_dir().string() + "' '" +
                    release_dir().string() +
                    "' --game-id demo --version 1.0.0 --compress 1 --no-chunks-for big.bin" +
                    " --key-file '" + (dev_keys() / "content-v1.key").string() +
                    "' --signing-key '" + (dev_keys() / "publisher.key").string() + "'";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace halvobench
