// The demo run's content: tools/demo/make-demo-content.py builds a data folder once per set of
// inputs; the local backend serves its games to the demo users, and a demo game installs with the
// launcher's own content calls and engine, verifies and runs.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/encoding.h"
#include "core/auth/calls.h"
#include "core/cloud_sync/local.h"
#include "core/cloud_sync/records.h"
#include "core/content/catalog.h"
#include "core/content/manifest.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/content_crypto/signature.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "core/self_update.h"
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

struct Run {
  int status = -1;
  std::string output;  // standard output and error
};

Run run(const std::string& command) {
  Run r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.output.append(buf, n);
  r.status = ::pclose(pipe);
  return r;
}

Run make_demo_content(const fs::path& data) {
  return run("python3 '" + std::string(HALVO_SOURCE_DIR) + "/tools/demo/make-demo-content.py' '" +
             data.string() + "' --bin-dir '" + HALVO_BIN_DIR + "'");
}

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// One built data folder and the backend serving it, shared by the suite.
class DemoContent : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    auto built = make_demo_content(data());
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_NE(built.output.find("Demo content built"), std::string::npos) << built.output;
    DevServerOptions options;
    options.data_dir = data();
    server_ = new DevServer(options);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
    server_ = nullptr;
    dir_ = nullptr;
  }
  static fs::path data() { return *dir_ / "demo/data"; }

  static std::string sign_in(const std::string& user, const std::string& password) {
    auto r = auth::login(auth::AuthClient(server_->base_url()), user, password);
    EXPECT_TRUE(r.has_value()) << r.error().chain();
    return r ? r->token : std::string();
  }

  static content::GameManifest manifest(const content_api::ContentApiClient& c,
                                        const std::string& game) {
    auto urls = content_api::get_json(c, "/api/content/" + game + "/linux/manifest");
    EXPECT_EQ(urls->status, 200) << game;
    auto loc = json::read<content_api::ManifestUrls>(*urls->body);
    auto bytes = content_api::fetch_bytes(c, loc->manifest_url);
    auto sig = content_api::fetch_bytes(c, loc->signature_url);
    EXPECT_TRUE(bytes.has_value() && bytes->has_value() && sig.has_value() && sig->has_value())
        << game;
    auto m = content::parse_verified_manifest(game, "linux", **bytes, sig->value_or(""));
    EXPECT_TRUE(m.has_value()) << game << ": " << m.error().chain();
    return m.value_or(content::GameManifest{});
  }

  static inline TempDir* dir_ = nullptr;
  static inline DevServer* server_ = nullptr;
};

TEST_F(DemoContent, RebuildsOnlyWhenItsInputsChange) {
  auto stamp = data() / ".demo-content-stamp";
  auto before = fs::last_write_time(stamp);
  auto again = make_demo_content(data());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Demo content up to date"), std::string::npos) << again.output;
  EXPECT_EQ(fs::last_write_time(stamp), before);

  // Another stamp stands for other inputs: the folder is built afresh, in one piece.
  std::ofstream(stamp) << "other inputs\n";
  write_bytes(data() / "content/releases/pixel-harvest/manifest.json", {'x'});
  auto rebuilt = make_demo_content(data());
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.output;
  EXPECT_NE(rebuilt.output.find("Demo content built"), std::string::npos) << rebuilt.output;
  EXPECT_NE(text_of(read_bytes(data() / "content/releases/pixel-harvest/manifest.json")), "x");
  for (const auto& e : fs::directory_iterator(data().parent_path())) EXPECT_EQ(e.path(), data());
}

