// The bridge's operations: hosting, the refusals of joins and of friends' offers, the relay
// of a hosted world and of a join to a friend's world (signals through the real devserver,
// datagrams over libnice on loopback), the end of the game session, and the failed-join notice.
#include "net_bridge/net_bridge.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "base/text.h"
#include "context/notices.h"
#include "core/logging/logging.h"
#include "core/social/friends.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/loopback_udp.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace h = halvotest::ui;
using namespace halvolauncher;
using namespace std::chrono_literals;
namespace nb = halvolauncher::net_bridge;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kCarlaId = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";

using Bytes = halvotest::Datagram;
namespace ice = halvolauncher::platform::ice;

using Udp = halvotest::LoopbackUdp;
using halvotest::on_ice_loop;

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    core::config::LauncherConfig config;
    config.api_url = server_.base_url();
    state_ = make_app_state(config, {}, core::GameId("nebula-drift"));
  }
  void TearDown() override { bridge_->shutdown(); }

  void init(std::optional<core::presence::PresenceHandle> handle, bool own_presence = false) {
    nb::BridgeContext ctx;
    ctx.state = state_;
    // The runtime opens the bridge's own presence connection for a game whose account left.
    if (own_presence) ctx.runtime = &runtime_;
    ctx.presence_handle = [handle] { return handle; };
    ctx.backend = backend_;
    bridge_->init(ctx);
  }
  void sign_in(const std::string& token, const std::string& user_id = kAliceId) {
    state_->with([&](AppStateData& d) {
      d.config.auth_token = token;
      core::auth::AuthUserInfo user;
      user.id = user_id;
      d.config.auth_user = user;
    });
  }
  // The other user of a session: an engine of its own on its own presence connection. Its
  // signals reach the engine through a slot the connection shares, which outlives the peer (the
  // connection may still deliver while the test ends) and is emptied when the peer goes, so the
  // engine's hold on the connection does not keep either alive.
  struct EngineSlot {
    std::mutex mutex;
    std::shared_ptr<core::p2p::Engine> engine;
    std::shared_ptr<core::p2p::Engine> get() {
      std::lock_guard lock(mutex);
      return engine;
    }
  };
  struct Peer {
    std::optional<core::presence::PresenceHandle> presence;
    std::shared_ptr<core::p2p::Engine> engine;
    std::shared_ptr<EngineSlot> slot = std::make_shared<EngineSlot>();
    ~Peer() {
      std::lock_guard lock(slot->mutex);
      slot->engine.reset();
    }
  };
  std::unique_ptr<Peer> peer(const char* name, const char* password, const char* id,
                             std::optional<core::p2p::HostedWorld> world) {
    auto p = std::make_unique<Peer>();
    p->presence = core::presence::start(
        runtime_, server_.base_url(), server_.login(name, password), "online",
        [slot = p->slot](core::presence::WsServerNotification n) {
          if (auto* s = std::get_if<core::presence::incoming::P2pSignal>(&n))
            if (auto engine = slot->get())
              engine->handle_signal(s->from_user_id, s->session_id, s->payload);
        });
    core::p2p::EngineOptions o;
    o.self_user_id = id;
    o.send_signal = [handle = *p->presence](const std::string& to, const std::string& session,
                                            nlohmann::json payload) {
      core::presence::send_p2p_signal(handle, to, session, std::move(payload));
    };
    o.hosted_world = [world] { return world; };
    o.is_friend = [](const std::string&) { return true; };
    p->engine = core::p2p::Engine::create(std::move(o));
    {
      std::lock_guard lock(p->slot->mutex);
      p->slot->engine = p->engine;
    }
    return p;
  }

  // One API call as the user of `as_token`.
  halvotest::DevServer::Reply call(const std::string& as_token, const std::string& method,
                                   const std::string& path, const nlohmann::json& body = {}) {
    return server_.call(method, path, body.is_null() ? "" : body.dump(),
                        {"Authorization: Bearer " + as_token, "Content-Type: application/json"});
  }
  // bruno's relations besides alice (accepted): he asks rafa, joao asks him, he blocks carla
  // (which also ends their friendship); marina is a stranger.
  void relate_bruno(const std::string& bruno_token) {
    ASSERT_EQ(call(bruno_token, "POST", "/api/friends/request", {{"target", "rafa"}}).status, 201);
    ASSERT_EQ(call(server_.login("joao", "joao123"), "POST", "/api/friends/request",
                   {{"target", "bruno"}})
                  .status,
              201);
    ASSERT_EQ(call(bruno_token, "POST", "/api/friends/block", {{"target", kCarlaId}}).status, 200);
  }

  // bruno signed in and online, his signals handed to the bridge, which starts on that
  // connection.
  core::presence::PresenceHandle start_bruno(const std::string& token) {
    sign_in(token, kBrunoId);
    auto bruno = core::presence::start(
        runtime_, server_.base_url(), token, "online",
        [b = bridge_](core::presence::WsServerNotification n) { b->handle_signal(n); });
    EXPECT_TRUE(halvotest::eventually([&] { return bruno.connected(); }));
    init(bruno);
    return bruno;
  }

  halvotest::DevServer server_;
  // Presence deliveries land here; they outlive the runtime whose tasks deliver them and the
  // bridge slot that keeps a presence handle after a test's body has ended.
  halvotest::NotificationSink alice_sink_;
  halvotest::NotificationSink bruno_sink_;
  halvotest::NotificationSink sink_;
  core::runtime::Runtime runtime_;
  SharedAppState state_;
  // The run's backend client, as start-up hands it to the bridge.
  std::shared_ptr<core::auth::SharedClient> backend_ = std::make_shared<core::auth::SharedClient>(
      std::make_shared<const core::auth::AuthClient>(server_.base_url()));
  nb::SharedBridge bridge_ = std::make_shared<nb::Bridge>();
};

