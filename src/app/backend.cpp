/*
 * Builds HTTP clients for the configured backend and pairs them with the session token, copying
 * what it needs from AppState first.
 */
#include "app/backend.h"

#include "app/handler_context.h"

namespace halvolauncher {

std::shared_ptr<BackendClient> make_backend_client(
    const std::string& api_url, std::optional<std::chrono::milliseconds> timeout) {
  // Strips every trailing slash: "api//" becomes "api", and "/" becomes empty. The empty() test
  // comes first because back() on an empty string is undefined.
  std::string base = api_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  core::http::ClientOptions opts;
  opts.base_url = base;
  opts.total_timeout = timeout;
  return std::make_shared<BackendClient>(BackendClient{base, core::http::Client(opts)});
}

std::optional<AuthenticatedApi> authenticated_api(AppState& state) {
  auto found =
      state.with([](AppStateData& d) -> std::optional<std::pair<std::string, std::string>> {
        // The user must be present too, although only the URL and token are copied out.
        if (d.config.offline_mode || !d.config.auth_token || !d.config.auth_user)
          return std::nullopt;
        return std::pair{d.config.api_url, *d.config.auth_token};
      });
  if (!found) return std::nullopt;
  return AuthenticatedApi{make_backend_client(found->first, std::chrono::seconds(20)),
                          std::move(found->second)};
}

BackendSession backend_session(const HandlerContext& ctx) {
  auto token = ctx.app_state->with([](AppStateData& d) { return d.config.auth_token; });
  return BackendSession{ctx.backend, std::move(token)};
}

}  // namespace halvolauncher
