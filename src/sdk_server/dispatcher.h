#pragma once

// The server's side of one welcomed connection past the transport: the session the connection
// keeps, and the dispatch of each decoded request to the services it calls (the backend's
// friends, chat, profile and stats calls, presence, the bridge, the overlay host, the window).
// The transport (sdk_server.cpp) owns the socket, the hello and the reply channel; each kind of
// request is handled in a file of its own (requests.h).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/client.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"
#include "sdk_server/reply_channel.h"
#include "sdk_server/request_tracker.h"
#include "sdk_server/sdk_server.h"

namespace halvolauncher::sdk_server {

// What one connection captures at its accepted hello and keeps for its lifetime.
struct SdkSession {
  std::string ipc_token;
  std::string game_id;
  std::optional<std::int32_t> app_id;
  std::string api_url;
  std::string session_token;
  halvo_sdk::SdkUser user;
  ReplySender reply;
  // The backend client on api_url, taken once at the welcome: every backend job of the session
  // (each chat request at most kChatTimeout) takes it, so its token goes to the backend it came
  // from.
  std::shared_ptr<const core::auth::AuthClient> backend;
  // The connection's background jobs; closed when the connection ends.
  std::shared_ptr<RequestTracker> jobs = std::make_shared<RequestTracker>();
  // The chat sends of the last second (the reader's alone), and those not sent yet.
  std::shared_ptr<RateBound> chat_sends = std::make_shared<RateBound>();
  std::shared_ptr<SendQueue> chat_queue = std::make_shared<SendQueue>();
  // The game process's welcomed-connection slot, given back when the session ends.
  std::shared_ptr<void> process_slot;
};

// One request after the welcome, on the connection's thread.
// false: the reply could not be queued (the writer stopped) and the connection ends.
bool dispatch(const SharedServer& server, const SdkSession& session,
              halvo_sdk::ClientMessage message);

// The total time of each chat request of a session.
inline constexpr std::chrono::milliseconds kChatTimeout{10'000};

// The server's backend client for the configured address `api_url` (the context's shared one).
std::shared_ptr<const core::auth::AuthClient> backend_client(const SdkServerContext& ctx,
                                                             const std::string& api_url);

// The running game's app id as presence carries it; none for 0 or past int32.
std::optional<std::int32_t> presence_app_id(std::uint64_t app_id);

}  // namespace halvolauncher::sdk_server