// The threads of this process with that name.
int threads_named(const std::string& name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string got;
    std::getline(comm, got);
    if (got == name) ++n;
  }
  return n;
}

// The ICE thread starts with the first peer-to-peer session, not with the bridge: a launcher
// that hosts, ends its game session and shuts the bridge down without a peer never starts it.
TEST_F(Bridge, StartsNoIceThreadUntilAPeerComes) {
  if (threads_named("p2p") > 0) GTEST_SKIP() << "an earlier test of this process started it";
  init(std::nullopt);
  state_->with([](AppStateData& d) {
    d.running_game = RunningGame{core::GameId("nebula-drift"), "t", "Nebula Drift", {}, 0};
  });
  bridge_->on_game_hosting("nebula-drift", "127.0.0.1:7777");
  bridge_->end_game_session();
  bridge_->shutdown();
  init(std::nullopt);
  EXPECT_EQ(threads_named("p2p"), 0);
  // The first work for it starts it.
  EXPECT_TRUE(on_ice_loop([] { return true; }));
  EXPECT_EQ(threads_named("p2p"), 1);
}

TEST_F(Bridge, HostingRecordsOnlyAddressesThatRead) {
  init(std::nullopt);
  state_->with([](AppStateData& d) {
    d.running_game = RunningGame{core::GameId("nebula-drift"), "t", "Nebula Drift", {}, 0};
  });
  for (const char* bad : {"", "127.0.0.1", "example.com:7777", "127.0.0.256:1", "127.0.0.1:0",
                          "127.0.0.1:65536", "[zz]:1"}) {
    bridge_->on_game_hosting("nebula-drift", bad);
    EXPECT_FALSE(bridge_->current_hosting()) << bad;
  }
  for (const char* good : {"127.0.0.1:7777", "localhost:1", "[::1]:65535"}) {
    bridge_->on_game_hosting("nebula-drift", good);
    EXPECT_EQ(bridge_->current_hosting(), (nb::HostedGame{"nebula-drift", good}));
  }
  EXPECT_EQ(state_->with([](AppStateData& d) { return d.running_game->rich_presence; }),
            std::optional<std::string>("Hospedando um mundo"));
  bridge_->end_game_session();
  EXPECT_FALSE(bridge_->current_hosting());
}

