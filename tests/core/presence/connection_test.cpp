// The presence channel: its two message sets (exact bytes out, strict reading in), the address
// and presence rules, and the connection task against the local backend's real WebSocket.
#include "core/presence/connection.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/http.h"
#include "core/runtime.h"
#include "core/social/chat.h"
#include "platform/loopback_tcp.h"
#include "platform/socket_stream.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/notification_sink.h"
#include "support/stalled_ws_server.h"

using namespace halvolauncher::core;
namespace platform = halvolauncher::platform;
namespace base = halvolauncher::base;
using namespace halvolauncher::core::presence;
using namespace std::chrono_literals;
using halvotest::eventually;

namespace {

const std::string kAlice = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
const std::string kBruno = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";

}  // namespace

// ---- messages ----

TEST(PresenceMessages, ClientMessagesWriteExactBytes) {
  struct Case {
    WsClientMessage message;
    const char* text;
  };
  const Case cases[] = {
      {outgoing::SetPresence{"online", {}, {}, {}}, R"({"type":"set_presence","status":"online"})"},
      {outgoing::SetPresence{"in_game", "g1", -5, "Jogando \"X\"\n"},
       R"({"type":"set_presence","status":"in_game","game_id":"g1","app_id":-5,"rich_presence":"Jogando \"X\"\n"})"},
      {outgoing::SetPresence{"away", {}, 7, {}},
       R"({"type":"set_presence","status":"away","app_id":7})"},
      {outgoing::SendInvite{"bruno", "g1", "Space Miners", "p2p:u1"},
       R"({"type":"send_invite","target_username":"bruno","game_id":"g1","game_name":"Space Miners","connect_string":"p2p:u1"})"},
      {outgoing::Typing{"u2", false},
       R"({"type":"typing","target_user_id":"u2","is_typing":false})"},
      {outgoing::P2pSignal{
           "u2", "s1",
           nlohmann::json{{"type", "offer"}, {"sdp", "v=0"}, {"a", {{"z", 1}, {"b", nullptr}}}}},
       R"({"type":"p2p_signal","target_user_id":"u2","session_id":"s1","payload":{"a":{"b":null,"z":1},"sdp":"v=0","type":"offer"}})"},
      {outgoing::P2pSignal{"u2", "s1", nullptr},
       R"({"type":"p2p_signal","target_user_id":"u2","session_id":"s1","payload":null})"},
      {outgoing::Ping{}, R"({"type":"ping"})"},
  };
  for (const auto& c : cases) {
    auto text = write_client_message(c.message);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    auto back = read_client_message(c.text);
    ASSERT_TRUE(back) << back.error().chain();
    EXPECT_EQ(*back, c.message);
  }
}

