#include "app/startup_tasks.h"

#include <algorithm>

#include "base/json.h"
#include "base/text.h"
#include "context/backend.h"
#include "core/auth/calls.h"
#include "core/logging/logging.h"
#include "handlers/store/service.h"
#include "ui/post.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::main"};
namespace auth = core::auth;

// The re-read account announced ("account changed"), with the library.
void post_account_state(const HandlerContext& ctx, core::config::LauncherConfig config,
                        bool signed_in) {
  ui::post([ctx, config = std::move(config), signed_in] {
    if (ctx.main_window.expired()) return;
    ctx.account_scope->announce(ctx, AccountChange::changed, config, signed_in);
    ctx.services->library->refresh_library_view(ctx.main_window, library_view(*ctx.app_state));
  });
}

// The start's work for the stored session is a request of its account: what it brings lands only
// while that account lasts.
template <class F>
void spawn_blocking(const HandlerContext& ctx, F fn) {
  ctx.start(std::move(fn));
}

// The stored session was refused: while it is still the configured one, the account's scope
// ends (its presence link among its parts), then the session is cleared and saved, and the login
// window opens on the sign-in form of the account whose session expired, as a start without a
// stored session opens it. UI thread.
void end_refused_session(const HandlerContext& ctx, const std::string& token,
                         const std::string& problem) {
  const bool current =
      ctx.app_state->with([&](AppStateData& d) { return d.config.auth_token == token; });
  if (!current) return;
  kLogger.info("Stored session was refused by the backend; signed out", {{"status", problem}});
  ctx.account_scope->end(ctx, AccountEnd::refused);
  std::string username;
  auto config = ctx.app_state->with([&](AppStateData& d) {
    if (d.config.auth_user) username = d.config.auth_user->username;
    d.config.auth_token.reset();
    d.config.auth_user.reset();
    return d.config;
  });
  save_config(ctx, config);
  ctx.services->account->open_login_after_expired_session(username);
}

}  // namespace

void validate_session_at_start(const HandlerContext& ctx, const std::string& api_url,
                               const std::string& token) {
  SessionCheck check = check_session(*backend_client(ctx, api_url), token);
  if (check.verdict == SessionVerdict::unknown) {
    kLogger.warn("Session check at start-up gave no verdict; keeping the stored session",
                 {{"error", check.problem}});
    // The stored session stays, and the start goes on with it: the account is applied again with
    // the library, and the inbox and the friends load as after a confirmed check. The store
    // catalog waits for its page (it shows the confirmed user's games).
    auto config = ctx.app_state->with([](AppStateData& d) { return d.config; });
    post_account_state(ctx, config, !config.offline_mode);
    ctx.account_scope->begin(ctx, AccountStart::kept, config);
    return;
  }
  if (check.verdict == SessionVerdict::refused) {
    // Ended on the UI thread like every refused session. The post lands only while the check's
    // account lasts: a check that outlived its account signs nobody out.
    ui::post([ctx, token, problem = check.problem] { end_refused_session(ctx, token, problem); });
    return;
  }

  const auto owned = check.user->owned_game_ids.value_or(std::vector<std::string>{});
  // A check that outlived its account makes its user nobody's.
  auto confirmed =
      ctx.app_state->with([&](AppStateData& d) -> std::optional<core::config::LauncherConfig> {
        if (!ctx.request_current()) return std::nullopt;
        if (!owned.empty() && std::ranges::find(owned, d.selected_game_id.str()) == owned.end()) {
          d.selected_game_id = core::GameId(owned.front());
          d.config.selected_game_id = owned.front();
        }
        d.config.auth_user = *check.user;
        return d.config;
      });
  if (!confirmed) return;
  auto config = std::move(*confirmed);
  save_config(ctx, config);
  post_account_state(ctx, config, !config.offline_mode);
  // What the confirmed user owes, owns and lists.
  ctx.account_scope->begin(ctx, AccountStart::confirmed, config);
}

void spawn_startup_tasks(const HandlerContext& ctx, const core::config::LauncherConfig& config) {
  if (!config.auth_token) {
    handlers::store::load_signed_out_catalog(ctx, config.api_url);
    return;
  }
  const std::string token = *config.auth_token;
  // What the stored session opens (its presence connection, before the window shows the
  // account); the rest begins once the check confirms it.
  ctx.account_scope->begin(ctx, AccountStart::stored, config);
  if (!ctx.main_window.expired())
    ctx.account_scope->announce(ctx, AccountChange::began, config, !config.offline_mode);
  if (config.offline_mode) return;
  HandlerContext copy = ctx;
  const std::string api_url = config.api_url;
  spawn_blocking(ctx, [copy, api_url, token] { validate_session_at_start(copy, api_url, token); });
}

}  // namespace halvolauncher::main
