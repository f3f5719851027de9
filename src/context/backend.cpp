/*
 * Builds the run's shared backend client and reads from the configuration what a call on it needs.
 * Each lookup copies the address, and for session calls the token, inside one short hold of the
 * AppState lock, and asks the shared client for that address only after the lock is released. The
 * two session lookups differ in how strict they are: one refuses offline mode and a missing user,
 * the other hands out whatever token is there.
 */
#include "context/backend.h"

#include "context/handler_context.h"

namespace halvolauncher {

std::shared_ptr<core::auth::SharedClient> make_shared_backend(const std::string& api_url) {
  return make_shared_backend(std::make_shared<const core::auth::AuthClient>(api_url));
}

std::shared_ptr<core::auth::SharedClient> make_shared_backend(
    const std::string& api_url, std::function<void(const std::string& token)> refused) {
  core::auth::ClientSettings settings;
  settings.on_refused_token = std::move(refused);
  return make_shared_backend(std::make_shared<const core::auth::AuthClient>(api_url, settings));
}

std::shared_ptr<core::auth::SharedClient> make_shared_backend(
    std::shared_ptr<const core::auth::AuthClient> client) {
  return std::make_shared<core::auth::SharedClient>(std::move(client));
}

std::shared_ptr<const core::auth::AuthClient> backend_client(const HandlerContext& ctx,
                                                             std::string_view api_url) {
  return ctx.backend->on(api_url);
}

std::shared_ptr<const core::auth::AuthClient> backend_client(const HandlerContext& ctx) {
  const std::string api_url = ctx.app_state->with([](AppStateData& d) { return d.config.api_url; });
  return backend_client(ctx, api_url);
}

std::optional<AuthenticatedApi> authenticated_api(const HandlerContext& ctx) {
  // Address and token are copied in the same lock hold, so a sign-out or a changed address between
  // two reads cannot pair a token with another address.
  auto found = ctx.app_state->with(
      [](AppStateData& d) -> std::optional<std::pair<std::string, std::string>> {
        // A token without a user counts as signed out here, unlike in backend_session.
        if (d.config.offline_mode || !d.config.auth_token || !d.config.auth_user)
          return std::nullopt;
        return std::pair{d.config.api_url, *d.config.auth_token};
      });
  if (!found) return std::nullopt;
  return AuthenticatedApi{backend_client(ctx, found->first), std::move(found->second)};
}

BackendSession backend_session(const HandlerContext& ctx) {
  auto found = ctx.app_state->with([](AppStateData& d) {
    return std::pair{d.config.api_url, d.config.auth_token};
  });
  return BackendSession{ctx.backend->on(found.first), std::move(found.second)};
}

}  // namespace halvolauncher
