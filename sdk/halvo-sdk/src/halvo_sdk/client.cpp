/*
 * Runs the link to the launcher on a detached background thread and lets game threads talk to it
 * through one shared, mutex-guarded state. The thread connects, writes the hello, publishes the
 * stream for senders, then turns the lines it reads into queued events until the stream ends, and
 * retries after a delay. Game calls write directly to the published stream and take events from
 * the queue, so replies never come back through the sending call. Dropping the last handle sets
 * the shutdown flag, wakes the thread and lets it run out.
 */
#include "halvo_sdk/client.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "base/text.h"
#include "halvo_sdk/framing.h"
#include "halvo_sdk/handshake.h"
#include "halvo_sdk/local_socket.h"

namespace halvo_sdk {

namespace text = halvolauncher::base::text;

struct SdkClient::State {
  // These four are filled in before the thread starts and not changed afterwards, so they are read
  // without a lock.
  std::string endpoint;
  std::string token;
  std::string game_id;
  ClientOptions options;

  std::mutex connection_mutex;
  std::shared_ptr<LocalStream> connection;  // the writing side; none while disconnected

  // Separate from connection_mutex, which a sender holds during its write: stop() can reach the
  // stream without waiting for that write.
  std::mutex active_mutex;
  std::shared_ptr<LocalStream> active;  // the open stream, so that shut-down can wake its reader

  mutable std::mutex player_mutex;
  std::optional<SdkUser> player;

  std::mutex events_mutex;
  std::condition_variable events_changed;
  std::deque<SdkEvent> events;

  std::atomic<std::uint64_t> next_request_id{1};

  std::mutex stop_mutex;
  std::condition_variable stop_changed;
  std::atomic<bool> shutdown{false};

  void push_event(SdkEvent event) {
    // Once shut down, nothing more is queued, since no handle is left to take it.
    if (shutdown) return;
    {
      std::lock_guard lock(events_mutex);
      events.push_back(std::move(event));
    }
    events_changed.notify_all();
  }

  void set_connection(std::shared_ptr<LocalStream> stream) {
    std::lock_guard lock(connection_mutex);
    connection = std::move(stream);
  }

  void set_player(std::optional<SdkUser> user) {
    std::lock_guard lock(player_mutex);
    player = std::move(user);
  }

  // Sleeps for `delay` unless shut-down comes first; false when it did.
  bool sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(stop_mutex);
    return !stop_changed.wait_for(lock, delay, [&] { return shutdown.load(); });
  }

  void stop() {
    {
      std::lock_guard lock(stop_mutex);
      // Set under stop_mutex so that the change cannot fall between sleep() testing the flag and
      // starting to wait, which would lose the wake-up and sleep out the full delay.
      shutdown = true;
    }
    stop_changed.notify_all();
    std::lock_guard lock(active_mutex);
    if (active) active->shutdown();
  }
};

// The thread holds State itself, so State's own count cannot tell when the game is done. Only
// handles hold an Owner, so its destructor runs when the last of them goes.
struct SdkClient::Owner {
  explicit Owner(std::shared_ptr<State> s) : state(std::move(s)) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() { state->stop(); }
  std::shared_ptr<State> state;
};

SdkClient::SdkClient(std::shared_ptr<State> state)
    : state_(state), owner_(std::make_shared<Owner>(std::move(state))) {}

const std::string& SdkClient::endpoint() const { return state_->endpoint; }
const std::string& SdkClient::game_id() const { return state_->game_id; }

std::optional<SdkUser> SdkClient::player() const {
  std::lock_guard lock(state_->player_mutex);
  return state_->player;
}