TEST(PresenceMessages, NotificationsReadStrictly) {
  const std::string item =
      R"({"id":"n1","kind":"purchase","title":"Compra","created_at":"2025-01-01T10:00:00-03:00"})";
  struct Case {
    std::string frame;
    bool reads;
  };
  const Case cases[] = {
      {R"({"type":"game_invite","from_user_id":"u","from_username":"n","game_id":"g","game_name":"G","connect_string":"p2p:u","sent_at":"t"})",
       true},
      {R"({"type":"game_invite","from_user_id":"u","from_username":"n","game_id":"g","game_name":"G","connect_string":"p2p:u"})",
       false},
      {R"({"user_id":"u","username":"n","status":"in_game","current_game_id":null,"type":"presence_update"})",
       true},
      {R"({"type":"presence_update","user_id":"u","username":"n","status":"online"})", true},
      {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"n","from_display_name":"N","from_avatar_url":"","sent_at":"t"})",
       true},
      {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"n","from_display_name":"N","from_account_id":3000000000,"from_avatar_url":"","sent_at":"t"})",
       false},
      {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"n","from_display_name":"N","from_account_id":1.5,"from_avatar_url":"","sent_at":"t"})",
       false},
      {R"({"type":"friend_request_received","friendship_id":"f","from_user_id":"u","from_username":"n","from_display_name":"N","sent_at":"t"})",
       false},
      {R"({"type":"friend_request_accepted","friendship_id":"f","by_user_id":"u","by_username":"n","by_display_name":"N","by_account_id":-3,"by_avatar_url":"","accepted_at":"t"})",
       true},
      {R"({"type":"direct_message","id":"m","sender_id":"s","sender_username":"n","sender_display_name":"N","sender_avatar_letter":"N","recipient_id":"r","content":"c","created_at":"t","is_me":true})",
       true},
      {R"({"type":"user_typing","sender_id":"s","is_typing":"true"})", false},
      {R"({"type":"p2p_signal","from_user_id":"u","session_id":"s","payload":null})", true},
      {R"({"type":"p2p_signal","from_user_id":"u","session_id":"s"})", false},
      {R"({"type":"notification","notification":)" + item + "}", true},
      {R"({"type":"notification","notification":{"id":"n1","title":"t","created_at":"2025-01-01T10:00:00Z"}})",
       false},
      {R"({"type":"notification","notification":{"id":"n1","kind":"k","title":"t","created_at":"2025-01-01T10:00:00"}})",
       false},
      {R"({"type":"announcement","announcement":{"id":"a","title":"t","game_id":null,"created_at":"2025-01-01T10:00:00Z"}})",
       true},
      {R"({"type":"error","message":"m"})", true},
      {R"({"type":"pong","extra":[1,2]})", true},
      {R"({"type":"brand_new_kind"})", false},
      {R"({"type":"pong"} x)", false},
      {R"( {"type":"pong"} )", true},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(read_notification(c.frame)), c.reads) << c.frame;

  auto signal = read_notification(
      R"({"type":"p2p_signal","from_user_id":"u","session_id":"s","payload":{"type":"bye"}})");
  ASSERT_TRUE(signal);
  auto& p = std::get<incoming::P2pSignal>(*signal);
  EXPECT_EQ(p.from_username, "");
  EXPECT_EQ(p.payload, (nlohmann::json{{"type", "bye"}}));

  auto n = read_notification(R"({"type":"notification","notification":)" + item + "}");
  ASSERT_TRUE(n);
  const auto& got = std::get<incoming::Notification>(*n).notification;
  EXPECT_EQ(got.body, "");
  EXPECT_EQ(got.actor_username, std::nullopt);
  EXPECT_FALSE(got.read);
  EXPECT_EQ(got.created_at.unix_seconds, 1735736400);  // 13:00 UTC
  EXPECT_EQ(got.created_at.offset_seconds, 0);
}

TEST(PresenceRules, AddressStatusAndOwnPresence) {
  EXPECT_EQ(websocket_url("https://api.halvo.gg//"), "wss://api.halvo.gg/ws");
  EXPECT_EQ(websocket_url("http://127.0.0.1:8080/"), "ws://127.0.0.1:8080/ws");
  EXPECT_EQ(websocket_url("HTTPS://api.halvo.gg"), "wss://api.halvo.gg/ws");
  EXPECT_EQ(websocket_url("Http://localhost"), "ws://localhost/ws");
  EXPECT_EQ(websocket_url("wss://x"), "wss://x/ws");
  EXPECT_EQ(websocket_url("WS://127.0.0.1"), "ws://127.0.0.1/ws");
  EXPECT_EQ(websocket_url("api.halvo.gg"), "wss://api.halvo.gg/ws");
  EXPECT_EQ(websocket_url(""), "wss:///ws");

  EXPECT_EQ(normalize_status("away"), "away");
  EXPECT_EQ(normalize_status("in_game"), "in_game");
  EXPECT_EQ(normalize_status("offline"), "online");
  EXPECT_EQ(normalize_status("Away"), "online");
  EXPECT_EQ(normalize_status(""), "online");

  const PresenceActivity game{"g1", "Space Miners", "Fase 3", 12};
  const PresenceActivity plain{"g1", "Space Miners", std::nullopt, std::nullopt};
  EXPECT_EQ(own_presence("online", true, game), (OwnPresence{"offline", {}, {}, {}}));
  EXPECT_EQ(own_presence("offline", false, game), (OwnPresence{"offline", {}, {}, {}}));
  EXPECT_EQ(own_presence("invisible", false, game), (OwnPresence{"invisible", {}, {}, {}}));
  EXPECT_EQ(own_presence("away", false, game),
            (OwnPresence{"in_game", "g1", "Jogando Space Miners (Ausente)", 12}));
  EXPECT_EQ(own_presence("online", false, game), (OwnPresence{"in_game", "g1", "Fase 3", 12}));
  EXPECT_EQ(own_presence("busy", false, plain),
            (OwnPresence{"in_game", "g1", "Jogando Space Miners", {}}));
  EXPECT_EQ(own_presence("away", false, std::nullopt), (OwnPresence{"away", {}, {}, {}}));
  EXPECT_EQ(own_presence("busy", false, std::nullopt), (OwnPresence{"online", {}, {}, {}}));
}

// ---- the connection ----

