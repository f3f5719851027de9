// The two sides of a peer-to-peer session in two processes (tests/programs/p2p_peer): a host
// that accepts friends into a UDP echo world and a joiner, each signed in to the real devserver
// as a different friend, the signals relayed by its presence socket and the sealed datagrams
// carried by libnice over loopback.
#include <future>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "core/presence/connection.h"
#include "core/runtime.h"
#include "platform/ice.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/loopback_udp.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"
#include "support/turn_server.h"

using namespace halvolauncher;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace ice = halvolauncher::platform::ice;

namespace {

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kMarinaId = "5b8e2f10-6c3a-4d7e-a1f9-3e2d4c5b6a01";
constexpr const char* kRafaId = "6c9f3a21-7d4b-4e8f-b2a0-4f3e5d6c7b02";
constexpr const char* kJoaoId = "a0d37e65-b18f-4c23-b6e4-8d7c9b0a1f06";
constexpr const char* kCarlaId = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";
constexpr auto kLimit = 30s;
constexpr std::chrono::milliseconds kRelayConnect = 120s;

using Bytes = halvotest::Datagram;

using Udp = halvotest::LoopbackUdp;
using halvotest::on_ice_loop;

// One p2p_peer process and the lines it printed.
class PeerProcess {
 public:
  PeerProcess(const halvotest::DevServer& server, const std::string& token,
              std::vector<std::string> args, const fs::path& output,
              std::vector<std::string> env = {})
      : output_(output) {
    args.insert(args.begin(), server.base_url());
    env.push_back("HALVO_P2P_TOKEN=" + token);
    pid_ = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "p2p_peer", args, env, output_);
  }
  ~PeerProcess() {
    if (pid_ > 0) halvotest::terminate_child(pid_);
  }
  // The text after `prefix` on the first line that starts with it, once the process prints it.
  std::optional<std::string> wait_line(const std::string& prefix,
                                       std::chrono::milliseconds limit = kLimit) const {
    std::optional<std::string> found;
    halvotest::wait_until(
        [&] {
          found = line(prefix);
          return found.has_value();
        },
        limit);
    return found;
  }
  bool printed(const std::string& text) const { return wait_line(text).has_value(); }
  int terminate() { return halvotest::terminate_child(std::exchange(pid_, -1)); }
  int wait() { return halvotest::wait_exit(std::exchange(pid_, -1), kLimit); }
  std::string output() const { return halvotest::read_file(output_); }

 private:
  std::optional<std::string> line(const std::string& prefix) const {
    std::istringstream lines(output());
    for (std::string l; std::getline(lines, l);)
      if (l.starts_with(prefix)) return l.substr(prefix.size());
    return std::nullopt;
  }
  fs::path output_;
  pid_t pid_ = -1;
};

class TwoProcesses : public ::testing::Test {
 protected:
  halvotest::DevServer server_;
  halvotest::TempDir dir_;
};

TEST_F(TwoProcesses, AFriendJoinsAHostedWorldAndDatagramsCrossBothWays) {
  Udp world(true);
  PeerProcess host(server_, server_.login("alice", "alice123"),
                   {kAliceId, "host", "nebula-drift", world.address()}, dir_ / "host.log");
  ASSERT_TRUE(host.printed("ready")) << host.output();
  PeerProcess joiner(server_, server_.login("bruno", "bruno123"),
                     {kBrunoId, "join", kAliceId, "nebula-drift"}, dir_ / "joiner.log");
  const auto address = joiner.wait_line("joined ");
  ASSERT_TRUE(address) << joiner.output() << host.output();
  EXPECT_TRUE(address->starts_with("127.0.0.1:")) << *address;
  EXPECT_TRUE(host.printed("sessions 1")) << host.output();

  // Every byte value in several sizes up to the largest datagram the bridge carries.
  Udp game(false);
  std::vector<Bytes> datagrams;
  for (std::size_t size : {1u, 2u, 255u, 600u, 1200u, 1400u}) {
    Bytes d(size);
    for (std::size_t i = 0; i < size; ++i) d[i] = static_cast<std::uint8_t>((i * 7 + size) & 0xff);
    datagrams.push_back(std::move(d));
  }
  for (const auto& d : datagrams) {
    SCOPED_TRACE(d.size());
    const std::size_t before = game.count();
    game.send(d, *address);
    ASSERT_TRUE(halvotest::wait_until([&] { return game.count() == before + 1; }, kLimit));
    EXPECT_EQ(world.received().back(), d);  // joiner to host
    EXPECT_EQ(game.received().back(), d);   // host to joiner
  }

  // The joiner's "bye" ends the host's session too.
  EXPECT_EQ(joiner.terminate(), 0);
  EXPECT_TRUE(host.printed("sessions 0")) << host.output();
  EXPECT_EQ(host.terminate(), 0);
}

