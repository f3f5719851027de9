// The SDK server's handling of a welcomed connection: after a valid hello, the input is the
// game's stream of requests (any kinds, any bytes), read, dispatched and answered by the real
// server over a socket pair, with the reply queue bounded by a size the first input byte picks.
// The backend calls go to a closed loopback port and the overlay host cannot start, so every
// request kind runs its real path to its error. The game reads nothing until the stream is over:
// the server must end the connection (not grow without bound), and what it wrote must be the
// Welcome and then whole server messages, answering only request ids that the game sent.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include <sys/socket.h>
#include <unistd.h>

#include "app/sdk_wiring.h"
#include "context/app_state.h"
#include "core/auth/client.h"
#include "fuzz_input.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/server_message.h"
#include "sdk_server/sdk_server.h"

namespace {

using namespace halvolauncher;
namespace sdk = halvolauncher::sdk_server;

constexpr const char* kGame = "demo-game";
constexpr const char* kBackend = "http://127.0.0.1:1";
const std::string kToken(64, 'a');

void check(bool ok) {
  if (!ok) std::abort();
}

struct World {
  core::runtime::Runtime runtime;
  SharedAppState state;
  notices::SharedNoticeBoard notices;

  World() {
    core::config::LauncherConfig config;
    config.api_url = kBackend;
    config.auth_token = "session-token";
    core::auth::AuthUserInfo user;
    user.id = "user-1";
    user.username = "alice";
    config.auth_user = user;
    state = make_app_state(config, {}, core::GameId(kGame));
    state->with([](AppStateData& d) {
      d.running_game =
          RunningGame{core::GameId(kGame), kToken, "Demo", std::nullopt, 0, d.config.auth_token,
                      d.config.auth_user};
    });
  }

  sdk::SharedServer server(std::size_t reply_bound) {
    auto server = std::make_shared<sdk::SdkServer>();
    auto& ctx = server->context;
    ctx.runtime = &runtime;
    ctx.state = state;
    ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
    // The run's one backend client, on the closed port.
    ctx.backend = std::make_shared<core::auth::SharedClient>(
        std::make_shared<const core::auth::AuthClient>(kBackend));
    ctx.overlay_program = "/nonexistent/overlay-host";
    ctx.max_queued_reply_bytes = reply_bound;
    main::set_sdk_stats_jobs(ctx, runtime, notices);
    return server;
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

// The request ids that a message carries, if any.
std::optional<std::uint64_t> request_id_of(const halvo_sdk::ServerMessage& m) {
  return std::visit(
      [](const auto& v) -> std::optional<std::uint64_t> {
        if constexpr (requires { v.request_id; }) return v.request_id;
        return std::nullopt;
      },
      m);
}

std::optional<std::uint64_t> request_id_of(const halvo_sdk::ClientMessage& m) {
  return std::visit(
      [](const auto& v) -> std::optional<std::uint64_t> {
        if constexpr (requires { v.request_id; }) return v.request_id;
        return std::nullopt;
      },
      m);
}

// The lines of `stream` as the server reads them, up to the first that ends the connection.
std::set<std::uint64_t> sent_request_ids(std::string_view stream) {
  std::size_t pos = 0;
  halvo_sdk::LineReader reader([&](std::span<char> b) -> std::optional<std::size_t> {
    const std::size_t n = std::min(b.size(), stream.size() - pos);
    std::copy_n(stream.data() + pos, n, b.data());
    pos += n;
    return n;
  });
  std::set<std::uint64_t> ids;
  std::string line;
  while (reader.next(line) == halvo_sdk::LineStatus::line)
    if (auto m = halvo_sdk::read_client_message(line))
      if (auto id = request_id_of(*m)) ids.insert(*id);
  return ids;
}

std::size_t thread_count() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// The connection's own threads (its writer, the invitation threads) have ended: the end of the
// stream alone does not say so when the server cut the connection off, and the leak check must
// not run while they let go of their memory. The blocking pool's threads stay.
void wait_for_connection_threads(std::size_t threads_before, std::size_t pool_before) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::size_t pool = world().runtime.blocking_thread_count();
    const std::size_t grown = pool > pool_before ? pool - pool_before : 0;
    if (thread_count() <= threads_before + grown) return;
    check(std::chrono::steady_clock::now() < until);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  halvo_fuzz::Input in(data, size);
  const std::size_t bound = std::size_t{512} << (in.byte() % 10);
  const std::string requests(in.rest_text());
  auto hello = halvo_sdk::write_client_message(halvo_sdk::make_hello(kToken, kGame));
  check(hello.has_value());

  int fds[2];
  check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  const std::string stream = *hello + requests;
  // The input fits the socket's buffer; the game then stops writing.
  for (std::size_t pos = 0; pos < stream.size();) {
    const ssize_t n = ::send(fds[0], stream.data() + pos, stream.size() - pos, MSG_NOSIGNAL);
    check(n > 0);
    pos += static_cast<std::size_t>(n);
  }
  ::shutdown(fds[0], SHUT_WR);

  auto server = world().server(bound);
  const std::size_t threads_before = thread_count();
  const std::size_t pool_before = world().runtime.blocking_thread_count();
  sdk::serve_connection(server, platform::Stream(fds[1]));
  sdk::end_game_session(server);

  // Everything the server wrote, up to the end of the stream, which comes once the writer and
  // the request tasks are done.
  std::string written;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(fds[0], buffer, sizeof buffer, 0);
    if (n <= 0) break;
    written.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  wait_for_connection_threads(threads_before, pool_before);

  const std::set<std::uint64_t> sent = sent_request_ids(requests);
  std::size_t pos = 0;
  bool first = true;
  for (std::size_t feed; (feed = written.find('\n', pos)) != std::string::npos; pos = feed + 1) {
    auto m = halvo_sdk::read_server_message(std::string_view(written).substr(pos, feed - pos));
    check(m.has_value());
    if (first) check(std::holds_alternative<halvo_sdk::server::Welcome>(*m));
    first = false;
    if (auto id = request_id_of(*m)) check(sent.contains(*id));
  }
  check(!first);  // the Welcome at least
  return 0;
}
