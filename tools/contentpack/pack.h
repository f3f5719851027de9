#pragma once

// Building a release from a folder with the launcher's own chunker, compressor, encryptor and
// signer. Output folder:
//   manifest.json, manifest.json.sig        the manifest and its detached signature
//   files/<path>[.zst]                      whole-file objects (files listed without chunks)
//   chunks/<sha256>[.zst]                   chunk objects, one per distinct chunk

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "core/content_crypto/hce1.h"

namespace contentpack {

struct PackOptions {
  std::filesystem::path source;
  std::filesystem::path out;
  std::string game_id;
  std::string version;
  std::string game_name;              // default: the game id
  std::string base_url;               // manifest base_url (default: empty)
  std::string platform = "linux";     // signature context
  std::optional<int> zstd_level = 3;  // none: objects stored uncompressed
  std::optional<halvolauncher::core::content_crypto::ContentKey> key;
  std::string key_version = "v1";
  std::optional<std::vector<std::uint8_t>> signing_key;  // Ed25519 seed; none = unsigned
  bool chunks = true;                  // list files >= the minimum chunk with their chunks
  bool whole_objects = false;          // also write whole-file objects of chunked files
  std::vector<std::string> unchunked;  // paths listed without chunks whatever their size
  std::string exec_windows, exec_linux, exec_macos;
  std::optional<std::string> min_launcher_version;
  std::uint32_t segment_size = halvolauncher::core::content_crypto::kDefaultSegmentSize;
};

struct PackSummary {
  std::size_t files = 0;
  std::size_t chunk_objects = 0;
  std::size_t whole_objects = 0;
  std::uint64_t bytes_in = 0;
  std::uint64_t bytes_out = 0;
};

halvolauncher::base::Result<PackSummary> pack(const PackOptions& options);

// A key file: 64 hexadecimal digits (white space around them ignored).
halvolauncher::base::Result<std::vector<std::uint8_t>> read_hex_key_file(
    const std::filesystem::path& path);

}  // namespace contentpack