TEST_F(Bridge, JoinsAreRefusedInOrder) {
  // Nothing initialised, nobody signed in.
  init(std::nullopt);
  auto r = bridge_->join_friend(kBrunoId, core::GameId("nebula-drift"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "faça login no HalvoLauncher");
  const std::string token = server_.login("alice", "alice123");
  sign_in(token);
  r = bridge_->join_friend(kBrunoId, core::GameId("nebula-drift"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "HalvoLauncher sem conexão com a plataforma");

  auto& sink = sink_;
  auto alice = core::presence::start(runtime_, server_.base_url(), token, "online", sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return alice.connected(); }));
  init(alice);
  r = bridge_->join_friend("not-a-friend", core::GameId("nebula-drift"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "este usuário não está na sua lista de amigos");
  bridge_->shutdown();
  r = bridge_->join_friend(kBrunoId, core::GameId("nebula-drift"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "rede P2P não inicializada");
}

TEST_F(Bridge, OffersForAWorldNotHostedAreRejectedToTheirSender) {
  const std::string alice_token = server_.login("alice", "alice123");
  sign_in(alice_token);
  auto& alice_sink = alice_sink_;
  auto alice = core::presence::start(runtime_, server_.base_url(), alice_token, "online",
                                     alice_sink.handler());
  auto& bruno_sink = bruno_sink_;
  auto bruno =
      core::presence::start(runtime_, server_.base_url(), server_.login("bruno", "bruno123"),
                            "online", bruno_sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return alice.connected() && bruno.connected(); }));
  halvotest::LogCapture log;
  init(alice);
  bridge_->on_game_hosting("pixel-harvest", "127.0.0.1:7777");
  struct Case {
    const char* game;
    const char* reason;
  } cases[] = {{"nebula-drift", "não está hospedando este jogo"},
               // A friend's offer for the hosted world whose key is not an X25519 key.
               {"pixel-harvest", "falha na negociação P2P"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    core::presence::send_p2p_signal(
        bruno, kAliceId, "s-1",
        {{"type", "offer"}, {"game_id", c.game}, {"ufrag", "u"}, {"pwd", "p"}, {"key", "k"}});
    auto offer = alice_sink.wait_for<core::presence::incoming::P2pSignal>(10s);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->from_user_id, kBrunoId);
    bridge_->handle_signal(*offer);
    auto reject = bruno_sink.wait_for<core::presence::incoming::P2pSignal>(10s);
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->from_user_id, kAliceId);
    EXPECT_EQ(reject->session_id, "s-1");
    EXPECT_EQ(reject->payload, (nlohmann::json{{"type", "reject"}, {"reason", c.reason}}));
  }
  // Each refusal is logged once, with the game the offer named.
  const std::string text = log.text();
  std::size_t lines = 0;
  for (std::size_t at = text.find("P2P: refusing friend's join request"); at != std::string::npos;
       at = text.find("P2P: refusing friend's join request", at + 1)) {
    ++lines;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_TRUE(line.find("nebula-drift") != std::string::npos ||
                line.find("pixel-harvest") != std::string::npos)
        << line;
  }
  EXPECT_EQ(lines, std::size(cases));
}

TEST_F(Bridge, AHostedWorldRelaysAFriendsDatagramsUntilTheGameSessionEnds) {
  Udp world(true);
  const std::string token = server_.login("alice", "alice123");
  sign_in(token);
  auto alice = core::presence::start(
      runtime_, server_.base_url(), token, "online",
      [b = bridge_](core::presence::WsServerNotification n) { b->handle_signal(n); });
  auto bruno = peer("bruno", "bruno123", kBrunoId, std::nullopt);
  ASSERT_TRUE(
      halvotest::eventually([&] { return alice.connected() && bruno->presence->connected(); }));
  init(alice);
  bridge_->on_game_hosting("nebula-drift", world.address());

  auto address = bruno->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(address) << address.error().chain();
  EXPECT_EQ(bridge_->session_count(), 1u);
  Udp game(false);
  const Bytes sizes[] = {Bytes(1, 7), Bytes(900, 1), Bytes(1400, 2)};
  for (const auto& d : sizes) {
    const std::size_t before = game.count();
    game.send(d, *address);
    ASSERT_TRUE(halvotest::eventually([&] { return game.count() == before + 1; }));
    EXPECT_EQ(game.received().back(), d);
    EXPECT_EQ(world.received().back(), d);
  }
  EXPECT_EQ(bridge_->drop_counts().unauthentic, 0u);

  bridge_->end_game_session();
  EXPECT_FALSE(bridge_->current_hosting());
  ASSERT_TRUE(halvotest::eventually(
      [&] { return bridge_->session_count() == 0 && bruno->engine->session_count() == 0; }));
}