namespace {

Settings fast() {
  Settings s;
  s.ping_interval = 10s;
  s.reconnect_delay = 100ms;
  return s;
}

// A presence task against a backend that drops every connection before the handshake answers:
// it tries again once per reconnect delay, so its attempts count the delays that have passed.
// Tests wait on it where they must give another task time to do something it should not.
class RetryingTask {
 public:
  explicit RetryingTask(runtime::Runtime& rt)
      : listener_(platform::loopback_tcp::Listener::bind(0).value()),
        backend_([this] {
          while (auto connection = listener_.accept()) ++attempts_;  // closed at once
        }),
        handle_(start(rt, "http://127.0.0.1:" + std::to_string(listener_.port()), "retrying",
                      "online", nullptr, fast())) {}
  ~RetryingTask() {
    handle_.reset();
    listener_.shutdown();
    backend_.join();
  }

  int attempts() const { return attempts_; }
  const PresenceHandle& handle() const { return *handle_; }
  // Returns once `n` more reconnect delays have passed for a task started before this call.
  bool wait_delays(int n) {
    const int target = attempts_ + n + 1;
    return eventually([&] { return attempts_ >= target; });
  }

 private:
  platform::loopback_tcp::Listener listener_;
  std::atomic<int> attempts_{0};
  std::thread backend_;
  std::optional<PresenceHandle> handle_;
};

class PresenceConnection : public ::testing::Test {
 protected:
  int ws_requests(const std::string& token) {
    int n = 0;
    for (const auto& r : server.requests())
      if (r["path"] == "/ws" && r["headers"].value("authorization", "") == "Bearer " + token) ++n;
    return n;
  }
  int open_sockets(const std::string& user) {
    auto reply = server.call("GET", "/__devserver/presence");
    return nlohmann::json::parse(reply.body).value(user, 0);
  }
  auto presence_of(const std::string& user, const std::string& status) {
    return [user, status](const incoming::PresenceUpdate& u) {
      return u.user_id == user && u.status == status;
    };
  }

  halvotest::DevServer server;
  // Presence deliveries land here: they outlive the runtime, whose tasks may still hold the last
  // handle and deliver after a test's body has ended.
  halvotest::NotificationSink sink_a, sink_b;
  runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
  std::string alice = server.login("alice", "alice123");
  std::string bruno = server.login("bruno", "bruno123");
};

}  // namespace

TEST_F(PresenceConnection, ConnectsWithHeadersSendsPresenceFirstAndPings) {
  auto& sink = sink_a;
  Settings s = fast();
  s.ping_interval = 50ms;
  auto handle = start(rt, server.base_url() + "/", alice, "away", sink.handler(), s);
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  // The server echoes the first message (the stored presence) to the user's own socket.
  EXPECT_TRUE(sink.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "away")));
  // The first ping is due at once, then one every interval.
  ASSERT_TRUE(eventually([&] { return sink.count<incoming::Pong>() >= 4; }, 5s));

  auto requests = server.requests();
  auto ws =
      std::find_if(requests.begin(), requests.end(), [](auto& r) { return r["path"] == "/ws"; });
  ASSERT_NE(ws, requests.end());
  EXPECT_EQ((*ws)["headers"]["x-halvo-presence"], "away");
  EXPECT_EQ((*ws)["headers"]["authorization"], "Bearer " + alice);
  EXPECT_EQ(handle.last_presence(), (outgoing::SetPresence{"away", {}, {}, {}}));
}

