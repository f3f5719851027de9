/*
 * Asks the kernel whether a descriptor is really open after its UniqueFd was destroyed, reset,
 * released, moved or closed. The tests keep the raw numbers and probe them with is_open
 * afterwards. A closed number can be handed out again by the next open, so a probe has to come
 * before any further open.
 */
#include "platform/unique_fd.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using halvolauncher::platform::UniqueFd;

// errno is looked at only when fcntl has failed, since it means nothing after a success.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int fresh_fd() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesOnDestructionAndReset) {
  int raw = fresh_fd();
  ASSERT_GE(raw, 0);
  {
    UniqueFd fd(raw);
    EXPECT_TRUE(fd.valid());
    EXPECT_EQ(fd.get(), raw);
  }
  EXPECT_FALSE(is_open(raw));

  int first = fresh_fd();
  UniqueFd fd(first);
  // Opened while the first is still held, so the two numbers differ and each can be probed by
  // itself.
  int second = fresh_fd();
  fd.reset(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));
  fd.reset();
  EXPECT_FALSE(is_open(second));
  EXPECT_FALSE(fd.valid());
}

TEST(UniqueFd, ReleaseGivesTheDescriptorUp) {
  int raw = fresh_fd();
  int released = -1;
  {
    UniqueFd fd(raw);
    released = fd.release();
    EXPECT_FALSE(fd.valid());
  }
  EXPECT_EQ(released, raw);
  // The guard is gone by now and no longer owned the descriptor, so the test has to close it.
  EXPECT_TRUE(is_open(raw));
  ::close(raw);
}

TEST(UniqueFd, MovesOwnershipAndClosesTheReplacedOne) {
  int a = fresh_fd();
  int b = fresh_fd();
  UniqueFd first(a);
  UniqueFd moved(std::move(first));
  EXPECT_FALSE(first.valid());
  EXPECT_EQ(moved.get(), a);
  UniqueFd other(b);
  other = std::move(moved);
  EXPECT_FALSE(is_open(b));
  EXPECT_EQ(other.get(), a);
  EXPECT_TRUE(is_open(a));
}

TEST(UniqueFd, CloseReportsTheOutcome) {
  UniqueFd empty;
  EXPECT_EQ(empty.close(), 0);
  int raw = fresh_fd();
  UniqueFd fd(raw);
  EXPECT_EQ(fd.close(), 0);
  EXPECT_FALSE(fd.valid());
  EXPECT_FALSE(is_open(raw));
}

}  // namespace
