#include "core/content/chunk_index.h"

#include <algorithm>
#include <system_error>

#include "base/encoding.h"
#include "core/content/fastcdc.h"
#include "core/content/fastcdc_gear.h"
#include "core/content/hashing.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/dual_sha256.h"
#include "core/content_crypto/dual_sha256_blocks.h"

namespace halvolauncher::core::content {

namespace fs = std::filesystem;

namespace {

namespace sb = content_crypto::sha_blocks;

// The cut-point search run between the SHA-256 rounds: four bytes of the gear hash per group of
// rounds, 64 per block, the same steps as gear::find_cut. Notes the first match and stops the
// block loop after the block it falls in.
struct GearBetweenRounds {
  const std::uint8_t* src;  // the next pair
  std::uint64_t x;
  std::uint64_t mask, mask_ls;
  const std::uint8_t* found = nullptr;

  __attribute__((always_inline)) void step(const std::uint8_t* p) {
    x = (x << 2) + gear::kGearLs[p[0]];
    if ((x & mask_ls) == 0) [[unlikely]]
      note(p);
    x += gear::kGear[p[1]];
    if ((x & mask) == 0) [[unlikely]]
      note(p + 1);
  }
  __attribute__((always_inline)) void operator()() {
    step(src);
    step(src + 2);
    src += 4;
  }
  void note(const std::uint8_t* p) {
    if (!found) found = p;
  }
  bool stop() const { return found != nullptr; }
};

// The index in one pass with the SHA extensions: the whole file's digest and the chunk's are
// computed a block at a time between the gear steps that look for the chunk's cut, the hashing
// kMinChunk bytes behind the search (a chunk is never shorter, so every byte it hashes belongs to
// the chunk). The scan is FastCdcStream's (it resumes where the bytes read so far ran out), but
// bytes both digests hold are dropped, so the window stays small enough to stay in the cache.
class FusedIndexer {
 public:
  explicit FusedIndexer(byte_io::ByteReader& in) : window_(in, kWindow) {}

  base::Result<LocalChunkIndex> run() {
    LocalChunkIndex index;
    for (;;) {
      // Bytes read so far from the chunk's start (the first hashed_ of them possibly dropped).
      const std::size_t avail =
          static_cast<std::size_t>(window_.offset() + window_.size() - chunk_pos_);
      const bool complete = window_.ended() || avail >= kMaxChunk;
      if (complete && avail == 0) break;
      if (std::size_t n = cut(avail, complete); n != gear::kNone) {
        sb::update_both(whole_, chunk_, at(hashed_), n - hashed_);
        index.chunks.push_back({base::encoding::to_hex(chunk_.finish()), chunk_pos_, n});
        chunk_pos_ += n;
        scan_pos_ = kMinChunk;
        scan_hash_ = 0;
        hashed_ = 0;
        continue;
      }
      if (auto s = fill(); !s) return base::fail("Falha ao dividir arquivo em blocos", s.error());
    }
    index.total_size = chunk_pos_;
    index.file_sha256 = base::encoding::to_hex(whole_.finish());
    return index;
  }

 private:
  // Holds the bytes from the hashing to the search (kMinChunk and a block) and room for reading.
  static constexpr std::size_t kWindow = 1 << 20;
  static_assert(kWindow >= 2 * kMinChunk);

  // The byte at `rel` from the chunk's start; only bytes from hashed_ on are in the window.
  const std::uint8_t* at(std::size_t rel) const {
    return window_.data() + static_cast<std::size_t>(chunk_pos_ + rel - window_.offset());
  }

  base::Status fill() {
    // About kMinChunk bytes are kept: the search has reached the end of what was read, the
    // hashing is kMinChunk behind it.
    return window_.refill(static_cast<std::size_t>(chunk_pos_ + hashed_ - window_.offset()));
  }

  // The length of the chunk, `avail` bytes of which have been read, or kNone when they cannot
  // decide it yet (the scan and the hashing then resume where they stopped).
  std::size_t cut(std::size_t avail, bool complete) {
    if (complete && avail <= kMinChunk) return avail;
    const auto range = gear::scan_range(avail);
    if (std::size_t r = scan(range.small_end, gear::kMaskS); r != gear::kNone) return r;
    if (std::size_t r = scan(range.large_end, gear::kMaskL); r != gear::kNone) return r;
    return complete ? range.limit : gear::kNone;
  }

  // The plain search over [scan_pos_, to); `to` is even.
  std::size_t scan_plain(std::size_t to, std::uint64_t mask) {
    if (scan_pos_ >= to) return gear::kNone;
    std::size_t r = gear::find_cut(at(scan_pos_), 0, to - scan_pos_, mask, scan_hash_);
    if (r != gear::kNone) return scan_pos_ + r;
    scan_pos_ = to;
    return gear::kNone;
  }