TEST_F(PresenceConnection, PublishesPresenceAndReceivesWhatTheServerPushes) {
  auto& a = sink_a;
  auto& b = sink_b;
  auto alice_handle = start(rt, server.base_url(), alice, "online", a.handler(), fast());
  auto bruno_handle = start(rt, server.base_url(), bruno, "online", b.handler(), fast());
  ASSERT_TRUE(eventually([&] { return alice_handle.connected() && bruno_handle.connected(); }));
  // Each socket is the server's once it has echoed the user's own presence back to it.
  ASSERT_TRUE(a.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "online")));
  ASSERT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kBruno, "online")));

  send_set_presence(bruno_handle, "in_game", "space-miners", 42, "Hospedando um mundo");
  auto update = a.wait_for<incoming::PresenceUpdate>(5s, presence_of(kBruno, "in_game"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->current_game_id, "space-miners");
  EXPECT_EQ(update->rich_presence, "Hospedando um mundo");
  EXPECT_EQ(bruno_handle.last_presence().app_id, 42);

  send_typing(bruno_handle, kAlice, true);
  auto typing = a.wait_for<incoming::UserTyping>(5s);
  ASSERT_TRUE(typing);
  EXPECT_EQ(typing->sender_id, kBruno);
  EXPECT_TRUE(typing->is_typing);

  send_invite(bruno_handle, "alice", "space-miners", "Space Miners", "p2p:" + kBruno);
  auto invite = a.wait_for<incoming::GameInvite>(5s);
  ASSERT_TRUE(invite);
  EXPECT_EQ(invite->from_username, "bruno");
  EXPECT_EQ(invite->connect_string, "p2p:" + kBruno);

  send_p2p_signal(bruno_handle, kAlice, "sess-1",
                  nlohmann::json{{"type", "offer"}, {"sdp", "v=0"}});
  auto signal = a.wait_for<incoming::P2pSignal>(5s);
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->from_user_id, kBruno);
  EXPECT_EQ(signal->session_id, "sess-1");
  EXPECT_EQ(signal->payload["sdp"], "v=0");

  // A chat message sent over REST arrives live.
  const auth::AuthClient api(server.base_url());
  ASSERT_TRUE(social::chat::send_message(api, bruno, kAlice, "olá, Alice"));
  auto dm = a.wait_for<incoming::DirectMessage>(5s);
  ASSERT_TRUE(dm);
  EXPECT_EQ(dm->content, "olá, Alice");
  EXPECT_EQ(dm->sender_username, "bruno");

  server.call("POST", "/__devserver/announce", R"({"title":"Manutenção","level":"warning"})",
              {"Content-Type: application/json"});
  auto announcement = a.wait_for<incoming::Announcement>(5s);
  ASSERT_TRUE(announcement);
  EXPECT_EQ(announcement->announcement.title, "Manutenção");
  EXPECT_EQ(announcement->announcement.level, "warning");

  server.call("POST", "/__devserver/notify",
              R"({"user_id":")" + kAlice + R"(","kind":"purchase","title":"Compra concluída"})",
              {"Content-Type: application/json"});
  auto notification = a.wait_for<incoming::Notification>(5s);
  ASSERT_TRUE(notification);
  EXPECT_EQ(notification->notification.kind, "purchase");
}

TEST_F(PresenceConnection, ReconnectsAfterADrop) {
  auto& sink = sink_a;
  auto handle = start(rt, server.base_url(), alice, "online", sink.handler(), fast());
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  send_set_presence(handle, "busy", {}, {}, {});
  ASSERT_TRUE(sink.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "busy")));
  server.call("POST", "/__devserver/presence/drop", "{}", {"Content-Type: application/json"});
  ASSERT_TRUE(eventually([&] { return ws_requests(alice) == 2 && handle.connected(); }));
  // The new connection announces the latest presence first.
  EXPECT_TRUE(sink.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "busy")));
}

TEST_F(PresenceConnection, RefusedSessionEndsTheTask) {
  auto& sink = sink_a;
  auto handle = start(rt, server.base_url(), "not-a-session", "online", sink.handler(), fast());
  ASSERT_TRUE(eventually([&] { return ws_requests("not-a-session") == 1; }));
  RetryingTask clock(rt);
  ASSERT_TRUE(clock.wait_delays(4));
  EXPECT_EQ(ws_requests("not-a-session"), 1);
  EXPECT_FALSE(handle.connected());
  send_set_presence(handle, "away", {}, {}, {});  // a no-op now
  EXPECT_EQ(sink.size(), 0u);
}

// A session the backend ends (a sign-out everywhere on another device) closes its connection;
// the next try, made at once rather than after the reconnect delay, is refused and tells it,
// while the account's other sessions stay connected.
TEST_F(PresenceConnection, ASessionTheBackendEndsIsToldAtOnce) {
  Settings s = fast();
  s.reconnect_delay = 60s;
  std::atomic<int> refused{0};
  s.on_refused = [&] { ++refused; };
  auto handle = start(rt, server.base_url(), alice, "online", sink_a.handler(), s);
  auto other = start(rt, server.base_url(), bruno, "online", sink_b.handler(), s);
  ASSERT_TRUE(eventually([&] { return handle.connected() && other.connected(); }));
  ASSERT_EQ(
      server.call("POST", "/api/auth/logout-all", "", {"Authorization: Bearer " + alice}).status,
      200);
  EXPECT_TRUE(eventually([&] { return refused == 1; }, 10s));
  EXPECT_FALSE(handle.connected());
  EXPECT_TRUE(other.connected());
  EXPECT_EQ(ws_requests(alice), 2);
}

TEST_F(PresenceConnection, UnreachableBackendIsRetried) {
  // Every attempt fails at the handshake; the task tries again after each reconnect delay.
  RetryingTask task(rt);
  EXPECT_TRUE(eventually([&] { return task.attempts() >= 3; })) << task.attempts();
  EXPECT_FALSE(task.handle().connected());
}

