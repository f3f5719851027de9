// The one read of a whole file, against real files: what is not a readable regular file of at
// most the bound (a folder, a FIFO, a device, a link where none is allowed, a refused file, an
// I/O error, a file above the bound before or while it is read) gives its own failure and never
// blocks or throws.
#include "platform/whole_file.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"

namespace {

namespace wf = halvolauncher::platform::whole_file;
namespace fs = std::filesystem;
using halvotest::FileKind;
using wf::Failure;
using wf::Links;

constexpr std::uint64_t kBound = 1024;

// The outcome as one comparable text: "ok:<bytes>" or the failure's kind.
std::string outcome(const wf::Result<std::string>& r) {
  if (r) return "ok:" + *r;
  switch (r.error().kind) {
    case Failure::missing:
      return "missing";
    case Failure::link:
      return "link";
    case Failure::not_regular:
      return "not_regular";
    case Failure::refused:
      return "refused";
    case Failure::too_large:
      return "too_large";
    case Failure::io:
      return "io";
  }
  return "?";
}

TEST(WholeFile, EachKindOfFileGivesItsOwnOutcome) {
  struct Case {
    FileKind kind;
    const char* refused_links;   // outcome with Links::refuse
    const char* followed_links;  // outcome with Links::follow
  };
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {FileKind::folder, "not_regular", "not_regular"},
      {FileKind::fifo, "not_regular", "not_regular"},
      // Without root the device is a link to /dev/null.
      {FileKind::device, root ? "not_regular" : "link", "not_regular"},
      {FileKind::link, "link", "ok:linked"},
      {FileKind::refused, "refused", "refused"},
      {FileKind::io_error, "link", "io"},
      {FileKind::refused_to_all, "link", "refused"},
  };
  for (const auto& c : cases) {
    const auto& kind = halvotest::file_kinds()[static_cast<std::size_t>(c.kind)];
    SCOPED_TRACE(kind.name);
    halvotest::TempDir dir;
    const fs::path file = dir / "file.json";
    ASSERT_EQ(halvotest::plant(c.kind, file, "linked"), "");
    const auto before = halvotest::tree_snapshot(dir.path());
    for (Links links : {Links::refuse, Links::follow}) {
      const std::string want = links == Links::refuse ? c.refused_links : c.followed_links;
      SCOPED_TRACE(want);
      if (c.kind == FileKind::refused) {
        const int status = halvotest::run_refused(
            [&] { return outcome(wf::read(file, kBound, links)) == want ? 0 : 1; });
        EXPECT_EQ(status, 0);
        continue;
      }
      const auto r = wf::read(file, kBound, links);
      EXPECT_EQ(outcome(r), want);
      // Every failure names the file.
      if (!r) {
        EXPECT_NE(r.error().error.message().find(file.string()), std::string::npos);
      }
    }
    EXPECT_EQ(halvotest::tree_snapshot(dir.path()), before) << "a read changes nothing";
  }
}

TEST(WholeFile, TheBoundHoldsBeforeAndWhileReading) {
  halvotest::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", "ok:"},
      {"at the bound", std::string(kBound, 'a'), "ok:" + std::string(kBound, 'a')},
      {"one byte over", std::string(kBound + 1, 'a'), "too_large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    halvotest::write_file(dir / "f", c.bytes);
    EXPECT_EQ(outcome(wf::read(dir / "f", kBound)), c.want);
  }
  EXPECT_EQ(outcome(wf::read(dir / "none", kBound)), "missing");
  EXPECT_EQ(outcome(wf::read(dir / "none/below", kBound)), "missing");
  const auto big = wf::read(dir / "f", 16);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().error.chain(),
            "Arquivo grande demais: " + (dir / "f").string() + ": larger than 16 bytes");
  // A file that tells a size of 0 and holds more (as the kernel's files do) is cut at the bound
  // while it is read.
  struct stat st {};
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  EXPECT_EQ(outcome(wf::read("/proc/self/status", 16, Links::follow)), "too_large");
  EXPECT_TRUE(wf::read("/proc/self/status", 1 << 20, Links::follow).has_value());
  // Handed over in pieces, with no bound at all: the same bytes, in order.
  std::string bytes(200'000, 'a');
  for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>('b' + i % 7);
  halvotest::write_file(dir / "g", bytes);
  std::string pieces;
  const auto n = wf::read_pieces(dir / "g", std::numeric_limits<std::uint64_t>::max(),
                                 Links::refuse, [&](std::string_view p) { pieces.append(p); });
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, bytes.size());
  EXPECT_EQ(pieces, bytes);
}

// A FIFO that takes the name between the status check and the open does not hold the open: the
// reads run in a child that fails the test by hanging when one blocks.
TEST(WholeFile, AFifoSwappedInNeverBlocks) {
  halvotest::TempDir dir;
  const fs::path name = dir / "file", regular = dir / "regular", fifo = dir / "fifo";
  halvotest::write_file(regular, "bytes");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = halvotest::fork_child([&] {
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const fs::path tmp = dir / "tmp";
      while (!stop) {
        for (const fs::path* p : {&regular, &fifo}) {
          ::unlink(tmp.c_str());
          if (::link(p->c_str(), tmp.c_str()) == 0) ::rename(tmp.c_str(), name.c_str());
        }
      }
    });
    int fifos = 0;
    for (int i = 0; i < 20000; ++i) {
      const auto r = wf::read(name, kBound);
      if (!r && r.error().kind == Failure::not_regular) ++fifos;
      if (r && *r != "bytes") return 1;
    }
    stop = true;
    swapper.join();
    return fifos > 0 ? 0 : 2;
  });
  EXPECT_EQ(halvotest::wait_exit(child, std::chrono::seconds(30)), 0);
}

}  // namespace
