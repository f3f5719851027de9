/*
 * Makes repeatable test data, describes it as manifest entries, and gets the demo game's key,
 * manifest and URL signer through a content API client. Both byte generators depend on length and
 * seed alone, so a test can rebuild the same input at will. manifest_entry cuts and hashes bytes
 * in memory and stores nothing; write_bytes is what puts data on disk. demo_manifest reports its
 * failures by throwing std::runtime_error.
 */
#include "support/content_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/encoding.h"
#include "base/json.h"
#include "core/content/fastcdc.h"
#include "core/content/manifest.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/engine.h"

namespace halvotest {

namespace cc = halvolauncher::core::content_crypto;
namespace content = halvolauncher::core::content;

Bytes noise_bytes(std::size_t n, std::uint64_t seed) {
  Bytes b(n);
  // The xorshift steps below would turn a zero state into zeros for ever; the added constant gives
  // seed 0 a non-zero start.
  std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 0x632be59bd9b4e019ull;
  for (std::size_t i = 0; i < n; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b[i] = static_cast<std::uint8_t>(s >> 29);
  }
  return b;
}

Bytes text_bytes(std::size_t n, std::uint64_t seed) {
  static const char* words[] = {"halvo ", "game ", "content ", "chunk ", "level ", "asset ", "\n"};
  Bytes b;
  b.reserve(n);
  std::uint64_t s = seed + 1;
  while (b.size() < n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // Picks the word by the high bits, since the low bits of a generator modulo 2^64 repeat after
    // short periods.
    const char* w = words[(s >> 33) % 7];
    // The last word is cut to give exactly n bytes: for n = 10, "content " followed by "game "
    // ends as "content ga".
    for (const char* c = w; *c && b.size() < n; ++c) b.push_back(static_cast<std::uint8_t>(*c));
  }
  return b;
}

// Without `chunked` the chunks field is left as constructed, and `zst` has no effect.
content::ManifestFile manifest_entry(const std::string& path, const Bytes& data, bool chunked,
                                     bool zst) {
  content::ManifestFile f;
  f.path = path;
  f.size = data.size();
  f.sha256 = cc::sha256_hex(data);
  if (chunked) {
    std::vector<content::FileChunk> chunks;
    std::uint64_t off = 0;
    for (auto n : halvolauncher::core::content::fastcdc_chunks(data)) {
      content::FileChunk c;
      // Chunks lie end to end: sizes 3000 and 5000 get offsets 0 and 3000.
      c.offset = off;
      c.size = n;
      // The digest covers the chunk's uncompressed bytes even when `zst` adds the suffix. Equal
      // chunks therefore share one chunk_url.
      c.sha256 = cc::sha256_hex(std::span(data).subspan(off, n));
      c.chunk_url = "chunks/" + c.sha256 + (zst ? ".zst" : "");
      chunks.push_back(c);
      off += n;
    }
    f.chunks = chunks;
  }
  return f;
}

void write_bytes(const std::filesystem::path& p, const Bytes& data) {
  // A bare file name has no parent, and there is then no folder to make.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

cc::ContentKey demo_content_key(const halvolauncher::core::content_api::ContentApiClient& client) {
  namespace content_api = halvolauncher::core::content_api;
  auto r = content_api::get_json(client, "/api/content/demo/keys/v1");
  // The response body is JSON with the key as base64 text, which is decoded before it is copied.
  auto k = halvolauncher::base::json::read<content_api::KeyResponse>(*r->body);
  auto raw = halvolauncher::base::encoding::base64_decode(k->key);
  cc::ContentKey out;
  std::copy(raw->begin(), raw->end(), out.begin());
  return out;
}

content::GameManifest demo_manifest(
    const halvolauncher::core::content_api::ContentApiClient& client) {
  namespace content_api = halvolauncher::core::content_api;
  auto urls = content_api::get_json(client, "/api/content/demo/linux/manifest");
  if (!urls || urls->status != 200) throw std::runtime_error("manifest addresses not served");
  auto loc = halvolauncher::base::json::read<content_api::ManifestUrls>(*urls->body);
  if (!loc) throw std::runtime_error(loc.error().chain());
  auto bytes = content_api::fetch_bytes(client, loc->manifest_url);
  auto sig = content_api::fetch_bytes(client, loc->signature_url);
  // The manifest has two layers to check, the fetch result and the value inside it; the
  // signature's inner value is passed on as it is.
  if (!bytes || !*bytes || !sig) throw std::runtime_error("manifest or signature not fetched");
  // Takes the bytes exactly as fetched, because a signature would not match a manifest that had
  // been parsed and written again.
  auto m = content::parse_verified_manifest("demo", "linux", **bytes, *sig);
  if (!m) throw std::runtime_error(m.error().chain());
  return *m;
}

std::shared_ptr<halvolauncher::core::content_api::UrlSigner> demo_url_signer(
    const halvolauncher::core::content_api::ContentApiClient& client,
    const std::vector<halvolauncher::core::downloader::PlannedFile>& plan) {
  std::vector<std::string> paths;
  // One planned file can need several objects; their paths go into one flat list, with repeats
  // kept.
  for (const auto& p : plan)
    for (auto& o : halvolauncher::core::downloader::object_paths(p)) paths.push_back(o);
  return std::make_shared<halvolauncher::core::content_api::UrlSigner>(client, "demo", "linux",
                                                                       paths);
}

}  // namespace halvotest
