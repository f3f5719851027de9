// The SDK server over a real local socket, with the real devserver behind the requests and a
// real presence connection where presence matters.
#include "sdk_server/sdk_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/sdk_wiring.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/presence/connection.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "net_bridge/net_bridge.h"
#include "sdk_server/game_link.h"
#include "sdk_server/server_fixture.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/notification_sink.h"
#include "support/sdk_host.h"
#include "support/temp_dir.h"
#include "ui/text_bounds.h"

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;
namespace cm = halvo_sdk::client;
namespace sm = halvo_sdk::server;

using sdktest::kAliceId;
using sdktest::kBrunoId;
using sdktest::kEndpoint;
using sdktest::kGame;
using sdktest::kToken;

using sdktest::GameLink;

// The launcher around the server as one test sets it; what it leaves unset keeps the server's
// default.
struct TestHost final : halvotest::PlainSdkHost {
  std::optional<core::presence::PresenceHandle> handle;
  std::function<void()> sync;
  std::function<void(const std::string&, const std::string&)> hosting;
  std::shared_ptr<net_bridge::Bridge> joins;

  std::optional<core::presence::PresenceHandle> presence_handle() const override { return handle; }
  // The bridge's, as start-up's host asks it, when the test gives one.
  std::optional<core::presence::PresenceHandle> presence_for_session(
      const std::string& session_token) const override {
    if (!joins) return handle;
    return joins->presence_for_session(session_token);
  }
  void sync_presence(const sdk::SdkServerContext& ctx) const override {
    if (!sync) return PlainSdkHost::sync_presence(ctx);
    sync();
  }
  void on_game_hosting(const std::string& game_id, const std::string& address) const override {
    if (hosting) hosting(game_id, address);
  }
  base::Result<std::string> join_friend(const std::string& friend_user_id,
                                        const core::GameId& game_id,
                                        const std::string& session_token) const override {
    if (!joins) return PlainSdkHost::join_friend(friend_user_id, game_id, session_token);
    return joins->join_for_game(friend_user_id, game_id, session_token);
  }
};

class SdkServerTest : public sdktest::ServerFixture {
 protected:
  void stop_game() {
    state_->with([](AppStateData& d) { d.running_game.reset(); });
  }

  // A presence connection of alice to the devserver, in the server's lookup.
  core::presence::PresenceHandle alice_presence(halvotest::NotificationSink& sink) {
    auto handle = core::presence::start(runtime_, server_->base_url(), *alice_token_, "online",
                                        sink.handler());
    EXPECT_TRUE(halvotest::eventually([&] { return handle.connected(); }));
    return handle;
  }
};

std::string hello_line(std::uint32_t protocol, const std::string& token, const std::string& game) {
  cm::Hello h{protocol, token, game, "test"};
  auto line = halvo_sdk::write_client_message(h).value();
  line.pop_back();
  return line;
}

// ---- handshake -----------------------------------------------------------------------------

TEST_F(SdkServerTest, HandshakeAdmitsOnlyTheRunningGamesSignedInHello) {
  std::string wrong_last = kToken;
  wrong_last.back() = 'b';
  std::string padded_hello = hello_line(1, kToken, kGame);
  padded_hello.resize(halvo_sdk::kMaxLineBytes - 1, ' ');
  struct Case {
    const char* name;
    std::string first_line;
    bool game_running;
    bool signed_in;
    std::optional<std::string> rejected;  // none: welcomed
  };
  const std::vector<Case> cases = {
      {"empty line", "", true, true, "expected hello"},
      {"request before hello", R"({"type":"ping"})", true, true, "expected hello"},
      {"not json", "hello", true, true, "expected hello"},
      {"protocol 2", hello_line(2, kToken, kGame), true, true, "unsupported protocol version"},
      {"token wrong in its last character", hello_line(1, wrong_last, kGame), true, true,
       "invalid session"},
      {"wrong game id", hello_line(1, kToken, "pixel-harvest"), true, true, "invalid session"},
      {"no game running", hello_line(1, kToken, kGame), false, true, "invalid session"},
      {"nobody signed in", hello_line(1, kToken, kGame), true, false, "not logged in"},
      {"valid", hello_line(1, kToken, kGame), true, true, std::nullopt},
      {"valid, padded with blanks to 65,536 bytes with its line feed", padded_hello, true, true,
       std::nullopt},
  };
  start();
  const auto config = state_->with([](AppStateData& d) { return d.config; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_->with([&](AppStateData& d) {
      d.config = config;
      if (!c.signed_in) d.config.auth_token.reset();
      // The game carries the account signed in at its launch.
      if (c.game_running)
        d.running_game = RunningGame{core::GameId(kGame), kToken, "Nebula Drift",
                                     std::nullopt,        0,      d.config.auth_token,
                                     d.config.auth_user};
      else
        d.running_game.reset();
    });
    auto link = connect();
    ASSERT_TRUE(link.send_line(c.first_line));
    auto reply = link.next();
    ASSERT_TRUE(reply);
    if (c.rejected) {
      ASSERT_TRUE(std::holds_alternative<sm::Rejected>(*reply));
      EXPECT_EQ(std::get<sm::Rejected>(*reply).reason, *c.rejected);
      EXPECT_TRUE(link.closed());
    } else {
      ASSERT_TRUE(std::holds_alternative<sm::Welcome>(*reply));
      const auto& w = std::get<sm::Welcome>(*reply);
      EXPECT_EQ(w.protocol, 1u);
      EXPECT_EQ(w.user, (halvo_sdk::SdkUser{kAliceId, "alice", "Alice Ramos"}));
    }
  }
}

TEST_F(SdkServerTest, LinesUpToTheCapAreReadAndLongerOnesCloseSilently) {
  start();
  halvotest::LogCapture log;
  // 65,536 bytes with the line feed: a ping padded with blanks.
  std::string at_cap = R"({"type":"ping"})";
  at_cap.resize(halvo_sdk::kMaxLineBytes - 1, ' ');
  {
    auto link = welcomed();
    ASSERT_TRUE(link.send_line(at_cap));
    EXPECT_TRUE(link.next_as<sm::Pong>());
    ASSERT_TRUE(link.send_line(at_cap + " "));
    EXPECT_TRUE(link.closed());
  }
  {
    // As a first line, too: closed with no reply and no rejection logged.
    auto link = connect();
    ASSERT_TRUE(link.send_line(std::string(halvo_sdk::kMaxLineBytes, ' ')));
    EXPECT_TRUE(link.closed());
  }
  EXPECT_EQ(log.count(std::string(sdk::kRejectedLog)), 0);
}

TEST_F(SdkServerTest, InvalidLinesAndSecondHellosKeepTheConnectionServing) {
  start();
  auto link = welcomed();
  for (const char* line : {"{}", "[1]", R"({"type":"get_friends"})", R"({"type":"warp"})"}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(link.send_line(line));
    auto error = link.next_as<sm::Error>();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, (sm::Error{std::nullopt, "invalid message"}));
  }
  ASSERT_TRUE(link.hello());
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());  // the hello got no answer
}

TEST_F(SdkServerTest, EndedSessionEndsTheConnectionAtItsNextLine) {
  start();
  halvotest::LogCapture log;
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::Ping{}));
  ASSERT_TRUE(link.next_as<sm::Pong>());
  // Another game takes the token's place: the old connection's next line ends it.
  start_game(std::string(64, 'c'));
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.closed());
  EXPECT_TRUE(log.wait_for(std::string(sdk::kDisconnectedLog)));
  EXPECT_EQ(log.count(std::string(sdk::kDisconnectedLog)), 1);
}

TEST_F(SdkServerTest, PeersOfAnotherUserAreNeverServed) {
  if (getuid() != 0) GTEST_SKIP() << "needs root: runs a process as another user";
  start();
  ::chmod(runtime_dir_.path().c_str(), 0711);
  ::chmod(server_handle_->listener->path().c_str(), 0666);
  const std::string path = server_handle_->listener->path();
  const std::string hello = hello_line(1, kToken, kGame) + "\n";
  pid_t pid = halvotest::fork_child([&] {
    if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 3;
    if (write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) return 0;
    char buffer[256];
    // The server drops the peer: the stream ends without a welcome.
    return read(fd, buffer, sizeof buffer) > 0 ? 4 : 0;
  });
  EXPECT_EQ(halvotest::wait_exit(pid, 10s), 0);
  ::chmod(runtime_dir_.path().c_str(), 0700);
  // Our own games are still served.
  auto link = welcomed();
  // The connection joins the list on the server's own thread, around the welcome.
  EXPECT_TRUE(
      halvotest::eventually([&] { return server_handle_->state->connection_count() == 1u; }));
}

// ---- pushes --------------------------------------------------------------------------------

TEST_F(SdkServerTest, PresenceEventsReachEveryGameAndFinishedConnectionsLeaveTheList) {
  start();
  namespace in = core::presence::incoming;
  auto& state = *server_handle_->state;
  // No game: nothing is converted or queued.
  sdk::forward_presence_event(state, in::PresenceUpdate{kBrunoId, "bruno", "online", {}, {}});
  auto first = welcomed();
  auto second = welcomed();
  // Each entry is appended right after its welcome.
  ASSERT_TRUE(halvotest::eventually([&] { return state.connection_count() == 2; }));

  const std::vector<core::presence::WsServerNotification> events = {
      in::Notification{},
      in::Announcement{},
      in::PresenceUpdate{kBrunoId, "bruno", "in_game", "pixel-harvest", "Fase 2"},
      in::DirectMessage{"m1", kAliceId, "alice", "Alice Ramos", "A", kBrunoId, "oi", "t1"},
      in::DirectMessage{"m2", kBrunoId, "bruno", "Bruno", "B", kAliceId, "olá", "t2"},
      in::UserTyping{kBrunoId, true},
      in::FriendRequestReceived{},
      in::FriendRequestAccepted{},
      in::GameInvite{kBrunoId, "bruno", "pixel-harvest", "Pixel Harvest", "p2p:x", "t3"},
      in::P2pSignal{kBrunoId, "bruno", "s", nlohmann::json::object()}};
  for (const auto& e : events) sdk::forward_presence_event(state, e);
  const std::vector<halvo_sdk::ServerMessage> expected = {
      sm::FriendPresence{kBrunoId, "in_game", "pixel-harvest", "Fase 2"},
      sm::ChatReceived{{"m1", kAliceId, "Alice Ramos", kBrunoId, "oi", true, "t1"}},
      sm::ChatReceived{{"m2", kBrunoId, "Bruno", kAliceId, "olá", false, "t2"}},
      sm::Typing{kBrunoId, true},
      sm::FriendsChanged{},
      sm::FriendsChanged{},
      sm::GameInvite{"bruno", "pixel-harvest", "Pixel Harvest", "p2p:x"}};
  for (auto* link : {&first, &second}) {
    for (const auto& want : expected) {
      auto got = link->next();
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, want);
    }
    ASSERT_TRUE(link->send(cm::Ping{}));
    EXPECT_TRUE(link->next_as<sm::Pong>());  // nothing else was pushed before it
  }
  // A game that disconnects leaves the list, so it no longer keeps notices off the popup.
  { auto gone = std::move(first); }
  EXPECT_TRUE(halvotest::eventually([&] { return state.connection_count() == 1; }));
}

