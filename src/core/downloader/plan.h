#pragma once

// The plan of work per manifest file, made by the verification and carried out by the engine.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/content/chunk_index.h"
#include "core/content/records.h"

namespace halvolauncher::core::downloader {

namespace file_action {
// No local copy (manifest without chunking).
struct Missing {};
// A local copy that cannot be reused.
struct Replace {};
// The local copy stays; the listed chunks are rewritten at their offsets.
struct Patch {
  std::vector<content::FileChunk> missing_chunks;
  std::uint64_t bytes_to_fetch = 0;
};
// The file is rebuilt from chunks found in the local copy plus fetched chunks.
struct Assemble {
  std::optional<std::filesystem::path> local_source;
  std::shared_ptr<const content::ChunkMap> local_chunks;  // shared, read-only
  std::uint64_t bytes_to_fetch = 0;
};
}  // namespace file_action

using FileAction = std::variant<file_action::Missing, file_action::Replace, file_action::Patch,
                                file_action::Assemble>;

struct PlannedFile {
  content::ManifestFile file;
  // The game folder's file (empty for a Missing file, which has no copy there); the staging
  // folder's after stage_plan.
  std::filesystem::path dest;
  FileAction action;
  // The folder `dest` lies in (the game folder; the staging folder after stage_plan): nothing
  // below it, nor the folder itself, is followed when the file is written. Empty: the nearest
  // existing folder above `dest`.
  std::filesystem::path root{};
};

// Bytes the file costs to bring in: bytes_to_fetch of Patch and Assemble, else its transfer size.
std::uint64_t bytes_to_transfer(const PlannedFile& planned);

}  // namespace halvolauncher::core::downloader
