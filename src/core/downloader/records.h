#pragma once

// The content records: the game catalog ("catalog.json"), the signed game manifest and the
// installed marker (".halvolauncher_installed.json"). Every record owns its texts and lists.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvolauncher::core::downloader {

// One content-defined chunk of a file.
struct FileChunk {
  std::uint64_t offset = 0;  // where the chunk starts in the file
  std::uint64_t size = 0;    // its length in the file
  std::string sha256;        // of the chunk's bytes as they stand in the file
  std::optional<std::string> chunk_url;  // stored object; ".zst" = compressed; also the HCE1 name
  std::optional<std::uint64_t> compressed_size;
  std::optional<std::uint64_t> encrypted_size;
  bool operator==(const FileChunk&) const = default;
};

// One file of a build.
struct ManifestFile {
  std::string path;  // inside the game folder
  std::uint64_t size = 0;
  std::string sha256;
  std::optional<std::string> download_path;  // whole-file object; none = `path`
  std::optional<std::uint64_t> compressed_size;
  std::optional<std::vector<FileChunk>> chunks;
  std::optional<std::uint64_t> encrypted_size;
  bool operator==(const ManifestFile&) const = default;
};

struct ManifestEncryption {
  std::string scheme;  // "hce1-aes256gcm"
  std::string key_version;
  bool operator==(const ManifestEncryption&) const = default;
};

// The signed manifest of one game build for one platform.
struct GameManifest {
  std::string game_name;
  std::string version;
  std::string base_url;
  std::string exec_windows;
  std::string exec_linux;
  std::string exec_macos;
  std::vector<ManifestFile> files;
  std::optional<ManifestEncryption> encryption;
  std::optional<std::string> chunking;
  std::optional<std::string> min_launcher_version;
  bool operator==(const GameManifest&) const = default;
};

struct GamePlatformInfo {
  std::string manifest;  // absolute http(s) address or a path under the manifest base address
  bool operator==(const GamePlatformInfo&) const = default;
};

struct GameEntry {
  std::string id;
  std::optional<std::int32_t> app_id;
  std::string name;
  std::string description;
  std::optional<std::string> banner_url;
  std::map<std::string, GamePlatformInfo> platforms;
  bool operator==(const GameEntry&) const = default;
};

struct GameCatalog {
  std::vector<GameEntry> games;
  bool operator==(const GameCatalog&) const = default;
};

// The marker inside an installed game folder.
struct InstalledMarker {
  std::string version;
  bool operator==(const InstalledMarker&) const = default;
};

inline constexpr std::string_view kInstalledMarkerName = ".halvolauncher_installed.json";
inline constexpr std::string_view kEncryptionScheme = "hce1-aes256gcm";

// Bytes a transfer of the object costs: encrypted_size, else compressed_size, else size.
inline std::uint64_t transfer_size(const FileChunk& c) {
  return c.encrypted_size ? *c.encrypted_size : c.compressed_size ? *c.compressed_size : c.size;
}
inline std::uint64_t transfer_size(const ManifestFile& f) {
  return f.encrypted_size ? *f.encrypted_size : f.compressed_size ? *f.compressed_size : f.size;
}
// Name of a file's whole-file object: download_path, else path.
inline const std::string& remote_object_path(const ManifestFile& f) {
  return f.download_path ? *f.download_path : f.path;
}
inline bool ends_with_zst(std::string_view name) { return name.ends_with(".zst"); }

}  // namespace halvolauncher::core::downloader
