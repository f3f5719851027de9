#pragma once

// The game's SDK client: one connection to the launcher on a thread of its own ("halvo-sdk"),
// the hello after every connect, reconnection with a growing delay (0.5 s doubling up to 10 s,
// back to 0.5 s after a welcomed connection ends), and everything the launcher sends as events
// in a queue that the game polls. Requests write one line and return at once; their answers
// arrive later as events, matched by request id.
//
// Thread safety: every function may be called from any thread. An SdkClient is a handle:
// copies share one connection, and dropping the last copy stops the thread (the connection is
// closed, events not yet taken are dropped).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "halvo_sdk/client_message.h"
#include "halvo_sdk/records.h"
#include "halvo_sdk/server_message.h"

namespace halvo_sdk {

struct SdkEvent {
  // Any message other than "welcome" and "rejected", as it was read (replies and pushes).
  struct Message {
    ServerMessage message;
  };
  // A "welcome" arrived.
  struct Connected {
    SdkUser user;
  };
  // A welcomed connection ended; the client reconnects.
  struct Disconnected {};
  // The launcher refused the hello; the client never connects again and no event follows.
  struct Rejected {
    std::string reason;
  };
  std::variant<Message, Connected, Disconnected, Rejected> value;
};

struct ClientOptions {
  std::chrono::milliseconds first_retry{500};
  std::chrono::milliseconds max_retry{10'000};
};

class SdkClient {
 public:
  struct State;
  explicit SdkClient(std::shared_ptr<State> state);

  const std::string& endpoint() const;
  const std::string& game_id() const;
  // The user of the current connection's welcome; none while not welcomed.
  std::optional<SdkUser> player() const;

  State& state() const { return *state_; }

 private:
  struct Owner;
  std::shared_ptr<State> state_;
  std::shared_ptr<Owner> owner_;  // the last copy's drop shuts the thread down
};

// From the environment a launched game receives: HALVO_SDK_ENDPOINT and HALVO_LAUNCHER_IPC_TOKEN
// (none when either is unset, empty or not UTF-8), HALVO_GAME_ID (empty when unset or not UTF-8).
std::optional<SdkClient> connect_from_env(ClientOptions options = {});

// Starts the client thread and returns at once, before any connection exists.
SdkClient connect(std::string endpoint, std::string token, std::string game_id,
                  ClientOptions options = {});

// The oldest event, without waiting.
std::optional<SdkEvent> poll_event(const SdkClient& client);
// The oldest event, waiting up to `timeout` for one.
std::optional<SdkEvent> wait_event(const SdkClient& client, std::chrono::milliseconds timeout);

// Writes the message as one line on the current connection. False when there is none (nothing
// is kept for later) or the write failed (the connection is then given up until the thread
// reconnects). True says only that the line was handed to the socket.
bool send(const SdkClient& client, const ClientMessage& message);

// A request that carries a request id: whether it was sent, and the id it took (taken whether
// sent or not; ids start at 1 and are never reused by one client).
struct Sent {
  bool sent = false;
  std::uint64_t request_id = 0;
};

std::uint64_t next_request_id(const SdkClient& client);

Sent get_friends(const SdkClient& client);
Sent get_profile(const SdkClient& client, std::string target);
Sent add_profile_comment(const SdkClient& client, std::string target, std::string content);
bool show_profile(const SdkClient& client, std::string target);
Sent get_chat_history(const SdkClient& client, std::string user_id);
Sent send_chat(const SdkClient& client, std::string user_id, std::string content);
bool set_typing(const SdkClient& client, std::string user_id, bool is_typing);
bool invite_friend(const SdkClient& client, std::string user_id);
bool show_launcher(const SdkClient& client);

}  // namespace halvo_sdk
