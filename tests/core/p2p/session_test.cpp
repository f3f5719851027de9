// Two users' peer-to-peer engines in one process, their signals relayed by the real devserver's
// presence socket, their datagrams carried by libnice over loopback to a UDP echo world.
#include "core/p2p/session.h"

#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/http.h"
#include "core/p2p/seal.h"
#include "core/presence/connection.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/loopback_udp.h"
#include "support/notification_sink.h"
#include "support/temp_dir.h"
#include "support/turn_server.h"
#include "support/udp_relay.h"

using namespace halvolauncher;
using namespace halvolauncher::core;
using namespace std::chrono_literals;
namespace ice = halvolauncher::platform::ice;

namespace {

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kCarlaId = "c2e4f6a8-0b1d-4e3f-8a5c-7d9e1f2a3b83";

using Bytes = halvotest::Datagram;

using Udp = halvotest::LoopbackUdp;
using halvotest::on_ice_loop;

// One signed-in user: a presence connection whose "p2p_signal" notifications go to the engine.
// Each signal the engine sends goes through `forward` on its way out (nullopt: not sent).
struct User {
  using Forward = std::function<std::optional<nlohmann::json>(nlohmann::json)>;
  User(halvotest::DevServer& server, runtime::Runtime& rt, const char* name, const char* password,
       std::string id, p2p::EngineOptions options, Forward forward = {})
      : id(std::move(id)) {
    const std::string token = server.login(name, password);
    auto target = std::make_shared<std::shared_ptr<p2p::Engine>>();
    presence = presence::start(
        rt, server.base_url(), token, "online", [target](presence::WsServerNotification n) {
          if (auto* s = std::get_if<presence::incoming::P2pSignal>(&n))
            if (*target) (*target)->handle_signal(s->from_user_id, s->session_id, s->payload);
        });
    options.self_user_id = this->id;
    options.send_signal = [handle = *presence, sent = sent_sessions, forward](
                              const std::string& to, const std::string& session,
                              nlohmann::json payload) {
      if (forward) {
        auto out = forward(std::move(payload));
        if (!out) return;
        payload = std::move(*out);
      }
      {
        std::lock_guard lock(sent->mutex);
        if (sent->ids.empty() || sent->ids.back() != session) sent->ids.push_back(session);
      }
      presence::send_p2p_signal(handle, to, session, std::move(payload));
    };
    if (!options.run_blocking)
      options.run_blocking = [&rt](std::function<void()> fn) { rt.spawn_blocking(std::move(fn)); };
    engine = p2p::Engine::create(std::move(options));
    *target = engine;
  }
  struct Sent {
    std::mutex mutex;
    std::vector<std::string> ids;
    bool empty() {
      std::lock_guard lock(mutex);
      return ids.empty();
    }
    std::string front() {
      std::lock_guard lock(mutex);
      return ids.front();
    }
  };
  std::shared_ptr<Sent> sent_sessions = std::make_shared<Sent>();
  std::string id;
  std::optional<presence::PresenceHandle> presence;
  std::shared_ptr<p2p::Engine> engine;
};

Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed ^ (i * 31));
  return b;
}

class P2p : public ::testing::Test {
 protected:
  p2p::EngineOptions host_options(std::optional<p2p::HostedWorld> world) {
    p2p::EngineOptions o;
    o.hosted_world = [world] { return world; };
    o.is_friend = [](const std::string& id) { return id == kBrunoId; };
    return o;
  }
  void wait_connected() {
    ASSERT_TRUE(halvotest::eventually([&] { return alice_->presence->connected(); }));
    ASSERT_TRUE(halvotest::eventually([&] { return bruno_->presence->connected(); }));
  }
  // Alice hosts `world` as "nebula-drift", bruno can join; both are online.
  void host_world_for_bruno(const Udp& world) {
    alice_ =
        std::make_unique<User>(server_, runtime_, "alice", "alice123", kAliceId,
                               host_options(p2p::HostedWorld{"nebula-drift", world.address()}));
    bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId,
                                    p2p::EngineOptions{});
    wait_connected();
  }

  halvotest::DevServer server_;
  runtime::Runtime runtime_;
  std::unique_ptr<User> alice_;  // hosts
  std::unique_ptr<User> bruno_;  // joins
};

