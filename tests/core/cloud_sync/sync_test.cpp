// Cloud saves against the local backend's store: the status call and its errors, the download
// (with conflicts and backups, corrupt copies, refused destinations) and the upload (with the
// failure paths), and one sync at a time per game.
#include "core/cloud_sync/sync.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/cloud_sync/gate.h"
#include "core/cloud_sync/pending.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace cs = halvolauncher::core::cloud_sync;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::ScopedEnv;
using halvotest::write_file;
using nlohmann::json;

namespace {

class CloudSync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new halvotest::DevServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  halvotest::TempHome home;
  const fs::path& tmp_root = home.root();
  fs::path game_dir = tmp_root / "game";
  std::string game = "cloud-" + std::to_string(counter_++);
  halvolauncher::core::GameId game_id{game};
  std::string token;
  std::string user_id;

  void SetUp() override {
    fs::create_directories(game_dir);
    server_->clear_faults();
    token = server_->login("alice", "alice123");
    auto me = server_->call("GET", "/api/users/me", "", {"Authorization: Bearer " + token});
    auto body = json::parse(me.body);
    user_id = body.contains("user") ? body["user"]["id"] : body["id"];
    set_rules(json::array({{{"os", "linux"}, {"root", "gamedir"}, {"path", "saves"}}}));
  }

  cs::CloudClient client() const { return cs::CloudClient(server_->base_url() + "//", token); }
  void set_rules(const json& rules) const {
    auto r = server_->call("POST", "/__devserver/cloud/rules",
                           json{{"game_id", game}, {"rules", rules}}.dump());
    ASSERT_EQ(r.status, 204) << r.body;
  }
  void put_cloud(const std::string& key, const std::string& content,
                 const std::string& updated_at = "", const std::string& sha = "",
                 const std::string& user = "alice") const {
    json body{{"user", user}, {"game_id", game}, {"path", key}, {"content", content}};
    if (!updated_at.empty()) body["updated_at"] = updated_at;
    if (!sha.empty()) body["sha256"] = sha;
    auto r = server_->call("POST", "/__devserver/cloud/files", body.dump());
    ASSERT_EQ(r.status, 204) << r.body;
  }
  json cloud_files() const {
    return json::parse(server_->call("GET", "/__devserver/cloud/files/alice/" + game).body);
  }
  // bruno, the other account on this computer: his id and his cloud client.
  struct Bruno {
    std::string id;
    cs::CloudClient client;
  };
  Bruno bruno_signed_in() const {
    const std::string bruno_token = server_->login("bruno", "bruno123");
    auto me = json::parse(
        server_->call("GET", "/api/users/me", "", {"Authorization: Bearer " + bruno_token}).body);
    std::string id = me.contains("user") ? me["user"]["id"] : me["id"];
    return {std::move(id), cs::CloudClient(server_->base_url(), bruno_token)};
  }
  json bruno_files() const {
    return json::parse(server_->call("GET", "/__devserver/cloud/files/bruno/" + game).body);
  }
  static std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
      out.push_back(d[c >> 4]);
      out.push_back(d[c & 15]);
    }
    return out;
  }
  void fault(json rule) const { server_->add_fault(rule); }
  cs::CloudState state() const { return cs::load_state(user_id, game); }
  fs::path save(const std::string& rel) const { return game_dir / "saves" / rel; }

  static halvotest::DevServer* server_;
  static inline int counter_ = 0;
};
halvotest::DevServer* CloudSync::server_ = nullptr;

