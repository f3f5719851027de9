// contentpack builds releases the launcher accepts and installs: signed with the development
// key (the build's default publisher key), chunked, compressed and encrypted; an update reuses
// the installed chunks.
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/byte_io.h"
#include "core/content/manifest.h"
#include "core/content/marker.h"
#include "core/content_crypto/signature.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "support/content_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvotest;
namespace fs = std::filesystem;
namespace dl = halvolauncher::core::downloader;
namespace content = halvolauncher::core::content;

namespace {

// Builds small releases by running the contentpack program, then checks their signed manifests and
// installs them from a local HTTP server. One helper packs a source folder, one verifies the
// manifest against its signature, one serves the release's files, and one takes the verified
// manifest through download, commit, prune and marker. The update test runs that chain twice on
// one game folder, so the second install starts from the chunks the first one left there.
const fs::path kKeys = fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys";

// Returns the raw std::system result, so callers compare it with 0 and nothing else. `extra` goes
// in unquoted so that the shell splits it: "--compress 1" arrives as two arguments.
int pack(const fs::path& src, const fs::path& out, const std::string& version,
         const std::string& extra = "") {
  std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + src.string() + "' '" +
                    out.string() + "' --game-id demo --version " + version + " --key-file '" +
                    (kKeys / "content-v1.key").string() + "' --signing-key '" +
                    (kKeys / "publisher.key").string() + "' " + extra + " > /dev/null";
  return std::system(cmd.c_str());
}

// Serves every file of a release folder under "/<relative path>".
void serve(HttpServer& server, const fs::path& out) {
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    auto bytes = read_bytes(e.path());
    std::string body(bytes.begin(), bytes.end());
    // The handler keeps its own copy of the body, because the loop's string is gone by the time a
    // request arrives.
    server.route("/" + e.path().lexically_relative(out).generic_string(),
                 [body](const ReceivedRequest& q) { return ranged(q, body); });
  }
}

content_crypto::ContentKey dev_content_key() {
  auto text = read_bytes(kKeys / "content-v1.key");
  // The key file is hex text: its first 64 digits give the 32 key bytes, and whatever follows,
  // such as a line end, is left out.
  auto key = encoding::from_hex(std::string(text.begin(), text.begin() + 64));
  content_crypto::ContentKey k;
  std::copy(key->begin(), key->end(), k.begin());
  return k;
}

// Hands over the file's exact bytes, since a signature holds only for the bytes that were signed.
// The id must be the one pack passes as --game-id.
Result<content::GameManifest> accept(const fs::path& out) {
  auto bytes = read_bytes(out / "manifest.json");
  auto sig = read_bytes(out / "manifest.json.sig");
  return content::parse_verified_manifest("demo", "linux", std::string(bytes.begin(), bytes.end()),
                                          std::string(sig.begin(), sig.end()));
}

// Verification, engine, commit, prune and marker, as the download task runs them.
Status install(const content::GameManifest& m, HttpServer& server, const fs::path& game,
               const fs::path& staging) {
  auto report = dl::verify_local_files(m, game, false);
  // Only `planned` is moved out of the report; `bytes_to_fetch` is still read for the download
  // below.
  auto plan = dl::stage_plan(std::move(report.planned), staging, game);
  if (!plan) return std::unexpected(plan.error());
  halvolauncher::core::runtime::Runtime rt;
  dl::Downloader d(rt);
  // A base address and no signer: objects are fetched from plain URLs under the test server.
  dl::DownloadSource src{server.base_url(), nullptr, dev_content_key()};
  if (auto s = dl::download_files(d, {}, src, *plan, report.bytes_to_fetch, {}).status(); !s)
    return s;
  if (auto s = installer::commit_staging(staging, game, m); !s) return s;
  installer::prune_orphans(game, m);
  // Written last, after the early returns above, so a failed download or commit never records the
  // new version.
  content::write_installed_marker(game, m.version);
  return {};
}

}  // namespace