TEST_F(P2p, DatagramsRelayByteExactBothWaysAndStrangersAreDropped) {
  halvotest::LogCapture log;
  Udp world(true);
  host_world_for_bruno(world);
  auto address = bruno_->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(address) << address.error().chain();
  EXPECT_TRUE(address->starts_with("127.0.0.1:"));
  EXPECT_EQ(alice_->engine->session_count(), 1u);

  Udp game(false);
  std::vector<Bytes> sent;
  for (std::size_t size : {1u, 64u, 577u, 1200u, 1400u}) {
    sent.push_back(pattern(size, static_cast<std::uint8_t>(size)));
    game.send(sent.back(), *address);
    // One at a time, so that the order of arrival is the order of sending.
    ASSERT_TRUE(halvotest::eventually([&] { return game.received().size() == sent.size(); }))
        << size << " world " << world.received().size() << " unauthentic "
        << alice_->engine->drops().unauthentic << "/" << bruno_->engine->drops().unauthentic
        << log.text();
  }
  EXPECT_EQ(world.received(), sent);
  EXPECT_EQ(game.received(), sent);

  // A larger datagram is dropped, and so is one from another local source.
  game.send(pattern(1401, 1), *address);
  Udp stranger(false);
  stranger.send(pattern(10, 2), *address);
  ASSERT_TRUE(halvotest::eventually([&] {
    const auto d = bruno_->engine->drops();
    return d.oversized == 1 && d.foreign == 1;
  }));
  game.send(pattern(3, 3), *address);
  ASSERT_TRUE(halvotest::eventually([&] { return game.received().size() == sent.size() + 1; }));
  EXPECT_EQ(world.received().size(), sent.size() + 1);
  EXPECT_TRUE(stranger.received().empty());
  EXPECT_EQ(bruno_->engine->drops().unauthentic + alice_->engine->drops().unauthentic, 0u);

  // "bye" from the host ends the session on both sides.
  alice_->engine->end_all();
  ASSERT_TRUE(halvotest::eventually([&] {
    return alice_->engine->session_count() == 0 && bruno_->engine->session_count() == 0;
  }));
}

