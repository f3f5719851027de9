#include "core/downloader/decode.h"

#include <vector>

#include "core/byte_io.h"
#include "core/patcher/zstd.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;

Status decode_whole_file(const fs::path& source, const fs::path& target,
                         const std::optional<content_crypto::ContentKey>& key, std::string_view object_name,
                         bool zstd, std::uint64_t max_size) {
  auto file = byte_io::FileReader::open(source);
  if (!file) return fail("Falha ao abrir " + source.string(), file.error());
  auto length = (*file)->size();
  if (!length) return std::unexpected(length.error());

  std::unique_ptr<byte_io::ByteReader> input = std::move(*file);
  if (key) {
    auto dec = content_crypto::open_encrypted(*key, object_name, std::move(input), *length);
    if (!dec) return std::unexpected(dec.error());
    input = std::move(*dec);
  }
  auto out = byte_io::FileWriter::open(target, byte_io::OpenMode::Truncate, 1 << 20);
  if (!out) return fail("Falha ao criar " + target.string(), out.error());

  std::vector<std::uint8_t> buf(1 << 20);
  if (zstd) {
    auto z = patcher::ZstdReader::open(*input, max_size);
    if (!z) return fail("Erro ao inicializar descompressor Zstd: " + z.error().chain());
    for (;;) {
      auto n = (*z)->read(buf.data(), buf.size());
      if (!n) return fail("Erro durante a descompressão Zstandard (.zst)", n.error());
      if (*n == 0) break;
      if (auto s = (*out)->write(buf.data(), *n); !s) return fail("Erro durante a descompressão Zstandard (.zst)", s.error());
    }
  } else {
    std::uint64_t written = 0;
    for (;;) {
      auto n = input->read(buf.data(), buf.size());
      if (!n) return fail("Erro ao descriptografar conteúdo", n.error());
      if (*n == 0) break;
      written += *n;
      if (written > max_size)
        return fail("Erro ao descriptografar conteúdo",
                    Error("output exceeds the declared size of " + std::to_string(max_size) + " bytes"));
      if (auto s = (*out)->write(buf.data(), *n); !s) return fail("Erro ao descriptografar conteúdo", s.error());
    }
  }
  return (*out)->close();
}

}  // namespace halvolauncher::core::downloader