// ---- limits --------------------------------------------------------------------------------

std::size_t thread_count() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// Room for thousands of sockets at once.
void raise_descriptor_limit() {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// A bare client socket of the server's endpoint, for connections that never speak the protocol.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  RawClient(RawClient&& o) noexcept : fd_(std::exchange(o.fd_, -1)), connected_(o.connected_) {}
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool write(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // The server has closed its end without writing a byte; waits for that (a minute at most).
  bool closed_silently() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 60'000) != 1) return false;
    char byte;
    return ::recv(fd_, &byte, 1, 0) == 0;
  }
  // The first line the server writes, without its line feed (a minute at most).
  std::string read_line() {
    std::string text;
    char byte;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 60'000) == 1 && ::recv(fd_, &byte, 1, 0) == 1 && byte != '\n')
      text += byte;
    return text;
  }
  // Nothing has come from the server yet, the end of the stream included.
  bool quiet() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST_F(SdkServerTest, IdleConnectionsHoldNoThreadAndTheGamesHelloStillGoesThrough) {
  raise_descriptor_limit();
  start();
  const std::size_t threads_before = thread_count();
  std::vector<RawClient> idle;
  for (int i = 0; i < 3'000; ++i) {
    idle.emplace_back(server_handle_->listener->path());
    ASSERT_TRUE(idle.back().connected()) << i;
  }
  // Accepted in order: once the game is welcomed every idle connection has been taken.
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());
  const std::size_t threads = thread_count();
  RecordProperty("threads_before", std::to_string(threads_before));
  RecordProperty("threads_with_idle_connections", std::to_string(threads));
  // The game's reader and writer, and a few the runtime may add.
  EXPECT_LE(threads, threads_before + 16);
  // Beyond the connections allowed to wait, the oldest were closed.
  EXPECT_TRUE(idle.front().closed_silently());
}

TEST_F(SdkServerTest, ConnectionsWithoutAWholeFirstLineAreClosedAtTheDeadline) {
  const std::string hello = hello_line(1, kToken, kGame);
  auto ctx = context();
  ctx.hello_deadline = 200ms;
  start(std::move(ctx));
  auto game = welcomed();
  struct Case {
    const char* name;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {"nothing", ""},
      {"half a hello", hello.substr(0, hello.size() / 2)},
      {"a hello without its line feed", hello},
  };
  std::vector<RawClient> clients;
  for (const auto& c : cases) {
    clients.emplace_back(server_handle_->listener->path());
    ASSERT_TRUE(clients.back().connected());
    ASSERT_TRUE(clients.back().write(c.sent));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(clients[i].closed_silently());
  }
  // The welcomed game, older than all of them, has no deadline.
  ASSERT_TRUE(game.send(cm::Ping{}));
  EXPECT_TRUE(game.next_as<sm::Pong>());
}

TEST_F(SdkServerTest, ANewConnectionClosesTheOldestWhenTooManyWaitForTheirHello) {
  auto ctx = context();
  ctx.max_waiting_hellos = 4;
  start(std::move(ctx));
  std::vector<RawClient> clients;
  for (int i = 0; i < 5; ++i) {
    clients.emplace_back(server_handle_->listener->path());
    ASSERT_TRUE(clients.back().connected());
  }
  // The fifth's arrival closed the first, and no other.
  EXPECT_TRUE(clients[0].closed_silently());
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(clients[i].quiet()) << i;
  // One that waits is still welcomed when its hello comes.
  ASSERT_TRUE(clients[4].write(hello_line(1, kToken, kGame) + "\n"));
  auto reply = halvo_sdk::read_server_message(clients[4].read_line());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(std::holds_alternative<sm::Welcome>(*reply));
}

// Another process of the user opens connections as fast as it can and keeps them without a
// word (closing its oldest beyond a few hundred): the game's own connection, whose hello comes
// only after the flood has opened many more, is still welcomed.
TEST_F(SdkServerTest, AConnectionFloodFromAnotherProcessNeverStarvesTheGamesHello) {
  raise_descriptor_limit();
  start();
  const std::string path = server_handle_->listener->path();
  // The flood's count of connections, shared with the child.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* opened = new (shared) std::atomic<long>(0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // The child allocates nothing: another thread of this process may have held the heap's lock.
  const pid_t flooder = halvotest::fork_child([&] {
    constexpr std::size_t kKept = 300;
    int open[kKept];
    for (std::size_t n = 0;; ++n) {
      if (n >= kKept) ::close(open[n % kKept]);
      open[n % kKept] = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (open[n % kKept] < 0) return 2;
      if (::connect(open[n % kKept], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        opened->fetch_add(1);
    }
  });
  ASSERT_GT(flooder, 0);
  // Ended however the test ends.
  struct Reaper {
    pid_t pid;
    void* shared;
    ~Reaper() {
      ::kill(pid, SIGKILL);
      halvotest::wait_exit(pid, 10s);
      ::munmap(shared, sizeof(std::atomic<long>));
    }
  } reaper{flooder, shared};
  ASSERT_TRUE(halvotest::eventually([&] { return opened->load() > 1'000; }));
  for (const long meanwhile : {100L, 1'000L, 5'000L}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      SCOPED_TRACE(std::to_string(meanwhile) + " connections before the hello, attempt " +
                   std::to_string(attempt));
      RawClient game(path);
      ASSERT_TRUE(game.connected());
      const long at_connect = opened->load();
      ASSERT_TRUE(halvotest::eventually([&] { return opened->load() >= at_connect + meanwhile; }));
      ASSERT_TRUE(game.write(hello_line(1, kToken, kGame) + "\n"));
      auto reply = halvo_sdk::read_server_message(game.read_line());
      ASSERT_TRUE(reply);
      EXPECT_TRUE(std::holds_alternative<sm::Welcome>(*reply));
    }
  }
}

TEST_F(SdkServerTest, AGameProcessHasAtMostItsBoundOfWelcomedConnections) {
  auto ctx = context();
  ctx.max_connections_per_process = 3;
  start(std::move(ctx));
  halvotest::LogCapture log;
  const std::size_t threads_before = thread_count();
  std::vector<GameLink> games;
  for (int i = 0; i < 3; ++i) games.push_back(welcomed());
  // The next hellos of the same process are rejected, however many; they log one line.
  for (int i = 0; i < 50; ++i) {
    auto extra = connect();
    ASSERT_TRUE(extra.hello());
    auto rejected = extra.next_as<sm::Rejected>();
    ASSERT_TRUE(rejected) << i;
    EXPECT_EQ(rejected->reason, sdk::kTooManyConnections);
    EXPECT_TRUE(extra.closed());
  }
  const std::size_t threads = thread_count();
  RecordProperty("threads_before", std::to_string(threads_before));
  RecordProperty("threads_with_the_connections", std::to_string(threads));
  // Two per welcomed connection, and a few the runtime may add.
  EXPECT_LE(threads, threads_before + 2 * 3 + 8);
  EXPECT_EQ(log.count(std::string(sdk::kRejectedLog)), 1);
  for (auto& g : games) {
    ASSERT_TRUE(g.send(cm::Ping{}));
    EXPECT_TRUE(g.next_as<sm::Pong>());
  }
  // A connection that ends gives its place back once its reader and writer are done.
  games.pop_back();
  ASSERT_TRUE(halvotest::eventually([&] { return server_handle_->state->welcomed_count() == 2; }));
  auto again = welcomed();
  ASSERT_TRUE(again.send(cm::Ping{}));
  EXPECT_TRUE(again.next_as<sm::Pong>());
}

TEST_F(SdkServerTest, LinesThatConnectionsRepeatAreLoggedOnce) {
  auto ctx = context();
  ctx.max_waiting_hellos = 4;
  start(std::move(ctx));
  halvotest::LogCapture log;
  // Forty silent connections: each past the fourth closes an older one.
  std::vector<RawClient> silent;
  for (int i = 0; i < 40; ++i) {
    silent.emplace_back(server_handle_->listener->path());
    ASSERT_TRUE(silent.back().connected());
  }
  for (int i = 0; i < 36; ++i) EXPECT_TRUE(silent[i].closed_silently()) << i;
  // Forty first lines that are no hello.
  for (int i = 0; i < 40; ++i) {
    auto link = connect();
    ASSERT_TRUE(link.send(cm::Ping{}));
    EXPECT_TRUE(link.next_as<sm::Rejected>());
  }
  EXPECT_EQ(log.count(std::string(sdk::kNoHelloLog)), 1);
  EXPECT_EQ(log.count(std::string(sdk::kRejectedLog)), 1);
}

// ---- requests ------------------------------------------------------------------------------

TEST_F(SdkServerTest, FriendsProfileAndCommentsComeFromTheBackend) {
  start();
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::GetFriends{1}));
  auto friends = link.next_as<sm::Friends>();
  ASSERT_TRUE(friends);
  EXPECT_EQ(friends->request_id, 1u);
  auto bruno = std::find_if(friends->friends.begin(), friends->friends.end(),
                            [](const auto& f) { return f.user_id == kBrunoId; });
  ASSERT_NE(bruno, friends->friends.end());
  EXPECT_EQ(bruno->username, "bruno");
  EXPECT_EQ(bruno->friendship, "accepted");

  ASSERT_TRUE(link.send(cm::GetProfile{2, kBrunoId}));
  auto profile = link.next_as<sm::Profile>();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->request_id, 2u);
  EXPECT_EQ(profile->profile.user_id, kBrunoId);
  EXPECT_EQ(profile->profile.username, "bruno");
  EXPECT_FALSE(profile->profile.is_own_profile);

  ASSERT_TRUE(link.send(cm::AddProfileComment{3, kBrunoId, "  Boa partida!  "}));
  auto added = link.next_as<sm::CommentAdded>();
  ASSERT_TRUE(added);
  EXPECT_EQ(added->request_id, 3u);
  EXPECT_EQ(added->comment.content, "  Boa partida!  ");  // passed on unchanged
  EXPECT_EQ(added->comment.author_id, kAliceId);
  ASSERT_TRUE(link.send(cm::GetProfile{4, kBrunoId}));
  auto again = link.next_as<sm::Profile>();
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::any_of(again->profile.comments.begin(), again->profile.comments.end(),
                          [&](const auto& c) { return c.id == added->comment.id; }));

  ASSERT_TRUE(link.send(cm::GetProfile{5, "no-such-user"}));
  auto missing = link.next_as<sm::Error>();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->request_id, std::optional<std::uint64_t>(5));
  EXPECT_FALSE(missing->message.empty());
}

