// The records of launched games' processes: written and read back per account, every file at a
// record's place that is not one skipped (the record, never the others), never read through a
// link, and at most so many read per account.
#include "core/launch/owed_playtime.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dirs.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace owed = halvolauncher::core::launch::owed_playtime;
namespace fs = std::filesystem;
using halvolauncher::core::GameId;

namespace {

constexpr const char* kUser = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";

// Asked for at each call and not kept in a constant, so that a test resolves it after its TempHome
// has been set up.
fs::path running_dir() { return halvolauncher::platform::dirs::program()->data_dir / "running"; }

std::vector<std::string> games_of(const std::vector<owed::Running>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.game_id.str());
  return out;
}

TEST(RunningRecords, AreWrittenPerAccountAndReadBack) {
  halvotest::TempHome home;
  // Before anything has been written, loading gives an empty list, not a failure.
  EXPECT_TRUE(owed::load_running(64).empty());
  ASSERT_TRUE(owed::keep_running(kUser, GameId("nebula-drift"), 4242, "boot-1:900", 1700000000, 42,
                                 "Nebula Drift"));
  ASSERT_TRUE(owed::keep_running("", GameId("pixel-harvest"), 77, "boot-1:901", 1700000001));
  // One record per account and game: a new launch replaces it.
  ASSERT_TRUE(owed::keep_running(kUser, GameId("nebula-drift"), 4343, "boot-1:902", 1700000002, 42,
                                 "Nebula Drift"));
  const auto all = owed::load_running(64);
  ASSERT_EQ(all.size(), 2u);
  // The order in which accounts are read is not part of the contract, so the two records are told
  // apart by their user.
  const auto& mine = all[0].user == kUser ? all[0] : all[1];
  const auto& none = all[0].user == kUser ? all[1] : all[0];
  EXPECT_EQ(mine.game_id.str(), "nebula-drift");
  EXPECT_EQ(mine.pid, 4343);
  EXPECT_EQ(mine.start, "boot-1:902");
  EXPECT_EQ(mine.started_unix, 1700000002);
  EXPECT_EQ(mine.app_id, 42u);
  EXPECT_EQ(mine.title, "Nebula Drift");
  // A record kept with an empty user reads back under the kNoAccount name, not as an empty string.
  EXPECT_EQ(none.user, owed::kNoAccount);
  EXPECT_EQ(none.game_id.str(), "pixel-harvest");
  // Each loaded record carries its own file, which is what forget() needs to remove that one and
  // leave the other account's record in place.
  owed::forget(mine.file);
  EXPECT_EQ(games_of(owed::load_running(64)), std::vector<std::string>{"pixel-harvest"});

  // Each row spoils one argument and keeps the others usable, so the refusal can come only from
  // the value its name describes.
  const struct {
    const char* name;
    std::string game;
    int pid;
    std::string start;
  } refused[] = {{"an unusable game id", "../up", 1, "boot-1:1"},
                 {"no pid", "a-game", 0, "boot-1:1"},
                 {"a start token with a space", "a-game", 1, "boot 1"},
                 {"a start token with a line break", "a-game", 1, "boot\n1"},
                 {"no start token", "a-game", 1, ""}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(owed::keep_running(kUser, GameId(c.game), c.pid, c.start, 1));
  }
}

TEST(RunningRecords, FilesThatAreNotRecordsAreSkippedAndLinksNeverFollowed) {
  halvotest::TempHome home;
  ASSERT_TRUE(owed::keep_running(kUser, GameId("good-game"), 10, "boot-1:10", 5));
  const fs::path dir = running_dir() / kUser;
  // A record is five lines: the game id, the pid and start token separated by a space, the start
  // time, the app id and the title, which may be empty. The file name must be the game id plus
  // .running, so other.running holding bad-name is skipped.
  const struct {
    const char* name;
    std::string file;
    std::string text;
  } cases[] = {
      {"a game id that does not give its name", "other.running", "bad-name\n1 b:1\n5\n0\n\n"},
      {"too few lines", "short.running", "short\n1 b:1\n5\n"},
      {"too many lines", "long.running", "long\n1 b:1\n5\n0\nt\nmore\n"},
      {"a pid that is no number", "nopid.running", "nopid\nabc b:1\n5\n0\n\n"},
      {"a negative pid", "negpid.running", "negpid\n-1 b:1\n5\n0\n\n"},
      {"a start token of other characters", "tok.running", "tok\n1 b/1\n5\n0\n\n"},
      {"a start time that is no number", "time.running", "time\n1 b:1\nsoon\n0\n\n"},
      {"past its size", "big.running", "big\n1 b:1\n5\n0\n" + std::string(2000, 'x') + "\n"},
  };
  for (const auto& c : cases) halvotest::write_file(dir / c.file, c.text);
  // A link to a good record, and a folder at a record's name.
  const fs::path elsewhere = home.root() / "elsewhere";
  fs::create_directories(elsewhere);
  // The target is a well-formed record whose id matches the link's name, so being a link is the
  // only reason left to skip it.
  halvotest::write_file(elsewhere / "linked.running", "linked\n1 b:1\n5\n0\n\n");
  fs::create_symlink(elsewhere / "linked.running", dir / "linked.running");
  fs::create_directories(dir / "folder.running");
  // Comparing the whole list shows both that no bad file got in and that none of them kept the
  // good record from being read.
  EXPECT_EQ(games_of(owed::load_running(64)), std::vector<std::string>{"good-game"});

  // A title as a record holds it: cut to its bound, without control characters.
  ASSERT_TRUE(owed::keep_running(kUser, GameId("titled"), 10, "boot-1:10", 5, 0,
                                 "T\x01\x1b" + std::string(500, 'x')));
  // Control characters are removed before the cut: the title keeps T and then fills up to
  // kMaxRunningTitleChars with x. Cutting first would leave it two characters short.
  for (const auto& r : owed::load_running(64)) {
    if (r.game_id.str() == "titled") {
      EXPECT_EQ(r.title, "T" + std::string(owed::kMaxRunningTitleChars - 1, 'x'));
    }
  }

  // A link at an account's folder: none of its records read.
  const fs::path linked_user = home.root() / "linked-user";
  fs::create_directories(linked_user);
  // The file itself is a valid record under its right name, so only the link at the folder above
  // it can keep it out.
  halvotest::write_file(linked_user / "via-link.running", "via-link\n1 b:1\n5\n0\n\n");
  fs::create_directory_symlink(linked_user, running_dir() / "bob");
  for (const auto& r : owed::load_running(64)) EXPECT_NE(r.game_id.str(), "via-link");
}

TEST(RunningRecords, AtMostSoManyAreReadPerAccount) {
  halvotest::TempHome home;
  // The ids g0, g1 and so on are distinct, so each call adds a file and the account ends up with
  // 20 more than the bound. Writing is not limited; loading is.
  for (std::size_t i = 0; i < owed::kMaxRunningPerUser + 20; ++i)
    ASSERT_TRUE(owed::keep_running(kUser, GameId("g" + std::to_string(i)), 1, "b:1", 5));
  EXPECT_EQ(owed::load_running(64).size(), owed::kMaxRunningPerUser);
}

}  // namespace
