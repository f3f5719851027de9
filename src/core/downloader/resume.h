#pragma once

// What an earlier attempt (paused, failed, or ended with the process) left in the staging folder:
// finished files, raw download files of whole-file objects, and the leading chunks of an
// assembled file. Blocking (reads and hashes files).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/content/records.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/dual_sha256.h"
#include "core/downloader/decode.h"
#include "core/downloader/plan.h"

namespace halvolauncher::core::downloader {

// The leading chunks of `chunks` that the regular file `part` holds in order, each checked by its
// hash; `whole`, when given, is fed the bytes of the chunks kept (its first digest; the second
// starts over after each chunk). A link or a missing file holds none.
struct ChunkPrefix {
  std::size_t count = 0;
  std::uint64_t length = 0;
};
ChunkPrefix verified_chunk_prefix(const std::filesystem::path& part,
                                  const std::vector<content::FileChunk>& chunks,
                                  content_crypto::DualSha256* whole = nullptr);

// Where the assembly of the file at `dest` receives the object of its chunk `index` (counted
// from the file's first chunk): dest + ".c<index>.part".
FilePlace chunk_object_place(const FilePlace& dest, std::size_t index);

// The bytes of `planned`'s transfer cost that the staging folder already holds: all of them for
// a finished file of the right size, the raw download file's length for a whole-file object, the
// fetched leading chunks and what the chunk objects after them hold for an assembled file.
// `encrypted`: the release's objects are encrypted (the raw download file is then ".dl.part").
std::uint64_t staged_bytes(const PlannedFile& planned, const std::filesystem::path& staging,
                           bool encrypted);

}  // namespace halvolauncher::core::downloader
