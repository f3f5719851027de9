#pragma once

// The backend clients the handlers share: the configured api_url with an HTTP client, and the
// signed-in user's client with the session token.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "core/http.h"

namespace halvolauncher {

struct HandlerContext;

// A plain backend client: the configured api_url without trailing "/" and an HTTP client.
struct BackendClient {
  std::string base_url;
  core::http::Client http;
};
// timeout: the total time of each request; none: no limit.
std::shared_ptr<BackendClient> make_backend_client(
    const std::string& api_url, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// The signed-in user's client (20 s per request) and session token; none when signed out or in
// offline mode. Takes the AppState lock briefly.
struct AuthenticatedApi {
  std::shared_ptr<BackendClient> client;
  std::string token;
};
std::optional<AuthenticatedApi> authenticated_api(AppState& state);

// The context's shared backend client (none in a context without one) and the session token the
// configuration holds (none when signed out), also in offline mode and without a user. Takes the
// AppState lock briefly.
struct BackendSession {
  std::shared_ptr<BackendClient> client;
  std::optional<std::string> token;
};
BackendSession backend_session(const HandlerContext& ctx);

}  // namespace halvolauncher