TEST_F(DemoContent, CatalogHoldsTheDemoUsersGamesWithSignedManifests) {
  // The banned demo account stays refused.
  auto banned = auth::login(auth::AuthClient(server_->base_url()), "davi", "davi1234");
  ASSERT_FALSE(banned.has_value());
  EXPECT_EQ(banned.error().message(), "Esta conta está suspensa");

  auto me = auth::login(auth::AuthClient(server_->base_url()), "alice", "alice123");
  ASSERT_TRUE(me.has_value()) << me.error().chain();
  auto owned = me->user.owned_game_ids.value_or(std::vector<std::string>{});
  ASSERT_EQ(owned.size(), 2u);

  // "catalog.json" under the content base address the demo configuration uses.
  const std::string server_url = server_->base_url() + "/";
  auto body = http::Client().get(server_url + "catalog.json");
  ASSERT_TRUE(body.has_value() && body->status == 200);
  auto catalog = content::parse_catalog(*body->body);
  ASSERT_TRUE(catalog.has_value()) << catalog.error().chain();
  auto store = nlohmann::json::parse(text_of(read_bytes(data() / "store/catalog.json")));

  content_api::ContentApiClient client(server_->base_url(), me->token);
  for (const auto& id : owned) {
    SCOPED_TRACE(id);
    auto entry = std::ranges::find_if(catalog->games, [&](const auto& g) { return g.id == id; });
    ASSERT_NE(entry, catalog->games.end());
    auto in_store = std::ranges::find_if(store, [&](const auto& g) { return g["id"] == id; });
    ASSERT_NE(in_store, store.end());
    EXPECT_EQ(entry->name, (*in_store)["title"]);
    EXPECT_TRUE(in_store->value("supports_linux", false));
    EXPECT_FALSE(entry->description.empty());
    auto url = content::platform_manifest_url(*entry, server_url);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*url, server_->base_url() + "/content/" + id + "/default/manifest.json");

    auto m = manifest(client, id);
    EXPECT_EQ(m.game_name, entry->name);
    ASSERT_TRUE(m.encryption.has_value());
    EXPECT_EQ(m.encryption->key_version, "v1");
    EXPECT_TRUE(m.chunking.has_value());
    EXPECT_TRUE(std::ranges::any_of(m.files, [&](const auto& f) { return f.path == m.exec_linux; }))
        << m.exec_linux;
    std::uint64_t total = 0;
    std::size_t chunked = 0;
    for (const auto& f : m.files) {
      total += f.size;
      chunked += f.chunks && f.chunks->size() >= 2;
    }
    EXPECT_GE(total, 2u << 20);
    EXPECT_GE(chunked, 1u);
  }

  // Every store game has a library entry under its store title; one without a release has no
  // version for any system, and its manifest is not found.
  ASSERT_EQ(catalog->games.size(), store.size());
  for (const auto& game : store) {
    SCOPED_TRACE(game["id"].get<std::string>());
    auto entry =
        std::ranges::find_if(catalog->games, [&](const auto& g) { return g.id == game["id"]; });
    ASSERT_NE(entry, catalog->games.end());
    EXPECT_EQ(entry->name, game["title"]);
    if (std::ranges::find(owned, entry->id) != owned.end()) continue;
    EXPECT_TRUE(entry->platforms.empty());
    EXPECT_FALSE(content::has_platform_entry(*entry));
    auto answer = content_api::get_json(client, "/api/content/" + entry->id + "/linux/manifest");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 404);
  }
}

TEST_F(DemoContent, DemoGameInstallsVerifiesAndRuns) {
  content_api::ContentApiClient client(server_->base_url(), sign_in("alice", "alice123"));
  auto m = manifest(client, "pixel-harvest");
  auto key_answer = content_api::get_json(client, "/api/content/pixel-harvest/keys/v1");
  ASSERT_TRUE(key_answer.has_value() && key_answer->status == 200);
  auto raw = encoding::base64_decode(json::read<content_api::KeyResponse>(*key_answer->body)->key);
  ASSERT_TRUE(raw.has_value() && raw->size() == 32);
  content_crypto::ContentKey key;
  std::copy(raw->begin(), raw->end(), key.begin());

  auto game = *dir_ / "games/pixel-harvest", staging = *dir_ / "games/downloading/pixel-harvest";
  auto report = dl::verify_local_files(m, game, false);
  auto plan = dl::stage_plan(std::move(report.planned), staging, game);
  ASSERT_TRUE(plan.has_value()) << plan.error().chain();
  std::vector<std::string> paths;
  for (const auto& p : *plan)
    for (auto& o : dl::object_paths(p)) paths.push_back(o);
  auto signer = std::make_shared<content_api::UrlSigner>(client, "pixel-harvest", "linux", paths);
  halvolauncher::core::runtime::Runtime rt;
  dl::Downloader downloader(rt);
  auto s = dl::download_files(downloader, {}, {std::nullopt, signer, key}, *plan,
                              report.bytes_to_fetch, {})
               .status();
  ASSERT_TRUE(s.has_value()) << s.error().chain();
  ASSERT_TRUE(installer::commit_staging(staging, game, m).has_value());
  content::write_installed_marker(game, m.version);

  EXPECT_EQ(content::read_installed_version(game), "0.9.3");
  EXPECT_TRUE(dl::verify_local_files(m, game, true).planned.empty());
  EXPECT_EQ(fs::file_size(game / "assets/farm.pak"), (2u << 20) + 4099);
  auto played = run("'" + (game / m.exec_linux).string() + "' 0");
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_NE(played.output.find("Pixel Harvest 0.9.3 (demo)"), std::string::npos) << played.output;
}