TEST_F(CloudSync, StatusAndItsErrors) {
  put_cloud("0/a.sav", "abc", "2025-03-01T10:00:00-03:00");
  auto status = cs::fetch_status(client(), game);
  ASSERT_TRUE(status.has_value()) << status.error().chain();
  ASSERT_TRUE(status->has_value());
  const auto& s = **status;
  ASSERT_EQ(s.rules.size(), 1u);
  EXPECT_EQ(s.rules[0].pattern, "*");
  EXPECT_TRUE(s.rules[0].recursive);
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(cs::format_utc(s.files[0].updated_at), "2025-03-01T13:00:00Z");
  EXPECT_EQ(s.used_bytes, 3);

  auto none = cs::fetch_status(client(), "no-such-game");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  const std::string path = "/api/cloud/" + game;
  struct Case {
    json rule;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"status", 500}, {"body", R"({"error":"x"})"}}, "x"},
      {{{"status", 500}, {"body", ""}}, "HTTP 500 Internal Server Error"},
      {{{"status", 500}, {"html", true}}, "HTTP 500 Internal Server Error"},
      {{{"status", 500}, {"body", R"({"error":5})"}}, "HTTP 500 Internal Server Error"},
      {{{"status", 799}, {"body", ""}}, "HTTP 799 <unknown status code>"},
  };
  for (auto c : cases) {
    c.rule["path"] = path;
    c.rule["times"] = 1;
    fault(c.rule);
    auto got = cs::fetch_status(client(), game);
    ASSERT_FALSE(got.has_value()) << c.rule.dump();
    EXPECT_EQ(got.error().message(), c.message) << c.rule.dump();
  }
  // A record that breaks the rules anywhere makes the whole status invalid.
  fault(
      {{"path", path},
       {"times", 1},
       {"body",
        R"({"rules":[{"os":"linux","root":"gamedir"}],"quota_bytes":1,"used_bytes":0,"files":[]})"}});
  EXPECT_FALSE(cs::fetch_status(client(), game).has_value());
  fault(
      {{"path", path},
       {"times", 1},
       {"body",
        R"({"rules":[],"quota_bytes":1,"used_bytes":0,"etag":"x","files":[{"path":"0/a","sha256":"x","size":-1,"updated_at":"2025-01-01T00:00:00Z"}]})"}});
  auto lenient = cs::fetch_status(client(), game);
  ASSERT_TRUE(lenient.has_value()) << lenient.error().chain();
  EXPECT_EQ((*lenient)->files[0].size, -1);
}

TEST_F(CloudSync, DownloadIntoEmptyFolder) {
  put_cloud("0/a.sav", "A");
  put_cloud("0/b.sav", "B");
  put_cloud("0/sub/c.sav", "C");
  server_->clear_requests();
  auto out = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->downloaded, 3u);
  EXPECT_TRUE((*out)->conflicts.empty());
  EXPECT_EQ(read_file(save("a.sav")), "A");
  EXPECT_EQ(read_file(save("sub/c.sav")), "C");
  EXPECT_EQ(state().size(), 3u);
  int download_calls = 0;
  for (const auto& r : server_->requests())
    if (r["path"] == "/api/cloud/" + game + "/download") {
      ++download_calls;
      EXPECT_EQ(json::parse(r["body"].get<std::string>())["paths"].size(), 3u);
    }
  EXPECT_EQ(download_calls, 1);
  // Everything in step now: nothing more is asked for.
  server_->clear_requests();
  ASSERT_TRUE(cs::download_saves(client(), user_id, game_id, game_dir).has_value());
  for (const auto& r : server_->requests())
    EXPECT_NE(r["path"], "/api/cloud/" + game + "/download");
}

// 12,000 save files with long names: the status, the upload's and the download's address answers
// all run past 4 MiB (one signed URL or record per file), and the whole sync still goes through
// both ways. The game folder is on tmpfs: every save written is synced to its disk.
TEST_F(CloudSync, ManyLongNamedSavesGoUpAndComeBack) {
  constexpr int kFiles = 12'000;
  halvotest::ShmDir shm;
  const fs::path dir = shm.path() / "game";
  const std::string folder_pad(180, 'p');
  const std::string file_pad(120, 'f');
  auto saved = [&](int i) {
    return dir / "saves" / ("profile-" + std::to_string(i % 30) + "-" + folder_pad) /
           ("autosave-slot-" + std::to_string(i) + "-" + file_pad + ".sav");
  };
  for (int i = 0; i < kFiles; ++i) write_file(saved(i), std::to_string(i));
  auto up = cs::upload_saves(client(), user_id, game_id, dir);
  ASSERT_TRUE(up.has_value()) << up.error().chain();
  ASSERT_TRUE(up->has_value());
  EXPECT_EQ((*up)->uploaded, std::size_t(kFiles));
  EXPECT_TRUE((*up)->unsent.empty());
  EXPECT_EQ(state().size(), std::size_t(kFiles));
  auto status = server_->call("GET", "/api/cloud/" + game, "", {"Authorization: Bearer " + token});
  EXPECT_GT(status.body.size(), std::size_t(4) << 20);

  // A new machine: no local copy and no state; every file comes back as it was sent.
  fs::remove_all(dir / "saves");
  ASSERT_TRUE(cs::state_path(user_id, game).has_value());
  fs::remove(*cs::state_path(user_id, game));
  auto down = cs::download_saves(client(), user_id, game_id, dir);
  ASSERT_TRUE(down.has_value()) << down.error().chain();
  ASSERT_TRUE(down->has_value());
  EXPECT_EQ((*down)->downloaded, std::size_t(kFiles));
  for (int i = 0; i < kFiles; i += 997) EXPECT_EQ(read_file(saved(i)), std::to_string(i));
  EXPECT_EQ(state().size(), std::size_t(kFiles));
}

