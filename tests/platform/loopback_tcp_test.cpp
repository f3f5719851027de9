// The loopback TCP listener and the owner lookup of a connecting process over real TCP.
#include "platform/loopback_tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/child.h"
#include "support/loopback_client.h"

namespace tcp = halvolauncher::platform::loopback_tcp;
using namespace std::chrono_literals;

namespace {

using halvotest::connect_loopback;

// Port 0 lets the kernel pick a free port, so the test depends on no fixed number. The second bind
// runs while `l` still holds that port.
TEST(LoopbackTcp, BindsLoopbackAndRefusesATakenPort) {
  auto l = tcp::Listener::bind(0);
  ASSERT_TRUE(l) << l.error().chain();
  ASSERT_NE(l->port(), 0);
  auto again = tcp::Listener::bind(l->port());
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().message().find("in use"), std::string::npos) << again.error().message();
}

TEST(LoopbackTcp, OwnerOfTheConnectingProcess) {
  auto l = tcp::Listener::bind(0);
  ASSERT_TRUE(l);
  // Connecting before accept on one thread does not deadlock: the kernel completes the handshake
  // and queues the connection on the listener.
  int fd = connect_loopback(l->port());
  ASSERT_GE(fd, 0);
  auto c = l->accept();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->local.port, l->port());
  EXPECT_EQ(tcp::to_string(c->local), "127.0.0.1:" + std::to_string(l->port()));
  EXPECT_EQ(tcp::peer_owner_uid(*c).value(), getuid());
  close(fd);
}

TEST(LoopbackTcp, OwnerOfAnotherUsersProcess) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
  auto l = tcp::Listener::bind(0);
  ASSERT_TRUE(l);
  std::uint16_t port = l->port();
  // The child inherits both pipe ends, so its read would never see end of file; only the byte
  // written after the owner lookup releases it.
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = halvotest::fork_child([&] {
    // The group changes first, since after setuid the process no longer has the privilege to
    // change it. The codes 2 and 3 tell a failed switch from a failed connect in wait_exit.
    if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
    int fd = connect_loopback(port);
    if (fd < 0) return 3;
    char c;
    (void)!read(done[0], &c, 1);  // keep the connection until the parent looked
    return 0;
  });
  auto c = l->accept();
  ASSERT_TRUE(c);
  EXPECT_EQ(tcp::peer_owner_uid(*c).value(), halvotest::kOtherUid);
  (void)!write(done[1], "x", 1);
  EXPECT_EQ(halvotest::wait_exit(pid, 5s), 0);
  close(done[0]);
  close(done[1]);
}

TEST(LoopbackTcp, ProcTableRows) {
  const std::string v4 =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
      "inode\n"
      "   0: 0100007F:B8C5 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
      "1 1\n"
      "   1: 0100007F:D431 0100007F:B8C5 01 00000000:00000000 00:00000000 00000000  1000        0 "
      "2 1\n";
  // The table prints the address as a little-endian word, so 0100007F is 0x7f000001 here, while
  // the ports read as plain hex: B8C5 is 47301, D431 is 54321.
  tcp::Endpoint server{0x7f000001, 0xB8C5}, client{0x7f000001, 0xD431};
  EXPECT_EQ(tcp::find_socket_owner(v4, false, client, server), 1000u);
  // With the ends swapped, row 0 has the right local end but a zero remote one, so a listening
  // socket is not taken for the connection's owner.
  EXPECT_EQ(tcp::find_socket_owner(v4, false, server, client), std::nullopt);
  const std::string v6 =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:B8C5 01 "
      "00000000:00000000 00:00000000 00000000  1001        0 3 1\n"
      "   1: 00000000000000000000000001000000:D431 00000000000000000000000001000000:B8C5 01 "
      "00000000:00000000 00:00000000 00000000  1002        0 4 1\n";
  EXPECT_EQ(tcp::find_socket_owner(v6, true, client, server), 1001u);
  EXPECT_EQ(tcp::find_socket_owner("garbage\nrow without fields\n", false, client, server),
            std::nullopt);
}

}  // namespace