// The demo data's cloud-save rule, loaded by the backend at start: Nebula Drift (the SDK example
// game) keeps the save files of saves/ in its install folder, and the launcher's scan of that
// rule finds its save file but not the file it writes before renaming it into place. Pixel
// Harvest keeps no saves in the cloud.
TEST_F(DemoContent, NebulaDriftHasACloudSaveRuleForItsSaveFolder) {
  content_api::ContentApiClient client(server_->base_url(), sign_in("marina", "marina123"));
  auto status = content_api::get_json(client, "/api/cloud/nebula-drift");
  ASSERT_TRUE(status.has_value());
  ASSERT_EQ(status->status, 200) << status->body.value_or("");
  auto cloud = json::read<cloud_sync::CloudStatus>(*status->body);
  ASSERT_TRUE(cloud.has_value()) << cloud.error().chain();
  ASSERT_EQ(cloud->rules.size(), 1u);
  EXPECT_TRUE(cloud_sync::rule_applies(cloud->rules[0]));
  TempDir install;
  EXPECT_EQ(cloud_sync::rule_base_dir(cloud->rules, 0, install.path()), install.path() / "saves");
  write_file(install / "saves/slot1.sav", "Nebula Drift\n");
  write_file(install / "saves/slot1.sav.part", "half");
  write_file(install / "data/galaxy.pak", "not a save");
  auto scanned = cloud_sync::scan_local_files(cloud->rules, install.path());
  std::vector<std::string> keys;
  for (const auto& [key, file] : scanned.files) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>{"0/slot1.sav"});

  auto none = content_api::get_json(client, "/api/cloud/pixel-harvest");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->status, 404);
}