// Every backend call of the SDK server goes through the context's client: against a TLS backend
// whose CA only that client trusts, friends, chat, profile and stats all answer.
TEST_F(SdkServerTest, BackendCallsGoThroughTheContextsClient) {
  halvotest::DevServerOptions options;
  options.tls = true;
  halvotest::DevServer tls(options);
  const std::string token = tls.login("alice", "alice123");
  state_->with([&](AppStateData& d) {
    d.config.api_url = tls.base_url();
    d.config.auth_token = token;
  });
  start_game(kToken);  // launched under this backend's session
  auto ctx = context();
  ctx.backend =
      std::make_shared<core::auth::SharedClient>(std::make_shared<const core::auth::AuthClient>(
          tls.base_url(), core::auth::ClientSettings{.ca_file = tls.ca_file()}));
  main::set_sdk_stats_jobs(ctx, runtime_, nullptr);
  start(std::move(ctx));
  auto link = welcomed();

  ASSERT_TRUE(link.send(cm::GetFriends{1}));
  auto friends = link.next_as<sm::Friends>();
  ASSERT_TRUE(friends);
  EXPECT_FALSE(friends->friends.empty());
  ASSERT_TRUE(link.send(cm::GetChatHistory{2, kBrunoId}));
  EXPECT_TRUE(link.next_as<sm::ChatHistory>());
  ASSERT_TRUE(link.send(cm::GetProfile{3, kBrunoId}));
  EXPECT_TRUE(link.next_as<sm::Profile>());
  ASSERT_TRUE(link.send(cm::RequestStats{4}));
  EXPECT_TRUE(link.next_as<sm::Stats>());
}

TEST_F(SdkServerTest, PingIsAnsweredWhileAProfileRequestRuns) {
  start();
  auto link = welcomed();
  server_->add_fault({{"path", std::string("/api/users/profile/") + kBrunoId},
                      {"latency_ms", 1500},
                      {"times", 1}});
  ASSERT_TRUE(link.send(cm::GetProfile{7, kBrunoId}));
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());
  auto profile = link.next_as<sm::Profile>();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->request_id, 7u);
  server_->clear_faults();
}

// The profile requests of one connection: equal ones share one backend request, at most eight
// run at once and 64 wait for answers; the rest are refused at once with an Error of their id.
TEST_F(SdkServerTest, ProfileRequestsInFlightAreSharedAndBoundedPerConnection) {
  start();
  auto link = welcomed();
  struct Case {
    const char* name;
    bool same_target;
    int backend_requests;
    int answered;  // by the backend, under their own ids
  };
  const std::vector<Case> cases = {
      {"the same profile 100 times", true, 1, 64},
      {"100 different profiles", false, 8, 8},
  };
  std::uint64_t next_id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear_requests();
    server_->add_fault({{"path", "/api/users/profile/*"}, {"latency_ms", 400}});
    std::map<std::uint64_t, std::string> targets;
    for (int i = 0; i < 100; ++i) {
      const std::string target = c.same_target ? kBrunoId : "missing-" + std::to_string(i);
      targets[next_id] = target;
      ASSERT_TRUE(link.send(cm::GetProfile{next_id++, target}));
    }
    int answered = 0;
    int busy = 0;
    for (int i = 0; i < 100; ++i) {
      auto m = link.next();
      ASSERT_TRUE(m);
      if (auto* p = std::get_if<sm::Profile>(&*m)) {
        ASSERT_TRUE(targets.contains(p->request_id));
        EXPECT_EQ(p->profile.user_id, targets[p->request_id]);
        targets.erase(p->request_id);
        ++answered;
      } else if (auto* e = std::get_if<sm::Error>(&*m)) {
        ASSERT_TRUE(e->request_id && targets.contains(*e->request_id));
        targets.erase(*e->request_id);
        if (e->message == sdk::kBusy)
          ++busy;
        else
          ++answered;  // the backend's "not found"
      } else {
        FAIL() << "unexpected message";
      }
    }
    EXPECT_TRUE(targets.empty());  // every id answered once
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(busy, 100 - c.answered);
    int sent = 0;
    for (const auto& r : server_->requests())
      sent += r.at("path").get<std::string>().starts_with("/api/users/profile/");
    EXPECT_EQ(sent, c.backend_requests);
    server_->clear_faults();
  }
  // Once they are answered the connection takes requests again.
  ASSERT_TRUE(link.send(cm::GetProfile{next_id, kBrunoId}));
  auto profile = link.next_as<sm::Profile>();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->request_id, next_id);
}

// With one blocking thread the connection's jobs queue behind a slow one; the game leaves, and
// the queued ones never reach the backend.
TEST_F(SdkServerTest, AGamesQueuedRequestsAreDroppedWhenItDisconnects) {
  core::runtime::Options one_thread;
  one_thread.max_blocking_threads = 1;
  core::runtime::Runtime runtime(one_thread);
  auto ctx = context();
  ctx.runtime = &runtime;
  start(std::move(ctx));
  server_->clear_requests();
  server_->add_fault({{"path", "/api/users/profile/*"}, {"latency_ms", 800}});
  const auto profile_requests = [&] {
    int n = 0;
    for (const auto& r : server_->requests())
      n += r.at("path").get<std::string>().starts_with("/api/users/profile/");
    return n;
  };
  {
    auto link = welcomed();
    for (std::uint64_t id = 1; id <= 6; ++id)
      ASSERT_TRUE(link.send(cm::GetProfile{id, "missing-" + std::to_string(id)}));
    ASSERT_TRUE(link.send(cm::Ping{}));
    ASSERT_TRUE(link.next_as<sm::Pong>());  // all six dispatched
    // The first runs (the backend holds it), the others wait for the one thread.
    ASSERT_TRUE(halvotest::eventually([&] { return profile_requests() == 1; }));
  }
  // Once the running one has ended, the connection's reader and writer are gone.
  ASSERT_TRUE(halvotest::eventually([&] { return server_handle_->state->welcomed_count() == 0; }));
  EXPECT_EQ(profile_requests(), 1);
  server_->clear_faults();
}

// Invitations of one connection: one friend-list request for equal ones in flight, eight at
// most at once, no thread per line.
TEST_F(SdkServerTest, InvitesInFlightAreSharedAndBoundedPerConnection) {
  start();
  server_->clear_requests();
  // Every invitation must reach the server while the first lists are still on their way: long
  // enough for the sanitizer build on a loaded machine.
  server_->add_fault({{"path", "/api/friends"}, {"latency_ms", 2000}});
  const std::size_t threads_before = thread_count();
  const auto lists = [&] {
    int n = 0;
    for (const auto& r : server_->requests())
      n += r.at("method") == "GET" && r.at("path") == "/api/friends";
    return n;
  };
  std::size_t threads_during = 0;
  {
    auto link = welcomed();
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(link.send(cm::InviteFriend{kBrunoId}));
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(link.send(cm::InviteFriend{"friend-" + std::to_string(i)}));
    ASSERT_TRUE(link.send(cm::Ping{}));
    ASSERT_TRUE(link.next_as<sm::Pong>());
    threads_during = thread_count();
    // The game stays until its invitations have gone out.
    ASSERT_TRUE(halvotest::eventually([&] { return lists() >= 8; }));
  }
  ASSERT_TRUE(halvotest::eventually([&] { return server_handle_->state->welcomed_count() == 0; }));
  EXPECT_EQ(lists(), 8);
  RecordProperty("threads_during", std::to_string(threads_during));
  EXPECT_LE(threads_during, threads_before + 2 + 8 + 8);
  server_->clear_faults();
}

// The requests the devserver received with this method and a path that starts with `prefix`.
int backend_requests(const halvotest::DevServer& server, std::string_view method,
                     std::string_view prefix) {
  int n = 0;
  for (const auto& r : server.requests())
    n += r.at("method") == method && r.at("path").get<std::string>().starts_with(prefix);
  return n;
}

