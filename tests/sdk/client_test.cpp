// The SDK client library against a test launcher on a real local socket: the hello, events in
// order, requests and their ids, reconnection with its growing delay, rejection, the line limit
// and the environment a launched game receives.
#include "halvo_sdk/client.h"

#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core/asio.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"
#include "platform/local_socket.h"
#include "support/temp_dir.h"

using namespace halvo_sdk;
using namespace std::chrono_literals;
namespace asio = halvolauncher::core::asio;
using local = asio::local::stream_protocol;
using Clock = std::chrono::steady_clock;

namespace {

// One accepted connection of the test launcher (not movable: its reader refers to it).
class Peer {
 public:
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  // The callback blocks in read_some and turns the outcome into LineReader's terms: a byte count,
  // 0 at the end of the stream, none for another failure.
  explicit Peer(local::socket socket)
      : socket_(std::move(socket)),
        reader_([this](std::span<char> b) -> std::optional<std::size_t> {
          boost::system::error_code ec;
          std::size_t n = socket_.read_some(asio::buffer(b.data(), b.size()), ec);
          if (ec == asio::error::eof) return 0;
          if (ec) return std::nullopt;
          return n;
        }) {}

  // Blocks until a whole line is in. A closed stream, a framing error and a line that does not
  // parse come back alike as none, so a test learns only that no message came, not why.
  std::optional<ClientMessage> read() {
    std::string line;
    if (reader_.next(line) != LineStatus::line) return std::nullopt;
    auto message = read_client_message(line);
    if (!message) return std::nullopt;
    return *message;
  }
  // Sends the bytes as they stand, so the caller supplies the line feeds; tests use it for lines
  // that no ServerMessage would produce.
  void write_raw(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }
  // The writer's output already ends in its line feed. The result is dereferenced directly, so the
  // message must be one the writer accepts.
  void write(const ServerMessage& message) { write_raw(*write_server_message(message)); }
  // The overloads taking an error code keep a connection the client has already dropped from
  // throwing here.
  void close() {
    boost::system::error_code ec;
    socket_.shutdown(local::socket::shutdown_both, ec);
    socket_.close(ec);
  }

 private:
  local::socket socket_;
  LineReader reader_;
};

// Listens from its constructor on, so a client can connect before accept() is called; its hello
// then waits in the socket until a Peer reads it. Peers use this object's io_context and must be
// destroyed before it.
class TestLauncher {
 public:
  explicit TestLauncher(std::string name = "sdk.sock") : path_(dir_ / name), acceptor_(io_) {
    acceptor_.open();
    acceptor_.bind(local::endpoint(path_.string()));
    acceptor_.listen();
    // Non-blocking, so that accept() can poll against a deadline instead of hanging when no client
    // comes.
    acceptor_.non_blocking(true);
  }
  const std::filesystem::path& path() const { return path_; }

  // The next connection, or none after `timeout`.
  std::unique_ptr<Peer> accept(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      local::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (!ec) {
        // Peer relies on reads that wait: on a non-blocking socket read_some would fail with
        // would_block, which its reader passes on as a failure.
        socket.non_blocking(false);
        accepted_at.push_back(Clock::now());
        return std::make_unique<Peer>(std::move(socket));
      }
      // No pending connection shows up as an error code; it is retried every 2 ms until the
      // deadline.
      std::this_thread::sleep_for(2ms);
    }
    return nullptr;
  }

  // One entry for each accepted connection, in order; the reconnection test takes its delays from
  // the gaps between them.
  std::vector<Clock::time_point> accepted_at;

 private:
  // The member order matters: path_ is built from dir_, and acceptor_ needs io_. Destruction runs
  // the other way, so the socket closes before its folder goes.
  halvotest::TempDir dir_;
  std::filesystem::path path_;
  asio::io_context io_;
  local::acceptor acceptor_;
};

// Null both when there is no event and when it is of another kind. The pointer leads into the
// optional, so a result taken from a temporary may only be tested within the same expression.
template <class T>
const T* as(const std::optional<SdkEvent>& e) {
  return e ? std::get_if<T>(&e->value) : nullptr;
}

