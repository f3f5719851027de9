// The devserver's content side with the launcher's own client and engine: catalog, signed
// manifest, content key, presigned URLs with re-signing after 403 and after the expiry switch,
// 429 on signing, Range/206 resume, stalls; signed URLs on another content base.
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/content/manifest.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/content_crypto/signature.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "support/child.h"
#include "support/content_fixture.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvotest;
namespace fs = std::filesystem;
namespace dl = halvolauncher::core::downloader;
namespace content = halvolauncher::core::content;

namespace {

// Drives the devserver with the launcher's own content client and download engine, from catalog
// and signed manifest to staged files. The fixture packs a small release, registers it in a copy
// of the demo data, starts a server on that copy and signs in; tests then get the manifest, key
// and signed URLs through the client it makes. Injected faults and the expiry switch change the
// running server, and its signing counter runs on, so the order of steps within a test matters.
// The last test needs no fixture: it starts the program with addresses that must be refused.
const fs::path kKeys = fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys";

// Member order matters: `data` is initialised from `dir`, and `server`, declared later, is
// destroyed before the folder it serves from.
struct Fixture {
  TempDir dir;
  fs::path data = dir / "data";
  Bytes big = noise_bytes(3u << 20, 1);
  // Stored as one whole-file object, while the tests also need a file split into chunks; together
  // the two files cover both download paths.
  Bytes small = text_bytes(100000, 2);
  std::unique_ptr<DevServer> server;
  std::string token;

  // `server_args` are added to the devserver's; `extra_files` (path -> bytes) to the release.
  explicit Fixture(std::vector<std::string> server_args = {},
                   const std::map<std::string, Bytes>& extra_files = {}) {
    // Works on a copy, so replacing games.json below leaves the shared demo data as it was.
    fs::copy(demo_data_dir(), data, fs::copy_options::recursive);
    write_bytes(dir / "src/data/big.bin", big);
    write_bytes(dir / "src/small.txt", small);
    for (const auto& [path, bytes] : extra_files) write_bytes(dir / "src" / path, bytes);
    std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + (dir / "src").string() +
                      "' '" + (dir / "release").string() +
                      "' --game-id demo --version 1.0.0 --key-file '" +
                      (kKeys / "content-v1.key").string() + "' --signing-key '" +
                      (kKeys / "publisher.key").string() + "' > /dev/null";
    // Throws because GoogleTest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("contentpack failed");
    // The beta branch points at the same release folder as the main entry, so a branch request
    // differs only in its password check. The key file is the one the release was packed with;
    // with another, the key handed out would not decrypt the objects.
    write_bytes(
        data / "content/games.json",
        as_bytes(R"([{"id": "demo", "name": "Demo", "description": "d", "release": ")" +
                 (dir / "release").string() + R"(", "key_version": "v1", "content_key_file": ")" +
                 (kKeys / "content-v1.key").string() +
                 R"(", "branches": [{"name": "beta", "password": "s3cret", "release": ")" +
                 (dir / "release").string() + R"("}]}])"));
    DevServerOptions options;
    options.data_dir = data;
    options.extra_args = std::move(server_args);
    // Started only once the release and games.json are in place; the sign-in below needs it
    // running.
    server = std::make_unique<DevServer>(options);
    token = server->login("alice", "alice123");
  }
  static Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

  content_api::ContentApiClient client() const {
    return content_api::ContentApiClient(server->base_url(), token);
  }

  content::GameManifest manifest() const { return halvotest::demo_manifest(client()); }

  content_crypto::ContentKey key() const { return halvotest::demo_content_key(client()); }

  std::shared_ptr<content_api::UrlSigner> signer(const std::vector<dl::PlannedFile>& plan) const {
    return halvotest::demo_url_signer(client(), plan);
  }

  // The server's running total, not a count per download: the install test reads 2 after its first
  // download and 3 after its second.
  long sign_requests() const {
    return nlohmann::json::parse(server->call("GET", "/__devserver/content").body)["sign_requests"];
  }
};

}  // namespace

