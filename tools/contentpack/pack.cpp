/*
 * Turns a source folder into a release: object files, a manifest that describes them and, with a
 * signing key, a detached signature. pack() lists and sorts the files and passes them one by one
 * to a single Packer, which hashes each and stores it as chunks, as one whole object, or as both.
 * Object data is compressed first and encrypted second, and either step can be off. The manifest
 * is written after the objects it names, and the signature after the manifest. A failure ends the
 * run at once and leaves the objects written so far in the output folder.
 */
#include "pack.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "base/encoding.h"
#include "base/json.h"
#include "base/text.h"
#include "core/byte_io.h"
#include "core/content/fastcdc.h"
#include "core/content/paths.h"
#include "core/content/records.h"
#include "core/content/zstd.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"

namespace contentpack {

namespace fs = std::filesystem;
namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace cc = halvolauncher::core::content_crypto;
namespace encoding = halvolauncher::base::encoding;
namespace content = halvolauncher::core::content;
using base::Result;
using base::Status;
using Bytes = std::vector<std::uint8_t>;

// Serves for encryption keys and signing seeds alike, as both are 32 bytes. Surrounding whitespace
// is trimmed, so a file that ends in a newline is accepted.
Result<Bytes> read_hex_key_file(const fs::path& path) {
  auto bytes = core::byte_io::read_whole_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto key = encoding::from_hex(base::text::trim(text));
  // The length is checked after decoding: 64 digits give 32 bytes, while 62 digits decode to 31
  // and are refused.
  if (!key || key->size() != 32)
    return base::fail("Chave inválida em " + path.string(), "expected 64 hexadecimal digits");
  return *key;
}

namespace {

// State of one packing run. It keeps a reference to the options, which must outlive it, and one
// instance has to see all files, because `sizes` recognises chunks shared between them.
struct Packer {
  const PackOptions& o;
  PackSummary summary;

  // Compresses and encrypts `plain` as object `name`; returns (compressed size, encrypted size).
  Result<std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>> write_object(
      const std::string& name, std::span<const std::uint8_t> plain) {
    // An empty optional means that the step did not run, and it reaches the manifest that way.
    std::optional<std::uint64_t> compressed, encrypted;
    Bytes z;
    // `data` views the newest form of the object: `plain`, then `z`, then `e`. Both buffers are
    // declared outside their if blocks so that the view stays valid until the write.
    std::span<const std::uint8_t> data = plain;
    if (o.zstd_level) {
      auto c = core::content::compress(plain, *o.zstd_level);
      if (!c) return std::unexpected(c.error());
      z = std::move(*c);
      compressed = z.size();
      data = z;
    }
    Bytes e;
    if (o.key) {
      auto enc = cc::encrypt_object(*o.key, name, data, o.segment_size);
      if (!enc) return std::unexpected(enc.error());
      e = std::move(*enc);
      encrypted = e.size();
      data = e;
    }
    auto target = content::safe_join(o.out, name);
    if (!target) return std::unexpected(target.error());
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    if (auto s = core::byte_io::write_file_atomic(*target, data); !s)
      return std::unexpected(s.error());
    // Counts bytes as stored, after compression and encryption.
    summary.bytes_out += data.size();
    return std::pair{compressed, encrypted};
  }