// Unwraps twice: the event must be a Message, and the server message inside it must be a T.
template <class T>
const T* as_message(const std::optional<SdkEvent>& e) {
  auto* m = as<SdkEvent::Message>(e);
  return m ? std::get_if<T>(&m->message) : nullptr;
}

const SdkUser kAlice{"u1", "alice", "Alice"};

// Reconnection delays short enough for a test: the first wait, and the ceiling at which its growth
// stops.
ClientOptions fast(std::chrono::milliseconds first = 20ms, std::chrono::milliseconds max = 200ms) {
  return ClientOptions{first, max};
}

}  // namespace

TEST(SdkClient, SaysHelloAndDeliversEventsInOrder) {
  TestLauncher launcher;
  // connect() has to return before any welcome, since this same thread accepts and answers next.
  auto client = connect(launcher.path().string(), "tok", "space-miners", fast());
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  auto hello = peer->read();
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::get<client::Hello>(*hello), (client::Hello{1, "tok", "space-miners", "0.2.0"}));

  // Requests before the welcome are written; ids count from 1 whatever the kind.
  EXPECT_EQ(get_friends(client).request_id, 1u);
  auto chat = send_chat(client, "u2", "olá");
  EXPECT_TRUE(chat.sent);
  EXPECT_EQ(chat.request_id, 2u);
  // Typing carries no request id and leaves the counter alone, so the profile request after it
  // gets 3, not 4.
  EXPECT_TRUE(set_typing(client, "u2", true));
  EXPECT_EQ(get_profile(client, "#7").request_id, 3u);
  EXPECT_EQ(std::get<client::GetFriends>(*peer->read()).request_id, 1u);
  EXPECT_EQ(std::get<client::SendChat>(*peer->read()), (client::SendChat{2, "u2", "olá"}));
  EXPECT_TRUE(std::holds_alternative<client::SetTyping>(*peer->read()));
  EXPECT_EQ(std::get<client::GetProfile>(*peer->read()).request_id, 3u);

  peer->write(server::Welcome{1, kAlice});
  for (int i = 0; i < 100; ++i) {
    // An unknown type, a line that trims to nothing and broken JSON. The loop below expects u50
    // straight after u49, so none of them may give an event or end the connection.
    if (i == 50) peer->write_raw("{\"type\":\"nonsense\"}\n   \n{bad json\n");  // skipped
    peer->write(server::Typing{"u" + std::to_string(i), i % 2 == 0});
  }
  // Marks the end of the stream of events: once it is taken, the queue must be empty.
  peer->write(server::Pong{});

  auto first = wait_event(client, 5s);
  ASSERT_TRUE(as<SdkEvent::Connected>(first));
  EXPECT_EQ(as<SdkEvent::Connected>(first)->user, kAlice);
  EXPECT_EQ(client.player(), kAlice);
  for (int i = 0; i < 100; ++i) {
    auto e = wait_event(client, 5s);
    auto* typing = as_message<server::Typing>(e);
    ASSERT_TRUE(typing) << i;
    EXPECT_EQ(typing->user_id, "u" + std::to_string(i));
  }
  EXPECT_TRUE(as_message<server::Pong>(wait_event(client, 5s)));
  EXPECT_FALSE(poll_event(client));

  peer->close();
  EXPECT_TRUE(as<SdkEvent::Disconnected>(wait_event(client, 5s)));
  EXPECT_EQ(client.player(), std::nullopt);
  // The counter outlives the connection.
  EXPECT_EQ(get_friends(client).request_id, 4u);
}