// The demo's update server: the CA and certificate made by make-demo-tls.sh serve the backend
// over TLS, publish-demo-update.py publishes a package there as the version after the build's
// when the package reports that version,
// and the launcher's own manifest check, trusting that CA only, finds it with an https package
// address on that server that serves the published bytes.
TEST(DemoUpdateServer, OffersThePublishedPackageAsTheNextVersionOverTls) {
  TempDir dir;
  const fs::path tls = dir / "tls";
  const std::string tools = std::string(HALVO_SOURCE_DIR) + "/tools/demo/";
  auto made = run("'" + tools + "make-demo-tls.sh' '" + tls.string() + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string ca_before = read_file(tls / "ca.pem");
  made = run("'" + tools + "make-demo-tls.sh' '" + tls.string() + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(read_file(tls / "ca.pem"), ca_before) << "a second run keeps the CA";

  DevServer server(DevServerOptions{.data_dir = demo_data_dir(),
                                    .tls = false,
                                    .extra_args = {"--tls-cert", (tls / "server.pem").string(),
                                                   "--tls-key", (tls / "server.key").string()}});
  ASSERT_TRUE(server.base_url().starts_with("https://127.0.0.1:")) << server.base_url();
  auto publish = [&](const std::string& package_bytes) {
    write_file(dir / "package", package_bytes);
    return run("python3 '" + tools + "publish-demo-update.py' '" + server.base_url() + "' '" +
               (tls / "ca.pem").string() + "' '" + (dir / "package").string() + "' 0.3.19");
  };
  // A package that reports another version than the one it is offered as would be offered
  // again after it is applied: refused, nothing published.
  for (const char* other : {"HalvoLauncher/0.3.19", "HalvoLauncher/0.3.200", "no version"}) {
    SCOPED_TRACE(other);
    auto refused = publish(std::string("the launcher's bytes ") + other);
    EXPECT_NE(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("does not report version 0.3.20"), std::string::npos)
        << refused.output;
  }
  {
    self_update::UpdateSource none;
    none.base_url = server.base_url();
    none.ca_file = tls / "ca.pem";
    auto nothing = self_update::fetch_manifest(none);
    ASSERT_TRUE(nothing) << nothing.error().chain();
    EXPECT_FALSE(nothing->has_value());
  }
  const std::string bytes =
      std::string("the launcher's bytes HalvoLauncher/0.3.20") + '\0' + "more";
  auto published = publish(bytes);
  ASSERT_EQ(published.status, 0) << published.output;
  EXPECT_EQ(published.output, "0.3.20\n");
  EXPECT_EQ(run("python3 '" + tools + "publish-demo-update.py' --next-version 0.3.9").output,
            "0.3.10\n");

  self_update::UpdateSource source;
  source.base_url = server.base_url();
  source.ca_file = tls / "ca.pem";
  auto found = self_update::fetch_manifest(source);
  ASSERT_TRUE(found) << found.error().chain();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "0.3.20");
  EXPECT_EQ((*found)->url, server.base_url() + "/launcher/packages/halvolauncher-0.3.20");
  EXPECT_EQ((*found)->size, bytes.size());
  // Without the demo CA the same server is not trusted.
  source.ca_file.reset();
  EXPECT_FALSE(self_update::fetch_manifest(source));
}

// The demo configuration names the update server and its CA file when run.sh gives them, and
// drops a CA file an earlier run left when it does not; the web shop is the https update server
// when there is one (the store's game pages open only https addresses), the public site the API.
TEST(DemoConfig, UpdateServerAndCaFileFollowTheArguments) {
  TempDir dir;
  const fs::path config = dir / "config.json";
  const std::string script = std::string(HALVO_SOURCE_DIR) + "/tools/demo/write-demo-config.py";
  const struct {
    std::string args;
    const char* update_url;
    const char* ca_file;  // nullptr: absent
    const char* web_shop_url;
  } cases[] = {
      {"'https://127.0.0.1:9' '/demo/tls/ca.pem'", "https://127.0.0.1:9", "/demo/tls/ca.pem",
       "https://127.0.0.1:9"},
      {"", "http://127.0.0.1:8", nullptr, "http://127.0.0.1:8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = run("python3 '" + script + "' '" + config.string() + "' http://127.0.0.1:8 '" +
                 (dir / "games").string() + "' " + c.args);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto written = nlohmann::json::parse(read_file(config));
    EXPECT_EQ(written.value("api_url", ""), "http://127.0.0.1:8");
    EXPECT_EQ(written.value("update_url", ""), c.update_url);
    EXPECT_EQ(written.value("web_shop_url", ""), c.web_shop_url);
    EXPECT_EQ(written.value("public_site_url", ""), "http://127.0.0.1:8");
    if (c.ca_file)
      EXPECT_EQ(written.value("update_ca_file", ""), c.ca_file);
    else
      EXPECT_FALSE(written.contains("update_ca_file")) << written.dump();
  }
}

// The second launcher's configuration: the account signed in on the running backend (its token
// answers there), setup done, the first launcher's addresses; a refused sign-in writes nothing.
TEST(DemoConfig, TheSecondLauncherIsSignedInOnTheRunningBackend) {
  DevServer server;
  TempDir dir;
  const fs::path config = dir / "second/config.json";
  const std::string script = std::string(HALVO_SOURCE_DIR) + "/tools/demo/write-second-config.py";
  const std::string base = "python3 '" + script + "' '" + config.string() + "' '" +
                           server.base_url() + "' '" + (dir / "games").string() + "' bruno ";
  auto refused = run(base + "wrong");
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_NE(refused.output.find("refused bruno's sign-in"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(config));

  auto r = run(base + "bruno123 https://127.0.0.1:9 /demo/tls/ca.pem");
  ASSERT_EQ(r.status, 0) << r.output;
  const auto written = nlohmann::json::parse(read_file(config));
  EXPECT_EQ(written.value("api_url", ""), server.base_url());
  EXPECT_EQ(written.value("update_url", ""), "https://127.0.0.1:9");
  EXPECT_EQ(written.value("update_ca_file", ""), "/demo/tls/ca.pem");
  EXPECT_TRUE(written.value("setup_completed", false));
  EXPECT_EQ(written["auth_user"].value("username", ""), "bruno");
  const std::string token = written.value("auth_token", "");
  auto me = server.call("GET", "/api/users/me", "", {"Authorization: Bearer " + token});
  EXPECT_EQ(me.status, 200) << me.body;
}

}  // namespace
