// The install job and the status check against the real devserver and real folders: a whole
// install from an empty folder to a game that checks as up to date, a pause that keeps staging
// and a resume that finishes it, a cancel that deletes staging, the content key's failures with
// their texts, and the actions a check leaves.
#include "core/installer/install.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/installer/staging.h"
#include "core/installer/status.h"
#include "core/library/library.h"
#include "core/runtime.h"
#include "support/child.h"
#include "support/content_fixture.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvotest;
namespace fs = std::filesystem;

namespace {

const fs::path kKeys = fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys";
constexpr logging::Logger kLog{"halvolauncher::tests::install"};

// One encrypted, signed release of the demo game served by the devserver, and the folders of
// one install.
struct Fixture {
  TempDir dir;
  fs::path game = dir / "games/demo";
  fs::path staging = dir / "downloading/demo";
  Bytes big = noise_bytes(3u << 20, 1);
  Bytes small = text_bytes(100000, 2);
  std::unique_ptr<DevServer> server;
  std::string token;
  runtime::Runtime rt;

  Fixture() {
    const fs::path data = dir / "data";
    fs::copy(demo_data_dir(), data, fs::copy_options::recursive);
    write_bytes(dir / "src/data/big.bin", big);
    write_bytes(dir / "src/small.txt", small);
    std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + (dir / "src").string() +
                      "' '" + (dir / "release").string() +
                      "' --game-id demo --version 1.0.0 --key-file '" +
                      (kKeys / "content-v1.key").string() + "' --signing-key '" +
                      (kKeys / "publisher.key").string() + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("contentpack failed");
    const std::string games =
        R"([{"id": "demo", "name": "Demo", "description": "d", "release": ")" +
        (dir / "release").string() + R"(", "key_version": "v1", "content_key_file": ")" +
        (kKeys / "content-v1.key").string() + R"("}])";
    write_bytes(data / "content/games.json", Bytes(games.begin(), games.end()));
    DevServerOptions options;
    options.data_dir = data;
    server = std::make_unique<DevServer>(options);
    token = server->login("alice", "alice123");
  }

  content_api::ContentApiClient client() const {
    return content_api::ContentApiClient(server->base_url(), token);
  }

  Result<installer::GameStatus> check(bool deep = false) const {
    return installer::check_status(GameId("demo"), demo_manifest(client()),
                                   installer::ManifestSource::content_api, game, staging, deep);
  }

  installer::InstallRequest request(const installer::GameStatus& status) const {
    installer::InstallRequest r;
    r.game_id = status.game_id;
    r.game_dir = game;
    r.staging_dir = staging;
    r.plan = status.plan;
    r.manifest = status.manifest;
    r.from_content_api = status.source == installer::ManifestSource::content_api;
    r.api_url = server->base_url();
    r.token = token;
    return r;
  }
};

}  // namespace

TEST(InstallJob, WholeInstallThenTheCheckSaysPlay) {
  Fixture f;
  auto before = f.check();
  ASSERT_TRUE(before.has_value()) << before.error().chain();
  EXPECT_EQ(before->action, installer::StatusAction::install);
  EXPECT_EQ(before->plan->size(), 2u);
  EXPECT_GT(before->size, f.big.size());

  std::uint64_t last_done = 0;
  auto outcome = installer::run_install(
      f.rt, f.request(*before), {}, [&](const job::JobProgress& p) { last_done = p.done; }, kLog);
  ASSERT_EQ(outcome.end, job::JobEnd::done) << (outcome.error ? outcome.error->chain() : "");
  EXPECT_GT(last_done, 0u);
  EXPECT_EQ(read_bytes(f.game / "data/big.bin"), f.big);
  EXPECT_EQ(read_bytes(f.game / "small.txt"), f.small);
  EXPECT_EQ(content::read_installed_version(f.game), "1.0.0");
  EXPECT_FALSE(fs::exists(f.staging));

  auto after = f.check(true);
  ASSERT_TRUE(after.has_value()) << after.error().chain();
  EXPECT_EQ(after->action, installer::StatusAction::play);
  EXPECT_TRUE(after->plan->empty());
  EXPECT_EQ(after->size, 0u);

  // One file lost: the check offers an update of what is missing only.
  fs::remove(f.game / "small.txt");
  auto update = f.check();
  ASSERT_TRUE(update.has_value()) << update.error().chain();
  EXPECT_EQ(update->action, installer::StatusAction::update);
  ASSERT_EQ(update->plan->size(), 1u);
  EXPECT_LT(update->size, f.big.size());
}