TEST_F(Bridge, JoiningAFriendsWorldGivesALocalAddressThatReachesIt) {
  Udp world(true);
  const std::string token = server_.login("bruno", "bruno123");
  sign_in(token, kBrunoId);
  auto bruno = core::presence::start(
      runtime_, server_.base_url(), token, "online",
      [b = bridge_](core::presence::WsServerNotification n) { b->handle_signal(n); });
  auto alice =
      peer("alice", "alice123", kAliceId, core::p2p::HostedWorld{"nebula-drift", world.address()});
  ASSERT_TRUE(
      halvotest::eventually([&] { return bruno.connected() && alice->presence->connected(); }));
  init(bruno);
  // Another game than the one hosted: the host's reason comes back.
  auto refused = bridge_->join_friend(kAliceId, core::GameId("pixel-harvest"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "não está hospedando este jogo");

  auto address = bridge_->join_friend(kAliceId, core::GameId("nebula-drift"));
  ASSERT_TRUE(address) << address.error().chain();
  EXPECT_TRUE(address->starts_with("127.0.0.1:"));
  Udp game(false);
  const Bytes d(1200, 0x5a);
  game.send(d, *address);
  ASSERT_TRUE(halvotest::eventually([&] { return game.count() == 1; }));
  EXPECT_EQ(game.received().front(), d);
  EXPECT_EQ(world.received().front(), d);

  bridge_->shutdown();
  ASSERT_TRUE(halvotest::eventually([&] { return alice->engine->session_count() == 0; }));
}

// The log written to a folder of its own, read while it is being written.
class LiveLog {
 public:
  std::string text() const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      all += halvotest::read_file(e.path());
    return all;
  }

 private:
  halvotest::TempDir dir_;
  halvotest::ScopedEnv env_{"HALVOLAUNCHER_LOGS_DIR", dir_.path().c_str()};
  core::logging::Guard guard_ = core::logging::init();
};

