#pragma once

// Whole-file SHA-256 (blocking).

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.h"

namespace halvolauncher::core::content {

struct FileDigest {
  std::string sha256;      // 64 lowercase hexadecimal digits
  std::uint64_t size = 0;  // bytes hashed
};

// Reads the file once from its start. "Não foi possível abrir arquivo: " + path when it cannot
// be opened; a read error is returned as the OS error.
base::Result<FileDigest> file_sha256_hex(const std::filesystem::path& path);

}  // namespace halvolauncher::core::content
