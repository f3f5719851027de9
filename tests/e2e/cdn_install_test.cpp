// A release served by a real static file server: nginx on 127.0.0.1 serves the contentpack output
// folder, the devserver signs in, hands out the manifest and the key and points its presigned URLs
// at nginx (--content-base). The launcher's engine installs it byte for byte, resumes a partial
// object with a 206 from nginx, and fetches only the changed chunks of an update.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "core/content/manifest.h"
#include "core/content_api.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "support/child.h"
#include "support/content_fixture.h"
#include "support/devserver.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvotest;
namespace fs = std::filesystem;
namespace dl = halvolauncher::core::downloader;
namespace content = halvolauncher::core::content;
using namespace std::chrono_literals;

namespace {

// Packs a small game with the contentpack tool, serves the result through nginx and a devserver,
// and drives the downloader against them. The Cdn fixture owns the folders, both servers and the
// signed-in token, and its install() runs the launcher's sequence: verify, plan, download, commit.
// The tests judge the outcome twice, by comparing file bytes and by reading nginx's access log.
// That log keeps growing through a test, so the order and number of earlier requests matter to the
// later checks.
const fs::path kKeys = fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys";

// Member order matters: `dir` comes first because the path initialisers use it, and it is
// destroyed last, after both servers that work from folders inside it are gone.
struct Cdn {
  TempDir dir;
  fs::path source = dir / "source";
  fs::path release = dir / "release";
  fs::path game = dir / "games/demo";
  fs::path staging = dir / "downloading/demo";
  std::unique_ptr<Nginx> nginx;
  std::unique_ptr<DevServer> server;
  std::string token;
  runtime::Runtime rt;

  Cdn() {
    write_bytes(source / "data/pak.bin", noise_bytes(12u << 20, 1));  // about twelve chunks
    write_bytes(source / "big.bin", noise_bytes(2u << 20, 2));        // one whole-file object
    write_bytes(source / "readme.txt", text_bytes(100000, 3));
    // Sizes run from 3000 bytes (i = 0) to 7000 (i = 4). These five and the three files above make
    // the eight that expect_installed_equals_source() counts.
    for (int i = 0; i < 5; ++i)
      write_bytes(source / ("levels/level" + std::to_string(i) + ".dat"),
                  text_bytes(3000 + 1000 * i, 10 + i));
    pack("1.0.0");
    // The demo data is copied so that replacing games.json below changes only this test's copy.
    fs::copy(demo_data_dir(), dir / "data", fs::copy_options::recursive);
    write_file(dir / "data/content/games.json",
               R"([{"id": "demo", "name": "Demo", "description": "d", "release": ")" +
                   release.string() + R"(", "key_version": "v1", "content_key_file": ")" +
                   (kKeys / "content-v1.key").string() + R"("}])");
    // nginx has to be up before the devserver, whose --content-base argument needs its base URL.
    nginx = std::make_unique<Nginx>(NginxOptions{release});
    DevServerOptions options;
    options.data_dir = dir / "data";
    options.extra_args = {"--content-base", nginx->base_url()};
    server = std::make_unique<DevServer>(options);
    token = server->login("alice", "alice123");
  }

  // Packs the source folder into the release folder, as a publisher's new version.
  void pack(const std::string& version) const {
    std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + source.string() + "' '" +
                      release.string() + "' --game-id demo --version " + version +
                      " --no-chunks-for big.bin --key-file '" +
                      (kKeys / "content-v1.key").string() + "' --signing-key '" +
                      (kKeys / "publisher.key").string() + "' > /dev/null";
    // Called from the constructor, this throw abandons the fixture, so no test body runs on a
    // release that was not packed.
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("contentpack failed");
  }

  content_api::ContentApiClient client() const {
    return content_api::ContentApiClient(server->base_url(), token);
  }

  // Asks the server on each call, so a call made after pack() returns the newly packed version.
  content::GameManifest manifest() const { return halvotest::demo_manifest(client()); }

  content_crypto::ContentKey key() const { return halvotest::demo_content_key(client()); }

  std::shared_ptr<content_api::UrlSigner> signer(const std::vector<dl::PlannedFile>& plan) const {
    return halvotest::demo_url_signer(client(), plan);
  }

  // Verifies the game folder against `m`, downloads what it lacks and commits it.
  void install(const content::GameManifest& m) {
    // A failed ASSERT returns from install() only, not from the calling test, which is marked
    // failed but carries on to its next line.
    auto report = dl::verify_local_files(m, game, false);
    ASSERT_EQ(report.end, job::JobEnd::done);
    // Only `planned` is moved out of the report; `bytes_to_fetch` is still read for the download
    // below.
    auto plan = dl::stage_plan(std::move(report.planned), staging, game);
    ASSERT_TRUE(plan.has_value()) << plan.error().chain();
    dl::Downloader d(rt);
    dl::DownloadSource src{std::nullopt, signer(*plan), key()};
    auto s = dl::download_files(d, {}, src, *plan, report.bytes_to_fetch, {}).status();
    ASSERT_TRUE(s.has_value()) << s.error().chain();
    auto c = installer::commit_staging(staging, game, m);
    ASSERT_TRUE(c.has_value()) << c.error().chain();
  }

  // Every file of the source folder is in the game folder with the same bytes.
  void expect_installed_equals_source() const {
    // The walk covers the source folder, so extra files in the game folder go unnoticed. The count
    // keeps an empty or incomplete source from passing.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
      if (!e.is_regular_file()) continue;
      ++files;
      auto rel = fs::relative(e.path(), source);
      EXPECT_EQ(read_bytes(game / rel), read_bytes(e.path())) << rel;
    }
    EXPECT_EQ(files, 8u);
  }

  // The object requests nginx has logged, by path ("/chunks/..."), once `count` have come.
  std::vector<Nginx::Access> object_requests(std::size_t count) const {
    auto objects = [&] {
      auto all = nginx->accesses();
      // Manifest requests are dropped so that sizes and indices in the result refer to objects
      // alone.
      std::erase_if(all, [](const auto& a) { return a.path.starts_with("/manifest.json"); });
      return all;
    };
    // The wait's result is ignored on purpose of the callers' checks: after 30 s without enough
    // entries the shorter list is returned and their size comparison fails. The list can also be
    // longer than `count`.
    wait_until([&] { return objects().size() >= count; }, 30s);
    return objects();
  }
};