TEST_F(PresenceConnection, DisconnectAndReconnectCommands) {
  auto& a = sink_a;
  auto& b = sink_b;
  auto watcher = start(rt, server.base_url(), bruno, "online", b.handler(), fast());
  ASSERT_TRUE(eventually([&] { return watcher.connected(); }));
  auto handle = start(rt, server.base_url(), alice, "online", a.handler(), fast());
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));

  send_disconnect(handle, true);
  ASSERT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "offline")));
  ASSERT_TRUE(eventually([&] { return !handle.connected() && open_sockets(kAlice) == 0; }));
  EXPECT_TRUE(handle.offline_requested());
  send_set_presence(handle, "away", {}, {}, {});  // discarded while down, but remembered
  RetryingTask clock(rt);
  ASSERT_TRUE(clock.wait_delays(3));
  EXPECT_EQ(ws_requests(alice), 1);

  send_disconnect(handle, false);
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  EXPECT_FALSE(handle.offline_requested());
  EXPECT_EQ(ws_requests(alice), 2);
  EXPECT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "away")));

  // A reconnect request while connected changes nothing.
  send_disconnect(handle, false);
  ASSERT_TRUE(clock.wait_delays(2));
  EXPECT_TRUE(handle.connected());
  EXPECT_EQ(ws_requests(alice), 2);
}

// One account signed in on two launchers (two sessions): one of them signing out ("offline"
// and the close) ends only its own device's presence; friends see the account go offline once
// the last of its connections has.
TEST_F(PresenceConnection, SigningOutOnOneOfTwoDevicesLeavesTheAccountOnline) {
  auto& b = sink_b;
  auto watcher = start(rt, server.base_url(), bruno, "online", b.handler(), fast());
  ASSERT_TRUE(eventually([&] { return watcher.connected(); }));
  auto first = start(rt, server.base_url(), alice, "online", nullptr, fast());
  auto second =
      start(rt, server.base_url(), server.login("alice", "alice123"), "online", nullptr, fast());
  ASSERT_TRUE(eventually([&] { return first.connected() && second.connected(); }));
  ASSERT_TRUE(eventually([&] { return open_sockets(kAlice) == 2; }));
  // Whatever the two sign-ins sent: bruno has seen them when he sees the marker.
  send_set_presence(second, "busy", {}, {}, {});
  ASSERT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "busy")));
  while (b.wait_for<incoming::PresenceUpdate>(0ms)) {
  }

  send_disconnect(first, true);
  ASSERT_TRUE(eventually([&] { return !first.connected() && open_sockets(kAlice) == 1; }));
  // The other device's status stands for the account.
  auto friends = server.call("GET", "/api/friends", "", {"Authorization: Bearer " + bruno});
  ASSERT_EQ(friends.status, 200) << friends.body;
  std::string listed;
  for (const auto& entry : nlohmann::json::parse(friends.body))
    if (entry.value("user_id", "") == kAlice) listed = entry.value("status", "");
  EXPECT_EQ(listed, "busy") << friends.body;
  // The frames of the sign-out reach bruno before the marker that follows it.
  send_set_presence(second, "away", {}, {}, {});
  ASSERT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "away")));
  EXPECT_FALSE(b.wait_for<incoming::PresenceUpdate>(0ms, presence_of(kAlice, "offline")));

  // The last device's sign-out ends the account's presence.
  send_disconnect(second, true);
  EXPECT_TRUE(b.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "offline")));
  ASSERT_TRUE(eventually([&] { return open_sockets(kAlice) == 0; }));
}

TEST_F(PresenceConnection, DroppingTheHandleEndsTheTaskAndItsEvents) {
  auto& old_session = sink_a;
  auto& watcher_sink = sink_b;
  auto watcher = start(rt, server.base_url(), bruno, "online", watcher_sink.handler(), fast());
  ASSERT_TRUE(eventually([&] { return watcher.connected(); }));
  std::optional<PresenceHandle> slot =
      start(rt, server.base_url(), alice, "online", old_session.handler(), fast());
  ASSERT_TRUE(eventually([&] { return slot->connected(); }));
  auto copy = *slot;  // copies share the connection: only the last one ends it
  slot.reset();
  send_typing(copy, kBruno, true);
  ASSERT_TRUE(watcher_sink.wait_for<incoming::UserTyping>(5s));

  copy = start(rt, server.base_url(), bruno, "online", nullptr, fast());  // the replaced slot
  ASSERT_TRUE(watcher_sink.wait_for<incoming::PresenceUpdate>(5s, presence_of(kAlice, "offline")));
  ASSERT_TRUE(eventually([&] { return open_sockets(kAlice) == 0; }));
  const std::size_t seen = old_session.size();

  const auth::AuthClient api(server.base_url());
  ASSERT_TRUE(social::chat::send_message(api, bruno, kAlice, "ainda aí?"));
  RetryingTask clock(rt);
  ASSERT_TRUE(clock.wait_delays(3));
  EXPECT_EQ(old_session.size(), seen);
  EXPECT_EQ(ws_requests(alice), 1);
}

