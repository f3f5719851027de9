// Whole-file replacement and exclusive creation on real files.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace af = halvolauncher::platform::atomic_file;

namespace {

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, WriteReplacesWholeAndLeavesNothingBehind) {
  halvotest::TempDir tmp;
  auto f = tmp / "config.json";
  ASSERT_TRUE(af::write_atomic(f, "first", 0600));
  ASSERT_TRUE(af::write_atomic(f, "second", 0644));
  EXPECT_EQ(halvotest::read_file(f), "second");
  EXPECT_EQ(af::file_mode(f).value(), 0644u);
  EXPECT_EQ(entries(tmp.path()), 1u);
  EXPECT_FALSE(af::write_atomic(tmp / "no-folder" / "x", "y", 0644));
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
  ASSERT_TRUE(f->read_back([&](auto bytes) { back.append(bytes.begin(), bytes.end()); }));
  EXPECT_EQ(back, "abc");
  f->close();
  EXPECT_EQ(af::file_mode(p).value(), 0755u);

  // A symbolic link planted at the path is not followed.
  fs::create_symlink(tmp / "elsewhere", tmp / "link.new");
  EXPECT_FALSE(af::ExclusiveFile::create(tmp / "link.new", 0600));
  EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
}

}  // namespace