// A stop requested at the first progress record ends the job by its end (never by its text):
// a pause keeps staging and the next check offers to resume, a cancel deletes staging.
TEST(InstallJob, PauseAndCancelEndByTheirEnd) {
  struct Case {
    const char* name;
    bool pause;
    job::JobEnd end;
    bool staging_kept;
  };
  for (const Case& c : {Case{"pause", true, job::JobEnd::paused, true},
                        Case{"cancel", false, job::JobEnd::cancelled, false}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto status = f.check();
    ASSERT_TRUE(status.has_value()) << status.error().chain();
    job::JobControl control;
    auto outcome = installer::run_install(
        f.rt, f.request(*status), control,
        [&](const job::JobProgress&) { c.pause ? control.pause() : control.cancel(); }, kLog);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(fs::exists(f.staging), c.staging_kept);
    EXPECT_FALSE(content::read_installed_version(f.game).has_value());
    EXPECT_FALSE(fs::exists(f.game / "data/big.bin"));
    if (!c.pause) continue;

    auto paused = f.check();
    ASSERT_TRUE(paused.has_value()) << paused.error().chain();
    EXPECT_EQ(paused->action, installer::StatusAction::resume);
    auto resumed = installer::run_install(f.rt, f.request(*paused), {}, {}, kLog);
    ASSERT_EQ(resumed.end, job::JobEnd::done) << (resumed.error ? resumed.error->chain() : "");
    EXPECT_EQ(read_bytes(f.game / "data/big.bin"), f.big);
  }
}

// Two installs of one game into one staging folder (two launchers on one library folder): while
// one runs in another process, its objects held by the server, a second one (or the removal of
// the folder) is refused at once with its text and changes nothing in staging, and a link planted
// at the lock's name is refused without anything written through it. Once the first has ended (a
// first install, taken whole into the game folder), no lock file is left there and a new install
// proceeds.
TEST(InstallJob, OneInstallAtATimeWorksInAStagingFolder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The child is forked from a process whose threads run (the fixture's runtime); under the
  // sanitizer its allocator's locks may stay taken in the child, which then never starts.
  GTEST_SKIP() << "a forked child of a threaded process under the sanitizer";
#endif
  using namespace std::chrono_literals;
  Fixture f;
  auto status = f.check();
  ASSERT_TRUE(status.has_value()) << status.error().chain();
  const auto request = f.request(*status);
  f.server->add_fault({{"path", "/store/demo/*"}, {"hold", true}});
  f.server->clear_requests();
  // However the test ends, the held answers go (the server is stopped only once none waits).
  struct Release {
    const DevServer& server;
    ~Release() { server.clear_faults(); }
  } release{*f.server};
  const pid_t first = fork_child([&] {
    runtime::Runtime rt;
    auto outcome = installer::run_install(rt, request, {}, {}, kLog);
    return outcome.end == job::JobEnd::done ? 0 : 1;
  });
  ASSERT_GT(first, 0);
  // Both files asked for: nothing more is written in staging until the objects come.
  auto both_asked = [&] {
    bool chunk = false, whole = false;
    for (const auto& q : f.server->requests()) {
      const auto path = q["path"].get<std::string>();
      if (!path.starts_with("/store/demo/")) continue;
      (path.find("/chunks/") != std::string::npos ? chunk : whole) = true;
    }
    return chunk && whole;
  };
  ASSERT_TRUE(wait_until(both_asked, 60s)) << "the first install did not ask for its objects";
  const auto before = tree_snapshot(f.staging);
  // The second install runs beside, so that one that is not refused (it would wait on the held
  // objects) is stopped and fails the test instead of holding it.
  job::JobControl second;
  std::atomic<bool> ended{false};
  job::JobOutcome refused;
  std::thread beside([&] {
    refused = installer::run_install(f.rt, request, second, {}, kLog);
    ended = true;
  });
  const bool at_once = wait_until([&] { return ended.load(); }, 30s);
  if (!at_once) {
    second.pause();
    f.server->clear_faults();
  }
  beside.join();
  ASSERT_TRUE(at_once) << "the second install was not refused";
  EXPECT_EQ(refused.end, job::JobEnd::failed);
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_EQ(refused.error->message(), installer::kStagingBusyText);
  EXPECT_EQ(tree_snapshot(f.staging), before);
  EXPECT_TRUE(fs::exists(f.staging / std::string(installer::kStagingLockName)));
  // Nor does a cancelled download's clean-up of that folder delete it meanwhile.
  auto removed = installer::remove_staging(f.staging);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().message(), installer::kStagingBusyText);
  EXPECT_EQ(tree_snapshot(f.staging), before);

  f.server->clear_faults();
  EXPECT_EQ(wait_exit(first, 120s), 0);
  EXPECT_EQ(read_bytes(f.game / "data/big.bin"), f.big);
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.game / std::string(installer::kStagingLockName))));
  EXPECT_FALSE(fs::exists(f.staging));

  // A link at the lock's name: refused, nothing made through it.
  fs::create_directories(f.staging);
  fs::create_symlink(f.dir / "elsewhere.lock",
                     f.staging / std::string(installer::kStagingLockName));
  auto linked = installer::run_install(f.rt, request, {}, {}, kLog);
  EXPECT_EQ(linked.end, job::JobEnd::failed);
  ASSERT_TRUE(linked.error.has_value());
  EXPECT_EQ(linked.error->message(),
            "Link simbólico recusado: " +
                (f.staging / std::string(installer::kStagingLockName)).string());
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.dir / "elsewhere.lock")));
  fs::remove(f.staging / std::string(installer::kStagingLockName));

  // A folder or a pipe at the lock's name: the player reads what is in the way, what to do and
  // where; nothing else in the staging folder is touched.
  const fs::path lock_at = f.staging / std::string(installer::kStagingLockName);
  struct Blocker {
    const char* name;
    std::function<void()> plant;
    std::string_view text;
  };
  const Blocker blockers[] = {
      {"a folder", [&] { fs::create_directories(lock_at / "dentro"); },
       installer::kStagingLockFolderText},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock_at.c_str(), 0600), 0); },
       installer::kStagingLockOtherText},
  };
  // The names in the staging folder (a pipe's content is never read).
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(f.staging))
      out.push_back(e.path().lexically_relative(f.staging).string());
    std::ranges::sort(out);
    return out;
  };
  for (const auto& b : blockers) {
    SCOPED_TRACE(b.name);
    b.plant();
    const auto planted = names();
    auto blocked = installer::run_install(f.rt, request, {}, {}, kLog);
    EXPECT_EQ(blocked.end, job::JobEnd::failed);
    ASSERT_TRUE(blocked.error.has_value());
    EXPECT_EQ(blocked.error->message(), std::string(b.text) + lock_at.string());
    EXPECT_EQ(names(), planted);
    fs::remove_all(lock_at);
  }

  auto again = installer::run_install(f.rt, request, {}, {}, kLog);
  ASSERT_EQ(again.end, job::JobEnd::done) << (again.error ? again.error->chain() : "");
  EXPECT_EQ(read_bytes(f.game / "data/big.bin"), f.big);
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.game / std::string(installer::kStagingLockName))));
}

