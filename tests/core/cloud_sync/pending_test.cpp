// The pending uploads kept on disk: a record written, found and cleared, and files in the
// records' folder that are not records (a link, an oversized file, a file whose game id does not
// give its name) never listed.
#include "core/cloud_sync/pending.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/cloud_sync/local.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace cs = halvolauncher::core::cloud_sync;
namespace fs = std::filesystem;
using halvolauncher::core::GameId;

namespace {

constexpr const char* kUser = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";

// Anything at the path, a link itself included.
bool exists_here(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

TEST(CloudPending, ARecordIsKeptPerUserAndGameUntilCleared) {
  halvotest::TempHome home;
  EXPECT_TRUE(cs::pending_games(kUser).empty());
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("pixel-harvest")));
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("nebula-drift")));
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("nebula-drift")));  // once per game
  EXPECT_EQ(cs::pending_games(kUser),
            (std::vector<GameId>{GameId("nebula-drift"), GameId("pixel-harvest")}));
  EXPECT_TRUE(cs::is_pending(kUser, GameId("pixel-harvest")));
  EXPECT_FALSE(cs::is_pending("another-user", GameId("pixel-harvest")));
  EXPECT_TRUE(cs::pending_games("another-user").empty());
  const auto file = cs::pending_path(kUser, "pixel-harvest");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->parent_path(), cs::state_path(kUser, "pixel-harvest")->parent_path());
  EXPECT_EQ((fs::status(*file).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  cs::clear_pending(kUser, GameId("pixel-harvest"));
  cs::clear_pending(kUser, GameId("never-pending"));
  EXPECT_FALSE(cs::is_pending(kUser, GameId("pixel-harvest")));
  EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("nebula-drift")}));
}

// A record names the process of a game that runs: written and read back; a record that names
// none (an earlier launcher's) reads as before; a process line that does not read names no
// process and never costs the record; the users whose folders hold records are listed, never
// through a link.
TEST(CloudPending, ARecordNamesTheProcessOfItsRunningGame) {
  halvotest::TempHome home;
  const GameId game("nebula-drift");
  const cs::OwedProcess process{4242, "0a1b2c3d-0000-4000-8000-000000000000:123456"};
  ASSERT_TRUE(cs::mark_pending(kUser, game, process));
  EXPECT_EQ(cs::owed_process(kUser, game), process);
  EXPECT_TRUE(cs::is_pending(kUser, game));
  EXPECT_EQ(cs::pending_games(kUser), std::vector<GameId>{game});
  ASSERT_TRUE(cs::mark_pending(kUser, game));
  EXPECT_FALSE(cs::owed_process(kUser, game).has_value());
  EXPECT_EQ(halvotest::read_file(*cs::pending_path(kUser, game.str())), "nebula-drift");

  const fs::path file = *cs::pending_path(kUser, game.str());
  for (const std::string& line :
       std::vector<std::string>{"0 1:2", "-4 1:2", "12 ", " 1:2", "4242 a/b", "4242",
                                "1234567890 1:2", "4242 " + std::string(81, 'a')}) {
    SCOPED_TRACE(line);
    halvotest::write_file(file, "nebula-drift\n" + line + "\n");
    EXPECT_FALSE(cs::owed_process(kUser, game).has_value());
    EXPECT_TRUE(cs::is_pending(kUser, game));
  }
  // An unusable process is not written.
  ASSERT_TRUE(cs::mark_pending(kUser, game, cs::OwedProcess{77, "a b"}));
  EXPECT_EQ(halvotest::read_file(file), "nebula-drift");

  ASSERT_TRUE(cs::mark_pending("second-user", game));
  const fs::path cloud = file.parent_path().parent_path();
  fs::create_directories(home.root() / "outside");
  fs::create_directory_symlink(home.root() / "outside", cloud / "linked-user");
  fs::create_directories(cloud / "not.safe");
  EXPECT_EQ(cs::users_with_records(64), (std::vector<std::string>{kUser, "second-user"}));
  EXPECT_EQ(cs::users_with_records(1), (std::vector<std::string>{kUser}));
}