// Runs closures one after another on a thread of its own.
class SerialQueue {
 public:
  SerialQueue() : thread_([this] { run(); }) {}
  ~SerialQueue() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void push(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    wake_.notify_all();
  }
  // Waits until everything pushed so far has run.
  void drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !running_; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      fn();
      lock.lock();
      running_ = false;
      idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// A join's friend check goes through the run's shared client on the address the configuration
// holds at that moment: a changed address replaces the shared client, and the check reaches it.
// The account joined is signed in on two launchers and only one of them hosts the world: the
// bridge of the other one, hosting nothing, stays silent on the offer (no refusal that could
// overtake the host's answer) and opens no session; the join reaches the host.
TEST_F(Bridge, AJoinToAnAccountOnTwoLaunchersIsLeftToTheOneThatHosts) {
  Udp world(true);
  const std::string token = server_.login("alice", "alice123");
  sign_in(token);
  std::atomic<int> offers{0};
  auto alice =
      core::presence::start(runtime_, server_.base_url(), token, "online",
                            [b = bridge_, &offers](core::presence::WsServerNotification n) {
                              if (std::holds_alternative<core::presence::incoming::P2pSignal>(n))
                                ++offers;
                              b->handle_signal(n);
                            });
  auto host =
      peer("alice", "alice123", kAliceId, core::p2p::HostedWorld{"nebula-drift", world.address()});
  auto bruno = peer("bruno", "bruno123", kBrunoId, std::nullopt);
  ASSERT_TRUE(halvotest::eventually([&] {
    return alice.connected() && host->presence->connected() && bruno->presence->connected();
  }));
  init(alice);
  halvotest::LogCapture log;

  auto address = bruno->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(address) << address.error().chain();
  ASSERT_TRUE(halvotest::eventually([&] { return offers.load() > 0; }));
  Udp game(false);
  const Bytes d(600, 0x3c);
  game.send(d, *address);
  ASSERT_TRUE(halvotest::eventually([&] { return game.count() == 1; }));
  EXPECT_EQ(game.received().front(), d);
  EXPECT_EQ(world.received().front(), d);
  EXPECT_EQ(bridge_->session_count(), 0u);
  EXPECT_EQ(host->engine->session_count(), 1u);
  EXPECT_EQ(log.text().find(std::string(nb::kRefusingLog)), std::string::npos) << log.text();
}

// A friend who is not connected: the platform's answer to the join's offer ends the join at
// once, with the platform's words.
TEST_F(Bridge, AJoinToAFriendWhoIsNotConnectedEndsWithThePlatformsAnswer) {
  auto bruno = start_bruno(server_.login("bruno", "bruno123"));
  auto r = bridge_->join_friend(kAliceId, core::GameId("nebula-drift"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Usuário não está conectado");
  EXPECT_EQ(bridge_->session_count(), 0u);
}

// The platform's answer for a join's session, however long: the join ends with its text cut to
// the bound at a character boundary.
TEST_F(Bridge, APlatformAnswerEndsTheJoinWithItsTextCutToTheBound) {
  auto bruno = start_bruno(server_.login("bruno", "bruno123"));
  auto& alice_sink = alice_sink_;
  auto alice =
      core::presence::start(runtime_, server_.base_url(), server_.login("alice", "alice123"),
                            "online", alice_sink.handler());
  ASSERT_TRUE(halvotest::eventually([&] { return alice.connected(); }));
  auto joined = std::async(std::launch::async, [&] {
    return bridge_->join_friend(kAliceId, core::GameId("nebula-drift"));
  });
  // alice's launcher answers nothing; the platform answers for the join's session.
  auto offer = alice_sink.wait_for<core::presence::incoming::P2pSignal>(10s);
  ASSERT_TRUE(offer);
  std::string text = "Aviso ";
  while (text.size() < 2 * nb::kMaxPlatformReasonBytes) text += "ção";
  ASSERT_EQ(
      server_
          .call("POST", "/__devserver/presence/flood",
                nlohmann::json{
                    {"user_id", kBrunoId},
                    {"frame",
                     {{"type", "error"}, {"message", text}, {"session_id", offer->session_id}}},
                    {"count", 1}}
                    .dump())
          .status,
      204);
  auto r = joined.get();
  ASSERT_FALSE(r);
  const std::string& got = r.error().message();
  EXPECT_LE(got.size(), nb::kMaxPlatformReasonBytes);
  EXPECT_GE(got.size(), nb::kMaxPlatformReasonBytes - 3);
  EXPECT_TRUE(text.starts_with(got)) << got;
  EXPECT_TRUE(base::text::is_valid_utf8(got)) << got;
  EXPECT_EQ(bridge_->session_count(), 0u);
}

TEST_F(Bridge, FriendChecksUseTheSharedClientOnTheConfiguredAddress) {
  const std::string token = server_.login("bruno", "bruno123");
  sign_in(token, kBrunoId);
  auto bruno = core::presence::start(runtime_, server_.base_url(), token, "online",
                                     [](core::presence::WsServerNotification) {});
  ASSERT_TRUE(halvotest::eventually([&] { return bruno.connected(); }));
  init(bruno);
  const std::string marina = "5b8e2f10-6c3a-4d7e-a1f9-3e2d4c5b6a01";  // a stranger to bruno
  struct Step {
    std::string api_url;
    std::string_view refusal;
  };
  const Step steps[] = {
      {server_.base_url(), nb::kNotAFriend},
      {"http://127.0.0.1:1", core::social::friends::kListConnectText},  // nothing listens
      {server_.base_url(), nb::kNotAFriend},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.api_url);
    state_->with([&](AppStateData& d) { d.config.api_url = step.api_url; });
    auto joined = bridge_->join_friend(marina, core::GameId("nebula-drift"));
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().message(), step.refusal);
    EXPECT_EQ(backend_->current()->base_url(), step.api_url);
  }
}

// The host's friend check through the real friend list: of the users whose offers reach the
// hosted world, only the accepted friend is let in; a pending request either way, a blocked user
// and a stranger are refused with the host's reason. The joiners' signals are handed to the
// bridge directly (the server relays signals between accepted friends only); the bridge's own go
// out through the server, which brings the accepted friend its answer.
TEST_F(Bridge, OnlyAnAcceptedFriendJoinsTheHostedWorld) {
  Udp world(true);
  const std::string token = server_.login("bruno", "bruno123");
  ASSERT_NO_FATAL_FAILURE(relate_bruno(token));
  auto bruno = start_bruno(token);
  ASSERT_TRUE(bruno.connected());
  bridge_->on_game_hosting("nebula-drift", world.address());

  struct Case {
    const char* name;
    const char* password;
    const char* id;
    bool joins;
  };
  const Case cases[] = {
      {"rafa", "rafa123", "6c9f3a21-7d4b-4e8f-b2a0-4f3e5d6c7b02", false},      // bruno asked rafa
      {"joao", "joao123", "a0d37e65-b18f-4c23-b6e4-8d7c9b0a1f06", false},      // joao asked bruno
      {"carla", "carla123", kCarlaId, false},                                  // blocked by bruno
      {"marina", "marina123", "5b8e2f10-6c3a-4d7e-a1f9-3e2d4c5b6a01", false},  // a stranger
      {"alice", "alice123", kAliceId, true},
  };
  const std::string refusal = "este usuário não está na sua lista de amigos";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveLog log;
    // The joiner's engine, for its presence deliveries (which may come after this iteration).
    struct Holder {
      std::mutex mutex;
      std::shared_ptr<core::p2p::Engine> engine;
    };
    auto holder = std::make_shared<Holder>();
    auto presence =
        core::presence::start(runtime_, server_.base_url(), server_.login(c.name, c.password),
                              "online", [holder](core::presence::WsServerNotification n) {
                                auto* s = std::get_if<core::presence::incoming::P2pSignal>(&n);
                                if (!s) return;
                                std::shared_ptr<core::p2p::Engine> engine;
                                {
                                  std::lock_guard lock(holder->mutex);
                                  engine = holder->engine;
                                }
                                if (engine)
                                  engine->handle_signal(s->from_user_id, s->session_id, s->payload);
                              });
    ASSERT_TRUE(halvotest::eventually([&] { return presence.connected(); }));
    // The joiner's signals reach the bridge in order, from a thread of their own (never from the
    // joiner's ICE thread that sends them).
    auto to_bridge = std::make_shared<SerialQueue>();
    core::p2p::EngineOptions o;
    o.self_user_id = c.id;
    o.send_signal = [to_bridge, bridge = bridge_, from = std::string(c.id)](
                        const std::string&, const std::string& session, nlohmann::json payload) {
      to_bridge->push([bridge, from, session, payload] {
        bridge->handle_signal(core::presence::incoming::P2pSignal{from, "", session, payload});
      });
    };
    o.hosted_world = [] { return std::optional<core::p2p::HostedWorld>(); };
    o.is_friend = [](const std::string&) { return true; };
    auto joiner = core::p2p::Engine::create(std::move(o));
    {
      std::lock_guard lock(holder->mutex);
      holder->engine = joiner;
    }
    auto join =
        std::async(std::launch::async, [joiner] { return joiner->join(kBrunoId, "nebula-drift"); });
    if (c.joins) {
      auto address = join.get();
      ASSERT_TRUE(address) << address.error().chain();
      EXPECT_EQ(bridge_->session_count(), 1u);
      EXPECT_EQ(log.text().find(core::p2p::kRefusingLog), std::string::npos);
    } else {
      // The refusal goes to a user the server does not relay to: it shows in the host's log.
      const std::string line = std::string(core::p2p::kRefusingLog) + " peer=\"" + c.id +
                               "\" game_id=\"nebula-drift\" reason=\"" + refusal + "\"";
      EXPECT_TRUE(halvotest::eventually([&] { return log.text().find(line) != std::string::npos; }))
          << log.text();
      EXPECT_EQ(bridge_->session_count(), 0u);
      joiner->close();
      EXPECT_FALSE(join.get());
    }
    joiner->close();
    to_bridge->drain();
    ASSERT_TRUE(halvotest::eventually([&] { return bridge_->session_count() == 0; }));
  }
}