TEST(DevserverContent, CatalogManifestKeyAndBranches) {
  Fixture f;
  auto cat = f.server->call("GET", "/catalog.json");
  auto catalog = content::read_catalog(cat.body);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().chain();
  EXPECT_EQ(catalog->games.at(0).id, "demo");
  EXPECT_TRUE(catalog->games[0].platforms.contains("linux"));
  auto m = f.manifest();
  EXPECT_EQ(m.version, "1.0.0");
  auto key = f.key();
  // Compares the key received over the API with the key file itself, whose first 64 hex digits
  // make 32 bytes.
  auto key_file = read_bytes(kKeys / "content-v1.key");
  auto expected = encoding::from_hex(std::string(key_file.begin(), key_file.begin() + 64));
  EXPECT_TRUE(std::equal(key.begin(), key.end(), expected->begin()));
  auto branches = content_api::list_branches(f.client(), "demo");
  ASSERT_TRUE(branches.has_value());
  EXPECT_EQ(branches->at(0).name, "beta");
  EXPECT_EQ(
      content_api::get_json(f.client(), "/api/content/demo/linux/manifest?branch=beta&password=no")
          ->status,
      403);
  EXPECT_EQ(content_api::get_json(f.client(),
                                  "/api/content/demo/linux/manifest?branch=beta&password=s3cret")
                ->status,
            200);
  // An empty token stands for a client that has not signed in, hence 401 and not 403.
  content_api::ContentApiClient anonymous(f.server->base_url(), "");
  EXPECT_EQ(content_api::get_json(anonymous, "/api/content/demo/keys/v1")->status, 401);
  // Protected objects are not public.
  EXPECT_EQ(
      f.server->call("GET", "/content/demo/default/" + *m.files[0].chunks->at(0).chunk_url).status,
      403);
}

TEST(DevserverContent, InstallWith403OnceExpirySwitchAnd429) {
  Fixture f;
  auto m = f.manifest();
  auto game = f.dir / "games/demo", staging = f.dir / "downloading/demo";
  auto report = dl::verify_local_files(m, game, false);
  auto plan = *dl::stage_plan(std::move(report.planned), staging, game);
  // Kept for both downloads through `src`, so the second one begins with URLs signed before the
  // expiry switch.
  auto signer = f.signer(plan);
  dl::DownloadSource src{std::nullopt, signer, f.key()};
  // Refuses a single chunk request. The repeat with a newly signed URL gets through, which
  // accounts for the second signing request below.
  f.server->add_fault({{"path", "/store/demo/chunks/*"}, {"status", 403}, {"times", 1}});
  halvolauncher::core::runtime::Runtime rt;
  dl::Downloader d(rt);
  auto s = dl::download_files(d, {}, src, plan, report.bytes_to_fetch, {}).status();
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  EXPECT_EQ(f.sign_requests(), 2);  // one batch for everything, one re-sign after the 403
  ASSERT_TRUE(installer::commit_staging(staging, game, m).has_value());
  EXPECT_EQ(read_bytes(game / "data/big.bin"), f.big);
  EXPECT_EQ(read_bytes(game / "small.txt"), f.small);

  // URLs handed out before the expiry switch are refused; the engine signs again.
  f.server->call("POST", "/__devserver/content", R"({"expire_signed_urls": true})");
  // With one file gone from a complete install, verification must plan exactly that file, and only
  // its object is fetched again.
  fs::remove(game / "small.txt");
  report = dl::verify_local_files(m, game, true);
  ASSERT_EQ(report.planned.size(), 1u);
  plan = *dl::stage_plan(std::move(report.planned), staging, game);
  s = dl::download_files(d, {}, src, plan, report.bytes_to_fetch, {}).status();
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  // One more than before: a single signing request replaces the expired URLs.
  EXPECT_EQ(f.sign_requests(), 3);

  // 429 on signing.
  f.server->add_fault({{"path", "/api/content/demo/linux/urls"}, {"status", 429}});
  // A new signer, so the call has to ask the server and meets the 429, where the old one already
  // holds URLs.
  auto fresh = f.signer(plan);
  auto r = fresh->sign("anything");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Limite de downloads atingido. Tente novamente mais tarde.");
}