TEST_F(TwoProcesses, AJoinForAnotherGameEndsWithTheHostsReason) {
  Udp world(true);
  PeerProcess host(server_, server_.login("alice", "alice123"),
                   {kAliceId, "host", "nebula-drift", world.address()}, dir_ / "host.log");
  ASSERT_TRUE(host.printed("ready")) << host.output();
  PeerProcess joiner(server_, server_.login("bruno", "bruno123"),
                     {kBrunoId, "join", kAliceId, "pixel-harvest"}, dir_ / "joiner.log");
  EXPECT_EQ(joiner.wait(), 1) << joiner.output();
  EXPECT_EQ(joiner.wait_line("join failed: "),
            std::optional<std::string>("não está hospedando este jogo"))
      << joiner.output();
  EXPECT_EQ(world.count(), 0u);
  EXPECT_EQ(host.terminate(), 0);
}

TEST_F(TwoProcesses, AJoinToSomeoneWhoIsNotAnAcceptedFriendIsRefused) {
  struct Case {
    const char* name;
    const char* host_login;
    const char* host_id;
    const char* joiner_login;
    const char* joiner_id;
  };
  const Case cases[] = {
      {"no friendship", "alice", kAliceId, "rafa", kRafaId},
      {"a request still pending", "marina", kMarinaId, "joao", kJoaoId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Udp world(true);
    const std::string name = c.host_login;
    PeerProcess host(server_, server_.login(c.host_login, name + "123"),
                     {c.host_id, "host", "nebula-drift", world.address()},
                     dir_ / (name + "-host.log"));
    ASSERT_TRUE(host.printed("ready")) << host.output();
    PeerProcess joiner(server_, server_.login(c.joiner_login, std::string(c.joiner_login) + "123"),
                       {c.joiner_id, "join", c.host_id, "nebula-drift"},
                       dir_ / (name + "-joiner.log"));
    EXPECT_EQ(joiner.wait(), 1) << joiner.output();
    EXPECT_EQ(joiner.wait_line("join failed: "),
              std::optional<std::string>("este usuário não está na sua lista de amigos"))
        << joiner.output();
    // Refused before any signal went out: the host never opened a session.
    EXPECT_EQ(host.output().find("sessions 1"), std::string::npos) << host.output();
    EXPECT_EQ(world.count(), 0u);
    EXPECT_EQ(host.terminate(), 0);
  }
}

// Both sides keep relayed candidates only: every datagram crosses the TURN server the backend
// offers, on which each side holds an allocation with a path to the other.
TEST_F(TwoProcesses, RelayOnlyPeersCarryDatagramsThroughTurn) {
  if (!halvotest::TurnServer::available()) GTEST_SKIP() << halvotest::TurnServer::skip_reason();
  halvotest::TurnServer turn;
  ASSERT_TRUE(turn.running());
  halvotest::DevServerOptions options;
  options.extra_args = {"--ice-server", turn.ice_server_json()};
  halvotest::DevServer backend(options);
  // Allocating and checking relayed candidates on both sides can take long on a loaded machine:
  // the connect time-out and the wait for the join are hang guards only.
  const std::vector<std::string> relayed = {
      "HALVO_P2P_RELAY_ONLY=1", "HALVO_P2P_LOCAL_ADDRESS=127.0.0.1",
      "HALVO_P2P_CONNECT_TIMEOUT_MS=" + std::to_string(kRelayConnect.count())};
  Udp world(true);
  PeerProcess host(backend, backend.login("alice", "alice123"),
                   {kAliceId, "host", "nebula-drift", world.address()}, dir_ / "host.log", relayed);
  ASSERT_TRUE(host.printed("ready")) << host.output();
  PeerProcess joiner(backend, backend.login("bruno", "bruno123"),
                     {kBrunoId, "join", kAliceId, "nebula-drift"}, dir_ / "joiner.log", relayed);
  const auto address = joiner.wait_line("joined ", kRelayConnect + kLimit);
  ASSERT_TRUE(address) << joiner.output() << host.output() << turn.log();

  Udp game(false);
  for (std::size_t size : {1u, 700u, 1400u}) {
    SCOPED_TRACE(size);
    Bytes d(size, static_cast<std::uint8_t>(size));
    const std::size_t before = game.count();
    game.send(d, *address);
    ASSERT_TRUE(halvotest::wait_until([&] { return game.count() == before + 1; }, kLimit));
    EXPECT_EQ(world.received().back(), d);
    EXPECT_EQ(game.received().back(), d);
  }
  EXPECT_EQ(turn.relaying_sessions(), 2) << turn.log();
  EXPECT_EQ(joiner.terminate(), 0);
  EXPECT_EQ(host.terminate(), 0);
}

// A host whose world holds one friend refuses the next one with the world's reason.
TEST_F(TwoProcesses, AFullWorldRefusesTheNextFriend) {
  Udp world(true);
  PeerProcess host(server_, server_.login("alice", "alice123"),
                   {kAliceId, "host", "nebula-drift", world.address()}, dir_ / "host.log",
                   {"HALVO_P2P_WORLD_LIMIT=1"});
  ASSERT_TRUE(host.printed("ready")) << host.output();
  PeerProcess first(server_, server_.login("bruno", "bruno123"),
                    {kBrunoId, "join", kAliceId, "nebula-drift"}, dir_ / "bruno.log");
  ASSERT_TRUE(first.wait_line("joined ")) << first.output() << host.output();
  ASSERT_TRUE(host.printed("sessions 1")) << host.output();
  PeerProcess second(server_, server_.login("carla", "carla123"),
                     {kCarlaId, "join", kAliceId, "nebula-drift"}, dir_ / "carla.log");
  EXPECT_EQ(second.wait(), 1) << second.output();
  EXPECT_EQ(second.wait_line("join failed: "), std::optional<std::string>("o mundo está cheio"))
      << second.output();
  EXPECT_EQ(host.output().find("sessions 2"), std::string::npos) << host.output();
  EXPECT_EQ(first.terminate(), 0);
  EXPECT_EQ(host.terminate(), 0);
}

// An offer whose key cannot be agreed on is refused by the host process with the negotiation's
// reason, to the session that sent it.
TEST_F(TwoProcesses, AnOfferWithABadKeyIsRefusedByTheHost) {
  Udp world(true);
  PeerProcess host(server_, server_.login("alice", "alice123"),
                   {kAliceId, "host", "nebula-drift", world.address()}, dir_ / "host.log");
  ASSERT_TRUE(host.printed("ready")) << host.output();
  core::runtime::Runtime runtime;
  halvotest::NotificationSink sink;
  auto bruno = core::presence::start(runtime, server_.base_url(),
                                     server_.login("bruno", "bruno123"), "online", sink.handler());
  ASSERT_TRUE(halvotest::wait_until([&] { return bruno.connected(); }, kLimit));
  core::presence::send_p2p_signal(
      bruno, kAliceId, "s-bad-key",
      {{"type", "offer"}, {"game_id", "nebula-drift"}, {"ufrag", "u"}, {"pwd", "p"}, {"key", "k"}});
  auto reject = sink.wait_for<core::presence::incoming::P2pSignal>(kLimit);
  ASSERT_TRUE(reject) << host.output();
  EXPECT_EQ(reject->from_user_id, kAliceId);
  EXPECT_EQ(reject->session_id, "s-bad-key");
  EXPECT_EQ(reject->payload,
            (nlohmann::json{{"type", "reject"}, {"reason", "falha na negociação P2P"}}));
  EXPECT_EQ(world.count(), 0u);
  EXPECT_EQ(host.terminate(), 0);
  runtime.shutdown(std::chrono::seconds(5));
}

}  // namespace