  // A whole file streamed into its object (large files never sit in memory).
  Status write_whole_stream(const fs::path& src, const std::string& name,
                            content::ManifestFile& f) {
    auto target = content::safe_join(o.out, name);
    if (!target) return std::unexpected(target.error());
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    fs::path stage = *target;
    // Work goes to a temporary name beside the target, so the final name appears only once the
    // object is complete.
    stage += ".tmp";
    // The input of the next step: the source itself, or the compressed stage file once that
    // exists.
    fs::path encoded = src;
    if (o.zstd_level) {
      auto in = core::byte_io::FileReader::open(src);
      if (!in) return std::unexpected(in.error());
      auto out = core::byte_io::FileWriter::open(stage, core::byte_io::OpenMode::Truncate);
      if (!out) return std::unexpected(out.error());
      if (auto s = core::content::compress_stream(**in, **out, *o.zstd_level); !s) return s;
      // Closing comes before file_size, as data still buffered in the writer would be missing from
      // the size.
      if (auto s = (*out)->close(); !s) return s;
      f.compressed_size = fs::file_size(stage);
      encoded = stage;
    }
    if (o.key) {
      // A second temporary name, because with compression on the encryption reads from `stage` and
      // cannot write to it as well.
      fs::path enc = *target;
      enc += ".enc.tmp";
      auto in = core::byte_io::FileReader::open(encoded);
      if (!in) return std::unexpected(in.error());
      auto out = core::byte_io::FileWriter::open(enc, core::byte_io::OpenMode::Truncate);
      if (!out) return std::unexpected(out.error());
      if (auto s =
              cc::encrypt_stream(*o.key, name, **in, fs::file_size(encoded), **out, o.segment_size);
          !s)
        return s;
      if (auto s = (*out)->close(); !s) return s;
      // Drops the compressed intermediate. Without compression there is no such file, and removing
      // a missing file is not an error.
      fs::remove(stage, ec);
      stage = enc;
      f.encrypted_size = fs::file_size(stage);
    } else if (!o.zstd_level) {
      // Neither step ran, so nothing has been staged yet; the copy gives the rename below its
      // file.
      fs::copy_file(src, stage, fs::copy_options::overwrite_existing, ec);
      if (ec) return base::fail("Falha ao copiar " + src.string(), ec.message());
    }
    // Both names are in the same directory, so this is a plain rename within one file system that
    // replaces an object from an earlier run.
    fs::rename(stage, *target, ec);
    if (ec) return base::fail("Falha ao renomear " + stage.string(), ec.message());
    summary.bytes_out += fs::file_size(*target);
    ++summary.whole_objects;
    return {};
  }

  // Builds the manifest entry of one file and writes its objects. Sizes and hashes in the entry
  // describe the plain content; the compressed and encrypted sizes are separate fields.
  Result<content::ManifestFile> add_file(const fs::path& src, const std::string& rel) {
    content::ManifestFile f;
    f.path = rel;
    std::error_code ec;
    f.size = fs::file_size(src, ec);
    if (ec) return base::fail("Falha ao ler " + src.string(), ec.message());
    summary.bytes_in += f.size;
    // Three conditions: chunking is on, the file is not below the minimum chunk size, and it is
    // not listed as unchunked. That list is compared with the normalised path, with forward
    // slashes.
    bool chunked = o.chunks && f.size >= halvolauncher::core::content::kMinChunk &&
                   std::find(o.unchunked.begin(), o.unchunked.end(), rel) == o.unchunked.end();
    const std::string zst = o.zstd_level ? ".zst" : "";
    if (chunked) {
      auto in = core::byte_io::FileReader::open(src);
      if (!in) return std::unexpected(in.error());
      core::content::FastCdcStream stream(**in);
      cc::Sha256 whole;
      std::vector<content::FileChunk> chunks;
      std::uint64_t offset = 0;
      for (;;) {
        auto chunk = stream.next();
        if (!chunk) return std::unexpected(chunk.error());
        // An empty chunk marks the end of the file.
        if (chunk->empty()) break;
        // The chunks follow each other without gaps, so feeding them in order gives the hash of
        // the whole file without a second read.
        whole.update(*chunk);
        content::FileChunk c;
        // With chunks of 70000 and 90000 bytes the offsets are 0 and 70000, and `offset` ends at
        // 160000, the file size.
        c.offset = offset;
        c.size = chunk->size();
        c.sha256 = cc::sha256_hex(*chunk);
        // Named after the hash of the plain bytes, so equal content gets an equal name whatever
        // compression or encryption does to it.
        c.chunk_url = "chunks/" + c.sha256 + zst;
        offset += c.size;
        auto sizes = write_object_once(*c.chunk_url, *chunk);
        if (!sizes) return std::unexpected(sizes.error());
        c.compressed_size = sizes->first;
        c.encrypted_size = sizes->second;
        chunks.push_back(std::move(c));
      }
      f.sha256 = encoding::to_hex(whole.finish());
      f.chunks = std::move(chunks);
      // With whole_objects set, a chunked file goes on and gets a download path too; its hash is
      // already known, so the loop below is skipped.
      if (!o.whole_objects) return f;
    }
    // Whole-file object.
    if (!chunked) {
      auto in = core::byte_io::FileReader::open(src);
      if (!in) return std::unexpected(in.error());
      cc::Sha256 sha;
      // One buffer of 1 MiB is reused for each read, so memory use does not grow with the file.
      Bytes buf(1 << 20);
      for (;;) {
        auto n = (*in)->read(buf.data(), buf.size());
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        sha.update(buf.data(), *n);
      }
      f.sha256 = encoding::to_hex(sha.finish());
    }
    // With compression on, data/a.bin becomes files/data/a.bin.zst. Encryption does not change the
    // name.
    f.download_path = "files/" + rel + zst;
    if (auto s = write_whole_stream(src, *f.download_path, f); !s)
      return std::unexpected(s.error());
    return f;
  }

