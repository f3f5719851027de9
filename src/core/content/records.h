#pragma once

// The content records: the game catalog ("catalog.json"), the signed game manifest and the
// installed marker (".halvolauncher_installed.json"). Every record owns its texts and lists.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace halvolauncher::core::content {

// One content-defined chunk of a file.
struct FileChunk {
  std::uint64_t offset = 0;              // where the chunk starts in the file
  std::uint64_t size = 0;                // its length in the file
  std::string sha256;                    // of the chunk's bytes as they stand in the file
  std::optional<std::string> chunk_url;  // stored object; ".zst" = compressed; also the HCE1 name
  std::optional<std::uint64_t> compressed_size;
  std::optional<std::uint64_t> encrypted_size;
  bool operator==(const FileChunk&) const = default;
  static constexpr auto json_record() {
    using S = FileChunk;
    namespace j = base::json;
    return j::record<S>("FileChunk", j::field("offset", &S::offset), j::field("size", &S::size),
                        j::field("sha256", &S::sha256),
                        j::field("chunk_url", &S::chunk_url).omit_none(),
                        j::field("compressed_size", &S::compressed_size).omit_none(),
                        j::field("encrypted_size", &S::encrypted_size).omit_none());
  }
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
  static constexpr auto json_record() {
    using S = ManifestFile;
    namespace j = base::json;
    return j::record<S>("ManifestFile", j::field("path", &S::path), j::field("size", &S::size),
                        j::field("sha256", &S::sha256),
                        j::field("download_path", &S::download_path).omit_none(),
                        j::field("compressed_size", &S::compressed_size).omit_none(),
                        j::field("chunks", &S::chunks).omit_none(),
                        j::field("encrypted_size", &S::encrypted_size).omit_none());
  }
};

struct ManifestEncryption {
  std::string scheme;  // "hce1-aes256gcm"
  std::string key_version;
  bool operator==(const ManifestEncryption&) const = default;
  static constexpr auto json_record() {
    using S = ManifestEncryption;
    namespace j = base::json;
    return j::record<S>("ManifestEncryption", j::field("scheme", &S::scheme),
                        j::field("key_version", &S::key_version));
  }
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
  static constexpr auto json_record() {
    using S = GameManifest;
    namespace j = base::json;
    return j::record<S>(
        "GameManifest", j::field("game_name", &S::game_name), j::field("version", &S::version),
        j::field("base_url", &S::base_url), j::field("exec_windows", &S::exec_windows).defaulted(),
        j::field("exec_linux", &S::exec_linux).defaulted(),
        j::field("exec_macos", &S::exec_macos).defaulted(), j::field("files", &S::files),
        j::field("encryption", &S::encryption).omit_none(),
        j::field("chunking", &S::chunking).omit_none(),
        j::field("min_launcher_version", &S::min_launcher_version).omit_none());
  }
};

struct GamePlatformInfo {
  std::string manifest;  // absolute http(s) address or a path under the manifest base address
  bool operator==(const GamePlatformInfo&) const = default;
  static constexpr auto json_record() {
    using S = GamePlatformInfo;
    namespace j = base::json;
    return j::record<S>("GamePlatformInfo", j::field("manifest", &S::manifest)).array_min(1);
  }
};

struct GameEntry {
  std::string id;
  std::optional<std::int32_t> app_id;
  std::string name;
  std::string description;
  std::optional<std::string> banner_url;
  std::map<std::string, GamePlatformInfo> platforms;
  bool operator==(const GameEntry&) const = default;
  static constexpr auto json_record() {
    using S = GameEntry;
    namespace j = base::json;
    return j::record<S>("GameEntry", j::field("id", &S::id),
                        j::field("app_id", &S::app_id).omit_none(), j::field("name", &S::name),
                        j::field("description", &S::description),
                        j::field("banner_url", &S::banner_url).omit_none(),
                        j::field("platforms", &S::platforms).defaulted())
        .array_min(5);
  }
};

struct GameCatalog {
  std::vector<GameEntry> games;
  bool operator==(const GameCatalog&) const = default;
  static constexpr auto json_record() {
    using S = GameCatalog;
    namespace j = base::json;
    return j::record<S>("GameCatalog", j::field("games", &S::games)).array_min(1);
  }
};

// The marker inside an installed game folder.
struct InstalledMarker {
  std::string version;
  bool operator==(const InstalledMarker&) const = default;
  static constexpr auto json_record() {
    using S = InstalledMarker;
    namespace j = base::json;
    return j::record<S>("InstalledMarker", j::field("version", &S::version));
  }
};

inline constexpr std::string_view kInstalledMarkerName = ".halvolauncher_installed.json";
// The largest installed marker read (it holds a version).
inline constexpr std::uint64_t kInstalledMarkerMaxBytes = 64 * 1024;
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

// Readers of the three documents (the reader's error names the problem: key, type, position).
base::Result<GameCatalog> read_catalog(std::string_view text);
base::Result<GameManifest> read_manifest(std::string_view text);
base::Result<InstalledMarker> read_installed_marker(std::string_view text);
// The marker's exact file form: "{", two spaces, "version": "<v>", "}", no final newline.
base::Result<std::string> write_installed_marker_text(const InstalledMarker& marker);

}  // namespace halvolauncher::core::content
