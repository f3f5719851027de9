#pragma once

// What an installed file already holds: its content-defined chunks (FastCDC) with their digests,
// and the check of a file chunk by chunk at the offsets a manifest gives. Blocking; no state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "core/byte_io.h"
#include "core/content/records.h"

namespace halvolauncher::core::content {

struct LocalChunk {
  std::string sha256;  // lowercase hex
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct LocalChunkIndex {
  std::string file_sha256;  // lowercase hex of every byte read
  std::uint64_t total_size = 0;
  std::vector<LocalChunk> chunks;  // contiguous, in file order
};

struct ChunkLocation {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
// Chunk digest (exact lowercase text) -> where it lies; a repeated digest keeps its last place.
using ChunkMap = std::unordered_map<std::string, ChunkLocation>;

// Reads the file once: FastCDC cut points, each chunk's SHA-256 and the whole file's SHA-256.
base::Result<LocalChunkIndex> chunk_local_file(const std::filesystem::path& path);
// The same over any reader.
base::Result<LocalChunkIndex> chunk_stream(byte_io::ByteReader& in);
// The same index, the chunker first and then both digests over each chunk: what chunk_stream does
// on a processor without the SHA extensions (it hashes between the search's steps otherwise).
base::Result<LocalChunkIndex> chunk_stream_plain(byte_io::ByteReader& in);

std::shared_ptr<const ChunkMap> build_chunk_map(const LocalChunkIndex& index);

struct PatchCheck {
  std::vector<content::FileChunk> missing_chunks;  // manifest order
  std::uint64_t bytes_to_fetch = 0;
  bool up_to_date = false;
};

// Checks the local copy chunk by chunk at the manifest's offsets (only the listed ranges are read).
base::Result<PatchCheck> plan_patch(const content::ManifestFile& file,
                                    const std::filesystem::path& local);

}  // namespace halvolauncher::core::content