// An address answer is read up to a cap sized to the keys asked for: one far longer is refused
// and nothing is sent or recorded.
TEST_F(CloudSync, AnAddressAnswerPastItsCapIsRefused) {
  write_file(save("a.sav"), "A");
  const std::string padded = R"({"urls":{},"padding":")" + std::string(300'000, 'x') + R"("})";
  for (const std::string action : {"upload", "download"}) {
    SCOPED_TRACE(action);
    if (action == "download") put_cloud("0/b.sav", "B");
    fault({{"path", "/api/cloud/" + game + "/" + action}, {"body", padded}, {"times", 1}});
    std::string failure;
    if (action == "upload") {
      auto out = cs::upload_saves(client(), user_id, game_id, game_dir);
      if (!out) failure = out.error().chain();
    } else {
      auto out = cs::download_saves(client(), user_id, game_id, game_dir);
      if (!out) failure = out.error().chain();
    }
    EXPECT_NE(failure.find("exceeds the limit"), std::string::npos) << failure;
    EXPECT_TRUE(state().empty());
  }
}

TEST_F(CloudSync, ConflictKeepsABackupCopy) {
  write_file(save("slot.sav"), "local edit");
  put_cloud("0/slot.sav", "cloud edit", "2999-01-01T00:00:00Z");
  auto out = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  ASSERT_EQ((*out)->conflicts.size(), 1u);
  const fs::path copy = (*out)->conflicts[0];
  EXPECT_EQ(read_file(copy), "local edit");
  EXPECT_EQ(copy.filename(), "slot.sav");
  EXPECT_EQ(copy.parent_path().filename(), "0");
  EXPECT_EQ(copy.parent_path().parent_path().parent_path(), cs::backup_dir(user_id, game));
  EXPECT_EQ(read_file(save("slot.sav")), "cloud edit");

  // A second conflict at once (within the same second) keeps the first copy and adds another.
  write_file(save("slot.sav"), "second local edit");
  put_cloud("0/slot.sav", "second cloud edit", "2999-01-02T00:00:00Z");
  auto second = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(second.has_value()) << second.error().chain();
  ASSERT_EQ((*second)->conflicts.size(), 1u);
  EXPECT_NE((*second)->conflicts[0], copy);
  EXPECT_EQ(read_file((*second)->conflicts[0]), "second local edit");
  EXPECT_EQ(read_file(copy), "local edit");

  // The local copy is newer: it stays, no backup.
  write_file(save("slot.sav"), "newer local");
  put_cloud("0/slot.sav", "old cloud", "2000-01-01T00:00:00Z");
  auto again = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE((*again)->conflicts.empty());
  EXPECT_EQ(read_file(save("slot.sav")), "newer local");
}

TEST_F(CloudSync, CorruptCopyStopsTheRunAndKeepsTheState) {
  put_cloud("0/a.sav", "A");
  put_cloud("0/b.sav", "B", "", std::string(64, 'F'));
  put_cloud("0/c.sav", "C");
  cs::CloudState before = {{"0/old", "h"}};
  ASSERT_TRUE(cs::save_state(user_id, game, before).has_value());
  auto out = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "Save corrompido no download: 0/b.sav");
  EXPECT_EQ(read_file(save("a.sav")), "A");
  EXPECT_FALSE(fs::exists(save("b.sav")));
  EXPECT_FALSE(fs::exists(save("c.sav")));
  EXPECT_EQ(state(), before);
}

