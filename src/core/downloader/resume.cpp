/*
 * Works out how much of a file's transfer the staging folder already holds, going by what is on
 * disk and not by a saved record. staged_bytes chooses the case from the planned action and the
 * sizes it finds. For an assembled file it has verified_chunk_prefix hash the partial file again,
 * then adds the chunk objects received after that prefix. A file that cannot be examined or read
 * counts as nothing held, not as an error.
 */
#include "core/downloader/resume.h"

#include <algorithm>
#include <system_error>
#include <variant>

#include "core/byte_io.h"
#include "core/content/paths.h"

namespace halvolauncher::core::downloader {
namespace {

namespace fs = std::filesystem;

// The size of a regular file that is no link, else none.
std::optional<std::uint64_t> regular_size(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at the link itself, while file_size would follow it, so this test has to
  // come first.
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return std::nullopt;
  auto size = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return size;
}

fs::path with_suffix(fs::path p, const char* suffix) {
  p += suffix;
  return p;
}

}  // namespace

FilePlace chunk_object_place(const FilePlace& dest, std::size_t index) {
  return dest.with_suffix(".c" + std::to_string(index) + ".part");
}

ChunkPrefix verified_chunk_prefix(const fs::path& part,
                                  const std::vector<content::FileChunk>& chunks,
                                  content_crypto::DualSha256* whole) {
  ChunkPrefix kept;
  auto size = regular_size(part);
  if (!size || *size == 0 || chunks.empty()) return kept;
  auto in = byte_io::FileReader::open(part);
  if (!in) return kept;
  std::vector<std::uint8_t> buf;
  for (const auto& c : chunks) {
    // With a 10-byte file and chunks of 4, 4 and 4 bytes, the third would end at 12, so the result
    // is count 2 and length 8.
    if (c.size == 0 || kept.length + c.size > *size) break;
    buf.resize(c.size);
    auto got = (*in)->read_full(buf.data(), buf.size());
    if (!got || *got != buf.size()) break;
    if (!content_crypto::digest_text_equal(content_crypto::sha256_hex(buf), c.sha256)) break;
    // Fed only once the chunk's hash matches, so the running digest covers exactly the first
    // kept.length bytes.
    if (whole) {
      whole->update(buf);
      (void)whole->finish_second();
    }
    ++kept.count;
    kept.length += c.size;
  }
  return kept;
}

std::uint64_t staged_bytes(const PlannedFile& planned, const fs::path& staging, bool encrypted) {
  if (std::holds_alternative<file_action::Patch>(planned.action)) return 0;
  const std::uint64_t cost = bytes_to_transfer(planned);
  auto dest = content::safe_join(staging, planned.file.path);
  if (!dest) return 0;
  if (auto size = regular_size(*dest); size && *size == planned.file.size) return cost;
  if (const auto* assemble = std::get_if<file_action::Assemble>(&planned.action)) {
    if (!planned.file.chunks) return 0;
    const auto& chunks = *planned.file.chunks;
    const ChunkPrefix kept = verified_chunk_prefix(with_suffix(*dest, ".asm.part"), chunks);
    std::uint64_t fetched = 0;
    // Chunks available locally are not part of the cost, so they must not count as fetched either.
    auto local = [&](std::size_t i) {
      return assemble->local_chunks && assemble->local_chunks->contains(chunks[i].sha256);
    };
    for (std::size_t i = 0; i < kept.count; ++i)
      if (!local(i)) fetched += content::transfer_size(chunks[i]);
    // Chunk objects received in part (or whole, not yet written) after the kept ones.
    for (std::size_t i = kept.count; i < chunks.size(); ++i)
      if (!local(i))
        if (auto held = regular_size(chunk_object_place(*dest, i).full()))
          fetched += std::min(*held, content::transfer_size(chunks[i]));
    // bytes_to_fetch counts a repeated chunk hash once, but the loops above count each index. Two
    // equal chunks of 100 bytes can sum to 200 against a cost of 100, and the cap returns 100.
    return std::min(fetched, cost);
  }
  const char* suffix = encrypted ? ".dl.part"
                       : content::ends_with_zst(content::remote_object_path(planned.file))
                           ? ".zst.part"
                           : ".part";
  auto raw = regular_size(with_suffix(*dest, suffix));
  return raw ? std::min(*raw, cost) : 0;
}

}  // namespace halvolauncher::core::downloader
