#pragma once

// Turns a downloaded whole-file object into the finished file: HCE1 decryption when a content
// key is given, then Zstandard decoding when the object is compressed (blocking).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/content_crypto/hce1.h"
#include "core/error.h"

namespace halvolauncher::core::downloader {

// Streams through 1 MiB buffers; at most `max_size` bytes (the file's declared size) are written.
// The hash is the caller's check. A failure leaves the target as far as it was written.
Status decode_whole_file(const std::filesystem::path& source, const std::filesystem::path& target,
                         const std::optional<content_crypto::ContentKey>& key, std::string_view object_name,
                         bool zstd, std::uint64_t max_size);

}  // namespace halvolauncher::core::downloader