TEST(SdkClient, LinesOfSeveralThreadsNeverInterleave) {
  TestLauncher launcher;
  auto client = connect(launcher.path().string(), "tok", "g", fast());
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read());
  // Large enough that 200 lines, about 4 MB, keep both writers busy while the peer reads, yet
  // below the limit of 65,536 bytes a line. Mixed lines would fail to parse or carry other
  // content.
  const std::string big(20'000, 'x');
  auto writer = [&] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(send_chat(client, "u2", big).sent);
  };
  std::thread a(writer), b(writer);
  // Indexed by request id; slot 0 stays unused because ids start at 1. With 200 messages read and
  // slots 1 to 200 all set, each id was used exactly once across the threads.
  std::vector<bool> ids(201);
  for (int i = 0; i < 200; ++i) {
    auto message = peer->read();
    ASSERT_TRUE(message) << i;
    auto& chat = std::get<client::SendChat>(*message);
    EXPECT_EQ(chat.content, big);
    ids.at(chat.request_id) = true;
  }
  a.join();
  b.join();
  for (int i = 1; i <= 200; ++i) EXPECT_TRUE(ids[i]) << i;
}

TEST(SdkClient, ReconnectsWithAGrowingDelayResetByAWelcome) {
  TestLauncher launcher;
  auto client = connect(launcher.path().string(), "tok", "g", fast(50ms, 400ms));
  // Five connections closed before any welcome: waits of 50, 100, 200, 400 (the ceiling).
  for (int i = 0; i < 5; ++i) {
    auto peer = launcher.accept();
    ASSERT_TRUE(peer) << i;
    ASSERT_TRUE(peer->read());  // every connection starts with the hello
    peer->close();
  }
  const std::chrono::milliseconds expected[] = {50ms, 100ms, 200ms, 400ms};
  for (int i = 0; i < 4; ++i) {
    // The wait starts at the close, after the accept was recorded, so a gap covers the whole wait.
    // For i = 2 it must lie from 195 ms up to 450 ms; the wide upper side allows for a busy
    // machine.
    auto gap = launcher.accepted_at[i + 1] - launcher.accepted_at[i];
    EXPECT_GE(gap, expected[i] - 5ms) << i;
    EXPECT_LT(gap, expected[i] + 250ms) << i;
  }
  EXPECT_FALSE(poll_event(client));  // connections that were never welcomed give no event

  // A welcomed connection that drops brings the delay back to the first one.
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read());
  peer->write(server::Welcome{1, kAlice});
  ASSERT_TRUE(as<SdkEvent::Connected>(wait_event(client, 5s)));
  // Taken before the close, so the measured time includes noticing the drop as well as the wait.
  const auto dropped = Clock::now();
  peer->close();
  EXPECT_TRUE(as<SdkEvent::Disconnected>(wait_event(client, 5s)));
  auto again = launcher.accept();
  ASSERT_TRUE(again);
  // 300 ms lies between the first delay of 50 ms and the ceiling of 400 ms, so a delay that was
  // not reset would fail here.
  EXPECT_LT(launcher.accepted_at.back() - dropped, 300ms);
  auto hello = again->read();
  ASSERT_TRUE(hello);
  EXPECT_TRUE(std::holds_alternative<client::Hello>(*hello));
}

TEST(SdkClient, KeepsTryingUntilTheLauncherListens) {
  halvotest::TempDir dir;
  auto path = dir / "later.sock";
  auto client = connect(path.string(), "tok", "g", fast(10ms, 40ms));
  EXPECT_FALSE(get_friends(client).sent);  // nothing is kept for later; the id is used up
  // Long enough for several failed attempts: waits of 10, 20 and 40 ms add up to 70 ms.
  std::this_thread::sleep_for(100ms);
  asio::io_context io;
  local::acceptor acceptor(io, local::endpoint(path.string()));
  local::socket socket(io);
  acceptor.accept(socket);
  Peer peer(std::move(socket));
  EXPECT_TRUE(std::holds_alternative<client::Hello>(*peer.read()));
  peer.write(server::Welcome{1, kAlice});
  ASSERT_TRUE(as<SdkEvent::Connected>(wait_event(client, 5s)));
  // The request that could not be sent took id 1.
  EXPECT_EQ(get_friends(client).request_id, 2u);
}