// The content key's failures end the install before any object is fetched, with the user's text.
TEST(InstallJob, ContentKeyFailuresAndTheirTexts) {
  Fixture f;
  auto status = f.check();
  ASSERT_TRUE(status.has_value()) << status.error().chain();
  struct Case {
    int http_status;
    std::string text;
  };
  for (const Case& c :
       {Case{401, "Sessão expirada. Faça login novamente."}, Case{403, "Você não possui este jogo"},
        Case{500, "Falha ao obter chave de conteúdo (HTTP 500)"}}) {
    SCOPED_TRACE(c.http_status);
    f.server->clear_faults();
    f.server->add_fault({{"path", "/api/content/demo/keys/v1"}, {"status", c.http_status}});
    auto key =
        content_api::fetch_content_key(f.client(), GameId("demo"), *status->manifest->encryption);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().message(), c.text);
    auto outcome = installer::run_install(f.rt, f.request(*status), {}, {}, kLog);
    EXPECT_EQ(outcome.end, job::JobEnd::failed);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->message(), c.text);
    EXPECT_FALSE(fs::exists(f.game / "data/big.bin"));
  }
  f.server->clear_faults();

  // A key of the wrong size, a scheme the launcher cannot read, and no session at all.
  f.server->add_fault({{"path", "/api/content/demo/keys/v1"}, {"body", R"({"key": "AAAA"})"}});
  auto short_key =
      content_api::fetch_content_key(f.client(), GameId("demo"), *status->manifest->encryption);
  ASSERT_FALSE(short_key.has_value());
  EXPECT_EQ(short_key.error().message(), "Chave de conteúdo com tamanho inválido");
  f.server->clear_faults();
  auto other = content_api::fetch_content_key(f.client(), GameId("demo"),
                                              content::ManifestEncryption{"rot13", "v1"});
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().message(), "Formato de criptografia não suportado: rot13");
  auto signed_out = f.request(*status);
  signed_out.token.clear();
  auto outcome = installer::run_install(f.rt, signed_out, {}, {}, kLog);
  EXPECT_EQ(outcome.end, job::JobEnd::failed);
  EXPECT_EQ(outcome.error->message(), "Faça login para baixar este jogo");

  auto key =
      content_api::fetch_content_key(f.client(), GameId("demo"), *status->manifest->encryption);
  ASSERT_TRUE(key.has_value()) << key.error().chain();
  EXPECT_EQ(*key, demo_content_key(f.client()));
}

// What the launcher keeps of a check is its summary (the action, the files and bytes still to
// fetch, the launch texts); once the check itself is let go of, its manifest and plan are freed.
TEST(InstallJob, TheSummaryOfACheckHoldsNeitherItsManifestNorItsPlan) {
  Fixture f;
  auto checked = f.check();
  ASSERT_TRUE(checked.has_value()) << checked.error().chain();
  const installer::StatusSummary summary = installer::summary_of(*checked);
  EXPECT_EQ(summary.game_id, GameId("demo"));
  EXPECT_EQ(summary.source, installer::ManifestSource::content_api);
  EXPECT_EQ(summary.action, installer::StatusAction::install);
  EXPECT_EQ(summary.files, 2u);
  EXPECT_EQ(summary.size, checked->size);
  EXPECT_EQ(summary.launch.version, "1.0.0");
  const std::weak_ptr<const content::GameManifest> manifest = checked->manifest;
  const std::weak_ptr<const std::vector<downloader::PlannedFile>> plan = checked->plan;
  library::release_check(std::move(*checked));
  EXPECT_TRUE(manifest.expired());
  EXPECT_TRUE(plan.expired());
}