  // Scans [scan_pos_, end) with `mask`; whole 64-byte steps hash one block of both digests each.
  std::size_t scan(std::size_t end, std::uint64_t mask) {
    for (;;) {
      // A pass moves the digests up to 63 bytes further than the search: the plain search first
      // restores the distance, so each pass has the room it needs behind the search (up to a
      // block to empty the digests' buffers, a block for the first step).
      const std::size_t ahead = std::min(end, (hashed_ + kMinChunk + 1) & ~std::size_t(1));
      if (std::size_t r = scan_plain(ahead, mask); r != gear::kNone) return r;
      if (scan_pos_ + 64 > end) break;
      const std::uint8_t* d = at(hashed_);
      const std::size_t room = scan_pos_ - hashed_;
      const std::size_t iw = whole_.top_up(d, room), ic = chunk_.top_up(d, room);
      const std::size_t lead = std::max(iw, ic);
      GearBetweenRounds side{at(scan_pos_), scan_hash_, mask, mask << 1};
      std::uint32_t* states[2] = {whole_.h, chunk_.h};
      const std::uint8_t* ptrs[2] = {d + iw, d + ic};
      const std::size_t done = sb::compress<2>(states, ptrs, (end - scan_pos_) / 64, side);
      whole_.total += 64 * done;
      chunk_.total += 64 * done;
      // Both digests end at the same byte: the one behind keeps the gap in its buffer.
      if (iw < lead) whole_.tail(d + iw + 64 * done, lead - iw);
      if (ic < lead) chunk_.tail(d + ic + 64 * done, lead - ic);
      hashed_ += lead + 64 * done;
      if (side.found) return scan_pos_ + static_cast<std::size_t>(side.found - at(scan_pos_));
      scan_pos_ += 64 * done;
      scan_hash_ = side.x;
    }
    return scan_plain(end & ~std::size_t(1), mask);
  }

  byte_io::ReadWindow window_;
  std::uint64_t chunk_pos_ = 0;  // the input offset of the current chunk
  // How far the chunk's cut has been looked for, the hash there, and how many of its bytes both
  // digests hold.
  std::size_t scan_pos_ = kMinChunk;
  std::uint64_t scan_hash_ = 0;
  std::size_t hashed_ = 0;
  sb::State whole_, chunk_;
};

}  // namespace

base::Result<LocalChunkIndex> chunk_stream_plain(byte_io::ByteReader& in) {
  FastCdcStream stream(in);
  content_crypto::DualSha256 sha;  // the whole file's digest and the chunk's, in one pass
  LocalChunkIndex index;
  for (;;) {
    auto chunk = stream.next();
    if (!chunk) return base::fail("Falha ao dividir arquivo em blocos", chunk.error());
    if (chunk->empty()) break;
    sha.update(*chunk);
    index.chunks.push_back(
        {base::encoding::to_hex(sha.finish_second()), index.total_size, chunk->size()});
    index.total_size += chunk->size();
  }
  index.file_sha256 = base::encoding::to_hex(sha.finish_first());
  return index;
}

base::Result<LocalChunkIndex> chunk_stream(byte_io::ByteReader& in) {
  static const bool fused = sb::has_sha_extensions();
  if (fused) return FusedIndexer(in).run();
  return chunk_stream_plain(in);
}

base::Result<LocalChunkIndex> chunk_local_file(const fs::path& path) {
  auto in = byte_io::FileReader::open(path);
  if (!in) return base::fail("Não foi possível abrir " + path.string(), in.error());
  return chunk_stream(**in);
}

std::shared_ptr<const ChunkMap> build_chunk_map(const LocalChunkIndex& index) {
  auto map = std::make_shared<ChunkMap>();
  map->reserve(index.chunks.size());
  for (const auto& c : index.chunks) (*map)[c.sha256] = {c.offset, c.length};
  return map;
}

base::Result<PatchCheck> plan_patch(const content::ManifestFile& file, const fs::path& local) {
  PatchCheck out;
  std::error_code ec;
  auto status = fs::status(local, ec);
  if (ec || !fs::exists(status)) {
    if (file.chunks) out.missing_chunks = *file.chunks;
    for (const auto& c : out.missing_chunks) out.bytes_to_fetch += content::transfer_size(c);
    return out;
  }
  if (!file.chunks || file.chunks->empty()) {
    auto d = content::file_sha256_hex(local);
    if (!d) return std::unexpected(d.error());
    out.up_to_date = content_crypto::digest_text_equal(d->sha256, file.sha256);
    out.bytes_to_fetch = out.up_to_date ? 0 : content::transfer_size(file);
    return out;
  }
  auto in = byte_io::FileReader::open(local);
  if (!in)
    return base::fail(
        "Não foi possível abrir arquivo local para análise de chunks: " + local.string(),
        in.error());
  auto length = (*in)->size();
  if (!length) return std::unexpected(length.error());
  // Chunk ranges are hashed in pieces: a manifest's chunk size never decides an allocation.
  std::vector<std::uint8_t> buf(1 << 19);
  content_crypto::Sha256 sha;
  for (const auto& c : *file.chunks) {
    bool present = false;
    if (c.offset <= *length && c.size <= *length - c.offset) {
      if (auto s = (*in)->seek(c.offset); !s) return std::unexpected(s.error());
      for (std::uint64_t left = c.size; left > 0;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
        auto got = (*in)->read_full(buf.data(), want);
        if (!got) return std::unexpected(got.error());
        if (*got < want) return base::fail("Fim de arquivo inesperado em " + local.string());
        sha.update(buf.data(), want);
        left -= want;
      }
      present = content_crypto::digest_text_equal(base::encoding::to_hex(sha.finish()), c.sha256);
    }
    if (!present) {
      out.missing_chunks.push_back(c);
      out.bytes_to_fetch += content::transfer_size(c);
    }
  }
  out.up_to_date = out.missing_chunks.empty() && *length == file.size;
  return out;
}

}  // namespace halvolauncher::core::content