TEST(PresenceTls, ConnectsOverWssWithTheTestCa) {
  halvotest::DevServerOptions options;
  options.tls = true;
  halvotest::DevServer server(options);
  halvotest::NotificationSink sink;  // outlives the runtime that delivers into it
  runtime::Runtime rt{runtime::Options{.worker_threads = 1}};
  Settings s;
  s.ca_file = server.ca_file();
  s.ping_interval = 50ms;
  auto handle =
      start(rt, server.base_url(), server.login("alice", "alice123"), "online", sink.handler(), s);
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  EXPECT_TRUE(sink.wait_for<incoming::Pong>(5s));
}

// Plain ws to an address that is not loopback (documentation-only addresses, never routed) is
// refused when the address is read, before any name lookup or connect: the task logs why and
// ends without ever connecting.
TEST(PresenceAddress, PlainWsToANonLoopbackHostIsRefusedBeforeConnecting) {
  std::deque<halvotest::NotificationSink> sinks;  // outlive the runtime that delivers into them
  runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
  const std::string refusal =
      std::string(kInvalidUrlLog) + "plain ws is only allowed to a loopback address";
  for (const char* api :
       {"http://192.0.2.1:8080", "ws://[2001:db8::1]:80", "http://example.test"}) {
    SCOPED_TRACE(api);
    halvotest::LogCapture log;
    auto& sink = sinks.emplace_back();
    auto handle = start(rt, api, "token", "online", sink.handler(), fast());
    {
      // Reading the log ends its capture: first give the task time to do what it would.
      RetryingTask clock(rt);
      ASSERT_TRUE(clock.wait_delays(2));
    }
    EXPECT_FALSE(handle.connected());
    EXPECT_EQ(sink.size(), 0u);
    EXPECT_EQ(log.count(refusal), 1) << log.text();
  }
}

// ---- a server that stops reading ----

namespace {

using StalledServer = halvotest::StalledWsServer;

// The frames of connection `index` up to the first that `until` accepts; a failure when the
// connection ends first.
std::vector<nlohmann::json> read_until(StalledServer& server, std::size_t index,
                                       const std::function<bool(const nlohmann::json&)>& until) {
  auto read = server.read_until(index, until);
  if (read.error) ADD_FAILURE() << "connection " << index << " ended: " << *read.error;
  return std::move(read.frames);
}

bool is_type(const nlohmann::json& frame, std::string_view type) {
  return frame.value("type", "") == type;
}

}  // namespace

// Typing notices and presence messages that the socket cannot take yet keep only the latest:
// a flood far beyond the queue's limit, against a server that reads nothing, stays on one
// connection and the server finally reads the newest values.
TEST(PresenceStalledServer, WaitingTypingAndPresenceKeepOnlyTheLatest) {
  StalledServer server;
  runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
  halvotest::LogCapture log;
  auto handle = start(rt, server.api_url(), "token", "online", nullptr, fast());
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  // Typing notices and presence messages worth far more than the socket buffers and the queue's
  // limit hold.
  constexpr int kTyping = 200'000, kPresence = 30'000;
  for (int i = 0; i < kTyping; ++i) {
    send_typing(handle, i % 2 ? "u1" : "u2", i % 3 == 0);
    if (i % (kTyping / kPresence) == 0)
      send_set_presence(handle, "in_game", "g1", 7, "Fase " + std::to_string(i));
  }
  send_typing(handle, "u1", false);
  send_typing(handle, "u2", true);
  send_set_presence(handle, "in_game", "g1", 7, "Fase final");
  send_typing(handle, std::string("\xff", 1), true);  // not UTF-8: dropped on its own
  send_invite(handle, "end", "g1", "G", "p2p:end");

  auto frames =
      read_until(server, 0, [](const nlohmann::json& f) { return is_type(f, "send_invite"); });
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.size(), std::size_t(kTyping)) << "waiting notices were replaced";
  std::optional<nlohmann::json> u1, u2, presence;
  for (const auto& f : frames) {
    if (is_type(f, "typing") && f["target_user_id"] == "u1") u1 = f;
    if (is_type(f, "typing") && f["target_user_id"] == "u2") u2 = f;
    if (is_type(f, "set_presence")) presence = f;
  }
  ASSERT_TRUE(u1 && u2 && presence);
  EXPECT_EQ((*u1)["is_typing"], false);
  EXPECT_EQ((*u2)["is_typing"], true);
  EXPECT_EQ((*presence)["rich_presence"], "Fase final");
  EXPECT_EQ(server.connections(), 1u) << "the queue never went over its limit";
  EXPECT_TRUE(handle.connected());
  EXPECT_EQ(log.count("cannot be written as JSON text"), 1) << log.text();
}