// Friends lists and chat histories run off the connection's reader: while the backend holds
// them the reader goes on (a ping is answered), and the equal ones in flight share one backend
// request; past the connection's bound of waiting requests the rest are refused at once.
TEST_F(SdkServerTest, FriendsAndHistoryFloodsShareOneBackendRequestAndNeverBlockTheReader) {
  start();
  auto link = welcomed();
  server_->clear_requests();
  const std::string history_path = std::string("/api/chat/") + kBrunoId;
  server_->add_fault({{"path", "/api/friends"}, {"method", "GET"}, {"hold", true}});
  server_->add_fault({{"path", history_path}, {"method", "GET"}, {"hold", true}});
  // A reader that waited for the backend would answer the ping only after the held answers:
  // they are let go after a while, so that such a reader fails the test instead of hanging it.
  std::mutex mutex;
  std::condition_variable ponged;
  bool pong = false;
  std::thread release([&] {
    std::unique_lock lock(mutex);
    if (!ponged.wait_for(lock, 30s, [&] { return pong; })) server_->clear_faults();
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() { t.join(); }
  } joiner{release};
  const std::size_t threads_before = thread_count();

#if defined(__SANITIZE_ADDRESS__)
  // Read ten times slower there: the held answers would meet the chat client's time-out before
  // the reader reached the ping. A thousand pairs are still far past the bound of waiting jobs.
  constexpr std::uint64_t kPairs = 1'000;
#else
  constexpr std::uint64_t kPairs = 10'000;
#endif
  std::string flood;
  for (std::uint64_t i = 0; i < kPairs; ++i) {
    flood += halvo_sdk::write_client_message(cm::GetFriends{2 * i}).value();
    flood += halvo_sdk::write_client_message(cm::GetChatHistory{2 * i + 1, kBrunoId}).value();
  }
  ASSERT_TRUE(link.send_bytes(flood));
  ASSERT_TRUE(link.send(cm::Ping{}));
  std::vector<bool> answered(2 * kPairs, false);
  std::size_t busy = 0;
  const auto take = [&](const halvo_sdk::ServerMessage& m) {
    std::optional<std::uint64_t> id;
    if (auto* f = std::get_if<sm::Friends>(&m)) {
      id = f->request_id;
      EXPECT_EQ(*id % 2, 0u);
      EXPECT_FALSE(f->friends.empty());
    } else if (auto* h = std::get_if<sm::ChatHistory>(&m)) {
      id = h->request_id;
      EXPECT_EQ(*id % 2, 1u);
      EXPECT_EQ(h->user_id, kBrunoId);
    } else if (auto* e = std::get_if<sm::Error>(&m)) {
      id = e->request_id;
      EXPECT_EQ(e->message, sdk::kBusy);
      ++busy;
    }
    if (!id || *id >= answered.size() || answered[*id]) {
      ADD_FAILURE() << "unexpected: " << halvo_sdk::write_server_message(m).value_or("?");
      return false;
    }
    answered[*id] = true;
    return true;
  };
  // Before the ping's answer only refusals come: nothing has come back from the backend.
  for (;;) {
    auto m = link.next();
    ASSERT_TRUE(m);
    if (std::holds_alternative<sm::Pong>(*m)) break;
    ASSERT_TRUE(std::holds_alternative<sm::Error>(*m))
        << "an answer came before the ping's: the reader waited for the backend";
    ASSERT_TRUE(take(*m));
  }
  {
    std::lock_guard lock(mutex);
    pong = true;
  }
  ponged.notify_all();
  const std::size_t threads_during = thread_count();
  ASSERT_TRUE(halvotest::eventually([&] {
    return backend_requests(*server_, "GET", "/api/friends") == 1 &&
           backend_requests(*server_, "GET", history_path) == 1;
  }));
  server_->clear_faults();
  for (std::size_t got = busy; got < answered.size(); ++got) {
    auto m = link.next();
    ASSERT_TRUE(m);
    ASSERT_TRUE(take(*m));
  }
  EXPECT_EQ(busy, answered.size() - sdk::kMaxWaitingRequestsPerConnection);
  // Every request was answered: the two held ones went to the backend, and nothing else did.
  EXPECT_EQ(backend_requests(*server_, "GET", "/api/friends"), 1);
  EXPECT_EQ(backend_requests(*server_, "GET", history_path), 1);
  RecordProperty("threads_before", std::to_string(threads_before));
  RecordProperty("threads_during", std::to_string(threads_during));
  // The reader and writer, the two jobs and a few the runtime may add.
  EXPECT_LE(threads_during, threads_before + 2 + 2 + 8);
}

// A flood of chat messages: a few a second go to the backend and reach the friend; the rest are
// refused with their own error and sent nowhere.
TEST_F(SdkServerTest, ChatFloodsSendAFewMessagesASecondAndRefuseTheRestUndelivered) {
  halvotest::NotificationSink bruno_sink;
  auto bruno =
      core::presence::start(runtime_, server_->base_url(), server_->login("bruno", "bruno123"),
                            "online", bruno_sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return bruno.connected(); }));
  start();
  halvotest::LogCapture log;
  auto link = welcomed();
  server_->clear_requests();
  const std::string chat_path = std::string("/api/chat/") + kBrunoId;
  constexpr std::uint64_t kFlood = 20'000;
  const auto began = std::chrono::steady_clock::now();
  std::string flood;
  for (std::uint64_t id = 1; id <= kFlood; ++id)
    flood += halvo_sdk::write_client_message(cm::SendChat{id, kBrunoId, "oi " + std::to_string(id)})
                 .value();
  ASSERT_TRUE(link.send_bytes(flood));
  std::size_t sent = 0;
  std::size_t refused = 0;
  std::vector<std::string> sent_texts;
  for (std::uint64_t n = 0; n < kFlood; ++n) {
    auto m = link.next();
    ASSERT_TRUE(m);
    if (auto* s = std::get_if<sm::ChatSent>(&*m)) {
      EXPECT_EQ(s->message.content, "oi " + std::to_string(s->request_id));
      sent_texts.push_back(s->message.content);
      ++sent;
    } else if (auto* e = std::get_if<sm::Error>(&*m)) {
      // Past the messages of a second, or past the jobs in flight if the backend is slow.
      EXPECT_TRUE(e->message == sdk::kChatTooFast || e->message == sdk::kBusy) << e->message;
      ++refused;
    } else {
      FAIL() << halvo_sdk::write_server_message(*m).value_or("?");
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  RecordProperty("sent", std::to_string(sent));
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_GE(sent, 1u);
  EXPECT_LE(sent, sdk::kMaxChatSendsPerSecond * (static_cast<std::size_t>(seconds) + 1));
  EXPECT_EQ(sent + refused, kFlood);
  // Every answer has come: the backend stored exactly the messages answered as sent, and the
  // friend gets exactly those.
  EXPECT_EQ(backend_requests(*server_, "POST", chat_path), static_cast<int>(sent));
  ASSERT_TRUE(halvotest::eventually(
      [&] { return bruno_sink.count<core::presence::incoming::DirectMessage>() == sent; }));
  // Sent one at a time: stored, answered and delivered in the order the game sent them.
  EXPECT_TRUE(
      std::is_sorted(sent_texts.begin(), sent_texts.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
      }));
  for (const auto& text : sent_texts) {
    auto delivered = bruno_sink.wait_for<core::presence::incoming::DirectMessage>(0ms);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->content, text);
  }
  // One refusal line when the flood starts, then one count a repeat interval while it lasts.
  const auto intervals = static_cast<int>(
      seconds / std::chrono::duration<double>(core::logging::RepeatLimiter::kInterval).count());
  EXPECT_LE(log.count(std::string(sdk::kChatTooFastLog)), 2 + intervals);
  // The bound is a second's: once it has passed, a message is sent again.
  std::uint64_t id = kFlood;
  EXPECT_TRUE(halvotest::eventually([&] {
    if (!link.send(cm::SendChat{++id, kBrunoId, "de novo"})) return false;
    auto m = link.next();
    return m && std::holds_alternative<sm::ChatSent>(*m);
  }));
}

// Behind a message the backend holds, a few wait to go out in their order; the rest are refused
// at once.
TEST_F(SdkServerTest, ChatSendsWaitingBehindASlowOneAreBounded) {
  auto ctx = context();
  ctx.max_chat_sends_per_second = 1'000;
  start(std::move(ctx));
  auto link = welcomed();
  server_->clear_requests();
  const std::string chat_path = std::string("/api/chat/") + kBrunoId;
  server_->add_fault({{"path", chat_path}, {"method", "POST"}, {"hold", true}});
  ASSERT_TRUE(link.send(cm::SendChat{1, kBrunoId, "oi 1"}));
  ASSERT_TRUE(
      halvotest::eventually([&] { return backend_requests(*server_, "POST", chat_path) == 1; }));
  for (std::uint64_t id = 2; id <= 100; ++id)
    ASSERT_TRUE(link.send(cm::SendChat{id, kBrunoId, "oi " + std::to_string(id)}));
  ASSERT_TRUE(link.send(cm::Ping{}));
  std::size_t busy = 0;
  for (;;) {
    auto m = link.next();
    ASSERT_TRUE(m);
    if (std::holds_alternative<sm::Pong>(*m)) break;
    auto* e = std::get_if<sm::Error>(&*m);
    ASSERT_TRUE(e) << halvo_sdk::write_server_message(*m).value_or("?");
    EXPECT_EQ(e->message, sdk::kBusy);
    ++busy;
  }
  EXPECT_EQ(busy, 99 - sdk::kMaxQueuedChatSends);
  server_->clear_faults();
  for (std::uint64_t id = 1; id <= 1 + sdk::kMaxQueuedChatSends; ++id) {
    auto sent = link.next_as<sm::ChatSent>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->request_id, id);
  }
  EXPECT_EQ(backend_requests(*server_, "POST", chat_path),
            static_cast<int>(1 + sdk::kMaxQueuedChatSends));
}