// The paths a full install should request, with a leading slash as nginx logs them. Being a set,
// it holds a chunk shared by several places once.
std::set<std::string> object_set(const content::GameManifest& m) {
  std::set<std::string> out;
  for (const auto& f : m.files) {
    if (f.chunks)
      for (const auto& c : *f.chunks) out.insert("/" + *c.chunk_url);
    else
      out.insert("/" + *f.download_path);
  }
  return out;
}

}  // namespace

TEST(CdnInstall, InstallsFromNginxByteForByte) {
  Cdn cdn;
  auto m = cdn.manifest();
  // Forgets the requests made while signing in and fetching the manifest, so the check at the end
  // covers the install alone.
  cdn.server->clear_requests();
  cdn.install(m);
  cdn.expect_installed_equals_source();

  // Every object came from nginx, once, whole; the devserver served none.
  auto expected = object_set(m);
  auto requests = cdn.object_requests(expected.size());
  std::set<std::string> fetched;
  for (const auto& a : requests) {
    EXPECT_EQ(a.status, 200) << a.path;
    EXPECT_EQ(a.method, "GET") << a.path;
    fetched.insert(a.path);
  }
  EXPECT_EQ(fetched, expected);
  // The set comparison above would hide a repeated download; equal sizes as well mean that each
  // object was requested exactly once.
  EXPECT_EQ(requests.size(), expected.size());
  for (const auto& r : cdn.server->requests())
    EXPECT_FALSE(r["path"].get<std::string>().starts_with("/store/")) << r["path"];
}