TEST(SdkClient, RejectedEndsTheClientForGood) {
  TestLauncher launcher;
  auto client = connect(launcher.path().string(), "tok", "g", fast(10ms, 10ms));
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read());
  peer->write(server::Rejected{"invalid session"});
  auto e = wait_event(client, 5s);
  ASSERT_TRUE(as<SdkEvent::Rejected>(e));
  EXPECT_EQ(as<SdkEvent::Rejected>(e)->reason, "invalid session");
  // The peer is still open at this point, so it is the rejection, not a lost connection, that
  // stops the sending.
  EXPECT_FALSE(show_launcher(client));
  peer->close();
  // With a fixed delay of 10 ms, a client that still retried would turn up well within these 200
  // ms.
  EXPECT_FALSE(launcher.accept(200ms));
  // The close after a rejection adds no Disconnected event.
  EXPECT_FALSE(poll_event(client));
}

TEST(SdkClient, ATooLongLineEndsTheConnection) {
  TestLauncher launcher;
  auto client = connect(launcher.path().string(), "tok", "g", fast());
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(peer->read());
  peer->write(server::Welcome{1, kAlice});
  ASSERT_TRUE(as<SdkEvent::Connected>(wait_event(client, 5s)));
  // 70,000 bytes of text push the line past 65,536. The next event must be the disconnection, so
  // no part of the message is delivered.
  peer->write(server::Error{std::nullopt, std::string(70'000, 'e')});
  EXPECT_TRUE(as<SdkEvent::Disconnected>(wait_event(client, 5s)));
  EXPECT_TRUE(launcher.accept());  // and it comes back
}

TEST(SdkClient, ConnectsFromTheGameEnvironment) {
  TestLauncher launcher("halvolauncher-sdk-alice");
  // A runtime folder counts only when it is private, as the launcher's own endpoints require.
  std::filesystem::permissions(launcher.path().parent_path(), std::filesystem::perms(0700));
  halvotest::ScopedEnv runtime("XDG_RUNTIME_DIR", launcher.path().parent_path().c_str());
  halvotest::ScopedEnv endpoint("HALVO_SDK_ENDPOINT", "halvolauncher-sdk-alice");
  {
    halvotest::ScopedEnv token("HALVO_LAUNCHER_IPC_TOKEN", "");
    EXPECT_FALSE(connect_from_env());
  }
  halvotest::ScopedEnv token("HALVO_LAUNCHER_IPC_TOKEN", "tok");
  halvotest::ScopedEnv game("HALVO_GAME_ID", nullptr);
  auto client = connect_from_env(fast());
  ASSERT_TRUE(client);
  auto peer = launcher.accept();
  ASSERT_TRUE(peer);
  auto hello = peer->read();
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::get<client::Hello>(*hello), (client::Hello{1, "tok", "", "0.2.0"}));

  // A name with a slash is taken as a path and returned unchanged, with no runtime folder put in
  // front.
  EXPECT_EQ(halvo_sdk::endpoint_name("dir/x.sock").value(), std::filesystem::path("dir/x.sock"));
  EXPECT_FALSE(halvo_sdk::endpoint_name(""));
}

// A game must find the socket the launcher binds, whichever folder the launcher's rules pick: an
// $XDG_RUNTIME_DIR open to other users is passed over for the private temporary folder.
TEST(SdkClient, FindsTheEndpointTheLauncherBinds) {
  halvotest::TempDir tmp, open_runtime;
  std::filesystem::permissions(open_runtime.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(tmp.path(), std::filesystem::perms(0700));
  halvotest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  // A folder open to others, a relative path and a private folder. The test names no expected
  // folder: it requires that the launcher's listener and the SDK come to the same path for each.
  for (const char* runtime : {open_runtime.path().c_str(), "relative/run", tmp.path().c_str()}) {
    SCOPED_TRACE(runtime);
    halvotest::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
    auto listener = halvolauncher::platform::local_socket::Listener::create("halvolauncher-sdk-t");
    ASSERT_TRUE(listener) << listener.error().chain();
    auto path = endpoint_name("halvolauncher-sdk-t");
    ASSERT_TRUE(path) << path.error().chain();
    EXPECT_EQ(*path, listener->path());
    // Equal paths alone would not show that a game gets through, so it also connects while the
    // listener is alive.
    EXPECT_TRUE(LocalStream::connect(*path));
  }
  // As a file name this would mean the parent folder, not a socket in the runtime folder.
  EXPECT_FALSE(endpoint_name(".."));
}