// A relay of the test's own sits between the two agents (each side's host candidate is
// rewritten to a stand-in on the relay as its signal goes out), and changes, repeats and sends
// again sealed datagrams of a live session, both ways. Each side drops what is not authentic or
// is a repeat, the world and the game get every datagram exactly once, and the session carries
// on afterwards.
TEST_F(P2p, TamperedAndReplayedDatagramsOfALiveSessionAreDropped) {
  using Relay = halvotest::UdpRelay;
  // Shared with the engines' signal senders, which may outlive the test's body.
  const auto shared_relay = std::make_shared<Relay>();
  Relay& relay = *shared_relay;
  auto through = [shared_relay](Relay::Side side) {
    return [shared_relay, side](nlohmann::json payload) -> std::optional<nlohmann::json> {
      if (payload.value("type", "") != "candidate") return payload;
      auto line = shared_relay->rewrite(side, payload.value("candidate", ""));
      if (!line) return std::nullopt;
      payload["candidate"] = *line;
      return payload;
    };
  };
  Udp world(true);
  auto hosting = host_options(p2p::HostedWorld{"nebula-drift", world.address()});
  hosting.local_addresses = {"127.0.0.1"};
  p2p::EngineOptions joining;
  joining.local_addresses = {"127.0.0.1"};
  alice_ = std::make_unique<User>(server_, runtime_, "alice", "alice123", kAliceId, hosting,
                                  through(Relay::Side::a));
  bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId, joining,
                                  through(Relay::Side::b));
  wait_connected();
  auto address = bruno_->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(address) << address.error().chain();
  EXPECT_GT(relay.stun_count(), 0u) << "the checks went through the relay";

  Udp game(false);
  std::vector<Bytes> sent;
  std::uint64_t unauthentic = 0, replayed = 0;
  // Both sides have dropped what they were expected to, and the game has every echo back.
  auto settled = [&] {
    const auto a = alice_->engine->drops(), b = bruno_->engine->drops();
    return a.unauthentic == unauthentic && b.unauthentic == unauthentic && a.replayed == replayed &&
           b.replayed == replayed && game.count() == sent.size();
  };
  auto drops_text = [&] {
    const auto a = alice_->engine->drops(), b = bruno_->engine->drops();
    return "host " + std::to_string(a.unauthentic) + "/" + std::to_string(a.replayed) +
           ", joiner " + std::to_string(b.unauthentic) + "/" + std::to_string(b.replayed) +
           ", world " + std::to_string(world.count()) + ", game " + std::to_string(game.count());
  };
  // One datagram from the game, echoed by the world; `fault` applies to it in both directions.
  auto round_trip = [&](std::optional<Relay::Fault> fault) {
    if (fault) {
      relay.on_next_data(Relay::Side::a, *fault);
      relay.on_next_data(Relay::Side::b, *fault);
    }
    sent.push_back(pattern(100 + sent.size(), static_cast<std::uint8_t>(sent.size())));
    game.send(sent.back(), *address);
    return halvotest::eventually(settled);
  };
  ASSERT_TRUE(round_trip(std::nullopt)) << drops_text();

  auto flip = [](std::ptrdiff_t at) {
    return [at](Bytes& d) { d[at < 0 ? d.size() + at : std::size_t(at)] ^= 0x80; };
  };
  struct Case {
    const char* name;
    Relay::Fault fault;
    int unauthentic, replayed;
  } cases[] = {
      // A counter far ahead that must not move the window: the real one still opens.
      {"counter's first byte changed", {flip(0)}, 1, 0},
      {"first ciphertext byte changed", {flip(p2p::kCounterBytes)}, 1, 0},
      {"last tag byte changed", {flip(-1)}, 1, 0},
      {"cut by one byte", {[](Bytes& d) { d.pop_back(); }}, 1, 0},
      {"cut below a counter and a tag", {[](Bytes& d) { d.resize(p2p::kSealOverhead - 1); }}, 1, 0},
      {"sent twice", {{}, 1}, 0, 1},
      {"sent three times", {{}, 2}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unauthentic += c.unauthentic;
    replayed += c.replayed;
    ASSERT_TRUE(round_trip(c.fault)) << drops_text();
  }
  // Every drop is counted and every datagram came once: nothing more went to the world or the
  // game.
  EXPECT_EQ(world.received(), sent);
  EXPECT_EQ(game.received(), sent);

  // The first datagram of each side sent again later, inside the window and once the window
  // has moved past it.
  auto resend_first = [&](std::size_t n) {
    ++replayed;
    ASSERT_TRUE(relay.resend(Relay::Side::a, n));
    ASSERT_TRUE(relay.resend(Relay::Side::b, n));
    ASSERT_TRUE(halvotest::eventually(settled)) << drops_text();
  };
  resend_first(0);
  // Past the last 1,024 counters, in bursts that the loopback buffers hold.
  while (sent.size() < p2p::kReplayWindow + 8) {
    for (int i = 0; i < 64; ++i) {
      sent.push_back(pattern(40, static_cast<std::uint8_t>(sent.size())));
      game.send(sent.back(), *address);
    }
    ASSERT_TRUE(halvotest::eventually(settled)) << drops_text();
  }
  resend_first(1);

  // The session stays up and carries on.
  ASSERT_TRUE(round_trip(std::nullopt)) << drops_text();
  EXPECT_EQ(world.received(), sent);
  EXPECT_EQ(game.received(), sent);
  EXPECT_EQ(alice_->engine->session_count(), 1u);
  EXPECT_EQ(bruno_->engine->session_count(), 1u);
  EXPECT_EQ(relay.data_count(Relay::Side::b), sent.size()) << "every datagram took the relay";
  EXPECT_EQ(relay.data_count(Relay::Side::a), sent.size());
}