  // Chunks repeat within and across files: each distinct object is written once. Compressed and
  // encrypted sizes are those of the first copy (encryption nonces differ, sizes do not).
  std::unordered_map<std::string,
                     std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>>
      sizes;
  Result<std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>> write_object_once(
      const std::string& name, std::span<const std::uint8_t> plain) {
    // A repeated chunk is neither written nor counted again, so bytes_out and chunk_objects cover
    // distinct chunks only.
    if (auto it = sizes.find(name); it != sizes.end()) return it->second;
    auto r = write_object(name, plain);
    if (!r) return r;
    ++summary.chunk_objects;
    // Recorded only after the write succeeded, so an entry in `sizes` means that the object is on
    // disk.
    sizes[name] = *r;
    return r;
  }
};

}  // namespace

Result<PackSummary> pack(const PackOptions& o) {
  std::error_code ec;
  if (!fs::is_directory(o.source, ec))
    return base::fail("Pasta de origem inexistente: " + o.source.string());
  fs::create_directories(o.out, ec);
  if (ec) return base::fail("Falha ao criar " + o.out.string(), ec.message());
  std::vector<std::pair<fs::path, std::string>> files;
  // increment(ec) reports errors through `ec` instead of throwing. The loop then stops, and the
  // check after it keeps a half-read folder from being packed.
  for (auto it = fs::recursive_directory_iterator(o.source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so the second test is what leaves out links to files. Links
    // to folders are not entered by default.
    if (!it->is_regular_file() || it->is_symlink()) continue;
    std::string rel = it->path().lexically_relative(o.source).generic_string();
    // One unacceptable name ends the run here, before any object is written.
    auto checked = content::normalise_relative_path(rel);
    if (!checked) return std::unexpected(checked.error());
    files.emplace_back(it->path(), *checked);
  }
  if (ec) return base::fail("Falha ao percorrer " + o.source.string(), ec.message());
  // Directory order is unspecified; sorting by relative path gives the manifest the same file
  // order on each run.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });

  // The braces fill the members in declaration order: options, summary, sizes. Reordering the
  // members means changing this line.
  Packer packer{o, {}, {}};
  content::GameManifest m;
  m.game_name = o.game_name.empty() ? o.game_id : o.game_name;
  m.version = o.version;
  m.base_url = o.base_url;
  m.exec_windows = o.exec_windows;
  m.exec_linux = o.exec_linux;
  m.exec_macos = o.exec_macos;
  m.min_launcher_version = o.min_launcher_version;
  if (o.key)
    m.encryption =
        content::ManifestEncryption{std::string(content::kEncryptionScheme), o.key_version};
  for (const auto& [src, rel] : files) {
    auto f = packer.add_file(src, rel);
    if (!f) return std::unexpected(f.error());
    // Set as soon as one file has chunks, so a release without any names no chunking scheme.
    if (f->chunks) m.chunking = std::string(halvolauncher::core::content::kChunkingScheme);
    m.files.push_back(std::move(*f));
  }
  packer.summary.files = m.files.size();
  auto text = base::json::write_pretty(m);
  if (!text) return std::unexpected(text.error());
  if (auto s = core::byte_io::write_file_atomic(o.out / "manifest.json", cc::as_bytes(*text)); !s)
    return std::unexpected(s.error());
  if (o.signing_key) {
    // Signs the digest of the same `text` that was written above, so the signature matches the
    // file byte for byte. The platform goes into the signature's context only and not into the
    // manifest; a verifier has to supply the same value.
    auto sig = cc::sign_detached(*o.signing_key, cc::manifest_label(), {o.game_id, o.platform},
                                 cc::sha256(cc::as_bytes(*text)));
    if (!sig) return std::unexpected(sig.error());
    // The file holds the signature plus a newline, which a reader has to strip.
    if (auto s = core::byte_io::write_file_atomic(o.out / "manifest.json.sig",
                                                  cc::as_bytes(*sig + "\n"));
        !s)
      return std::unexpected(s.error());
  }
  return packer.summary;
}

}  // namespace contentpack
