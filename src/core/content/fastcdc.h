#pragma once

// FastCDC content-defined chunking, 2020 form (gear hash, cut-point skipping below the minimum,
// normalized chunking at level 1, two bytes per step with the left-shifted gear table), with the
// parameters of the manifest scheme "fastcdc2020-256k-1m-4m": minimum 256 KiB, average 1 MiB,
// maximum 4 MiB, the published gear table without a seed. Cut points depend only on the bytes.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/byte_io.h"

namespace halvolauncher::core::content {

inline constexpr std::string_view kChunkingScheme = "fastcdc2020-256k-1m-4m";
inline constexpr std::size_t kMinChunk = 262144;
inline constexpr std::size_t kAvgChunk = 1048576;
inline constexpr std::size_t kMaxChunk = 4194304;

// Length of the chunk that starts at data[0]. `data` holds every remaining byte of the input,
// or at least kMaxChunk of them.
std::size_t fastcdc_cut(std::span<const std::uint8_t> data);

// Chunk lengths of a whole buffer, in order (none for an empty buffer).
std::vector<std::size_t> fastcdc_chunks(std::span<const std::uint8_t> data);

// Cuts a stream into chunks while reading it once. Holds at most 8 MiB.
class FastCdcStream {
 public:
  explicit FastCdcStream(byte_io::ByteReader& in);
  // The next chunk (valid until the next call); an empty span at the end.
  base::Result<std::span<const std::uint8_t>> next();

 private:
  byte_io::ReadWindow window_;
  std::size_t begin_ = 0;  // where the next chunk starts in the window
  // How far the next chunk's cut has been looked for, and the hash there.
  std::size_t scan_pos_ = kMinChunk;
  std::uint64_t scan_hash_ = 0;
};

}  // namespace halvolauncher::core::content