TEST(CdnInstall, PartialObjectResumesWith206FromNginx) {
  Cdn cdn;
  auto m = cdn.manifest();
  // `file` refers into `m.files`, so `m` has to stay alive and unchanged for the rest of the test.
  const auto& file = *std::find_if(m.files.begin(), m.files.end(),
                                   [](const auto& f) { return f.path == "big.bin"; });
  ASSERT_FALSE(file.chunks.has_value());
  // The first MiB of the encrypted object, as an interrupted download leaves it in staging.
  dl::PlannedFile p{file, cdn.staging / "big.bin", dl::file_action::Missing{}};
  auto signer = cdn.signer({p});
  auto url = signer->sign(*file.download_path);
  ASSERT_TRUE(url.has_value()) << url.error().chain();
  ASSERT_TRUE(url->starts_with(cdn.nginx->base_url() + "/" + *file.download_path + "?")) << *url;
  // This direct GET is the first object request in nginx's log, which is why the resumed one is
  // looked up at index 1 below.
  auto object = http::Client().get(*url);
  ASSERT_TRUE(object.has_value()) << object.error().chain();
  ASSERT_EQ(object->status, 200);
  const std::size_t head = 1u << 20;
  ASSERT_GT(object->body->size(), head);
  // The partial file is named after the planned destination plus ".dl.part". With 1048576 bytes in
  // it, the downloader should ask for "bytes=1048576-".
  write_file(cdn.staging / "big.bin.dl.part", object->body->substr(0, head));

  dl::Downloader d(cdn.rt);
  dl::DownloadSource src{std::nullopt, signer, cdn.key()};
  auto s = dl::download_files(d, {}, src, {p}, content::transfer_size(file), {}).status();
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  // Nothing is committed in this test, so the finished, decrypted file is read from staging.
  EXPECT_EQ(read_bytes(cdn.staging / "big.bin"), read_bytes(cdn.source / "big.bin"));

  auto requests = cdn.object_requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/" + *file.download_path);
  EXPECT_EQ(requests[1].status, 206);
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(head) + "-");
  EXPECT_EQ(requests[1].body_bytes, object->body->size() - head);
}

TEST(CdnInstall, UpdateFetchesOnlyTheChangedChunks) {
  Cdn cdn;
  auto v1 = cdn.manifest();
  cdn.install(v1);
  const std::size_t first_install = object_set(v1).size();
  // Waits until the whole first install is logged; a late entry would otherwise be taken for part
  // of the update.
  ASSERT_EQ(cdn.object_requests(first_install).size(), first_install);

  // The update changes a few bytes in the middle of the chunked file and nothing else.
  auto pak = read_bytes(cdn.source / "data/pak.bin");
  // XOR with a non-zero constant changes each of the 100 bytes, whatever it held, and keeps the
  // file's length. The offset 6 << 20 is halfway into the 12 MiB file.
  for (std::size_t i = 0; i < 100; ++i) pak[(6u << 20) + i] ^= 0x5a;
  write_bytes(cdn.source / "data/pak.bin", pak);
  cdn.pack("1.1.0");
  auto v2 = cdn.manifest();
  ASSERT_EQ(v2.version, "1.1.0");

  // Chunks are matched by content hash, so one that merely moved within the file still counts as
  // old.
  std::set<std::string> old_chunks, changed;
  for (const auto& f : v1.files)
    if (f.chunks)
      for (const auto& c : *f.chunks) old_chunks.insert(c.sha256);
  std::size_t chunk_count = 0;
  for (const auto& f : v2.files)
    if (f.chunks)
      for (const auto& c : *f.chunks) {
        ++chunk_count;
        if (!old_chunks.contains(c.sha256)) changed.insert("/" + *c.chunk_url);
      }
  ASSERT_FALSE(changed.empty());
  // Guards the test's premise: if packing had altered every chunk, fetching them all would still
  // satisfy the checks below. With twelve chunks at most five may differ.
  ASSERT_LT(changed.size(), chunk_count / 2);

  cdn.install(v2);
  cdn.expect_installed_equals_source();
  auto requests = cdn.object_requests(first_install + changed.size());
  std::set<std::string> fetched;
  // Entries before `first_install` belong to the 1.0.0 install and are skipped.
  for (std::size_t i = first_install; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].status, 200) << requests[i].path;
    fetched.insert(requests[i].path);
  }
  EXPECT_EQ(fetched, changed);
  // Catches an object fetched twice, which the set comparison cannot show.
  EXPECT_EQ(requests.size(), first_install + changed.size());
}
