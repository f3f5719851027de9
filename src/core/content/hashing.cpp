/*
 * Streams a file through SHA-256 in one pass and counts the bytes as they are hashed, so the
 * digest and size returned describe the same read even when the file system reported another
 * length.
 */
#include "core/content/hashing.h"

#include <algorithm>
#include <vector>

#include "base/encoding.h"
#include "core/byte_io.h"
#include "core/content_crypto/digest.h"

namespace halvolauncher::core::content {

base::Result<FileDigest> file_sha256_hex(const std::filesystem::path& path) {
  auto in = byte_io::FileReader::open(path);
  if (!in) return base::fail("Não foi possível abrir arquivo: " + path.string(), in.error());
  auto length = (*in)->size();
  // The reported length only sizes the buffer; the loop ends at a zero-byte read. A 10,000-byte
  // file gets 10,001 bytes, an unknown length 1 MiB.
  const std::size_t buf_size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(length ? *length + 1 : 1 << 20, 4096, 1 << 20));
  auto buf = byte_io::raw_buffer(buf_size);
  content_crypto::Sha256 sha;
  FileDigest out;
  for (;;) {
    auto n = (*in)->read(buf.get(), buf_size);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    // Hash in 64 KiB pieces while they are still in the cache.
    for (std::size_t off = 0; off < *n; off += 65536)
      sha.update(buf.get() + off, std::min<std::size_t>(65536, *n - off));
    out.size += *n;
  }
  out.sha256 = base::encoding::to_hex(sha.finish());
  return out;
}

}  // namespace halvolauncher::core::content