// Rich presence: the latest text is stored at once and published off the connection's thread,
// once at a time; what comes while a publish runs is published once more after it.
TEST_F(SdkServerTest, RichPresenceFloodsPublishTheLatestTextOnceMore) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int publishes = 0;
  std::vector<std::optional<std::string>> published;
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  ctx.host = host;
  host->sync = [&] {
    std::unique_lock lock(mutex);
    ++publishes;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    published.push_back(
        state_->with([](AppStateData& d) { return d.running_game->rich_presence; }));
  };
  start(std::move(ctx));
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::SetRichPresence{"Fase 0"}));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return publishes == 1; }));
  }
  for (int i = 1; i <= 10'000; ++i)
    ASSERT_TRUE(link.send(cm::SetRichPresence{"Fase " + std::to_string(i)}));
  ASSERT_TRUE(link.send(cm::Ping{}));
  ASSERT_TRUE(link.next_as<sm::Pong>());
  EXPECT_EQ(state_->with([](AppStateData& d) { return d.running_game->rich_presence; }),
            std::optional<std::string>("Fase 10000"));
  {
    std::unique_lock lock(mutex);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(halvotest::eventually([&] {
    std::lock_guard lock(mutex);
    return published.size() == 2;
  }));
  // The same text again publishes nothing.
  ASSERT_TRUE(link.send(cm::SetRichPresence{"Fase 10000"}));
  ASSERT_TRUE(link.send(cm::Ping{}));
  ASSERT_TRUE(link.next_as<sm::Pong>());
  std::lock_guard lock(mutex);
  EXPECT_EQ(publishes, 2);
  EXPECT_EQ(published.back(), std::optional<std::string>("Fase 10000"));
}

TEST_F(SdkServerTest, ChatHistoryAndSendingWithTheTextLimits) {
  start();
  auto link = welcomed();
  std::string multi_byte;
  for (int i = 0; i < 2000; ++i) multi_byte += "é";
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> sent;  // none: refused
  };
  const std::vector<Case> cases = {
      {"blank", " \t\n ", std::nullopt},
      {"2,001 characters", std::string(2001, 'x'), std::nullopt},
      {"2,000 multi-byte characters", multi_byte, multi_byte},
      {"trimmed", "  até logo  ", "até logo"},
  };
  server_->clear_requests();
  std::uint64_t id = 10;
  int sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(link.send(cm::SendChat{++id, kBrunoId, c.content}));
    auto reply = link.next();
    ASSERT_TRUE(reply);
    if (!c.sent) {
      EXPECT_EQ(*reply, halvo_sdk::ServerMessage(sm::Error{id, "mensagem vazia ou longa demais"}));
      continue;
    }
    ++sent;
    ASSERT_TRUE(std::holds_alternative<sm::ChatSent>(*reply))
        << halvo_sdk::write_server_message(*reply).value_or("?");
    const auto& m = std::get<sm::ChatSent>(*reply);
    EXPECT_EQ(m.request_id, id);
    EXPECT_EQ(m.message.content, *c.sent);
    EXPECT_EQ(m.message.recipient_id, kBrunoId);
  }
  int posted = 0;
  for (const auto& r : server_->requests())
    posted += r.at("method") == "POST" && r.at("path").get<std::string>().starts_with("/api/chat");
  EXPECT_EQ(posted, sent);

  ASSERT_TRUE(link.send(cm::GetChatHistory{20, kBrunoId}));
  auto history = link.next_as<sm::ChatHistory>();
  ASSERT_TRUE(history);
  EXPECT_EQ(history->user_id, kBrunoId);
  ASSERT_FALSE(history->messages.empty());
  EXPECT_EQ(history->messages.back().content, "até logo");
  EXPECT_TRUE(history->messages.back().is_me);
}

// ---- texts from the backend and from other users -------------------------------------------

// 1 MiB without spaces, of two-byte characters: a cut between a character's bytes shows.
const std::string& huge_text() {
  static const std::string text = [] {
    std::string t;
    t.reserve(1u << 20);
    while (t.size() < (1u << 20)) t += "é";
    return t;
  }();
  return text;
}
// The first `characters` characters of huge_text().
std::string huge_prefix(std::size_t characters) { return huge_text().substr(0, 2 * characters); }

// Bruno's display name and rich presence in the devserver's data are huge_text().
class SdkServerLongTextsTest : public SdkServerTest {
 protected:
  static void SetUpTestSuite() {
    data_ = new halvotest::TempDir();
    const std::filesystem::path data = data_->path() / "data";
    std::filesystem::copy(halvotest::demo_data_dir(), data,
                          std::filesystem::copy_options::recursive);
    auto users = nlohmann::json::parse(halvotest::read_file(data / "users.json"));
    for (auto& user : users)
      if (user["id"] == kBrunoId) {
        user["display_name"] = huge_text();
        user["rich_presence"] = huge_text();
      }
    halvotest::write_file(data / "users.json", users.dump());
    // An achievement of Nebula Drift whose texts are near the stats answer's cap, and a held
    // achievement and a statistic of alice with such names.
    auto achievements = nlohmann::json::parse(halvotest::read_file(data / "achievements.json"));
    achievements["games"]["nebula-drift"].push_back({{"api_name", "vast_void"},
                                                     {"display_name", achievement_text()},
                                                     {"description", achievement_text()},
                                                     {"icon", huge_prefix(50'000)},
                                                     {"icon_locked", ""},
                                                     {"global_percent", 1.0}});
    achievements["unlocked"][kAliceId]["nebula-drift"][achievement_text()] = "2025-01-01T00:00:00Z";
    achievements["stats"][kAliceId]["nebula-drift"][achievement_text()] = 3;
    halvotest::write_file(data / "achievements.json", achievements.dump());
    halvotest::DevServerOptions options;
    options.data_dir = data;
    start_devserver(std::move(options));
  }
  static void TearDownTestSuite() {
    SdkServerTest::TearDownTestSuite();
    delete data_;
    data_ = nullptr;
  }
  // 400 KiB of two-byte characters: two of them and an icon's address still fit the 1 MiB the
  // launcher reads of a stats answer.
  static std::string achievement_text() { return huge_prefix(200'000); }
  inline static halvotest::TempDir* data_ = nullptr;
};

// What the game gets from the backend and from other users is cut to the bound the launcher's
// own windows keep for it: the friends list, a chat history and a sent message as the backend
// answers them, and the pushes of another user's message, presence and invitation.
TEST_F(SdkServerLongTextsTest, TextsFromTheBackendAndOtherUsersReachTheGameCut) {
  namespace bounds = ui::text_bounds;
  using nlohmann::json;
  const std::string& huge = huge_text();
  start();
  auto link = welcomed();

  ASSERT_TRUE(link.send(cm::GetFriends{1}));
  auto friends = link.next_as<sm::Friends>();
  ASSERT_TRUE(friends);
  auto bruno = std::find_if(friends->friends.begin(), friends->friends.end(),
                            [](const auto& f) { return f.user_id == kBrunoId; });
  ASSERT_NE(bruno, friends->friends.end());
  EXPECT_EQ(bruno->username, "bruno");
  EXPECT_EQ(bruno->display_name, huge_prefix(bounds::kName));
  EXPECT_EQ(bruno->rich_presence, huge_prefix(bounds::kRichPresence));

  const std::string chat_path = std::string("/api/chat/") + kBrunoId;
  const json from_bruno = {{"id", "m-long"},
                           {"sender_id", kBrunoId},
                           {"sender_username", "bruno"},
                           {"sender_display_name", huge},
                           {"sender_avatar_letter", "B"},
                           {"recipient_id", kAliceId},
                           {"content", huge},
                           {"is_me", false},
                           {"created_at", "2026-01-01T10:00:00Z"}};
  server_->add_fault({{"path", chat_path},
                      {"method", "GET"},
                      {"times", 1},
                      {"body", json::array({from_bruno}).dump()}});
  ASSERT_TRUE(link.send(cm::GetChatHistory{2, kBrunoId}));
  auto history = link.next_as<sm::ChatHistory>();
  ASSERT_TRUE(history);
  ASSERT_EQ(history->messages.size(), 1u);
  EXPECT_EQ(history->messages[0],
            (halvo_sdk::SdkChatMessage{"m-long", kBrunoId, huge_prefix(bounds::kName), kAliceId,
                                       huge_prefix(bounds::kChatMessage), false,
                                       "2026-01-01T10:00:00Z"}));

  // The stored message as the backend answers a send, within that answer's cap.
  json stored = from_bruno;
  stored["id"] = "m-sent";
  stored["sender_id"] = kAliceId;
  stored["sender_display_name"] = "Alice Ramos";
  stored["recipient_id"] = kBrunoId;
  stored["content"] = huge.substr(0, 200u << 10);
  stored["is_me"] = true;
  server_->add_fault({{"path", chat_path},
                      {"method", "POST"},
                      {"times", 1},
                      {"status", 201},
                      {"body", stored.dump()}});
  ASSERT_TRUE(link.send(cm::SendChat{3, kBrunoId, "oi"}));
  auto sent = link.next_as<sm::ChatSent>();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->message.content, huge_prefix(bounds::kChatMessage));

  namespace in = core::presence::incoming;
  auto& state = *server_handle_->state;
  ASSERT_TRUE(halvotest::eventually([&] { return state.connection_count() == 1; }));
  sdk::forward_presence_event(
      state, in::DirectMessage{"m-push", kBrunoId, "bruno", huge, "B", kAliceId, huge, "t1"});
  sdk::forward_presence_event(
      state, in::PresenceUpdate{kBrunoId, "bruno", "in_game", "pixel-harvest", huge});
  sdk::forward_presence_event(state,
                              in::GameInvite{kBrunoId, huge, "pixel-harvest", huge, "p2p:x", "t2"});
  const std::vector<halvo_sdk::ServerMessage> expected = {
      sm::ChatReceived{{"m-push", kBrunoId, huge_prefix(bounds::kName), kAliceId,
                        huge_prefix(bounds::kChatMessage), false, "t1"}},
      sm::FriendPresence{kBrunoId, "in_game", "pixel-harvest", huge_prefix(bounds::kRichPresence)},
      sm::GameInvite{huge_prefix(bounds::kName), "pixel-harvest", huge_prefix(bounds::kGameName),
                     "p2p:x"}};
  for (const auto& want : expected) {
    auto got = link.next();
    ASSERT_TRUE(got) << "a line the game cannot read";
    EXPECT_EQ(*got, want);
  }
}

// The stats answers carry the backend's achievement definitions and the player's stored names:
// they reach the game cut like every other text from the backend, and the connection still
// answers.
TEST_F(SdkServerLongTextsTest, StatsAnswersReachTheGameCut) {
  namespace bounds = ui::text_bounds;
  auto ctx = context();
  main::set_sdk_stats_jobs(ctx, runtime_, nullptr);
  start(std::move(ctx));
  auto link = welcomed();

  ASSERT_TRUE(link.send(cm::RequestStats{1}));
  auto stats = link.next_as<sm::Stats>();
  ASSERT_TRUE(stats) << "a line the game cannot read";
  EXPECT_EQ(stats->stats,
            (std::map<std::string, double>{
                {"flight_hours", 7.5}, {huge_prefix(bounds::kKey), 3}, {"systems_visited", 12}}));
  auto held = stats->achievements;
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held,
            (std::vector<std::string>{"first_flight", "star_hopper", huge_prefix(bounds::kKey)}));

  ASSERT_TRUE(link.send(cm::StoreStats{2, {"vast_void"}, {}}));
  const halvo_sdk::SdkAchievement cut{
      "vast_void", huge_prefix(bounds::kName), huge_prefix(bounds::kNoticeText),
      bounds::cut(server_->base_url() + "/api/achievement-icons/" + huge_prefix(50'000),
                  bounds::kUrl)};
  const std::vector<halvo_sdk::ServerMessage> expected = {sm::AchievementUnlocked{cut},
                                                          sm::StatsStored{2, {cut}}};
  for (const auto& want : expected) {
    auto got = link.next();
    ASSERT_TRUE(got) << "a line the game cannot read";
    EXPECT_EQ(*got, want);
  }
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());
}

// A history longer than one line can carry keeps its newest messages in order, and the game's
// connection stays served.
TEST_F(SdkServerTest, AHistoryPastOneLineKeepsItsNewestMessages) {
  using nlohmann::json;
  start();
  auto link = welcomed();
  json messages = json::array();
  for (int i = 0; i < 60; ++i)
    messages.push_back({{"id", "m" + std::to_string(i)},
                        {"sender_id", kBrunoId},
                        {"sender_username", "bruno"},
                        {"sender_display_name", "Bruno"},
                        {"sender_avatar_letter", "B"},
                        {"recipient_id", kAliceId},
                        {"content", huge_prefix(ui::text_bounds::kChatMessage)},
                        {"is_me", false},
                        {"created_at", "2026-01-01T10:00:00Z"}});
  server_->add_fault({{"path", std::string("/api/chat/") + kBrunoId},
                      {"method", "GET"},
                      {"times", 1},
                      {"body", messages.dump()}});
  ASSERT_TRUE(link.send(cm::GetChatHistory{7, kBrunoId}));
  auto history = link.next_as<sm::ChatHistory>();
  ASSERT_TRUE(history) << "a line the game cannot read";
  ASSERT_FALSE(history->messages.empty());
  ASSERT_LT(history->messages.size(), 60u);
  // The newest ones, in order, as many as one line holds.
  const std::size_t first = 60 - history->messages.size();
  for (std::size_t i = 0; i < history->messages.size(); ++i)
    EXPECT_EQ(history->messages[i].id, "m" + std::to_string(first + i));
  auto line = halvo_sdk::write_server_message(*history);
  ASSERT_TRUE(line);
  EXPECT_LE(line->size(), halvo_sdk::kMaxLineBytes);
  sm::ChatHistory one_more = *history;
  one_more.messages.insert(one_more.messages.begin(), one_more.messages.front());
  EXPECT_GT(halvo_sdk::write_server_message(one_more)->size(), halvo_sdk::kMaxLineBytes);
  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());
}

// Alice has 300 more friends in the devserver's data, each with a name and a rich presence at
// their bounds: her friends list and her profile's friends pass one line many times over.
class SdkServerManyFriendsTest : public SdkServerTest {
 protected:
  static constexpr int kMoreFriends = 300;
  static void SetUpTestSuite() {
    using nlohmann::json;
    data_ = new halvotest::TempDir();
    const std::filesystem::path data = data_->path() / "data";
    std::filesystem::copy(halvotest::demo_data_dir(), data,
                          std::filesystem::copy_options::recursive);
    auto users = json::parse(halvotest::read_file(data / "users.json"));
    auto friendships = json::parse(halvotest::read_file(data / "friends.json"));
    json model;
    for (const auto& user : users)
      if (user["id"] == kBrunoId) model = user;
    for (int i = 0; i < kMoreFriends; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "f0000000-0000-4000-8000-%012d", i);
      json user = model;
      user["id"] = id;
      user["account_id"] = 5000 + i;
      user["username"] = "amigo" + std::to_string(1000 + i);
      user["email"] = user["username"].get<std::string>() + "@halvo.test";
      user["display_name"] = huge_prefix(ui::text_bounds::kName);
      user["rich_presence"] = huge_prefix(ui::text_bounds::kRichPresence);
      user.erase("avatar");
      users.push_back(std::move(user));
      friendships.push_back({{"requester_id", kAliceId},
                             {"addressee_id", id},
                             {"status", "accepted"},
                             {"since", "2025-06-01T12:00:00Z"}});
    }
    halvotest::write_file(data / "users.json", users.dump());
    halvotest::write_file(data / "friends.json", friendships.dump());
    halvotest::DevServerOptions options;
    options.data_dir = data;
    start_devserver(std::move(options));
  }
  static void TearDownTestSuite() {
    SdkServerTest::TearDownTestSuite();
    delete data_;
    data_ = nullptr;
  }
  // The backend's answer to alice at `path`.
  static nlohmann::json alice_get(const std::string& path) {
    auto reply = server_->call("GET", path, "", {"Authorization: Bearer " + *alice_token_});
    EXPECT_EQ(reply.status, 200) << reply.error;
    return nlohmann::json::parse(reply.body);
  }
  inline static halvotest::TempDir* data_ = nullptr;
};