// The joining side's friend check through the real friend list: every user here hosts the world,
// and bruno reaches only the accepted friend. A request pending either way, a blocked user, a
// stranger and a relation listed with a status the launcher does not know are refused with the
// joining side's reason, by the bridge itself: the friend list is read once and no session is
// tried (the engine reads the list again before it offers). The unknown status comes from the
// server's answer to the friend list, served for that case.
TEST_F(Bridge, JoinsReachOnlyAnAcceptedFriendsWorld) {
  Udp world(true);
  const std::string token = server_.login("bruno", "bruno123");
  ASSERT_NO_FATAL_FAILURE(relate_bruno(token));
  auto bruno = start_bruno(token);
  ASSERT_TRUE(bruno.connected());

  struct Case {
    const char* name;
    const char* password;
    const char* id;
    const char* listed_as;  // the relation's status in the friend list; none: the server's own
    bool joins;
  };
  const Case cases[] = {
      // bruno asked rafa; joao asked bruno; bruno blocked carla; marina is a stranger.
      {"rafa", "rafa123", "6c9f3a21-7d4b-4e8f-b2a0-4f3e5d6c7b02", nullptr, false},
      {"joao", "joao123", "a0d37e65-b18f-4c23-b6e4-8d7c9b0a1f06", nullptr, false},
      {"carla", "carla123", kCarlaId, nullptr, false},
      {"marina", "marina123", "5b8e2f10-6c3a-4d7e-a1f9-3e2d4c5b6a01", nullptr, false},
      // The accepted friend, once listed with a status the launcher does not know.
      {"alice", "alice123", kAliceId, "declined", false},
      {"alice", "alice123", kAliceId, nullptr, true},
  };

  // One hosting peer per user, for the whole test: a second presence connection of a user would
  // leave it open which one the server hands the signals to.
  std::map<std::string, std::unique_ptr<Peer>> hosts;
  for (const auto& c : cases) {
    auto& host = hosts[c.name];
    if (!host)
      host =
          peer(c.name, c.password, c.id, core::p2p::HostedWorld{"nebula-drift", world.address()});
  }
  ASSERT_TRUE(halvotest::eventually([&] {
    return std::all_of(hosts.begin(), hosts.end(),
                       [](const auto& h) { return h.second->presence->connected(); });
  }));
  auto friend_list_reads = [&] {
    const auto requests = server_.requests();
    return std::count_if(requests.begin(), requests.end(), [](const nlohmann::json& r) {
      return r.value("method", "") == "GET" && r.value("path", "") == "/api/friends";
    });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) +
                 (c.listed_as ? std::string(" listed as ") + c.listed_as : ""));
    if (c.listed_as) {
      auto list = nlohmann::json::parse(call(token, "GET", "/api/friends").body);
      for (auto& entry : list)
        if (entry.value("user_id", "") == c.id) entry["friendship_status"] = c.listed_as;
      server_.add_fault({{"path", "/api/friends"}, {"method", "GET"}, {"body", list.dump()}});
    }
    server_.clear_requests();
    auto joined = bridge_->join_friend(c.id, core::GameId("nebula-drift"));
    const auto reads = friend_list_reads();
    server_.clear_faults();
    auto& host = *hosts[c.name];
    if (c.joins) {
      ASSERT_TRUE(joined) << joined.error().chain();
      EXPECT_TRUE(joined->starts_with("127.0.0.1:")) << *joined;
      Udp game(false);
      const Bytes d(600, 0x3c);
      game.send(d, *joined);
      ASSERT_TRUE(halvotest::eventually([&] { return game.count() == 1; }));
      EXPECT_EQ(world.received().back(), d);
      EXPECT_EQ(host.engine->session_count(), 1u);
    } else {
      ASSERT_FALSE(joined) << *joined;
      EXPECT_EQ(joined.error().message(), nb::kNotAFriend);
      EXPECT_EQ(reads, 1);
      EXPECT_EQ(bridge_->session_count(), 0u);
      EXPECT_EQ(host.engine->session_count(), 0u);
    }
  }
  bridge_->shutdown();
  ASSERT_TRUE(halvotest::eventually([&] { return hosts["alice"]->engine->session_count() == 0; }));
}

