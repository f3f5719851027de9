#include "core/content/chunk_index.h"

#include <system_error>

#include "base/encoding.h"
#include "core/content/fastcdc.h"
#include "core/content/hashing.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/dual_sha256.h"

namespace halvolauncher::core::content {

namespace fs = std::filesystem;

base::Result<LocalChunkIndex> chunk_stream(byte_io::ByteReader& in) {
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