TEST(DevserverContent, ResumeWithRangeAndStall) {
  Fixture f;
  auto m = f.manifest();
  // The small file is a whole-file object: resume it from a partial raw download.
  const auto& file = *std::find_if(m.files.begin(), m.files.end(),
                                   [](const auto& x) { return x.path == "small.txt"; });
  auto staging = f.dir / "st";
  // Planned by hand as a missing file, without the verification step, so the test controls the
  // target path and the partial file beside it.
  dl::PlannedFile p{file, staging / "small.txt", dl::file_action::Missing{}};
  auto signer = f.signer({p});
  auto url = signer->sign(*file.download_path);
  ASSERT_TRUE(url.has_value()) << url.error().chain();
  // Fetches the object as stored, because a partial download holds those transfer bytes and not
  // the file's final text.
  auto object = halvolauncher::core::http::Client().get(*url);
  ASSERT_EQ(object->status, 200);
  std::string head = object->body->substr(0, 1000);
  // The partial file is named after the target with ".dl.part" added. Its 1000 bytes are offsets 0
  // to 999, so the resumed request must ask for "bytes=1000-".
  write_bytes(staging / "small.txt.dl.part", Bytes(head.begin(), head.end()));
  // Forgets the full fetch above, which carried no resume offset, so the check below sees the
  // engine's requests.
  f.server->clear_requests();
  halvolauncher::core::runtime::Runtime rt;
  dl::Downloader d(rt);
  dl::DownloadSource src{std::nullopt, signer, f.key()};
  // The expected total is the transfer size, which can differ from the size of the installed file.
  auto s = dl::download_files(d, {}, src, {p}, content::transfer_size(file), {}).status();
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  EXPECT_EQ(read_bytes(staging / "small.txt"), f.small);
  auto reqs = f.server->requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs.back()["headers"]["range"], "bytes=1000-");

  // A stalled object ends the transfer by the stall time-out.
  f.server->add_fault({{"path", "/store/demo/*"}, {"stall_after", 100}});
  // The server goes quiet after 100 bytes; a one-second stall limit lets the test see the failure
  // quickly.
  http::ClientOptions o;
  o.stall_time = std::chrono::seconds(1);
  dl::Downloader slow(rt, o);
  // Removes the finished file so that the second transfer has something to fetch.
  fs::remove(staging / "small.txt");
  auto e = dl::download_files(slow, {}, src, {p}, content::transfer_size(file), {}).status();
  ASSERT_FALSE(e.has_value());
}

TEST(DevserverContent, ContentBasePointsSignedUrlsAtAnotherServer) {
  // The trailing "/" is dropped; names outside the URL-safe set are percent-encoded.
  Fixture f({"--content-base", "http://127.0.0.1:9/cdn/"},
            {{"odd name#1.txt", text_bytes(500, 3)}});
  auto m = f.manifest();
  const auto& file = *std::find_if(m.files.begin(), m.files.end(),
                                   [](const auto& x) { return x.path == "odd name#1.txt"; });
  dl::PlannedFile p{file, f.dir / "st/odd", dl::file_action::Missing{}};
  auto url = f.signer({p})->sign(*file.download_path);
  ASSERT_TRUE(url.has_value()) << url.error().chain();
  // The space becomes %20 and "#" becomes %23, which would otherwise begin a fragment and cut off
  // the query. The ".zst" belongs to the stored object's name.
  const std::string base = "http://127.0.0.1:9/cdn/files/odd%20name%231.txt.zst?";
  ASSERT_TRUE(url->starts_with(base)) << *url;
  // Keeps the part after "?" so that the same expiry and signature can be replayed against the
  // server itself.
  const std::string query = url->substr(base.size());
  EXPECT_TRUE(query.starts_with("exp=")) << query;
  EXPECT_NE(query.find("&sig="), std::string::npos) << query;

  // The expiry and signature stay those of the server's own presigned URLs: /store/ takes them
  // under its own base, and the expiry switch still ends them there.
  const std::string store = "/store/demo/files/odd%20name%231.txt.zst?" + query;
  auto object = f.server->call("GET", store);
  EXPECT_EQ(object.status, 200) << object.body;
  auto on_disk = read_bytes(f.dir / "release/files/odd name#1.txt.zst");
  EXPECT_EQ(object.body, std::string(on_disk.begin(), on_disk.end()));
  // The same query on another object is refused: a signature counts only for the path it was made
  // for.
  EXPECT_EQ(f.server->call("GET", "/store/demo/files/small.txt.zst?" + query).status, 403);
  f.server->call("POST", "/__devserver/content", R"({"expire_signed_urls": true})");
  // The very URL that answered 200 above is now refused, so the switch caused the change.
  EXPECT_EQ(f.server->call("GET", store).status, 403);
}

TEST(DevserverContent, BadContentBaseIsRefused) {
  // In order: no scheme, a scheme other than http, no host, an empty host before a path, a query,
  // a space, and a fragment.
  for (const char* base : {"cdn.example", "ftp://127.0.0.1/x", "http://", "http:///x",
                           "http://127.0.0.1/x?y=1", "http://127.0.0.1/a b", "http://h/x#f"}) {
    // Runs the program directly, because a server that refuses to start has no base address for
    // the fixture to use.
    auto r = run_program(fs::path(HALVO_BIN_DIR) / "devserver",
                         {"--data", demo_data_dir().string(), "--content-base", base}, {},
                         std::chrono::seconds(30));
    // The exact status and the message together show that the address was the reason, not some
    // other start-up failure.
    EXPECT_EQ(r.status, 2) << base;
    EXPECT_NE(r.output.find("bad content base"), std::string::npos) << base << ": " << r.output;
  }
}