// The bearer tokens of the requests to `path` since the last clear, in order.
std::vector<std::string> bearers_of(const halvotest::DevServer& server, const std::string& path) {
  std::vector<std::string> out;
  for (const auto& r : server.requests()) {
    if (r.value("path", "") != path) continue;
    std::string bearer;
    for (const auto& [key, value] : r.at("headers").items())
      if (key == "authorization" || key == "Authorization") bearer = value.get<std::string>();
    out.push_back(bearer);
  }
  return out;
}

// alice launched the game, then the launcher switched to bruno: the game's join and the world it
// hosts run under alice's session (her friend checks, ICE servers and signals), through a
// presence connection of the bridge's own; bruno's signals are not the game's. A join from a game
// whose session no running game holds is refused, and the game's end closes that connection.
TEST_F(Bridge, AGamesJoinAndHostingStayWithItsAccountAfterASwitch) {
  const std::string alice_token = server_.login("alice", "alice123");
  const std::string bruno_token = server_.login("bruno", "bruno123");
  state_->with([&](AppStateData& d) {
    core::auth::AuthUserInfo alice;
    alice.id = kAliceId;
    alice.username = "alice";
    d.running_game =
        RunningGame{core::GameId("nebula-drift"), "t", "Nebula Drift", {}, 0, alice_token, alice};
  });
  // The switch: bruno is signed in and the slot holds his connection.
  sign_in(bruno_token, kBrunoId);
  auto bruno = core::presence::start(
      runtime_, server_.base_url(), bruno_token, "online",
      [b = bridge_](core::presence::WsServerNotification n) { b->handle_signal(n); });
  Udp carla_world(true);
  auto carla = peer("carla", "carla123", kCarlaId,
                    core::p2p::HostedWorld{"nebula-drift", carla_world.address()});
  ASSERT_TRUE(
      halvotest::eventually([&] { return bruno.connected() && carla->presence->connected(); }));
  init(bruno, true);

  // Only the session the running game holds joins.
  for (const std::string& other : {bruno_token, std::string("not-a-session")}) {
    auto refused = bridge_->join_for_game(kCarlaId, core::GameId("nebula-drift"), other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), nb::kNoGameOfAccount);
  }
  // bruno's own join while alice's game runs is not his to make.
  auto bruno_join = bridge_->join_friend(kCarlaId, core::GameId("nebula-drift"));
  ASSERT_FALSE(bruno_join);
  EXPECT_EQ(bruno_join.error().message(), nb::kNoGameOfAccount);

  server_.clear_requests();
  auto address = bridge_->join_for_game(kCarlaId, core::GameId("nebula-drift"), alice_token);
  ASSERT_TRUE(address) << address.error().chain();
  const std::string alice_bearer = "Bearer " + alice_token;
  for (const char* path : {"/api/friends", "/api/net/ice-servers"}) {
    const auto bearers = bearers_of(server_, path);
    EXPECT_FALSE(bearers.empty()) << path;
    for (const auto& b : bearers) EXPECT_EQ(b, alice_bearer) << path;
  }
  // The session's keys are bound to alice's id on both sides: the datagrams pass.
  Udp game(false);
  const Bytes d(700, 0x11);
  game.send(d, *address);
  ASSERT_TRUE(halvotest::eventually([&] { return game.count() == 1; }));
  EXPECT_EQ(carla_world.received().front(), d);
  EXPECT_EQ(carla->engine->drops().unauthentic, 0u);

  // The world alice's game hosts: carla's join to alice reaches it, checked as alice's friend.
  Udp world(true);
  bridge_->on_game_hosting("nebula-drift", world.address());
  server_.clear_requests();
  auto joined = carla->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(joined) << joined.error().chain();
  for (const auto& b : bearers_of(server_, "/api/friends")) EXPECT_EQ(b, alice_bearer);
  EXPECT_FALSE(bearers_of(server_, "/api/friends").empty());
  Udp carla_game(false);
  carla_game.send(d, *joined);
  ASSERT_TRUE(halvotest::eventually([&] { return carla_game.count() == 1; }));
  EXPECT_EQ(world.received().front(), d);

  // The game ends: its sessions and alice's connection go; a join under her session is refused.
  bridge_->end_game_session();
  state_->with([](AppStateData& d) { d.running_game.reset(); });
  ASSERT_TRUE(halvotest::eventually([&] { return carla->engine->session_count() == 0; }));
  auto after = bridge_->join_for_game(kCarlaId, core::GameId("nebula-drift"), alice_token);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), nb::kNoGameOfAccount);
  const std::string carla_token = server_.login("carla", "carla123");
  EXPECT_TRUE(halvotest::eventually([&] {
    auto list =
        nlohmann::json::parse(call(carla_token, "GET", "/api/friends").body, nullptr, false);
    for (const auto& f : list)
      if (f.is_object() && f.value("user_id", "") == kAliceId)
        return f.value("status", "") == "offline";
    return false;
  }));
}

TEST_F(Bridge, AFailedJoinFromAnInvitationShowsItsNotice) {
  init(std::nullopt);
  auto main = ui::MainWindow::create();
  ASSERT_TRUE(main) << main.error().chain();
  auto notices = std::make_shared<notices::NoticeBoard>();
  bridge_->join_from_invite(runtime_, core::GameId("nebula-drift"), kBrunoId, "bruno", "Bruno",
                            state_, main->as_weak(), notices, nullptr);
  ASSERT_TRUE(h::wait_until([&] { return main->get_notice_visible(); }, 10'000));
  EXPECT_TRUE(main->notice_kind_is(halvolauncher::notices::NoticeKind::Error));
  EXPECT_EQ(main->state().notice_title().toStdString(), "ERRO AO CONECTAR");
  EXPECT_EQ(main->state().notice_message().toStdString(),
            "Não foi possível conectar ao mundo de Bruno: faça login no HalvoLauncher");
  EXPECT_EQ(main->state().notice_detail().toStdString(),
            "Verifique se o amigo ainda está hospedando a partida.");
  EXPECT_EQ(main->state().notice_icon().toStdString(), "❌");
}

}  // namespace
