// Local endpoints over real Unix sockets: ownership of a name, stale sockets of a killed owner,
// private folders and files, line reads with a cap, and the same-user rule on both ends.
#include "platform/local_socket.h"

#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace ls = halvolauncher::platform::local_socket;
using namespace std::chrono_literals;

namespace {

class LocalSocket : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(tmp_.path().c_str(), 0700); }
  halvotest::TempDir tmp_;
  halvotest::ScopedEnv runtime_{"XDG_RUNTIME_DIR", tmp_.path().c_str()};
};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(LocalSocket, OneOwnerPerNameAndClientsReachIt) {
  auto first = ls::Listener::create("halvo-test-a");
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(first->path(), tmp_ / "halvo-test-a");
  EXPECT_EQ(mode_of(first->path()), 0600u);

  auto second = ls::Listener::create("halvo-test-a");
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().chain().find("owned by another process"), std::string::npos);

  auto client = ls::connect("halvo-test-a");
  ASSERT_TRUE(client) << client.error().chain();
  ASSERT_TRUE(client->write_all("SHOW\nnext line\n"));
  auto server = first->accept();
  ASSERT_TRUE(server) << server.error().chain();
  EXPECT_EQ(ls::peer_uid(*server).value(), getuid());
  EXPECT_EQ(server->read_line(256).value(), "SHOW");
  EXPECT_EQ(server->read_line(256).value(), "next line");
  client->close();
  EXPECT_EQ(server->read_line(256).value(), std::nullopt);  // clean end between lines

  // Released on destruction: the name can be owned again and the socket file is gone.
  first = ls::Listener();
  EXPECT_FALSE(fs::exists(tmp_ / "halvo-test-a"));
  EXPECT_TRUE(ls::Listener::create("halvo-test-a"));
}

TEST_F(LocalSocket, SocketOfAKilledOwnerIsStaleAndReplaced) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = halvotest::fork_child([&] {
    auto l = ls::Listener::create("halvo-test-stale");
    char c = l ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    return 0;
  });
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(ls::connect("halvo-test-stale"));  // alive
  EXPECT_FALSE(ls::Listener::create("halvo-test-stale"));
  kill(pid, SIGKILL);
  halvotest::wait_exit(pid, 5s);
  close(ready[0]);
  close(ready[1]);

  ASSERT_TRUE(fs::exists(tmp_ / "halvo-test-stale"));  // left behind
  auto refused = ls::connect("halvo-test-stale");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().chain().find("Connection refused"), std::string::npos);
  auto next = ls::Listener::create("halvo-test-stale");
  ASSERT_TRUE(next) << next.error().chain();
  EXPECT_TRUE(ls::connect("halvo-test-stale"));
}

TEST_F(LocalSocket, ReadsAreCappedAndShutdownWakesAccept) {
  auto l = ls::Listener::create("halvo-test-cap");
  ASSERT_TRUE(l);
  auto client = ls::connect("halvo-test-cap");
  ASSERT_TRUE(client->write_all(std::string(300, 'x') + "\n"));
  auto server = l->accept();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->read_some(256).value().size(), 256u);

  auto c2 = ls::connect("halvo-test-cap");
  ASSERT_TRUE(c2->write_all(std::string(300, 'y') + "\n"));
  auto s2 = l->accept();
  auto line = s2->read_line(256);
  ASSERT_FALSE(line);
  EXPECT_NE(line.error().message().find("longer than 256"), std::string::npos);

  auto c3 = ls::connect("halvo-test-cap");
  ASSERT_TRUE(c3->write_all("partial"));
  c3->close();
  auto s3 = l->accept();
  EXPECT_FALSE(s3->read_line(256));  // ended inside a line

  // Nothing sent: the receive time-out ends the wait.
  auto c4 = ls::connect("halvo-test-cap");
  auto s4 = l->accept();
  ASSERT_TRUE(s4->set_receive_timeout(50ms));
  EXPECT_FALSE(s4->read_some(16));

  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    l->shutdown();
  });
  auto r = l->accept();
  waker.join();
  EXPECT_FALSE(r);
  EXPECT_TRUE(l->is_shut_down());
}

TEST_F(LocalSocket, NamesAreSinglePathComponents) {
  for (const char* bad : {"", ".", "..", "a/b", "../x", "tab\there", "nl\n"})
    EXPECT_FALSE(ls::endpoint_path(bad)) << bad;
  EXPECT_FALSE(ls::endpoint_path(std::string(200, 'n')));
  EXPECT_TRUE(ls::endpoint_path("halvolauncher-instance-perfil-1000"));
  EXPECT_EQ(ls::user_part(), std::to_string(getuid()));
}

TEST_F(LocalSocket, RuntimeFolderOpenToOthersIsNotUsed) {
  halvotest::TempDir tmpdir;
  halvotest::ScopedEnv tmp_env("TMPDIR", tmpdir.path().c_str());
  ::chmod(tmp_.path().c_str(), 0755);
  auto dir = ls::endpoint_dir();
  ASSERT_TRUE(dir) << dir.error().chain();
  EXPECT_EQ(*dir, tmpdir / ("halvolauncher-" + std::to_string(getuid())));
  EXPECT_EQ(mode_of(*dir), 0700u);

  // A folder of ours left too open is narrowed; a symbolic link in its place is refused.
  ::chmod(dir->c_str(), 0777);
  ASSERT_TRUE(ls::endpoint_dir());
  EXPECT_EQ(mode_of(*dir), 0700u);
  fs::remove(*dir);
  fs::create_directory_symlink(tmpdir.path(), *dir);
  EXPECT_FALSE(ls::endpoint_dir());
}