// Each side's relayed candidate comes from its allocation on the TURN server, also when the
// server answers the first allocation requests late: a slow path to it, or a busy machine, must
// not leave a side without its one candidate.
TEST_F(P2p, RelayOnlySessionsCarryDatagramsThroughTurn) {
  if (!halvotest::TurnServer::available()) GTEST_SKIP() << halvotest::TurnServer::skip_reason();
  const struct {
    const char* what;
    std::chrono::milliseconds late_by;  // the server stops this long as the sessions start
  } cases[] = {{"a TURN server that answers at once", 0s},
               {"a TURN server that answers the first requests 4 s late", 4s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    halvotest::TurnServer turn;
    ASSERT_TRUE(turn.running());

    // The backend offers the TURN server (its start option); each engine asks the backend with
    // its user's session, and keeps relayed candidates only, from sockets on loopback (where
    // the TURN server listens).
    const p2p::IceServer server{{turn.url()}, "halvo", "relay-secret"};
    halvotest::DevServerOptions backend_options;
    backend_options.extra_args = {"--ice-server", turn.ice_server_json()};
    halvotest::DevServer backend(backend_options);
    http::ClientOptions http_options;
    http_options.base_url = backend.base_url();
    http_options.loopback = true;
    const auto client = std::make_shared<const http::Client>(http_options);
    auto relayed = [&](p2p::EngineOptions o, const char* name, const char* password) {
      o.relay_only = true;
      o.local_addresses = {"127.0.0.1"};
      // Allocating and checking relayed candidates on both sides can take long on a loaded
      // machine: the connect time-out is a hang guard only.
      o.limits.connect_timeout = 120s;
      o.ice_servers = [client, token = backend.login(name, password)] {
        auto offered = p2p::fetch_ice_servers(*client, token);
        EXPECT_TRUE(offered) << offered.error().chain();
        return offered ? *offered : std::vector<p2p::IceServer>{};
      };
      return o;
    };
    EXPECT_EQ(p2p::fetch_ice_servers(*client, backend.login("carla", "carla123")),
              (std::vector<p2p::IceServer>{server}));
    Udp world(true);
    alice_ = std::make_unique<User>(
        backend, runtime_, "alice", "alice123", kAliceId,
        relayed(host_options(p2p::HostedWorld{"nebula-drift", world.address()}), "alice",
                "alice123"));
    bruno_ = std::make_unique<User>(backend, runtime_, "bruno", "bruno123", kBrunoId,
                                    relayed(p2p::EngineOptions{}, "bruno", "bruno123"));
    wait_connected();
    // Both sides ask for their allocation once the join starts: the joiner at once, the host
    // when the offer comes.
    std::thread late;
    if (c.late_by > 0s) {
      turn.pause();
      late = std::thread([&turn, delay = c.late_by] {
        std::this_thread::sleep_for(delay);
        turn.resume();
      });
    }
    auto address = bruno_->engine->join(kAliceId, "nebula-drift");
    if (late.joinable()) late.join();
    ASSERT_TRUE(address) << address.error().chain() << turn.log();

    Udp game(false);
    std::vector<Bytes> sent;
    for (std::size_t size : {1u, 700u, 1400u}) {
      sent.push_back(pattern(size, static_cast<std::uint8_t>(size)));
      game.send(sent.back(), *address);
      ASSERT_TRUE(
          halvotest::eventually([&] { return game.received().size() == sent.size(); }, 60s));
    }
    EXPECT_EQ(world.received(), sent);
    EXPECT_EQ(game.received(), sent);
    EXPECT_EQ(turn.relaying_sessions(), 2) << "both engines relay through the server";
    bruno_->engine->end_all();
    ASSERT_TRUE(halvotest::eventually([&] { return alice_->engine->session_count() == 0; }));
    alice_.reset();
    bruno_.reset();
  }
}

TEST_F(P2p, SignalsOfASessionFromAnotherUserAreDropped) {
  Udp world(true);
  host_world_for_bruno(world);
  ASSERT_TRUE(bruno_->engine->join(kAliceId, "nebula-drift"));
  ASSERT_FALSE(bruno_->sent_sessions->empty());
  const std::string session = bruno_->sent_sessions->front();
  // The devserver fills the sender; a signal of bruno's session that names another sender, one
  // without a session and one that does not read are dropped, and the session stays.
  alice_->engine->handle_signal(kCarlaId, session, {{"type", "bye"}});
  alice_->engine->handle_signal(kCarlaId, "", {{"type", "bye"}});
  alice_->engine->handle_signal(kBrunoId, session, {{"type", "nonsense"}});
  ASSERT_TRUE(halvotest::eventually([&] { return alice_->engine->drops().bad_signals == 3; }));
  EXPECT_EQ(alice_->engine->session_count(), 1u);
  EXPECT_EQ(bruno_->engine->session_count(), 1u);
}

TEST_F(P2p, JoinsAreRejectedWithTheHostsReason) {
  Udp world(true);
  struct Case {
    const char* name;
    std::optional<p2p::HostedWorld> world;
    bool friends;
    std::string_view reason;
  } cases[] = {
      {"another game", p2p::HostedWorld{"pixel-harvest", world.address()}, true, p2p::kNotHosting},
      {"not a friend", p2p::HostedWorld{"nebula-drift", world.address()}, false, p2p::kNotAFriend},
      // The last case leaves the world hosted for the check of the world's limit below.
      {"world full", p2p::HostedWorld{"nebula-drift", world.address()}, true, p2p::kWorldFull},
  };
  std::atomic<const Case*> current{nullptr};
  p2p::EngineOptions options;
  options.hosted_world = [&] { return current.load()->world; };
  options.is_friend = [&](const std::string&) { return current.load()->friends; };
  options.limits.sessions_per_world = 1;
  alice_ = std::make_unique<User>(server_, runtime_, "alice", "alice123", kAliceId, options);
  bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId,
                                  p2p::EngineOptions{});
  wait_connected();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    if (c.reason == p2p::kWorldFull) {
      ASSERT_TRUE(bruno_->engine->join(kAliceId, "nebula-drift"));
      EXPECT_EQ(alice_->engine->session_count(), 1u);
    }
    auto joined = bruno_->engine->join(kAliceId, "nebula-drift");
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().message(), c.reason);
    EXPECT_LE(alice_->engine->session_count(), 1u);
  }
}

