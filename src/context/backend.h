#pragma once

// The backend client the handlers share (one a run, on the configured api_url), and the
// signed-in user's session with it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/app_state.h"
#include "core/auth/client.h"

namespace halvolauncher {

struct HandlerContext;

// The run's shared client, first on api_url with the account calls' 35 s per request.
std::shared_ptr<core::auth::SharedClient> make_shared_backend(const std::string& api_url);
// The same, telling `refused` (on the calling thread) the token of each call the backend
// answered 401 (ClientSettings::on_refused_token).
std::shared_ptr<core::auth::SharedClient> make_shared_backend(
    const std::string& api_url, std::function<void(const std::string& token)> refused);
// A shared client holding this client.
std::shared_ptr<core::auth::SharedClient> make_shared_backend(
    std::shared_ptr<const core::auth::AuthClient> client);

// The time-out of each request of the signed-in user's calls (the inbox).
inline constexpr std::chrono::milliseconds kSignedInTimeout{20'000};

// The context's shared client for the configured address `api_url` (it follows a changed
// address).
std::shared_ptr<const core::auth::AuthClient> backend_client(const HandlerContext& ctx,
                                                             std::string_view api_url);
// The same for the address the configuration holds now. Takes the AppState lock briefly.
std::shared_ptr<const core::auth::AuthClient> backend_client(const HandlerContext& ctx);

// The signed-in user's client and session token; none when signed out or in offline mode.
// Each request of its calls takes at most kSignedInTimeout. Takes the AppState lock briefly.
struct AuthenticatedApi {
  std::shared_ptr<const core::auth::AuthClient> client;
  std::string token;
};
std::optional<AuthenticatedApi> authenticated_api(const HandlerContext& ctx);

// The context's shared client on the configured address and the session token the configuration
// holds (none when signed out), also in offline mode and without a user. Takes the AppState lock
// briefly.
struct BackendSession {
  std::shared_ptr<const core::auth::AuthClient> client;
  std::optional<std::string> token;
};
BackendSession backend_session(const HandlerContext& ctx);

}  // namespace halvolauncher