TEST_F(CloudSync, DeletionAndRefusedDestinations) {
  set_rules(json::array({{{"os", "linux"}, {"root", "gamedir"}, {"path", "saves"}},
                         {{"os", "linux"}, {"root", "xdg_config"}, {"path", ""}}}));
  write_file(save("gone.sav"), "synced");
  write_file(save("changed.sav"), "edited since");
  ASSERT_TRUE(cs::save_state(user_id, game,
                             {{"0/gone.sav", cs::sha256_hex("synced")},
                              {"0/changed.sav", cs::sha256_hex("as synced")}})
                  .has_value());
  put_cloud("1/autostart/evil.desktop", "[Desktop Entry]");
  fs::create_directories(tmp_root / "outside");
  fs::create_directory_symlink(tmp_root / "outside", save("link"));
  put_cloud("0/link/planted.sav", "x");
  auto out = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  EXPECT_EQ((*out)->deleted, 1u);
  EXPECT_FALSE(fs::exists(save("gone.sav")));
  EXPECT_TRUE(fs::exists(save("changed.sav")));
  EXPECT_FALSE(fs::exists(tmp_root / "home/.config/autostart/evil.desktop"));
  EXPECT_FALSE(fs::exists(tmp_root / "outside/planted.sav"));
  EXPECT_EQ((*out)->refused.size(), 2u);
  auto st = state();
  EXPECT_FALSE(st.contains("0/gone.sav"));
  EXPECT_TRUE(st.contains("0/changed.sav"));
}

TEST_F(CloudSync, UploadChangesAndDeletions) {
  write_file(save("a.sav"), "A1");
  write_file(save("b.sav"), "B1");
  auto first = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(first.has_value()) << first.error().chain();
  EXPECT_EQ((*first)->uploaded, 2u);
  auto files = cloud_files();
  EXPECT_EQ(files["0/a.sav"]["content_hex"], hex("A1"));
  EXPECT_EQ(state().size(), 2u);

  // Nothing changed: nothing sent after the status.
  server_->clear_requests();
  auto idle = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(idle.has_value());
  EXPECT_EQ((*idle)->uploaded, 0u);
  EXPECT_EQ(server_->requests().size(), 1u);

  fs::remove(save("b.sav"));
  write_file(save("a.sav"), "A2");
  auto second = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(second.has_value()) << second.error().chain();
  EXPECT_EQ((*second)->uploaded, 1u);
  EXPECT_EQ((*second)->deleted, 1u);
  files = cloud_files();
  EXPECT_FALSE(files.contains("0/b.sav"));
  EXPECT_EQ(files["0/a.sav"]["content_hex"], hex("A2"));
  EXPECT_EQ(state(), (cs::CloudState{{"0/a.sav", cs::sha256_hex("A2")}}));
}

TEST_F(CloudSync, UnwalkedRuleIsNoDeletion) {
  write_file(save("a.sav"), "A");
  ASSERT_TRUE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
  // The rule now points at a folder that does not exist: its files are unknown, not deleted.
  set_rules(json::array({{{"os", "linux"}, {"root", "gamedir"}, {"path", "elsewhere"}}}));
  auto out = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  EXPECT_EQ((*out)->deleted, 0u);
  EXPECT_TRUE(cloud_files().contains("0/a.sav"));
  set_rules(json::array());
  ASSERT_TRUE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
  EXPECT_TRUE(cloud_files().contains("0/a.sav"));
}

TEST_F(CloudSync, UploadFailurePaths) {
  write_file(save("a.sav"), "A");
  // A signed URL that refuses: no commit, state unchanged.
  fault({{"path", "/cloud-store/*"}, {"method", "PUT"}, {"status", 403}, {"times", 1}});
  auto refused = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("403 Forbidden"), std::string::npos);
  EXPECT_EQ(refused.error().chain().find("signature="), std::string::npos);
  EXPECT_TRUE(cloud_files().empty());
  EXPECT_TRUE(state().empty());

  // A commit that answers with something other than JSON fails.
  fault({{"path", "/api/cloud/" + game + "/commit"}, {"body", "not json"}, {"times", 1}});
  EXPECT_FALSE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
  EXPECT_TRUE(state().empty());

  // A commit answered 204 with no body is a success.
  fault({{"path", "/api/cloud/" + game + "/commit"}, {"status", 204}, {"body", ""}, {"times", 1}});
  auto empty_commit = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(empty_commit.has_value()) << empty_commit.error().chain();
  EXPECT_EQ(state().size(), 1u);
}