TEST(ContentPack, DevKeyPairMatchesTheBuildDefault) {
  auto seed = read_bytes(kKeys / "publisher.key");
  // The file holds a 32-byte Ed25519 seed as 64 hex digits; the public key is derived from it, not
  // stored beside it.
  auto pub = content_crypto::ed25519_public_key(
      *encoding::from_hex(std::string(seed.begin(), seed.begin() + 64)));
  ASSERT_TRUE(pub.has_value());
  EXPECT_EQ(encoding::to_hex(*pub), content_crypto::publisher_public_key_hex());
}

TEST(ContentPack, ReleaseInstallsAndUpdateReusesChunks) {
  TempDir dir;
  // 6 MiB is more than the 4 MiB upper chunk size in the chunking name, so this file needs at
  // least two chunks.
  auto big = noise_bytes(6u << 20, 1);
  write_bytes(dir / "src/data/big.bin", big);
  write_bytes(dir / "src/readme.txt", text_bytes(5000, 2));
  write_bytes(dir / "src/empty.dat", {});
  ASSERT_EQ(pack(dir / "src", dir / "r1", "1.0.0"), 0);
  auto m1 = accept(dir / "r1");
  ASSERT_TRUE(m1.has_value()) << m1.error().chain();
  EXPECT_EQ(m1->chunking, "fastcdc2020-256k-1m-4m");
  ASSERT_TRUE(m1->encryption.has_value());
  EXPECT_EQ(m1->files.size(), 3u);

  HttpServer s1;
  serve(s1, dir / "r1");
  auto game = dir / "games/demo", staging = dir / "downloading/demo";
  // Neither this file nor the save below belongs to the release: pruning must remove the first and
  // spare the second.
  write_bytes(game / "stale.pak", {1, 2, 3});
  write_bytes(game / "saves/slot.dat", {4});
  auto s = install(*m1, s1, game, staging);
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  EXPECT_EQ(read_bytes(game / "data/big.bin"), big);
  EXPECT_TRUE(fs::exists(game / "empty.dat"));
  EXPECT_FALSE(fs::exists(game / "stale.pak"));
  EXPECT_TRUE(fs::exists(game / "saves/slot.dat"));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_TRUE(dl::verify_local_files(*m1, game, true).planned.empty());

  // Version 2: bytes inserted near the start of the big file.
  auto big2 = big;
  auto ins = noise_bytes(4000, 3);
  // Every byte after offset 500000 moves by 4000, so blocks cut at fixed offsets would all differ
  // from there on. Content-defined cuts fall back into step after the insertion.
  big2.insert(big2.begin() + 500000, ins.begin(), ins.end());
  write_bytes(dir / "src/data/big.bin", big2);
  ASSERT_EQ(pack(dir / "src", dir / "r2", "2.0.0", "--compress 1"), 0);
  auto m2 = accept(dir / "r2");
  ASSERT_TRUE(m2.has_value()) << m2.error().chain();
  // A server of its own for the update, so the requests counted below include none from the first
  // install.
  HttpServer s2;
  serve(s2, dir / "r2");
  s = install(*m2, s2, game, staging);
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  EXPECT_EQ(read_bytes(game / "data/big.bin"), big2);
  std::size_t chunk_requests = 0;
  for (const auto& r : s2.received()) chunk_requests += r.path.starts_with("/chunks/");
  EXPECT_GE(chunk_requests, 1u);
  EXPECT_LE(chunk_requests, 2u);  // only the chunk(s) around the insertion
  EXPECT_EQ(content::read_installed_version(game), "2.0.0");
}

TEST(ContentPack, RefusesBadArguments) {
  TempDir dir;
  // Calls the program directly because pack always supplies the required arguments.
  EXPECT_NE(std::system((std::string(HALVO_BIN_DIR) + "/contentpack 2>/dev/null").c_str()), 0);
  EXPECT_NE(pack(dir / "missing", dir / "out", "1"), 0);
}