namespace {

// "lost" covers every ending but a refusal, shutdown included, and lets the caller's loop decide
// whether to go on.
enum class ConnectionEnd { lost, rejected };

// Reads one connection until it ends, queuing what arrives.
ConnectionEnd read_connection(SdkClient::State& s, LocalStream& stream, bool& welcomed) {
  LineReader reader([&](std::span<char> buffer) { return stream.read_some(buffer); });
  std::string line;
  while (reader.next(line) == LineStatus::line) {
    auto message = read_server_message(line);
    // A line that cannot be read as a message is skipped and the connection carries on.
    if (message) {
      if (auto* welcome = std::get_if<server::Welcome>(&*message)) {
        // Stored before the event is queued, so a game that reacts to Connected already finds the
        // user in player().
        s.set_player(welcome->user);
        welcomed = true;
        s.push_event(SdkEvent{SdkEvent::Connected{welcome->user}});
      } else if (auto* rejected = std::get_if<server::Rejected>(&*message)) {
        // Withdrawn before the event is queued, so send() returns false by the time the game sees
        // the refusal.
        s.set_connection(nullptr);
        s.push_event(SdkEvent{SdkEvent::Rejected{rejected->reason}});
        return ConnectionEnd::rejected;
      } else {
        s.push_event(SdkEvent{SdkEvent::Message{std::move(*message)}});
      }
    }
    if (s.shutdown) break;
  }
  return ConnectionEnd::lost;
}

void run_connection(std::shared_ptr<SdkClient::State> state) {
  auto& s = *state;
  pthread_setname_np(pthread_self(), "halvo-sdk");
  auto delay = s.options.first_retry;
  while (!s.shutdown) {
    std::shared_ptr<LocalStream> stream;
    // An unusable endpoint is treated like a failed connect: no stream, then another try after the
    // delay.
    if (auto path = endpoint_name(s.endpoint)) {
      if (auto connected = LocalStream::connect(*path))
        stream = std::make_shared<LocalStream>(std::move(*connected));
    }
    if (stream) {
      {
        std::lock_guard lock(s.active_mutex);
        // Tested under active_mutex because stop() sets the flag before taking that lock. Either
        // the flag is seen here, or stop() finds the stream in `active` and shuts it down.
        if (s.shutdown) return;
        s.active = stream;
      }
      auto hello = write_client_message(make_hello(s.token, s.game_id));
      if (hello && stream->write_all(*hello)) {
        // Published only after the hello is written, so no game message can precede it. Sends can
        // succeed from here on, even before the welcome.
        s.set_connection(stream);
        bool welcomed = false;
        const ConnectionEnd end = read_connection(s, *stream, welcomed);
        {
          std::lock_guard lock(s.connection_mutex);
          // A failed send() may already have cleared it.
          if (s.connection == stream) s.connection.reset();
        }
        s.set_player(std::nullopt);
        if (end == ConnectionEnd::rejected) {
          std::lock_guard lock(s.active_mutex);
          s.active.reset();
          return;
        }
        if (welcomed) {
          s.push_event(SdkEvent{SdkEvent::Disconnected{}});
          delay = s.options.first_retry;
        }
      }
      std::lock_guard lock(s.active_mutex);
      s.active.reset();
    }
    if (!s.sleep(delay)) return;
    // With the default options, failed tries wait 500, 1000, 2000, 4000, 8000 and then 10000 ms,
    // as 16000 is capped. A connection that ends without a welcome keeps the delay growing.
    delay = std::min(delay * 2, s.options.max_retry);
  }
}

std::optional<std::string> utf8_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<SdkClient> connect_from_env(ClientOptions options) {
  auto endpoint = utf8_env("HALVO_SDK_ENDPOINT");
  auto token = utf8_env("HALVO_LAUNCHER_IPC_TOKEN");
  if (!endpoint || endpoint->empty() || !token || token->empty()) return std::nullopt;
  return connect(std::move(*endpoint), std::move(*token),
                 utf8_env("HALVO_GAME_ID").value_or(std::string()), options);
}

SdkClient connect(std::string endpoint, std::string token, std::string game_id,
                  ClientOptions options) {
  auto state = std::make_shared<SdkClient::State>();
  state->endpoint = std::move(endpoint);
  state->token = std::move(token);
  state->game_id = std::move(game_id);
  state->options = options;
  try {
    // The thread gets its own copy of the pointer, so the state outlives the handles for as long
    // as the thread needs it.
    std::thread(run_connection, state).detach();
  } catch (const std::exception&) {
    std::fputs("spawn halvo-sdk thread\n", stderr);
    std::abort();
  }
  return SdkClient(std::move(state));
}

std::optional<SdkEvent> poll_event(const SdkClient& client) {
  auto& s = client.state();
  std::lock_guard lock(s.events_mutex);
  if (s.events.empty()) return std::nullopt;
  SdkEvent event = std::move(s.events.front());
  s.events.pop_front();
  return event;
}

std::optional<SdkEvent> wait_event(const SdkClient& client, std::chrono::milliseconds timeout) {
  auto& s = client.state();
  std::unique_lock lock(s.events_mutex);
  // An event already queued is returned without waiting.
  if (!s.events_changed.wait_for(lock, timeout, [&] { return !s.events.empty(); }))
    return std::nullopt;
  SdkEvent event = std::move(s.events.front());
  s.events.pop_front();
  return event;
}

bool send(const SdkClient& client, const ClientMessage& message) {
  auto& s = client.state();
  // Held through the write so that lines from several threads cannot mix.
  std::lock_guard lock(s.connection_mutex);
  if (!s.connection) return false;
  auto line = write_client_message(message);
  if (!line) return false;
  if (!s.connection->write_all(*line)) {
    // Drops only the senders' pointer; the thread keeps its own and reads on until the stream
    // ends.
    s.connection.reset();
    return false;
  }
  return true;
}

std::uint64_t next_request_id(const SdkClient& client) {
  return client.state().next_request_id.fetch_add(1);
}

namespace {
// M must take the request id as its first field: on a new client, get_profile(client, "x") sends
// GetProfile{1, "x"} and the next request takes 2.
template <class M, class... A>
Sent request(const SdkClient& client, A&&... args) {
  const std::uint64_t id = next_request_id(client);
  return Sent{send(client, M{id, std::forward<A>(args)...}), id};
}
}  // namespace

Sent get_friends(const SdkClient& client) { return request<client::GetFriends>(client); }
Sent get_profile(const SdkClient& client, std::string target) {
  return request<client::GetProfile>(client, std::move(target));
}
Sent add_profile_comment(const SdkClient& client, std::string target, std::string content) {
  return request<client::AddProfileComment>(client, std::move(target), std::move(content));
}
// Carries no request id, so the result says only whether the line was written.
bool show_profile(const SdkClient& client, std::string target) {
  return send(client, client::ShowProfile{std::move(target)});
}
Sent get_chat_history(const SdkClient& client, std::string user_id) {
  return request<client::GetChatHistory>(client, std::move(user_id));
}
Sent send_chat(const SdkClient& client, std::string user_id, std::string content) {
  return request<client::SendChat>(client, std::move(user_id), std::move(content));
}
bool set_typing(const SdkClient& client, std::string user_id, bool is_typing) {
  return send(client, client::SetTyping{std::move(user_id), is_typing});
}
bool invite_friend(const SdkClient& client, std::string user_id) {
  return send(client, client::InviteFriend{std::move(user_id)});
}
bool show_launcher(const SdkClient& client) { return send(client, client::ShowLauncher{}); }

}  // namespace halvo_sdk