TEST_F(CloudSync, FileWithoutAddressIsNotRecorded) {
  write_file(save("a.sav"), "A");
  write_file(save("b.sav"), "B");
  fault({{"path", "/api/cloud/" + game + "/upload"},
         {"times", 1},
         {"body", json{{"urls", json::object()}}.dump()}});
  server_->clear_requests();
  auto out = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  EXPECT_EQ((*out)->uploaded, 0u);
  EXPECT_EQ((*out)->unsent, (std::vector<std::string>{"0/a.sav", "0/b.sav"}));
  EXPECT_TRUE(state().empty());
  // One commit is sent, and it records no file.
  std::vector<json> commits;
  for (const auto& r : server_->requests())
    if (r["path"] == "/api/cloud/" + game + "/commit")
      commits.push_back(json::parse(r["body"].get<std::string>()));
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_TRUE(commits.front()["files"].empty()) << commits.front().dump();
  // The next run sends them.
  auto next = cs::upload_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ((*next)->uploaded, 2u);
}

TEST(CloudSyncGate, ADownloadWaitsForThePendingUpload) {
  auto gate = std::make_shared<cs::SyncGate>();
  auto upload = gate->reserve(halvolauncher::core::GameId("g"));
  auto other = gate->reserve(halvolauncher::core::GameId("other-game"));
  other.wait();  // another game is never held up
  std::atomic<bool> upload_done{false};
  auto download = std::async(std::launch::async, [&] {
    auto place = gate->reserve(halvolauncher::core::GameId("g"));
    place.wait();
    return upload_done.load();
  });
  upload.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  upload_done = true;
  upload = {};
  EXPECT_TRUE(download.get());
}

}  // namespace

