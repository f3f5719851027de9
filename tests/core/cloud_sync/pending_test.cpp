// The pending uploads kept on disk: a record written, found and cleared, and files in the
// records' folder that are not records (a link, an oversized file, a file whose game id does not
// give its name) never listed.
#include "core/cloud_sync/pending.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/cloud_sync/local.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace cs = halvolauncher::core::cloud_sync;
namespace fs = std::filesystem;
using halvolauncher::core::GameId;

namespace {

constexpr const char* kUser = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";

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

TEST(CloudPending, FilesThatAreNotRecordsAreNeverListed) {
  halvotest::TempHome home;
  ASSERT_TRUE(cs::mark_pending(kUser, GameId("real")));
  const fs::path dir = cs::pending_path(kUser, "real")->parent_path();
  const fs::path elsewhere = home.root() / "elsewhere.pending";
  halvotest::write_file(elsewhere, "linked");
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a link to a record-shaped file",
       [&] { fs::create_symlink(elsewhere, dir / "linked.pending"); }},
      {"longer than a record",
       [&] {
         halvotest::write_file(dir / "long.pending", std::string(cs::kMaxPendingBytes + 1, 'a'));
       }},
      {"a game id that does not give its name",
       [&] { halvotest::write_file(dir / "other.pending", "another"); }},
      {"a path for a game id",
       [&] { halvotest::write_file(dir / "outside.pending", "../outside"); }},
      {"empty", [&] { halvotest::write_file(dir / "empty.pending", ""); }},
      {"a folder", [&] { fs::create_directories(dir / "folder.pending"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(cs::pending_games(kUser), (std::vector<GameId>{GameId("real")}));
  }
  EXPECT_FALSE(cs::is_pending(kUser, GameId("linked")));
  EXPECT_FALSE(cs::mark_pending(kUser, GameId(std::string(cs::kMaxPendingBytes + 1, 'g'))));
}

}  // namespace
