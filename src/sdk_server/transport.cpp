#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "core/logging/logging.h"
#include "game_session/process.h"
#include "halvo_sdk/framing.h"
#include "platform/thread_name.h"
#include "sdk_server/connection.h"
#include "sdk_server/sdk_server.h"

namespace halvolauncher::sdk_server {

namespace {

constexpr core::logging::Logger kLogger{kLogTarget};

// A connection waiting for its first line on the server's thread.
struct Waiting {
  std::shared_ptr<platform::Stream> stream;
  std::string prefix;
  std::chrono::steady_clock::time_point deadline;
  std::int64_t pid = -1;
};

// Takes what has arrived without blocking; true once the first line can be judged without
// waiting: its line feed arrived, it is longer than a line may be, or the stream ended or failed.
bool first_line_ready(Waiting& w) {
  for (;;) {
    auto got = w.stream->read_available(halvo_sdk::kReadBufferBytes);
    if (got.ended) return true;
    if (got.bytes.empty()) return false;
    w.prefix += got.bytes;
    if (got.bytes.find('\n') != std::string::npos) return true;
    if (w.prefix.size() > halvo_sdk::kMaxLineBytes) return true;
  }
}

// The first line has arrived (or cannot come): the hello is answered here, and a welcomed
// connection goes on on its own thread.
void admit(const SharedServer& server, Waiting waiting) {
  auto reader = std::make_shared<halvo_sdk::LineReader>(
      line_reader(waiting.stream, std::move(waiting.prefix)));
  auto session = handshake(server, *waiting.stream, *reader, waiting.pid);
  if (!session) return;
  const bool started = start_thread(
      [server, stream = waiting.stream, reader, session = std::move(*session)]() mutable {
        platform::set_current_thread_name("sdk-conn");
        serve_session(server, stream, *reader, std::move(session));
      });
  if (!started) kLogger.error("Cannot start a game SDK connection thread; closing it");
}

void close_waiting(SdkServerState& state, const Waiting& w, std::string_view why) {
  state.debug_limiter().log(kNoHelloLog, {{"reason", why}});
  w.stream->shutdown();
}

// Makes room for one more connection of `pid`: past the process's own bound its oldest waiting
// connection goes, past the total bound the oldest of the process with the most waiting.
void make_room(SdkServerState& state, std::deque<Waiting>& waiting, std::int64_t pid,
               std::size_t max_total, std::size_t max_per_process) {
  std::map<std::int64_t, std::size_t> per_process;
  for (const auto& w : waiting) ++per_process[w.pid];
  std::optional<std::int64_t> evict;
  if (per_process[pid] >= max_per_process) {
    evict = pid;
  } else if (waiting.size() >= max_total) {
    std::size_t most = 0;
    for (const auto& [p, n] : per_process)
      if (n > most) {
        most = n;
        evict = p;
      }
  }
  if (!evict) return;
  // Oldest first: the first of that process is its oldest.
  const auto it = std::find_if(waiting.begin(), waiting.end(),
                               [&](const Waiting& w) { return w.pid == *evict; });
  if (it == waiting.end()) return;
  close_waiting(state, *it, "too many connections waiting");
  waiting.erase(it);
}

}  // namespace

// ---- the server ----------------------------------------------------------------------------

std::optional<std::shared_ptr<platform::local_socket::Listener>> bind(const SdkServerContext& ctx) {
  const std::string endpoint =
      ctx.endpoint.empty() ? game_session::sdk_endpoint_name() : ctx.endpoint;
  auto listener = platform::local_socket::Listener::create(endpoint);
  if (!listener) {
    kLogger.warn(std::string(kDisabledLog) + endpoint, {{"error", listener.error().chain()}});
    return std::nullopt;
  }
  kLogger.info(kListeningLog, {{"endpoint", endpoint}});
  return std::make_shared<platform::local_socket::Listener>(std::move(*listener));
}

SharedServer spawn_thread(SdkServerContext context) {
  auto server = std::make_shared<SdkServer>();
  server->context = std::move(context);
  if (auto listener = bind(server->context)) server->listener = *listener;
  try {
    std::thread([server] {
      platform::set_current_thread_name("sdk-server");
      listen(server);
    }).detach();
  } catch (const std::system_error&) {
    core::logging::panic("spawn sdk-server thread");
  }
  return server;
}

void listen(const SharedServer& server) {
  const auto listener = server->listener;
  if (!listener) return;
  using Clock = std::chrono::steady_clock;
  const SdkServerContext& ctx = server->context;
  const std::size_t max_waiting = std::max<std::size_t>(ctx.max_waiting_hellos, 1);
  const std::size_t max_per_process = std::max<std::size_t>(ctx.max_waiting_per_process, 1);
  auto& state = *server->state;
  // Oldest first: the front always has the earliest deadline.
  std::deque<Waiting> waiting;
  // After a failed accept (no descriptors left, say) the listener rests for a moment.
  Clock::time_point resting_until{};
  while (true) {
    auto now = Clock::now();
    while (!waiting.empty() && waiting.front().deadline <= now) {
      close_waiting(state, waiting.front(), "deadline");
      waiting.pop_front();
    }
    const bool accepting = now >= resting_until;
    std::vector<const platform::Stream*> streams;
    streams.reserve(waiting.size());
    for (const auto& w : waiting) streams.push_back(w.stream.get());
    std::optional<Clock::time_point> wake;
    if (!waiting.empty()) wake = waiting.front().deadline;
    if (!accepting) wake = wake ? std::min(*wake, resting_until) : resting_until;
    std::optional<std::chrono::milliseconds> timeout;
    if (wake)
      timeout = std::clamp<std::chrono::milliseconds>(
          std::chrono::ceil<std::chrono::milliseconds>(*wake - now), std::chrono::milliseconds(0),
          std::chrono::milliseconds(60'000));
    auto ready =
        platform::wait_readable(accepting ? listener->native_handle() : -1, streams, timeout);
    if (!ready) {
      kLogger.error("Game SDK server cannot wait for connections",
                    {{"error", ready.error().chain()}});
      return;
    }

    // Connections whose first line is in come before new ones.
    std::deque<Waiting> still;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (!ready->streams[i] || !first_line_ready(waiting[i]))
        still.push_back(std::move(waiting[i]));
      else
        admit(server, std::move(waiting[i]));
    }
    waiting.swap(still);

    if (!accepting || !ready->listener) continue;
    auto stream = listener->accept();
    if (!stream) {
      if (listener->is_shut_down()) break;
      kLogger.warn("Game SDK connection refused", {{"error", stream.error().chain()}});
      resting_until = Clock::now() + std::chrono::milliseconds(50);
      continue;
    }
    Waiting w{std::make_shared<platform::Stream>(std::move(*stream)),
              {},
              Clock::now() + ctx.hello_deadline,
              -1};
    w.pid = platform::local_socket::peer_pid(*w.stream);
    // A game writes its hello as it connects: often it is in already.
    if (first_line_ready(w)) {
      admit(server, std::move(w));
      continue;
    }
    make_room(state, waiting, w.pid, max_waiting, max_per_process);
    waiting.push_back(std::move(w));
  }
  for (const auto& w : waiting) close_waiting(state, w, "server stopped");
}

}  // namespace halvolauncher::sdk_server
