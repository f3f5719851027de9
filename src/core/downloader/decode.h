#pragma once

// Turns a downloaded whole-file object into the finished file: HCE1 decryption when a content
// key is given, then Zstandard decoding when the object is compressed (blocking). The finished
// bytes are hashed as they are written, so the file is not read again for its check.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "core/byte_io.h"
#include "core/content/hashing.h"
#include "core/content_crypto/hce1.h"
#include "core/runtime.h"

namespace halvolauncher::core::downloader {

// A file beneath a folder, root/rel, written without following links below the folder nor the
// folder itself (byte_io::FileWriter::open_beneath). A plain path is its own file in its folder.
struct FilePlace {
  FilePlace(std::filesystem::path r, std::filesystem::path p)
      : root(std::move(r)), rel(std::move(p)) {}
  FilePlace(const std::filesystem::path& file)  // NOLINT: a plain path reads as its place
      : root(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path()),
        rel(file.filename()) {}
  std::filesystem::path root;
  std::filesystem::path rel;
  std::filesystem::path full() const { return root / rel; }
  // The sibling whose name is this one's name + `suffix` (a temporary name).
  FilePlace with_suffix(std::string_view suffix) const {
    FilePlace p = *this;
    p.rel += suffix;
    return p;
  }
};

// Streams through 1 MiB buffers; at most `max_size` bytes (the file's declared size) are written.
// A failure leaves the target as far as it was written.
base::Status decode_whole_file(const FilePlace& source, const FilePlace& target,
                               const std::optional<content_crypto::ContentKey>& key,
                               std::string_view object_name, bool zstd, std::uint64_t max_size);

// The same over any reader of an object of `length` bytes; without a target the decoded bytes
// are only hashed. Returns the SHA-256 and length of the decoded bytes. With a runtime, hashing
// and writing each run on a blocking thread of their own, a few blocks behind the decoder.
base::Result<content::FileDigest> decode_stream(
    std::unique_ptr<byte_io::ByteReader> input, std::uint64_t length,
    const std::optional<FilePlace>& target, const std::optional<content_crypto::ContentKey>& key,
    std::string_view object_name, bool zstd, std::uint64_t max_size,
    runtime::Runtime* pipeline = nullptr);

}  // namespace halvolauncher::core::downloader