// A file at a record's name that is not one is never listed: it is logged and kept aside under
// "<name>.refused" (renamed, never followed nor deleted), and read no more.
TEST(CloudPending, FilesThatAreNotRecordsAreLoggedAndKeptAside) {
  halvotest::TempHome home;
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("real")));
  const fs::path dir = cs::pending_path(kUser, "real")->parent_path();
  const fs::path elsewhere = home.root() / "elsewhere.pending";
  halvotest::write_file(elsewhere, "linked");
  const struct {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a link to a record-shaped file", "linked.pending",
       [&](const fs::path& f) { fs::create_symlink(elsewhere, f); }},
      {"longer than a record", "long.pending",
       [&](const fs::path& f) {
         halvotest::write_file(f, std::string(cs::kMaxPendingBytes + 1, 'a'));
       }},
      {"100 MB", "huge.pending",
       [&](const fs::path& f) {
         halvotest::write_file(f, "");
         fs::resize_file(f, 100ull << 20);
       }},
      {"garbage", "garbage.pending",
       [&](const fs::path& f) { halvotest::write_file(f, std::string("\x00\xff{]\n", 5)); }},
      {"a game id that does not give its name", "other.pending",
       [&](const fs::path& f) { halvotest::write_file(f, "another"); }},
      {"a path for a game id", "outside.pending",
       [&](const fs::path& f) { halvotest::write_file(f, "../outside"); }},
      {"empty", "empty.pending", [&](const fs::path& f) { halvotest::write_file(f, ""); }},
      {"a folder", "folder.pending", [&](const fs::path& f) { fs::create_directories(f); }},
      {"a FIFO", "fifo.pending",
       [&](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.file;
    c.make(file);
    halvotest::LogCapture log;
    EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
    EXPECT_TRUE(log.count("A pending cloud save upload record is not one; kept aside") > 0);
    EXPECT_FALSE(exists_here(file));
    EXPECT_TRUE(exists_here(dir / (std::string(c.file) + ".refused")));
    // Kept aside: read no more.
    halvotest::LogCapture again;
    EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
    EXPECT_FALSE(again.count("kept aside") > 0);
  }
  EXPECT_EQ(halvotest::read_file(elsewhere), "linked");
  EXPECT_FALSE(cs::is_pending(kUser, GameId("linked")));
  EXPECT_FALSE(cs::mark_pending(kUser, GameId(std::string(cs::kMaxPendingBytes + 1, 'g'))));
}

// Keeping aside never replaces what stands at the aside name (an earlier ".refused" file, a
// folder there): the next free name is taken, and the record is read no more. Many refused
// records in one read give one log line.
TEST(CloudPending, KeptAsideNamesNeverReplaceAFileAndManyRecordsLogOnce) {
  halvotest::TempHome home;
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("real")));
  const fs::path dir = cs::pending_path(kUser, "real")->parent_path();
  halvotest::write_file(dir / "x.pending", "another");
  halvotest::write_file(dir / "x.pending.refused", "earlier");
  halvotest::write_file(dir / "y.pending", "another");
  fs::create_directories(dir / "y.pending.refused");
  {
    halvotest::LogCapture log;
    EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
    EXPECT_EQ(log.count("A pending cloud save upload record is not one; kept aside"), 1);
  }
  EXPECT_EQ(halvotest::read_file(dir / "x.pending.refused"), "earlier");
  EXPECT_EQ(halvotest::read_file(dir / "x.pending.refused-2"), "another");
  EXPECT_EQ(halvotest::read_file(dir / "y.pending.refused-2"), "another");
  EXPECT_TRUE(fs::is_directory(dir / "y.pending.refused"));
  EXPECT_FALSE(exists_here(dir / "x.pending"));
  EXPECT_FALSE(exists_here(dir / "y.pending"));
  {
    halvotest::LogCapture again;
    EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
    EXPECT_EQ(again.count("kept aside"), 0);
  }
  for (int i = 0; i < 10000; ++i)
    halvotest::write_file(dir / ("h" + std::to_string(i) + ".pending"), "another");
  halvotest::LogCapture many;
  EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
  EXPECT_EQ(many.count("A pending cloud save upload record is not one; kept aside"), 1);
  EXPECT_FALSE(exists_here(dir / "h9999.pending"));
}

