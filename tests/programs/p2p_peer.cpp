// One user's peer-to-peer bridge as a process of its own, for tests that run the two sides of
// a session in two processes. It signs in to presence with the session token in
// HALVO_P2P_TOKEN and runs the bridge's session engine:
//   p2p_peer API_URL SELF_ID host GAME_ID WORLD_ADDRESS   accepts friends into the world
//   p2p_peer API_URL SELF_ID join FRIEND_ID GAME_ID       joins the friend's world
// HALVO_P2P_RELAY_ONLY=1 keeps only relayed candidates, HALVO_P2P_LOCAL_ADDRESS=A makes the
// agents use only that numeric local address, HALVO_P2P_WORLD_LIMIT=N lets at most N friends
// into the hosted world, HALVO_P2P_CONNECT_TIMEOUT_MS=N gives a session N ms to connect.
// Standard output gets "ready" once presence is up (host), "joined <address>" or "join failed:
// <reason>" (join), and "sessions <n>" whenever the number of open sessions changes. SIGTERM
// ends the sessions with "bye" and the process with 0.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <pthread.h>

#include "core/auth/client.h"
#include "core/p2p/session.h"
#include "core/presence/connection.h"
#include "core/runtime.h"
#include "core/social/friends.h"

using namespace halvolauncher;
using namespace std::chrono_literals;

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool terminated(const sigset_t& set) {
  timespec zero{};
  return sigtimedwait(&set, nullptr, &zero) == SIGTERM;
}

int usage() {
  std::fprintf(stderr,
               "usage: p2p_peer API_URL SELF_ID host GAME_ID ADDRESS\n"
               "       p2p_peer API_URL SELF_ID join FRIEND_ID GAME_ID\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return usage();
  const std::string api = argv[1];
  const std::string self_id = argv[2];
  const std::string mode = argv[3];
  if (mode != "host" && mode != "join") return usage();
  const char* token_env = std::getenv("HALVO_P2P_TOKEN");
  if (!token_env) return usage();
  const std::string token = token_env;

  // SIGTERM is taken synchronously by the main thread; every other thread inherits the mask.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);

  core::runtime::Runtime runtime;
  const auto client = std::make_shared<const core::auth::AuthClient>(api);

  std::shared_ptr<core::p2p::Engine> engine;
  std::mutex engine_mutex;
  auto presence = core::presence::start(
      runtime, api, token, "online", [&](core::presence::WsServerNotification n) {
        auto* signal = std::get_if<core::presence::incoming::P2pSignal>(&n);
        if (!signal) return;
        std::lock_guard lock(engine_mutex);
        if (engine)
          engine->handle_signal(signal->from_user_id, signal->session_id, signal->payload);
      });

  core::p2p::EngineOptions o;
  o.self_user_id = self_id;
  o.send_signal = [presence](const std::string& to, const std::string& session,
                             nlohmann::json payload) {
    core::presence::send_p2p_signal(presence, to, session, std::move(payload));
  };
  std::optional<core::p2p::HostedWorld> world;
  if (mode == "host") world = core::p2p::HostedWorld{argv[4], argv[5]};
  o.hosted_world = [world] { return world; };
  o.is_friend = [client, token](const std::string& user_id) {
    auto friends = core::social::friends::fetch_friends(*client, token);
    return friends && std::any_of(friends->begin(), friends->end(), [&](const auto& f) {
             return f.user_id == user_id && f.friendship_status == "accepted";
           });
  };
  o.ice_servers = [client, token] {
    auto servers = core::p2p::fetch_ice_servers(client->http, token);
    return servers ? *servers : std::vector<core::p2p::IceServer>{};
  };
  o.run_blocking = [&runtime](std::function<void()> fn) { runtime.spawn_blocking(std::move(fn)); };
  const char* relay_only = std::getenv("HALVO_P2P_RELAY_ONLY");
  o.relay_only = relay_only && std::string(relay_only) == "1";
  if (const char* local = std::getenv("HALVO_P2P_LOCAL_ADDRESS")) o.local_addresses = {local};
  if (const char* limit = std::getenv("HALVO_P2P_WORLD_LIMIT"))
    o.limits.sessions_per_world = static_cast<std::size_t>(std::strtoul(limit, nullptr, 10));
  if (const char* connect = std::getenv("HALVO_P2P_CONNECT_TIMEOUT_MS"))
    o.limits.connect_timeout = std::chrono::milliseconds(std::strtoul(connect, nullptr, 10));
  {
    std::lock_guard lock(engine_mutex);
    engine = core::p2p::Engine::create(std::move(o));
  }

  while (!presence.connected()) {
    if (terminated(term)) return 0;
    std::this_thread::sleep_for(10ms);
  }
  if (mode == "host") {
    say("ready");
  } else {
    auto joined = engine->join(argv[4], argv[5]);
    if (!joined) {
      say("join failed: " + joined.error().message());
      engine->close();
      return 1;
    }
    say("joined " + *joined);
  }

  std::optional<std::size_t> reported;
  while (!terminated(term)) {
    const std::size_t count = engine->session_count();
    if (count != reported) say("sessions " + std::to_string(count));
    reported = count;
    std::this_thread::sleep_for(20ms);
  }
  engine->close();
  // Give the presence task a moment to write the "bye" signals before the socket closes.
  std::this_thread::sleep_for(300ms);
  return 0;
}
