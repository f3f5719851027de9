#include "core/downloader/decode.h"

#include <algorithm>
#include <vector>

#include "core/content/zstd.h"
#include "core/content_crypto/digest.h"
#include "core/encoding.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;

Result<content::FileDigest> decode_stream(std::unique_ptr<byte_io::ByteReader> input,
                                          std::uint64_t length,
                                          const std::optional<fs::path>& target,
                                          const std::optional<content_crypto::ContentKey>& key,
                                          std::string_view object_name, bool zstd,
                                          std::uint64_t max_size) {
  if (key) {
    auto dec = content_crypto::open_encrypted(*key, object_name, std::move(input), length);
    if (!dec) return std::unexpected(dec.error());
    input = std::move(*dec);
  }
  // One byte past the limit, without wrapping when the limit is the largest size.
  const std::uint64_t past_limit = max_size == ~std::uint64_t(0) ? max_size : max_size + 1;
  std::unique_ptr<byte_io::FileWriter> out;
  if (target) {
    auto w = byte_io::FileWriter::open(
        *target, byte_io::OpenMode::Truncate,
        static_cast<std::size_t>(std::min<std::uint64_t>(1 << 20, past_limit)));
    if (!w) return fail("Falha ao criar " + target->string(), w.error());
    out = std::move(*w);
  }
  content_crypto::Sha256 sha;
  content::FileDigest digest;
  const std::size_t buf_size =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(past_limit, 4096, 1 << 20));
  auto buf = byte_io::raw_buffer(buf_size);
  auto emit = [&](std::size_t n) -> Status {
    sha.update(buf.get(), n);
    digest.size += n;
    return out ? out->write(buf.get(), n) : Status{};
  };
  if (zstd) {
    auto z = content::ZstdReader::open(*input, max_size);
    if (!z) return fail("Erro ao inicializar descompressor Zstd: " + z.error().chain());
    for (;;) {
      auto n = (*z)->read(buf.get(), buf_size);
      if (!n) return fail("Erro durante a descompressão Zstandard (.zst)", n.error());
      if (*n == 0) break;
      if (auto s = emit(*n); !s)
        return fail("Erro durante a descompressão Zstandard (.zst)", s.error());
    }
  } else {
    for (;;) {
      auto n = input->read(buf.get(), buf_size);
      if (!n) return fail("Erro ao descriptografar conteúdo", n.error());
      if (*n == 0) break;
      if (digest.size + *n > max_size)
        return fail(
            "Erro ao descriptografar conteúdo",
            Error("output exceeds the declared size of " + std::to_string(max_size) + " bytes"));
      if (auto s = emit(*n); !s) return fail("Erro ao descriptografar conteúdo", s.error());
    }
  }
  if (out)
    if (auto s = out->close(); !s) return std::unexpected(s.error());
  digest.sha256 = encoding::to_hex(sha.finish());
  return digest;
}

Status decode_whole_file(const fs::path& source, const fs::path& target,
                         const std::optional<content_crypto::ContentKey>& key,
                         std::string_view object_name, bool zstd, std::uint64_t max_size) {
  auto file = byte_io::FileReader::open(source);
  if (!file) return fail("Falha ao abrir " + source.string(), file.error());
  auto length = (*file)->size();
  if (!length) return std::unexpected(length.error());
  auto r = decode_stream(std::move(*file), *length, target, key, object_name, zstd, max_size);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace halvolauncher::core::downloader