// A link at the user's cloud folder (or at "cloud") is refused as every folder of ours is:
// nothing is written or read through it, and what is refused says so.
TEST(CloudPending, ALinkAtTheUsersCloudFolderIsNeverFollowed) {
  for (const char* linked : {"user", "cloud"}) {
    SCOPED_TRACE(linked);
    halvotest::TempHome home;
    const fs::path user_dir = cs::state_path(kUser, "g")->parent_path();
    const fs::path target = home.root() / "elsewhere";
    fs::create_directories(target);
    halvotest::write_file(target / "planted.pending", "planted");
    const fs::path link = std::string(linked) == "user" ? user_dir : user_dir.parent_path();
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    halvotest::LogCapture log;
    EXPECT_FALSE(cs::mark_pending(kUser, GameId("g")));
    EXPECT_FALSE(cs::save_state(kUser, "g", cs::CloudState{{"k", "h"}}));
    EXPECT_TRUE(cs::pending_games(kUser).empty());
    EXPECT_TRUE(log.count("Pending cloud save uploads not read") > 0);
    EXPECT_FALSE(cs::is_pending(kUser, GameId("planted")));
    EXPECT_TRUE(cs::load_state(kUser, "g").empty());
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(target))
      names.push_back(fs::relative(e.path(), target).string());
    EXPECT_EQ(names, (std::vector<std::string>{"planted.pending"}));
  }
}

}  // namespace

namespace {

// The hashes of another account's kept saves are read from its manifest alone, within its
// bounds, never through a link; what does not read is an error, never a crash.
TEST(CloudPending, TheHashesOfKeptSavesReadWithinTheirBounds) {
  halvotest::TempHome home;
  const GameId game("nebula-drift");
  auto owed_dir = [&] {
    return cs::state_path(kUser, game.str())->parent_path() / (cs::safe_name(game.str()) + ".owed");
  };
  auto entry = [](const std::string& key) {
    return "{\"key\":\"" + key + "\",\"file\":\"0\",\"sha256\":\"ab\",\"size\":1}";
  };
  auto many = [&](std::size_t n) {
    std::string text = "[";
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + entry("k" + std::to_string(i));
    return text + "]";
  };
  EXPECT_TRUE(cs::owed_hashes(kUser, game).value().empty());  // none kept
  const struct {
    const char* name;
    std::string manifest;
    bool reads;
  } cases[] = {
      {"one file", "[" + entry("0/slot.sav") + "]", true},
      {"at the most files", many(cs::kMaxOwedFiles), true},
      {"past the most files", many(cs::kMaxOwedFiles + 1), false},
      {"an empty key", "[" + entry("") + "]", false},
      {"not JSON", "[{", false},
      {"a wrong type", "[{\"key\":1}]", false},
      {"past its size", std::string(cs::kStateMaxBytes + 1, ' '), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(owed_dir());
    fs::create_directories(owed_dir());
    halvotest::write_file(owed_dir() / "manifest.json", c.manifest);
    auto hashes = cs::owed_hashes(kUser, game);
    EXPECT_EQ(hashes.has_value(), c.reads);
    if (hashes && std::string(c.name) == "one file") {
      EXPECT_EQ(*hashes, (std::map<std::string, std::string>{{"0/slot.sav", "ab"}}));
    }
  }
  // A link at the kept folder: never read through.
  fs::remove_all(owed_dir());
  const fs::path elsewhere = home.root() / "elsewhere";
  fs::create_directories(elsewhere);
  halvotest::write_file(elsewhere / "manifest.json", "[" + entry("0/slot.sav") + "]");
  fs::create_directory_symlink(elsewhere, owed_dir());
  EXPECT_FALSE(cs::owed_hashes(kUser, game).has_value());
}

}  // namespace