// A runtime folder too deep for the name in a socket address gives way to the private folder
// under the temporary folder, where a listener and a client meet; too deep as well: an error.
TEST_F(LocalSocket, ARuntimeFolderTooDeepForTheAddressGivesWayToTheTemporaryFolder) {
  // Room left in the address for a short name, not for the instance pipe's.
  const fs::path deep = tmp_ / std::string(100 - tmp_.path().native().size(), 'r');
  ASSERT_TRUE(fs::create_directory(deep));
  fs::permissions(deep, fs::perms::owner_all);
  halvotest::ScopedEnv deep_runtime("XDG_RUNTIME_DIR", deep.c_str());
  halvotest::TempDir tmpdir;
  halvotest::ScopedEnv tmp_env("TMPDIR", tmpdir.path().c_str());
  const fs::path fallback = tmpdir / ("halvolauncher-" + std::to_string(getuid()));
  // A short name still fits the runtime folder.
  EXPECT_EQ(ls::endpoint_path("s").value(), deep / "s");
  const std::string name = "halvolauncher-instance-" + std::to_string(getuid());
  auto path = ls::endpoint_path(name);
  ASSERT_TRUE(path) << path.error().chain();
  EXPECT_EQ(*path, fallback / name);
  EXPECT_EQ(mode_of(fallback), 0700u);
  auto listener = ls::Listener::create(name);
  ASSERT_TRUE(listener) << listener.error().chain();
  EXPECT_TRUE(ls::connect(name));

  const fs::path deep_tmp = tmpdir / std::string(100, 't');
  ASSERT_TRUE(fs::create_directory(deep_tmp));
  halvotest::ScopedEnv deep_tmp_env("TMPDIR", deep_tmp.c_str());
  auto refused = ls::endpoint_path(name);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().chain().find("endpoint path too long"), std::string::npos);
  EXPECT_FALSE(ls::Listener::create(name));
}

// ---- another user (needs root to act as "nobody") -----------------------------------------

class LocalSocketOtherUser : public LocalSocket {
 protected:
  void SetUp() override {
    if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
    LocalSocket::SetUp();
  }
};

TEST_F(LocalSocketOtherUser, PathsOwnedByAnotherUserAreRefused) {
  auto l = ls::Listener::create("halvo-test-owned");
  ASSERT_TRUE(l);
  ASSERT_EQ(chown(l->path().c_str(), halvotest::kOtherUid, halvotest::kOtherUid), 0);
  auto c = ls::connect("halvo-test-owned");
  ASSERT_FALSE(c);
  EXPECT_NE(c.error().chain().find("belongs to another user"), std::string::npos);
  l = ls::Listener();

  // A leftover socket file of another user is not removed and not taken over.
  auto path = tmp_ / "halvo-test-foreign";
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);
  }
  ASSERT_EQ(chown(path.c_str(), halvotest::kOtherUid, halvotest::kOtherUid), 0);
  auto taken = ls::Listener::create("halvo-test-foreign");
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().chain().find("belongs to another user"), std::string::npos);
  EXPECT_TRUE(fs::exists(path));

  // So is a runtime folder that belongs to someone else.
  ASSERT_EQ(chown(tmp_.path().c_str(), halvotest::kOtherUid, halvotest::kOtherUid), 0);
  halvotest::TempDir tmpdir;
  halvotest::ScopedEnv tmp_env("TMPDIR", tmpdir.path().c_str());
  EXPECT_EQ(ls::endpoint_dir().value(), tmpdir / "halvolauncher-0");
  ASSERT_EQ(chown(tmp_.path().c_str(), 0, 0), 0);
}

TEST_F(LocalSocketOtherUser, ClientOfAnotherUserIsDropped) {
  auto l = ls::Listener::create("halvo-test-peer");
  ASSERT_TRUE(l);
  // Let the other user reach the socket file.
  ::chmod(tmp_.path().c_str(), 0711);
  ::chmod(l->path().c_str(), 0666);
  std::string path = l->path();
  pid_t pid = halvotest::fork_child([&] {
    if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 3;
    (void)!write(fd, "SHOW\n", 5);
    return 0;
  });
  // The child's connection waits in the listener's backlog (its credentials taken at connect):
  // accepted only once the child connected, so that a child that could not (exit 3: a temporary
  // folder the other user cannot pass through) fails the test instead of leaving accept blocked.
  ASSERT_EQ(halvotest::wait_exit(pid, 5s), 0);
  auto s = l->accept();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("another user (uid 65534)"), std::string::npos);
}

TEST_F(LocalSocketOtherUser, ServerOfAnotherUserIsRefused) {
  // The socket file is ours, but the process listening on it runs as another user.
  auto path = tmp_ / "halvo-test-impostor";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = halvotest::fork_child([&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
    if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 3;
    listen(fd, 4);  // credentials are taken here
    (void)!write(ready[1], "y", 1);
    pause();
    return 0;
  });
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  auto s = ls::connect("halvo-test-impostor");
  kill(pid, SIGKILL);
  halvotest::wait_exit(pid, 5s);
  close(ready[0]);
  close(ready[1]);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("served by another user"), std::string::npos);
}

}  // namespace