// Messages that cannot be replaced (every typing target new) fill the queue up to its limit;
// past it the queue is emptied and the connection dropped, and the next connection starts with
// the latest presence.
TEST(PresenceStalledServer, AQueueOverItsLimitDropsTheConnection) {
  StalledServer server;
  runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
  halvotest::LogCapture log;
  Settings s = fast();
  s.max_queued_bytes = 64 * 1024;
  auto handle = start(rt, server.api_url(), "token", "away", nullptr, s);
  ASSERT_TRUE(eventually([&] { return handle.connected(); }));
  send_set_presence(handle, "busy", {}, {}, {});
  for (int i = 0; i < 400'000 && server.connections() < 2; ++i)
    send_typing(handle, "user-" + std::to_string(i), true);
  ASSERT_TRUE(eventually([&] { return server.connections() >= 2; }, 30s));
  auto first = read_until(server, 1, [](const nlohmann::json&) { return true; });
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (nlohmann::json{{"type", "set_presence"}, {"status", "busy"}}));
  EXPECT_GE(log.count("Presence send queue over its limit; dropping the connection"), 1)
      << log.text();
}

// Once every handle is gone, or a disconnect is asked for, the connection ends within its short
// goodbye deadline even while the server reads nothing and the socket's buffers are full with
// earlier messages: a sign-out, going offline and shutdown never wait on such a peer. The task's
// end shows as its handler being released.
TEST(PresenceStalledServer, EndingTheConnectionNeverWaitsForAServerThatReadsNothing) {
  enum class Ending { handles_go, disconnect };
  for (const Ending ending : {Ending::handles_go, Ending::disconnect}) {
    SCOPED_TRACE(ending == Ending::handles_go ? "the handles go" : "a disconnect request");
    StalledServer server;
    runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> task_alive = alive;
    Settings s = fast();
    s.max_queued_bytes = 64u << 20;  // the flood below stays queued: no overflow ends it
    std::optional<PresenceHandle> handle = start(
        rt, server.api_url(), "token", "online",
        [alive = std::move(alive)](WsServerNotification) {}, s);
    ASSERT_TRUE(eventually([&] { return handle->connected(); }));
    // 16 MiB of signals: far more than the loopback socket buffers (at most 4 MiB to send plus
    // the server's 4 KiB to receive) can take, so a write waits for the server for good.
    const nlohmann::json payload = {{"sdp", std::string(64 * 1024, 's')}};
    for (int i = 0; i < 256; ++i) send_p2p_signal(*handle, kBruno, std::to_string(i), payload);

    if (ending == Ending::disconnect) {
      send_disconnect(*handle, true);
      ASSERT_TRUE(
          eventually([&] { return !handle->connected() && handle->offline_requested(); }, 30s));
      RetryingTask clock(rt);
      ASSERT_TRUE(clock.wait_delays(3));
      EXPECT_EQ(server.connections(), 1u) << "the connection stays down";
      EXPECT_FALSE(handle->connected());
    }
    handle.reset();
    EXPECT_TRUE(eventually([&] { return task_alive.expired(); }, 30s));
    EXPECT_EQ(server.connections(), 1u);
  }
}

namespace {

// A TCP server on loopback that accepts every connection and never reads or answers: a client's
// TLS or WebSocket handshake waits on it for good.
class SilentServer {
 public:
  SilentServer()
      : listener_(platform::loopback_tcp::Listener::bind(0).value()), acceptor_([this] {
          while (auto connection = listener_.accept()) {
            std::lock_guard lock(mutex_);
            ++accepted_;
            held_.push_back(std::move(*connection));
          }
        }) {}
  ~SilentServer() {
    listener_.shutdown();
    acceptor_.join();
  }