// Progress after each file, and a stop between files ends either run there with its ending,
// keeping the state file as it was.
TEST_F(CloudSync, ProgressPerFileAndStopBetweenFiles) {
  namespace job = halvolauncher::core::job;
  put_cloud("0/a.sav", "A");
  put_cloud("0/b.sav", "B");
  job::JobControl down;
  std::vector<job::JobProgress> seen;
  auto out = cs::download_saves(
      client(), user_id, game_id, game_dir,
      [&](const job::JobProgress& p) {
        seen.push_back(p);
        down.pause();
      },
      down);
  ASSERT_TRUE(out.has_value()) << out.error().chain();
  ASSERT_TRUE(out->has_value());
  EXPECT_EQ((*out)->end, job::JobEnd::paused);
  EXPECT_EQ((*out)->downloaded, 1u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].phase, job::JobPhase::downloading);
  EXPECT_EQ(seen[0].done, 1u);
  EXPECT_EQ(seen[0].total, 2u);
  EXPECT_TRUE(state().empty());

  seen.clear();
  auto rest = cs::download_saves(client(), user_id, game_id, game_dir,
                                 [&](const job::JobProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(rest.has_value() && rest->has_value());
  EXPECT_EQ((*rest)->end, job::JobEnd::done);
  EXPECT_EQ(state().size(), 2u);

  write_file(save("a.sav"), "A2");
  write_file(save("b.sav"), "B2");
  job::JobControl up;
  up.cancel();
  auto stopped = cs::upload_saves(client(), user_id, game_id, game_dir, {}, up);
  ASSERT_TRUE(stopped.has_value() && stopped->has_value());
  EXPECT_EQ((*stopped)->end, job::JobEnd::cancelled);
  EXPECT_EQ((*stopped)->uploaded, 0u);
  EXPECT_EQ(cloud_files()["0/a.sav"]["content_hex"], hex("A"));

  seen.clear();
  auto sent = cs::upload_saves(client(), user_id, game_id, game_dir,
                               [&](const job::JobProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(sent.has_value() && sent->has_value());
  EXPECT_EQ((*sent)->uploaded, 2u);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].phase, job::JobPhase::uploading);
  EXPECT_EQ(seen[1].done, 2u);
  EXPECT_EQ(seen[1].total, 2u);
}

// After the first file is sent, the files change on disk: the second one differs from what was
// hashed and announced, or is no longer readable (a folder in its place, which stops reads as
// root too). The run fails naming it, nothing is committed and the state stays empty.
TEST_F(CloudSync, AFileThatChangesOrCannotBeReadAfterTheScanStopsTheUpload) {
  namespace job = halvolauncher::core::job;
  struct Case {
    const char* name;
    bool replace_by_folder;
    std::string_view text;
  };
  for (const auto& c :
       {Case{"changed", false, cs::kChangedDuringSync}, Case{"unreadable", true, cs::kReading}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game_dir / "saves");
    write_file(save("a.sav"), "A");
    write_file(save("b.sav"), "B");
    server_->clear_requests();
    bool changed = false;
    auto out = cs::upload_saves(client(), user_id, game_id, game_dir, [&](const job::JobProgress&) {
      if (changed) return;
      changed = true;
      for (const char* name : {"a.sav", "b.sav"}) {
        if (c.replace_by_folder) {
          fs::remove(save(name));
          fs::create_directories(save(name) / "inside");
        } else {
          write_file(save(name), "changed after the scan");
        }
      }
    });
    ASSERT_TRUE(changed);
    ASSERT_FALSE(out.has_value());
    const std::string message = out.error().message();
    EXPECT_TRUE(message.starts_with(c.text)) << message;
    EXPECT_TRUE(message.ends_with("a.sav") || message.ends_with("b.sav")) << message;
    EXPECT_TRUE(state().empty());
    for (const auto& r : server_->requests())
      EXPECT_EQ(r["path"].get<std::string>().find("/commit"), std::string::npos) << r.dump();
  }
}

// A save synced before: changed here and then by a newer cloud copy, the local bytes are kept as
// one backup before the cloud copy replaces them; changed only in the cloud, it is replaced with
// no backup. The recorded state decides which.
TEST_F(CloudSync, ASyncedSaveIsBackedUpOnlyWhenItChangedHereToo) {
  put_cloud("0/slot.sav", "synced", "2001-01-01T00:00:00Z");
  auto first = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(first.has_value()) << first.error().chain();
  ASSERT_EQ(read_file(save("slot.sav")), "synced");
  ASSERT_EQ(state().size(), 1u);
  auto backups = [&] {
    std::vector<std::string> out;
    const fs::path dir = cs::backup_dir(user_id, game);
    if (fs::exists(dir))
      for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(read_file(e.path()));
    return out;
  };

  write_file(save("slot.sav"), "local edit");
  put_cloud("0/slot.sav", "cloud edit", "2999-01-01T00:00:00Z");
  auto both = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(both.has_value()) << both.error().chain();
  ASSERT_EQ((*both)->conflicts.size(), 1u);
  EXPECT_EQ(read_file((*both)->conflicts[0]), "local edit");
  EXPECT_EQ(read_file(save("slot.sav")), "cloud edit");
  EXPECT_EQ(backups(), std::vector<std::string>{"local edit"});

  put_cloud("0/slot.sav", "cloud again", "2999-01-02T00:00:00Z");
  auto cloud_only = cs::download_saves(client(), user_id, game_id, game_dir);
  ASSERT_TRUE(cloud_only.has_value()) << cloud_only.error().chain();
  EXPECT_EQ((*cloud_only)->downloaded, 1u);
  EXPECT_TRUE((*cloud_only)->conflicts.empty());
  EXPECT_EQ(read_file(save("slot.sav")), "cloud again");
  EXPECT_EQ(backups(), std::vector<std::string>{"local edit"});
}

// Two accounts on one computer share the game's folder. A local save that this account's state
// does not know and another account's state does is that account's: it never goes up as this
// one's. This account's cloud copy comes down over it (the local one kept in its owner's backup
// folder); without a cloud copy it only goes aside.
TEST_F(CloudSync, AnotherAccountsSaveInTheSharedFolderNeverGoesUpAsThisOnes) {
  const Bruno signed_in = bruno_signed_in();
  const std::string& bruno_id = signed_in.id;
  const cs::CloudClient& bruno = signed_in.client;
  for (const bool bruno_has_a_copy : {false, true}) {
    SCOPED_TRACE(bruno_has_a_copy ? "bruno has a cloud copy" : "bruno has none");
    if (bruno_has_a_copy) {
      ASSERT_NO_FATAL_FAILURE(put_cloud("0/slot.sav", "B1", "2000-01-01T00:00:00Z", "", "bruno"));
    }
    // alice's game wrote A2, which went up as hers.
    write_file(save("slot.sav"), bruno_has_a_copy ? "A2" : "A3");
    const std::string mine = read_file(save("slot.sav"));
    ASSERT_TRUE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
    // bruno plays next: his copy comes down (or none), alice's is kept in her backup folder.
    auto down = cs::download_saves(bruno, bruno_id, game_id, game_dir);
    ASSERT_TRUE(down.has_value()) << down.error().chain();
    ASSERT_EQ((*down)->conflicts.size(), 1u);
    EXPECT_EQ(read_file((*down)->conflicts[0]), mine);
    const auto alice_backups = cs::backup_dir(user_id, game);
    EXPECT_EQ((*down)->conflicts[0].string().rfind(alice_backups.string(), 0), 0u)
        << (*down)->conflicts[0];
    if (bruno_has_a_copy)
      EXPECT_EQ(read_file(save("slot.sav")), "B1");
    else
      EXPECT_FALSE(fs::exists(save("slot.sav")));
    auto up = cs::upload_saves(bruno, bruno_id, game_id, game_dir);
    ASSERT_TRUE(up.has_value()) << up.error().chain();
    auto theirs = bruno_files();
    if (bruno_has_a_copy)
      EXPECT_EQ(theirs["0/slot.sav"]["content_hex"], hex("B1"));
    else
      EXPECT_FALSE(theirs.contains("0/slot.sav"));
    EXPECT_EQ(cloud_files()["0/slot.sav"]["content_hex"], hex(mine));
    fs::remove(save("slot.sav"));
  }
}

// An owed upload sends the files kept at the game's end, whatever the shared folder holds by
// then: another account's save written there meanwhile never goes up as this account's, and a
// file gone from the folder is no deletion.
TEST_F(CloudSync, AnOwedUploadSendsTheFilesKeptAtTheGamesEnd) {
  write_file(save("slot.sav"), "A1");
  write_file(save("extra.sav"), "E1");
  ASSERT_TRUE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
  const auto rules = cs::kept_rules(user_id, game_id);
  ASSERT_TRUE(rules.has_value());
  // The game ends with A2: kept; then the folder changes under another account.
  write_file(save("slot.sav"), "A2");
  ASSERT_TRUE(cs::keep_owed_files(user_id, game_id, *rules, game_dir));
  write_file(save("slot.sav"), "B1");
  fs::remove(save("extra.sav"));
  const auto kept = cs::owed_files(user_id, game_id);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->files.size(), 2u);
  auto up = cs::upload_kept_saves(client(), user_id, game_id, *kept);
  ASSERT_TRUE(up.has_value()) << up.error().chain();
  EXPECT_EQ((*up)->uploaded, 1u);
  EXPECT_EQ((*up)->deleted, 0u);
  EXPECT_EQ(cloud_files()["0/slot.sav"]["content_hex"], hex("A2"));
  EXPECT_EQ(cloud_files()["0/extra.sav"]["content_hex"], hex("E1"));
  EXPECT_EQ(read_file(save("slot.sav")), "B1");
  cs::clear_owed_files(user_id, game_id);
  EXPECT_FALSE(cs::owed_files(user_id, game_id).has_value());
  // A kept file changed or gone makes the manifest unusable, never a wrong upload.
  ASSERT_TRUE(cs::keep_owed_files(user_id, game_id, *rules, game_dir));
  const auto owed_dir =
      cs::state_path(user_id, game)->parent_path() / (cs::safe_name(game) + ".owed");
  ASSERT_TRUE(fs::is_directory(owed_dir));
  fs::remove(owed_dir / "0");
  EXPECT_FALSE(cs::owed_files(user_id, game_id).has_value());
}