// The line a message takes.
std::size_t line_size(const halvo_sdk::ServerMessage& m) {
  return halvo_sdk::write_server_message(m).value().size();
}

// A friend as the game gets it from the backend's record.
halvo_sdk::SdkFriend sdk_friend_of(const nlohmann::json& f, const std::string& friendship) {
  const auto text = [&](const char* key) -> std::optional<std::string> {
    if (f[key].is_null()) return std::nullopt;
    return f[key].get<std::string>();
  };
  return {f["user_id"], f["username"],           f["display_name"],
          f["status"],  text("current_game_id"), text("rich_presence"),
          friendship};
}

// A friends list and a profile's friends that pass one line reach the game within one line,
// holding their first entries in the backend's order, as many as fit (one more would not); the
// cut is logged once a reply, and the connection goes on answering.
TEST_F(SdkServerManyFriendsTest, ListsPastOneLineKeepTheirFirstEntriesThatFit) {
  start();
  auto link = welcomed();
  halvotest::LogCapture log;

  const auto listed = alice_get("/api/friends");
  ASSERT_GT(listed.size(), static_cast<std::size_t>(kMoreFriends));
  ASSERT_TRUE(link.send(cm::GetFriends{1}));
  auto friends = link.next_as<sm::Friends>();
  ASSERT_TRUE(friends) << "a line the game cannot read";
  const std::size_t kept = friends->friends.size();
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, listed.size());
  for (std::size_t i = 0; i < kept; ++i)
    EXPECT_EQ(friends->friends[i], sdk_friend_of(listed[i], listed[i]["friendship_status"])) << i;
  EXPECT_LE(line_size(*friends), halvo_sdk::kMaxLineBytes);
  sm::Friends one_more = *friends;
  one_more.friends.push_back(sdk_friend_of(listed[kept], listed[kept]["friendship_status"]));
  EXPECT_GT(line_size(one_more), halvo_sdk::kMaxLineBytes);

  const auto own = alice_get(std::string("/api/users/profile/") + kAliceId);
  const auto& all = own["friends"];
  ASSERT_TRUE(link.send(cm::GetProfile{2, kAliceId}));
  auto profile = link.next_as<sm::Profile>();
  ASSERT_TRUE(profile) << "a line the game cannot read";
  const auto& shown = profile->profile.friends;
  ASSERT_GT(shown.size(), 0u);
  ASSERT_LT(shown.size(), all.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], sdk_friend_of(all[i], "accepted")) << i;
  EXPECT_EQ(profile->profile.friends_count, all.size());
  EXPECT_EQ(profile->profile.comments.size(), std::min(own["comments"].size(), shown.size()));
  EXPECT_LE(line_size(*profile), halvo_sdk::kMaxLineBytes);
  sm::Profile one_more_friend = *profile;
  one_more_friend.profile.friends.push_back(sdk_friend_of(all[shown.size()], "accepted"));
  EXPECT_GT(line_size(one_more_friend), halvo_sdk::kMaxLineBytes);

  ASSERT_TRUE(link.send(cm::Ping{}));
  EXPECT_TRUE(link.next_as<sm::Pong>());
  // One line a reply, with its counts.
  const std::string cut = std::string(sdk::kListCutLog) + " game_id=\"nebula-drift\"";
  const std::string text = log.text();
  EXPECT_EQ(log.count(std::string(sdk::kListCutLog)), 2) << text;
  EXPECT_EQ(log.count(cut + " reply=\"friends\" kept=" + std::to_string(kept) +
                      " total=" + std::to_string(listed.size())),
            1)
      << text;
  EXPECT_EQ(log.count(cut + " reply=\"profile\" kept=" +
                      std::to_string(shown.size() + profile->profile.comments.size()) +
                      " total=" + std::to_string(all.size() + own["comments"].size())),
            1)
      << text;
}

