#pragma once

// Content fixtures: deterministic bytes and manifest entries that describe them (FastCDC chunks).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/content/records.h"

namespace halvotest {

using Bytes = std::vector<std::uint8_t>;

// Pseudo-random bytes from a seed (incompressible).
Bytes noise_bytes(std::size_t n, std::uint64_t seed);
// Compressible text-like bytes.
Bytes text_bytes(std::size_t n, std::uint64_t seed);

// A manifest entry for `data` at `path`; with `chunked`, its FastCDC chunks named
// "chunks/<sha256>" (+ ".zst" when `zst`).
halvolauncher::core::content::ManifestFile manifest_entry(const std::string& path,
                                                          const Bytes& data, bool chunked,
                                                          bool zst = false);

void write_bytes(const std::filesystem::path& p, const Bytes& data);
Bytes read_bytes(const std::filesystem::path& p);

}  // namespace halvotest
