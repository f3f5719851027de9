// The advisory lock on a file in a folder, on real folders and processes: one holder at a time
// (another process, another holder in this one), the lock gone with its holder however that
// ends, never handed down to a spawned program, and no link followed at the folder or the name.
#include "platform/file_lock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace {

namespace fl = halvolauncher::platform::file_lock;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using halvotest::read_file;
using halvotest::TempDir;
using halvotest::tree_snapshot;
using halvotest::write_file;

constexpr const char* kName = "work.lock";

// Whether a fresh holder could take the lock now (the probe lets it go at once).
bool free_now(const fs::path& folder) {
  auto probe = fl::try_lock_in(folder, kName);
  return probe && probe->has_value();
}

}  // namespace

// While one holder has the lock, every other one is refused without waiting, in this process
// or another; it is taken again once the holder lets it go or its process dies, and the holder
// removes the lock file it leaves, also from where its folder was renamed to.
TEST(FileLock, OneHolderAtATime) {
  TempDir dir;
  const fs::path folder = dir / "staging";
  fs::create_directories(folder);
  {
    auto held = fl::try_lock_in(folder, kName);
    ASSERT_TRUE(held.has_value()) << held.error().chain();
    ASSERT_TRUE(held->has_value());
    EXPECT_TRUE(fs::is_regular_file(folder / kName));
    EXPECT_EQ(fs::status(folder / kName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    auto second = fl::try_lock_in(folder, kName);
    ASSERT_TRUE(second.has_value()) << second.error().chain();
    EXPECT_FALSE(second->has_value());
    // Another process is refused too.
    const pid_t child = halvotest::fork_child([&] { return free_now(folder) ? 1 : 0; });
    EXPECT_EQ(halvotest::wait_exit(child, 20s), 0);
  }
  EXPECT_FALSE(fs::exists(folder / kName));
  EXPECT_TRUE(free_now(folder));

  // A holder in a process that is killed: its end lets the lock go.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = halvotest::fork_child([&]() -> int {
    auto held = fl::try_lock_in(folder, kName);
    const char told = held && held->has_value() ? 'y' : 'n';
    (void)!::write(ready[1], &told, 1);
    for (;;) ::pause();
  });
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(told, 'y');
  EXPECT_FALSE(free_now(folder));
  halvotest::terminate_child(holder, 0ms);
  EXPECT_TRUE(free_now(folder));

  // The folder renamed while held: the lock file goes from its new place.
  {
    auto held = fl::try_lock_in(folder, kName);
    ASSERT_TRUE(held && held->has_value());
    fs::rename(folder, dir / "moved");
    EXPECT_TRUE(fs::exists(dir / "moved" / kName));
  }
  EXPECT_FALSE(fs::exists(dir / "moved" / kName));
}

// A program the holder started does not inherit the lock: once the holder's process is killed
// (and so removes nothing), the lock is free while the program still runs.
TEST(FileLock, AProgramTheHolderStartedDoesNotKeepTheLock) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = halvotest::fork_child([&]() -> int {
    auto held = fl::try_lock_in(dir.path(), kName);
    pid_t sleeper = -1;
    if (held && held->has_value())
      sleeper = halvotest::start_program("/bin/sleep", {"60"}, {}, dir / "sleep.txt");
    (void)!::write(ready[1], &sleeper, sizeof sleeper);
    for (;;) ::pause();
  });
  pid_t sleeper = -1;
  ASSERT_EQ(::read(ready[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_GT(sleeper, 0);
  EXPECT_FALSE(free_now(dir.path()));
  halvotest::terminate_child(holder, 0ms);
  EXPECT_EQ(::kill(sleeper, 0), 0) << "the program ended with its starter";
  EXPECT_TRUE(free_now(dir.path()));
  ::kill(sleeper, SIGKILL);
}

// A link at the lock's name (to a file, to a missing file) or in the folder's place is refused
// naming it, and nothing is created or changed through it; a FIFO at the name is refused without
// the open waiting for a writer.
TEST(FileLock, ALinkOrANonFileIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& folder)> plant;
    const char* folder;  // passed, below the test's folder
    const char* text;    // the error's sentence before the path
    const char* shown;   // the path it names, below the test's folder
  };
  const Case cases[] = {
      {"link to a file",
       [](const fs::path& d, const fs::path& f) {
         write_file(d / "outside.txt", "keep");
         fs::create_symlink(d / "outside.txt", f / kName);
       },
       "staging", "Link simbólico recusado: ", "staging/work.lock"},
      {"dangling link",
       [](const fs::path& d, const fs::path& f) { fs::create_symlink(d / "made.txt", f / kName); },
       "staging", "Link simbólico recusado: ", "staging/work.lock"},
      {"folder is a link",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory_symlink(d / "staging", d / "via");
       },
       "via", "Link simbólico recusado: ", "via"},
      {"fifo",
       [](const fs::path&, const fs::path& f) {
         ASSERT_EQ(::mkfifo((f / kName).c_str(), 0600), 0);
       },
       "staging", "Não é um arquivo comum: ", "staging/work.lock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir / "staging";
    fs::create_directories(folder);
    c.plant(dir.path(), folder);
    const bool fifo = fs::is_fifo(fs::symlink_status(folder / kName));
    const auto before = fifo ? decltype(tree_snapshot(folder)){} : tree_snapshot(dir.path());
    auto taken = fl::try_lock_in(dir / c.folder, kName);
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().message(), c.text + (dir / c.shown).string());
    if (fifo)
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / kName)));
    else
      EXPECT_EQ(tree_snapshot(dir.path()), before);
  }
}