TEST_F(SdkServerTest, RichPresenceIsStoredAndPublishedAsTheEffectivePresence) {
  auto& sink = sink_;
  auto handle = alice_presence(sink);
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  host->handle = handle;
  ctx.host = host;
  start(std::move(ctx));
  auto link = welcomed();
  const std::string long_text(200, 'r');
  struct Case {
    const char* name;
    std::string persona;
    std::optional<std::string> text;
    std::optional<std::string> stored;
    core::presence::outgoing::SetPresence published;
  };
  const std::vector<Case> cases = {
      {"200 characters keep 128",
       "online",
       long_text,
       std::string(128, 'r'),
       {"in_game", kGame, std::nullopt, std::string(128, 'r')}},
      {"absent text clears",
       "online",
       std::nullopt,
       std::nullopt,
       {"in_game", kGame, std::nullopt, "Jogando Nebula Drift"}},
      {"invisible stays invisible",
       "invisible",
       "Fase 3",
       "Fase 3",
       {"invisible", std::nullopt, std::nullopt, std::nullopt}},
      {"away is kept",
       "away",
       "Fase 4",
       "Fase 4",
       {"in_game", kGame, std::nullopt, "Jogando Nebula Drift (Ausente)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_->with([&](AppStateData& d) { d.config.persona_status = c.persona; });
    ASSERT_TRUE(link.send(cm::SetRichPresence{c.text}));
    ASSERT_TRUE(link.send(cm::Ping{}));
    ASSERT_TRUE(link.next_as<sm::Pong>());
    EXPECT_EQ(state_->with([](AppStateData& d) { return d.running_game->rich_presence; }),
              c.stored);
    // Published off the connection's thread, once the change is stored.
    EXPECT_TRUE(halvotest::eventually([&] {
      const auto last = handle.last_presence();
      return last.status == c.published.status && last.game_id == c.published.game_id &&
             last.rich_presence == c.published.rich_presence;
    }));
  }
}

TEST_F(SdkServerTest, HostingAddressesUpTo64BytesAreHandedOn) {
  std::vector<std::pair<std::string, std::string>> hosted;
  std::mutex mutex;
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  ctx.host = host;
  host->hosting = [&](const std::string& game, const std::string& address) {
    std::lock_guard lock(mutex);
    hosted.emplace_back(game, address);
  };
  start(std::move(ctx));
  auto link = welcomed();
  const std::string at_64 = "127.0.0.1:" + std::string(54, '7');
  ASSERT_EQ(at_64.size(), 64u);
  ASSERT_TRUE(link.send(cm::Hosting{at_64 + "7"}));
  ASSERT_TRUE(link.send(cm::Hosting{at_64}));
  ASSERT_TRUE(link.send(cm::OverlayState{true}));
  ASSERT_TRUE(link.send(cm::Ping{}));
  ASSERT_TRUE(link.next_as<sm::Pong>());
  std::lock_guard lock(mutex);
  EXPECT_EQ(hosted, (std::vector<std::pair<std::string, std::string>>{{kGame, at_64}}));
}

TEST_F(SdkServerTest, OverlayHostIsStartedOnceWithItsEnvironmentAndEndedWithTheSession) {
  halvotest::TempDir dir;
  const auto env_file = dir / "env";
  auto ctx = context();
  ctx.overlay_program = "/bin/sh";
  ctx.overlay_args = {"-c", "env > '" + env_file.string() + "'; exec sleep 600"};
  start(std::move(ctx));
  halvotest::LogCapture log;
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::OpenOverlayUi{1}));
  auto first = link.next_as<sm::OverlayUi>();
  ASSERT_TRUE(first);
  ASSERT_TRUE(link.send(cm::OpenOverlayUi{2}));
  auto second = link.next_as<sm::OverlayUi>();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->request_id, 2u);
  EXPECT_EQ(first->endpoint, second->endpoint);
  EXPECT_EQ(first->token, second->token);
  EXPECT_TRUE(first->endpoint.starts_with("halvolauncher-ui-"));
  EXPECT_EQ(first->endpoint.size(), std::string("halvolauncher-ui-").size() + 16);
  EXPECT_EQ(first->token.size(), 64u);
  EXPECT_EQ(first->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(log.count(std::string(sdk::kOverlayStartedLog)), 1);

  ASSERT_TRUE(halvotest::eventually([&] {
    std::ifstream in(env_file);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.find("HALVO_UI_TOKEN=") != std::string::npos;
  }));
  std::ifstream in(env_file);
  std::string env((std::istreambuf_iterator<char>(in)), {});
  for (const std::string& pair :
       {"HALVO_SDK_ENDPOINT=" + std::string(kEndpoint), "HALVO_LAUNCHER_IPC_TOKEN=" + kToken,
        "HALVO_GAME_ID=" + std::string(kGame), "HALVO_UI_ENDPOINT=" + first->endpoint,
        "HALVO_UI_TOKEN=" + first->token})
    EXPECT_NE(env.find(pair + "\n"), std::string::npos) << pair;

  auto host = server_handle_->state->overlay()->process;
  const int pid = host->pid();
  sdk::end_game_session(server_handle_);
  EXPECT_FALSE(server_handle_->state->overlay());
  EXPECT_EQ(server_handle_->state->connection_count(), 0u);
  EXPECT_TRUE(host->wait_for(0ms));  // ended and reaped
  EXPECT_NE(::kill(pid, 0), 0);
}

// The signed-in account changes while Alice's game runs (Bruno signs in, or nobody): the game's
// connections, old and new, stay Alice's, but her overlay host ends with her account and no new
// one starts until she is the signed-in account again; the game's own connection goes on.
TEST_F(SdkServerTest, TheOverlayHostEndsWithTheAccountAndTheGameStaysWithItsOwn) {
  auto ctx = context();
  ctx.overlay_program = "/bin/sh";
  ctx.overlay_args = {"-c", "exec sleep 600"};
  start(std::move(ctx));
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::OpenOverlayUi{1}));
  ASSERT_TRUE(link.next_as<sm::OverlayUi>());
  auto host = server_handle_->state->overlay()->process;
  const int pid = host->pid();

  const auto alice = state_->with([](AppStateData& d) { return d.config; });
  core::auth::AuthUserInfo bruno;
  bruno.id = kBrunoId;
  bruno.username = "bruno";
  struct Case {
    const char* name;
    std::optional<std::string> token;
    std::optional<core::auth::AuthUserInfo> user;
  } cases[] = {{"bruno signed in", server_->login("bruno", "bruno123"), bruno},
               {"signed out", std::nullopt, std::nullopt}};
  std::uint64_t request = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_->with([&](AppStateData& d) {
      d.config.auth_token = c.token;
      d.config.auth_user = c.user;
    });
    sdk::end_overlay_host(server_handle_);
    EXPECT_FALSE(server_handle_->state->overlay());
    EXPECT_TRUE(host->wait_for(0ms));  // ended and reaped
    EXPECT_NE(::kill(pid, 0), 0);
    ASSERT_TRUE(link.send(cm::Ping{}));
    EXPECT_TRUE(link.next_as<sm::Pong>());
    ASSERT_TRUE(link.send(cm::OpenOverlayUi{request}));
    auto refused = link.next_as<sm::Error>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, (sm::Error{request, std::string(sdk::kOverlayPrefix) +
                                                std::string(sdk::kOverlayAccountGone)}));
    ++request;
    EXPECT_FALSE(server_handle_->state->overlay());
    // A new connection of the game is welcomed as Alice.
    auto again = connect();
    ASSERT_TRUE(again.hello());
    auto welcome = again.next_as<sm::Welcome>();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->user, (halvo_sdk::SdkUser{kAliceId, "alice", "Alice Ramos"}));
  }

  state_->with([&](AppStateData& d) { d.config = alice; });
  ASSERT_TRUE(link.send(cm::OpenOverlayUi{request}));
  EXPECT_TRUE(link.next_as<sm::OverlayUi>());
  EXPECT_TRUE(server_handle_->state->overlay());
}

// A process's stat line; empty when the process is gone, also when it goes while being read
// (the read then fails with ESRCH, which a stream would throw).
std::string proc_stat(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string stat(4096, '\0');
  const ssize_t n = ::read(fd, stat.data(), stat.size());
  ::close(fd);
  stat.resize(n > 0 ? std::size_t(n) : 0);
  return stat;
}

// The children of this process that have ended and were never reaped.
std::vector<int> zombie_children() {
  std::vector<int> zombies;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = proc_stat(entry.path() / "stat");
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (state == "Z" && parent == self) zombies.push_back(std::stoi(name));
  }
  return zombies;
}

// Whether the process has ended: gone, or a zombie.
bool process_ended(int pid) {
  const std::string stat = proc_stat("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 1, 3) == " Z ";
}

// A game asks for the overlay again and again, and each host ends at once: after a host that
// ended early the next one waits out a delay (doubled at each early end, forgotten with the
// session), and every host that ended is reaped.
TEST_F(SdkServerTest, OverlayHostsThatEndEarlyAreStartedAgainOnlyAfterADelayAndAreReaped) {
  halvotest::TempDir dir;
  const auto starts_file = dir / "starts";
  auto ctx = context();
  // Each host notes its start and ends at once.
  ctx.overlay_program = "/bin/sh";
  ctx.overlay_args = {"-c", "echo started >> '" + starts_file.string() + "'"};
  ctx.overlay_restart_delay = 10min;
  start(std::move(ctx));
  auto& state = *server_handle_->state;
  auto link = welcomed();
  const std::string waiting =
      std::string(sdk::kOverlayPrefix) + std::string(sdk::kOverlayRestartWait);
  std::uint64_t id = 0;
  // One request; a host it started is waited for until it has ended (and noted its start).
  const auto open = [&]() -> std::optional<halvo_sdk::ServerMessage> {
    if (!link.send(cm::OpenOverlayUi{++id})) return std::nullopt;
    auto reply = link.next();
    if (reply && std::holds_alternative<sm::OverlayUi>(*reply)) {
      std::optional<int> pid;
      {
        std::lock_guard lock(state.overlay_mutex());
        if (state.overlay()) pid = state.overlay()->process->pid();
      }
      if (pid) {
        EXPECT_TRUE(halvotest::eventually([&] { return process_ended(*pid); }));
      }
    }
    return reply;
  };
  const auto started = [&] {
    std::ifstream in(starts_file);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };

  // Thirty requests in a row: the first starts a host, the others come within its delay.
  for (int i = 0; i < 30; ++i) {
    auto reply = open();
    ASSERT_TRUE(reply);
    if (i == 0)
      EXPECT_TRUE(std::holds_alternative<sm::OverlayUi>(*reply));
    else
      EXPECT_EQ(*reply, halvo_sdk::ServerMessage(sm::Error{id, waiting}));
  }
  EXPECT_EQ(started(), 1);
  EXPECT_TRUE(halvotest::eventually([] { return zombie_children().empty(); }));

  // Once the delay has passed the next request starts a host; its early end doubles the delay.
  {
    std::lock_guard lock(state.overlay_mutex());
    ASSERT_EQ(state.overlay_restarts().delay, 10min);
    state.overlay_restarts().not_before = std::chrono::steady_clock::now();
  }
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<sm::OverlayUi>(*again));
  EXPECT_EQ(started(), 2);
  // Reaped at its end, with no request after it.
  EXPECT_TRUE(halvotest::eventually([] { return zombie_children().empty(); }));
  ASSERT_TRUE(halvotest::eventually([&] {
    std::lock_guard lock(state.overlay_mutex());
    return state.overlay_restarts().delay == 20min;
  }));
  auto refused = open();
  EXPECT_EQ(refused, std::optional<halvo_sdk::ServerMessage>(sm::Error{id, waiting}));

  // The session's end forgets the delay: the next request starts a host at once.
  sdk::end_game_session(server_handle_);
  auto fresh = open();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(std::holds_alternative<sm::OverlayUi>(*fresh));
  EXPECT_EQ(started(), 3);
  EXPECT_TRUE(halvotest::eventually([] { return zombie_children().empty(); }));
}

