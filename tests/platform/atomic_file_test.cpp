// Whole-file replacement and exclusive creation on real files.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/unique_fd.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace af = halvolauncher::platform::atomic_file;

namespace {

// Runs write_atomic, write_atomic_in and ExclusiveFile on real files, each test in its own
// temporary folder, and judges them by what is left on disk: contents, mode bits and the number of
// names in the folder. The count comes from walking a directory iterator to its end. It does not
// descend, so a subfolder counts as one, and a temporary file left behind raises it.
std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, WriteReplacesWholeAndLeavesNothingBehind) {
  halvotest::TempDir tmp;
  auto f = tmp / "config.json";
  ASSERT_TRUE(af::write_atomic(f, "first", 0600));
  // The second mode differs from the first, so the 0644 read back below must come from this call
  // and not from the file it replaced.
  ASSERT_TRUE(af::write_atomic(f, "second", 0644));
  EXPECT_EQ(halvotest::read_file(f), "second");
  EXPECT_EQ(af::file_mode(f).value(), 0644u);
  EXPECT_EQ(entries(tmp.path()), 1u);
  EXPECT_FALSE(af::write_atomic(tmp / "no-folder" / "x", "y", 0644));
}

TEST(AtomicFile, FixedTemporaryNameIsReusedButALinkThereIsRefused) {
  halvotest::TempDir tmp;
  auto f = tmp / "state.json";
  const af::ReplaceOptions fixed{.temp_name = "state.json.tmp", .before_rename = {}};
  // The leftover is longer than the new text (15 bytes against 3), so reading back exactly "new"
  // also shows that no old bytes survive.
  halvotest::write_file(tmp / "state.json.tmp", "left by a crash");
  ASSERT_TRUE(af::write_atomic(f, "new", 0600, fixed));
  EXPECT_EQ(halvotest::read_file(f), "new");
  EXPECT_EQ(af::file_mode(f).value(), 0600u);
  EXPECT_EQ(entries(tmp.path()), 1u);

  halvotest::write_file(tmp / "elsewhere", "untouched");
  // The name is free again because the write above renamed its temporary file onto the target;
  // create_symlink throws if the name exists.
  fs::create_symlink(tmp / "elsewhere", tmp / "state.json.tmp");
  EXPECT_FALSE(af::write_atomic(f, "newer", 0600, fixed));
  EXPECT_EQ(halvotest::read_file(tmp / "elsewhere"), "untouched");
  EXPECT_EQ(halvotest::read_file(f), "new");
}

TEST(AtomicFile, TheTemporaryFileIsCompleteWhenTheRenameIsDue) {
  halvotest::TempDir tmp;
  auto f = tmp / "config.json";
  halvotest::write_file(f, "old");
  // Filled by the hook while write_atomic is still running. If the hook never ran, both would stay
  // empty and fail the comparisons.
  std::string seen_target, seen_temp;
  const af::ReplaceOptions options{.temp_name = "config.json.tmp", .before_rename = [&] {
                                     seen_target = halvotest::read_file(f);
                                     seen_temp = halvotest::read_file(tmp / "config.json.tmp");
                                   }};
  ASSERT_TRUE(af::write_atomic(f, "new", 0644, options));
  EXPECT_EQ(seen_target, "old");
  EXPECT_EQ(seen_temp, "new");
  EXPECT_EQ(halvotest::read_file(f), "new");
  EXPECT_FALSE(fs::exists(tmp / "config.json.tmp"));
}

TEST(AtomicFile, ReplacesInAnOpenFolder) {
  halvotest::TempDir tmp;
  fs::create_directories(tmp / "saves");
  halvolauncher::platform::UniqueFd folder(
      ::open((tmp / "saves").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());
  ASSERT_TRUE(af::write_atomic_in(folder, "slot.dat", "bytes", 0644));
  EXPECT_EQ(halvotest::read_file(tmp / "saves" / "slot.dat"), "bytes");
  EXPECT_EQ(af::file_mode(tmp / "saves" / "slot.dat").value(), 0644u);
  EXPECT_EQ(entries(tmp / "saves"), 1u);
  // A folder in the place of the file: the rename fails and nothing is left behind.
  fs::create_directories(tmp / "saves" / "taken" / "inner");
  EXPECT_FALSE(af::write_atomic_in(folder, "taken", "x", 0644));
  // The two names are slot.dat and taken; inner lies one level down and is not counted.
  EXPECT_EQ(entries(tmp / "saves"), 2u);
}

TEST(AtomicFile, ExclusiveCreation) {
  halvotest::TempDir tmp;
  auto p = tmp / "halvolauncher.new";
  auto f = af::ExclusiveFile::create(p, 0600);
  ASSERT_TRUE(f);
  EXPECT_FALSE(af::ExclusiveFile::create(p, 0600));  // already there
  const std::string data = "abc";
  ASSERT_TRUE(f->write({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}));
  ASSERT_TRUE(f->set_mode(0755));
  ASSERT_TRUE(f->sync());
  std::string back;
  // Appending keeps the result right however many pieces the bytes are handed over in.
  ASSERT_TRUE(f->read_back([&](auto bytes) { back.append(bytes.begin(), bytes.end()); }));
  EXPECT_EQ(back, "abc");
  f->close();
  EXPECT_EQ(af::file_mode(p).value(), 0755u);

  // A symbolic link planted at the path is not followed.
  fs::create_symlink(tmp / "elsewhere", tmp / "link.new");
  EXPECT_FALSE(af::ExclusiveFile::create(tmp / "link.new", 0600));
  // The link's target does not exist, so a creation that followed the link would have made it
  // here.
  EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
}

}  // namespace