  std::uint16_t port() const { return listener_.port(); }
  std::size_t connections() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  // Waits until the first connection has bytes (or its end) to read, without reading them.
  bool first_has_data() {
    const platform::Stream* stream = nullptr;
    if (!eventually([&] {
          std::lock_guard lock(mutex_);
          return !held_.empty();
        }))
      return false;
    {
      std::lock_guard lock(mutex_);
      stream = &held_.front().stream;  // a deque's elements stay where they are
    }
    auto readable = platform::wait_readable(-1, {stream}, 10s);
    return readable && readable->streams[0];
  }
  // Reads the first connection up to its end: the bytes read, or an error (a read time-out while
  // the client keeps its socket open).
  base::Result<std::size_t> drain_first() {
    platform::Stream* stream = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (held_.empty()) return base::fail("no connection");
      stream = &held_.front().stream;
    }
    if (auto set = stream->set_receive_timeout(10s); !set) return std::unexpected(set.error());
    std::size_t received = 0;
    for (;;) {
      auto bytes = stream->read_some(64 * 1024);
      if (!bytes) return std::unexpected(bytes.error());
      if (bytes->empty()) return received;
      received += bytes->size();
    }
  }

 private:
  platform::loopback_tcp::Listener listener_;
  std::mutex mutex_;

  std::size_t accepted_ = 0;
  std::deque<platform::loopback_tcp::Connection> held_;
  std::thread acceptor_;
};

}  // namespace

// A connection still being set up ends at once when every handle goes, against a server that
// accepts the TCP connection and never answers the WebSocket upgrade (ws) or the TLS hello
// (wss): the socket is closed and the task ends long before the handshake time-out.
TEST(PresenceStalledServer, DroppingAConnectionBeingSetUpNeverWaitsForTheHandshake) {
  for (const char* scheme : {"http", "https"}) {
    SCOPED_TRACE(scheme);
    SilentServer server;
    runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> task_alive = alive;
    Settings s = fast();
    s.handshake_timeout = 120s;
    std::optional<PresenceHandle> handle = start(
        rt, std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port()), "token",
        "online", [alive = std::move(alive)](WsServerNotification) {}, s);
    // The upgrade request or the TLS hello has arrived, unanswered: the handshake is under way.
    ASSERT_TRUE(server.first_has_data());
    handle.reset();
    EXPECT_TRUE(eventually([&] { return task_alive.expired(); }, 10s));
    // The client closed its socket: the server reads what was sent, then the end.
    auto drained = server.drain_first();
    ASSERT_TRUE(drained) << drained.error().chain();
    EXPECT_GT(*drained, 0u);
    EXPECT_EQ(server.connections(), 1u);
  }
}

// A backend that drops every connection at once: messages queued while the task waits to try
// again (a typing notice and a status change, 50 ms into the wait and twice more) leave the wait
// as long as it was, so a dropping backend is tried once per reconnect delay whatever the user
// does. The times are the backend's: the drop, and the next connection's arrival.
TEST(PresenceReconnect, MessagesQueuedDuringTheWaitNeverShortenIt) {
  using Clock = std::chrono::steady_clock;
  auto listener = platform::loopback_tcp::Listener::bind(0).value();
  std::mutex mu;
  std::vector<Clock::time_point> arrived, dropped;
  std::thread backend([&] {
    for (;;) {
      {
        auto connection = listener.accept();
        if (!connection) return;
        std::lock_guard lock(mu);
        arrived.push_back(Clock::now());
      }  // closed here, before any answer
      std::lock_guard lock(mu);
      dropped.push_back(Clock::now());
    }
  });
  struct Stop {
    platform::loopback_tcp::Listener& listener;
    std::thread& backend;
    ~Stop() {
      listener.shutdown();
      backend.join();
    }
  } stop{listener, backend};
  auto count = [&](const std::vector<Clock::time_point>& v) {
    std::lock_guard lock(mu);
    return v.size();
  };
  {
    runtime::Runtime rt{runtime::Options{.worker_threads = 2}};
    Settings s = fast();
    s.reconnect_delay = 500ms;
    auto handle = start(rt, "http://127.0.0.1:" + std::to_string(listener.port()), "token",
                        "online", nullptr, s);
    ASSERT_TRUE(eventually([&] { return count(dropped) >= 1; }));
    const auto drop = [&] {
      std::lock_guard lock(mu);
      return dropped[0];
    }();
    for (auto at : {50ms, 150ms, 250ms}) {
      std::this_thread::sleep_until(drop + at);
      send_typing(handle, kBruno, true);
      send_set_presence(handle, "away", {}, {}, {});
    }
    ASSERT_TRUE(eventually([&] { return count(arrived) >= 2; }, 10s));
    std::lock_guard lock(mu);
    EXPECT_GE(arrived[1] - dropped[0], 500ms)
        << std::chrono::duration_cast<std::chrono::milliseconds>(arrived[1] - dropped[0]).count()
        << " ms";
  }
}