TEST_F(SdkServerTest, InvitesGoOnlyToAcceptedFriendsAndTypingReachesThem) {
  auto& alice_sink = sink_;
  auto alice = alice_presence(alice_sink);
  halvotest::NotificationSink bruno_sink;
  auto bruno =
      core::presence::start(runtime_, server_->base_url(), server_->login("bruno", "bruno123"),
                            "online", bruno_sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return bruno.connected(); }));
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  host->handle = alice;
  ctx.host = host;
  start(std::move(ctx));
  halvotest::LogCapture log;
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::InviteFriend{"not-a-friend"}));
  ASSERT_TRUE(link.send(cm::InviteFriend{kBrunoId}));
  auto invite = bruno_sink.wait_for<core::presence::incoming::GameInvite>(10s);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->from_user_id, kAliceId);
  EXPECT_EQ(invite->game_id, kGame);
  EXPECT_EQ(invite->game_name, "Nebula Drift");
  EXPECT_EQ(invite->connect_string, std::string("p2p:") + kAliceId);
  EXPECT_TRUE(log.wait_for(std::string(sdk::kInviteSentLog)));
  EXPECT_EQ(log.count(std::string(sdk::kInviteSentLog)), 1);
  EXPECT_EQ(bruno_sink.count<core::presence::incoming::GameInvite>(), 0u);

  // Typing notices go out through the same presence connection.
  ASSERT_TRUE(link.send(cm::SetTyping{kBrunoId, true}));
  auto typing = bruno_sink.wait_for<core::presence::incoming::UserTyping>(10s);
  ASSERT_TRUE(typing);
  EXPECT_EQ(*typing, (core::presence::incoming::UserTyping{kAliceId, true}));
}

// alice launched the game, then the launcher switched to bruno (his connection in the slot): the
// game's invitation and typing notice reach carla from alice, through the presence connection
// the bridge opens under the game's session, never from bruno. A session that no running game
// holds and that is not signed in has no connection to send through.
TEST_F(SdkServerTest, AGamesInvitesAndTypingStayWithItsAccountAfterASwitch) {
  constexpr const char* kCarlaId = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";
  halvotest::NotificationSink carla_sink;
  auto carla =
      core::presence::start(runtime_, server_->base_url(), server_->login("carla", "carla123"),
                            "online", carla_sink.handler());
  const std::string bruno_token = server_->login("bruno", "bruno123");
  halvotest::NotificationSink bruno_sink;
  auto bruno = core::presence::start(runtime_, server_->base_url(), bruno_token, "online",
                                     bruno_sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return carla.connected() && bruno.connected(); }));
  // The switch: the game keeps alice's session, bruno is signed in.
  state_->with([&](AppStateData& d) {
    d.config.auth_token = bruno_token;
    core::auth::AuthUserInfo user;
    user.id = kBrunoId;
    user.username = "bruno";
    d.config.auth_user = user;
  });
  auto bridge = std::make_shared<net_bridge::Bridge>();
  net_bridge::BridgeContext bridge_ctx;
  bridge_ctx.state = state_;
  bridge_ctx.runtime = &runtime_;
  bridge_ctx.presence_handle = [bruno] { return std::optional(bruno); };
  bridge_ctx.backend = std::make_shared<core::auth::SharedClient>(
      std::make_shared<const core::auth::AuthClient>(server_->base_url()));
  bridge->init(bridge_ctx);
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  host->handle = bruno;
  host->joins = bridge;
  ctx.host = host;
  start(std::move(ctx));

  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::InviteFriend{kCarlaId}));
  auto invite = carla_sink.wait_for<core::presence::incoming::GameInvite>(10s);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->from_user_id, kAliceId);
  EXPECT_EQ(invite->connect_string, std::string("p2p:") + kAliceId);
  ASSERT_TRUE(link.send(cm::SetTyping{kCarlaId, true}));
  auto typing = carla_sink.wait_for<core::presence::incoming::UserTyping>(10s);
  ASSERT_TRUE(typing);
  EXPECT_EQ(*typing, (core::presence::incoming::UserTyping{kAliceId, true}));
  EXPECT_EQ(carla_sink.count<core::presence::incoming::GameInvite>(), 0u);

  // The signed-in session's connection is the slot's; another session has none.
  EXPECT_TRUE(bridge->presence_for_session(bruno_token));
  EXPECT_FALSE(bridge->presence_for_session("not-a-session"));
  // Once the game has ended, its session has no connection: its invitation is not sent.
  bridge->end_game_session();
  stop_game();
  EXPECT_FALSE(bridge->presence_for_session(*alice_token_));
  bridge->shutdown();
}

TEST_F(SdkServerTest, JoinAndStatsRequestsAnswerTheirErrors) {
  auto& sink = sink_;
  auto alice = alice_presence(sink);
  auto ctx = context();
  auto host = std::make_shared<TestHost>();
  host->handle = alice;
  auto joins = std::make_shared<net_bridge::Bridge>();
  host->joins = joins;
  ctx.host = host;
  net_bridge::BridgeContext bridge;
  bridge.state = state_;
  bridge.presence_handle = [alice] { return std::optional(alice); };
  bridge.backend = std::make_shared<core::auth::SharedClient>(
      std::make_shared<const core::auth::AuthClient>(server_->base_url()));
  joins->init(bridge);
  start(std::move(ctx));
  auto link = welcomed();
  ASSERT_TRUE(link.send(cm::JoinFriend{1, "not-a-friend"}));
  EXPECT_EQ(link.next(), std::optional<halvo_sdk::ServerMessage>(
                             sm::Error{1, "este usuário não está na sua lista de amigos"}));
  // No achievements jobs in this context: reads and stores alike.
  ASSERT_TRUE(link.send(cm::RequestStats{2}));
  EXPECT_EQ(link.next(),
            std::optional<halvo_sdk::ServerMessage>(sm::Error{2, "estatísticas indisponíveis"}));
  ASSERT_TRUE(link.send(cm::StoreStats{3, {"first_flight"}, {{"flight_hours", 8}}}));
  EXPECT_EQ(link.next(),
            std::optional<halvo_sdk::ServerMessage>(sm::Error{3, "estatísticas indisponíveis"}));
  joins->shutdown();
}

TEST_F(SdkServerTest, StatsRequestsReachTheAchievementsJobsAndTheBackendsRecords) {
  auto ctx = context();
  main::set_sdk_stats_jobs(ctx, runtime_, nullptr);
  start(std::move(ctx));
  auto link = welcomed();
  // Alice's records of the game on the devserver.
  ASSERT_TRUE(link.send(cm::RequestStats{1}));
  EXPECT_EQ(
      link.next(),
      std::optional<halvo_sdk::ServerMessage>(sm::Stats{
          1, {{"flight_hours", 7.5}, {"systems_visited", 12}}, {"first_flight", "star_hopper"}}));

  // One achievement held already, one new, one the game does not define; one stat replaced and
  // one added. Only the new one is announced, before the batch's answer.
  server_->clear_requests();
  ASSERT_TRUE(link.send(cm::StoreStats{
      2, {"star_hopper", "dying_sun", "no_such"}, {{"systems_visited", 13}, {"supernovas", 1}}}));
  auto unlocked = link.next_as<sm::AchievementUnlocked>();
  ASSERT_TRUE(unlocked);
  EXPECT_EQ(unlocked->achievement.api_name, "dying_sun");
  EXPECT_EQ(unlocked->achievement.display_name, "Sol Moribundo");
  EXPECT_EQ(unlocked->achievement.description, "Sobreviva a uma supernova.");
  EXPECT_TRUE(unlocked->achievement.icon_url.ends_with("dying_sun.png"))
      << unlocked->achievement.icon_url;
  EXPECT_EQ(link.next(),
            std::optional<halvo_sdk::ServerMessage>(sm::StatsStored{2, {unlocked->achievement}}));
  int stored = 0;
  for (const auto& r : server_->requests())
    stored += r.at("method") == "POST" && r.at("path") == std::string("/api/stats/") + kGame;
  EXPECT_EQ(stored, 1);

  // The backend kept the batch: the next request reads it back.
  ASSERT_TRUE(link.send(cm::RequestStats{3}));
  auto after = link.next_as<sm::Stats>();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->request_id, 3u);
  EXPECT_EQ(after->stats, (std::map<std::string, double>{
                              {"flight_hours", 7.5}, {"supernovas", 1}, {"systems_visited", 13}}));
  auto held = after->achievements;
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"dying_sun", "first_flight", "star_hopper"}));

  // Failures answer the request's id with an Error, and nothing else is queued before it.
  struct Case {
    const char* name;
    halvo_sdk::ClientMessage request;
    std::optional<nlohmann::json> fault;
  };
  std::vector<std::string> too_many(501, "first_flight");
  const std::vector<Case> cases = {
      {"backend error on reading", cm::RequestStats{4},
       nlohmann::json{{"path", std::string("/api/stats/") + kGame}, {"status", 500}, {"times", 1}}},
      {"backend error on storing", cm::StoreStats{5, {"ghost_pilot"}, {}},
       nlohmann::json{{"path", std::string("/api/stats/") + kGame}, {"status", 500}, {"times", 1}}},
      {"more than 500 achievements", cm::StoreStats{6, too_many, {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) server_->add_fault(*c.fault);
    ASSERT_TRUE(link.send(c.request));
    auto error = link.next_as<sm::Error>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->request_id, std::visit(
                                     [](const auto& m) -> std::optional<std::uint64_t> {
                                       if constexpr (requires { m.request_id; })
                                         return m.request_id;
                                       return std::nullopt;
                                     },
                                     c.request));
    EXPECT_FALSE(error->message.empty());
    server_->clear_faults();
  }
  // The refused store unlocked nothing.
  ASSERT_TRUE(link.send(cm::RequestStats{7}));
  auto last = link.next_as<sm::Stats>();
  ASSERT_TRUE(last);
  EXPECT_EQ(std::count(last->achievements.begin(), last->achievements.end(), "ghost_pilot"), 0);
}

}  // namespace