// alice's end upload failed: her last save is held only in the files kept for her owed upload,
// not in her sync state. bruno plays next on the same folder, his cloud copy older than hers or
// none: her save is hers all the same (his copy comes down over it, hers kept aside in her
// backup folder, or only put aside), his end upload never sends it, and her owed upload later
// sends it into her cloud. A folder that still holds her save at his end is no upload of it
// either, and a hostile manifest names nothing.
TEST_F(CloudSync, AnOwedSaveOfAnotherAccountIsThatAccountsToo) {
  const Bruno signed_in = bruno_signed_in();
  const std::string& bruno_id = signed_in.id;
  const cs::CloudClient& bruno = signed_in.client;
  const auto owed_dir =
      cs::state_path(user_id, game)->parent_path() / (cs::safe_name(game) + ".owed");
  struct Case {
    const char* name;
    bool bruno_has_a_copy;
    const char* alices;
  };
  // bruno's copy stays in his cloud for the second case.
  for (const Case& c :
       {Case{"bruno has none", false, "A3"}, Case{"bruno's copy is older", true, "A2"}}) {
    SCOPED_TRACE(c.name);
    if (c.bruno_has_a_copy) {
      ASSERT_NO_FATAL_FAILURE(put_cloud("0/slot.sav", "B1", "2000-01-01T00:00:00Z", "", "bruno"));
    }
    // alice's game starts from a synced A1 and ends with her save, whose upload is owed.
    write_file(save("slot.sav"), "A1");
    ASSERT_TRUE(cs::upload_saves(client(), user_id, game_id, game_dir).has_value());
    const auto rules = cs::kept_rules(user_id, game_id);
    ASSERT_TRUE(rules.has_value());
    write_file(save("slot.sav"), c.alices);
    ASSERT_TRUE(cs::keep_owed_files(user_id, game_id, *rules, game_dir));
    ASSERT_TRUE(cs::mark_pending(user_id, game_id));

    auto down = cs::download_saves(bruno, bruno_id, game_id, game_dir);
    ASSERT_TRUE(down.has_value()) << down.error().chain();
    ASSERT_EQ((*down)->conflicts.size(), 1u);
    EXPECT_EQ(read_file((*down)->conflicts[0]), c.alices);
    const auto alice_backups = cs::backup_dir(user_id, game);
    EXPECT_EQ((*down)->conflicts[0].string().rfind(alice_backups.string(), 0), 0u)
        << (*down)->conflicts[0];
    if (c.bruno_has_a_copy)
      EXPECT_EQ(read_file(save("slot.sav")), "B1");
    else
      EXPECT_FALSE(fs::exists(save("slot.sav")));
    ASSERT_TRUE(cs::upload_saves(bruno, bruno_id, game_id, game_dir).has_value());

    // The folder holds her save again at his game's end (his game put it back): still hers.
    write_file(save("slot.sav"), c.alices);
    auto up = cs::upload_saves(bruno, bruno_id, game_id, game_dir);
    ASSERT_TRUE(up.has_value()) << up.error().chain();
    EXPECT_EQ((*up)->uploaded, 0u);
    auto theirs = bruno_files();
    if (c.bruno_has_a_copy)
      EXPECT_EQ(theirs["0/slot.sav"]["content_hex"], hex("B1"));
    else
      EXPECT_FALSE(theirs.contains("0/slot.sav"));

    // alice signs in again: her owed upload sends her save.
    const auto kept = cs::owed_files(user_id, game_id);
    ASSERT_TRUE(kept.has_value());
    auto owed = cs::upload_kept_saves(client(), user_id, game_id, *kept);
    ASSERT_TRUE(owed.has_value()) << owed.error().chain();
    EXPECT_EQ(cloud_files()["0/slot.sav"]["content_hex"], hex(c.alices));
    cs::clear_pending(user_id, game_id);
    cs::clear_owed_files(user_id, game_id);
    fs::remove(save("slot.sav"));
  }

  // A hostile manifest of another account: an error when read, nothing of the download changed.
  for (const std::string& manifest : {std::string("{"), std::string("[{\"key\":1}]"),
                                      std::string(2 << 20, '['), std::string("[]")}) {
    fs::remove_all(owed_dir);
    fs::create_directories(owed_dir);
    write_file(owed_dir / "manifest.json", manifest);
    const auto hashes = cs::owed_hashes(user_id, game_id);
    EXPECT_EQ(hashes.has_value(), manifest == "[]");
    write_file(save("slot.sav"), "B2");
    auto down = cs::download_saves(bruno, bruno_id, game_id, game_dir);
    ASSERT_TRUE(down.has_value()) << down.error().chain();
    EXPECT_TRUE((*down)->conflicts.empty());
    fs::remove(save("slot.sav"));
  }
  fs::remove_all(owed_dir);
}