// The platform hands a join to every launcher of the account: one whose game hosts no world
// sends nothing back (no refusal that could overtake the host's answer), keeps no session, and
// the join, answered by nobody, runs into its time limit.
TEST_F(P2p, ALauncherHostingNoWorldLeavesAJoinUnanswered) {
  std::atomic<int> asked{0};
  p2p::EngineOptions idle;
  idle.hosted_world = [&]() -> std::optional<p2p::HostedWorld> {
    ++asked;
    return std::nullopt;
  };
  idle.is_friend = [](const std::string&) { return true; };
  alice_ = std::make_unique<User>(server_, runtime_, "alice", "alice123", kAliceId, idle);
  p2p::EngineOptions joiner;
  joiner.limits.connect_timeout = 500ms;
  bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId, joiner);
  wait_connected();
  auto joined = bruno_->engine->join(kAliceId, "nebula-drift");
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().message(), p2p::kTimedOut);
  ASSERT_TRUE(halvotest::eventually([&] { return asked.load() > 0; }));
  // The offer's handling has ended once a task posted after it ran.
  std::promise<void> flushed;
  ice::post([&] { flushed.set_value(); });
  flushed.get_future().wait();
  EXPECT_TRUE(alice_->sent_sessions->empty());
  EXPECT_EQ(alice_->engine->session_count(), 0u);
}

TEST_F(P2p, AJoinNobodyAnswersTimesOut) {
  p2p::EngineOptions options;
  options.limits.connect_timeout = 300ms;
  bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId, options);
  ASSERT_TRUE(halvotest::eventually([&] { return bruno_->presence->connected(); }));
  // Alice is offline: the devserver drops the offer and nothing answers.
  auto joined = bruno_->engine->join(kAliceId, "nebula-drift");
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().message(), p2p::kTimedOut);
  EXPECT_EQ(bruno_->engine->session_count(), 0u);
}

// Datagrams that pile up while the "p2p" thread is busy are taken in one turn of its loop, more
// of them than go to the game (or the world) in one batch: every one arrives, in order.
TEST_F(P2p, DatagramsThatPileUpWhileTheLoopIsBusyAllArrive) {
  Udp world(true);
  host_world_for_bruno(world);
  auto address = bruno_->engine->join(kAliceId, "nebula-drift");
  ASSERT_TRUE(address) << address.error().chain();
  Udp game(false);
  std::vector<Bytes> sent{pattern(10, 0)};
  game.send(sent.back(), *address);
  ASSERT_TRUE(halvotest::eventually([&] { return game.count() == 1; }));
  Udp stranger(false);  // made on the loop, before it waits

  // Both engines' loop waits while the game sends; a stranger's datagram after the game's says
  // that the joiner's side has sealed and sent them all (it reads its socket in order).
  std::promise<void> holding, release;
  auto released = release.get_future();
  ice::post([&] {
    holding.set_value();
    released.wait();
  });
  holding.get_future().wait();
  for (int i = 1; i <= 100; ++i) {
    sent.push_back(pattern(40, static_cast<std::uint8_t>(i)));
    game.send(sent.back(), *address);
  }
  stranger.send(pattern(10, 1), *address);
  const bool all_sent = halvotest::eventually([&] { return bruno_->engine->drops().foreign == 1; });
  release.set_value();
  ASSERT_TRUE(all_sent);
  ASSERT_TRUE(halvotest::eventually([&] { return game.count() == sent.size(); }))
      << "world " << world.count() << ", game " << game.count();
  EXPECT_EQ(world.received(), sent);
  EXPECT_EQ(game.received(), sent);
}

TEST_F(P2p, IdleSessionsEndOnBothSides) {
  Udp world(true);
  auto options = host_options(p2p::HostedWorld{"nebula-drift", world.address()});
  options.limits.idle_timeout = 500ms;
  alice_ = std::make_unique<User>(server_, runtime_, "alice", "alice123", kAliceId, options);
  bruno_ = std::make_unique<User>(server_, runtime_, "bruno", "bruno123", kBrunoId,
                                  p2p::EngineOptions{});
  wait_connected();
  ASSERT_TRUE(bruno_->engine->join(kAliceId, "nebula-drift"));
  ASSERT_TRUE(halvotest::eventually([&] {
    return alice_->engine->session_count() == 0 && bruno_->engine->session_count() == 0;
  }));
}

}  // namespace
