#include "app/startup_tasks.h"

#include <algorithm>

#include "base/json.h"
#include "base/text.h"
#include "context/backend.h"
#include "core/auth/calls.h"
#include "core/logging/logging.h"
#include "handlers/auth/account_state.h"
#include "ui/post.h"
#include "ui/windows/main_window.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::main"};
namespace auth = core::auth;

std::vector<std::string> owned_ids(const core::config::LauncherConfig& config) {
  if (config.auth_user && config.auth_user->owned_game_ids)
    return *config.auth_user->owned_game_ids;
  return {};
}

void post_account_state(const HandlerContext& ctx, core::config::LauncherConfig config,
                        bool signed_in, bool refresh_library) {
  auto services = ctx.services;
  auto state = ctx.app_state;
  ui::post_to(ctx.main_window, [services, state, config = std::move(config), signed_in,
                                refresh_library](const ui::MainWindow& w) {
    handlers::auth::apply_account_state(w, config, signed_in, *services->pictures);
    if (refresh_library) services->library->refresh_library_view(w.as_weak(), library_view(*state));
  });
}

template <class F>
void spawn_blocking(const HandlerContext& ctx, F fn) {
  if (ctx.runtime != nullptr) (void)ctx.runtime->spawn_blocking(std::move(fn));
}

}  // namespace

void validate_session_at_start(const HandlerContext& ctx, const std::string& api_url,
                               const std::string& token) {
  SessionCheck check = check_session(*backend_client(ctx, api_url), token);
  auto services = ctx.services;
  auto weak = ctx.main_window;
  // The account's own loads after its session stands: the inbox and the friends list.
  auto start_account_loads = [&](bool offline) {
    if (!offline)
      spawn_blocking(ctx, [services, api_url, token, weak] {
        services->social->inbox_refresh(api_url, token, weak);
      });
    spawn_blocking(ctx,
                   [services, api_url, weak] { services->social->friends_sync(api_url, weak); });
  };
  if (check.verdict == SessionVerdict::unknown) {
    kLogger.warn("Session check at start-up gave no verdict; keeping the stored session",
                 {{"error", check.problem}});
    // The stored session stays, and the start goes on with it: the account is applied again with
    // the library, and the inbox and the friends load as after a confirmed check. The store
    // catalog waits for its page (it shows the confirmed user's games).
    auto config = ctx.app_state->with([](AppStateData& d) { return d.config; });
    post_account_state(ctx, config, !config.offline_mode, true);
    start_account_loads(config.offline_mode);
    return;
  }
  if (check.verdict == SessionVerdict::refused) {
    std::string username;
    auto config = ctx.app_state->with([&](AppStateData& d) {
      if (d.config.auth_user) username = d.config.auth_user->username;
      d.config.auth_token.reset();
      d.config.auth_user.reset();
      return d.config;
    });
    ctx.presence_slot->clear();
    save_config(ctx, config);
    kLogger.info("Stored session was refused by the backend; signed out",
                 {{"status", check.problem}});
    post_account_state(ctx, std::move(config), false, false);
    // The login window instead of a signed-out main window, on the sign-in form of the account
    // whose session expired, as a start without a stored session opens it.
    ui::post(
        [services, username] { services->account->open_login_after_expired_session(username); });
    return;
  }

  auto owned = check.user->owned_game_ids.value_or(std::vector<std::string>{});
  auto config = ctx.app_state->with([&](AppStateData& d) {
    if (!owned.empty() && std::ranges::find(owned, d.selected_game_id.str()) == owned.end()) {
      d.selected_game_id = core::GameId(owned.front());
      d.config.selected_game_id = owned.front();
    }
    d.config.auth_user = *check.user;
    return d.config;
  });
  save_config(ctx, config);
  const bool offline = config.offline_mode;
  post_account_state(ctx, config, !offline, true);
  // The uploads the account still owes from an earlier run.
  services->games->account_started(api_url, token, check.user->id);

  if (ctx.backend)
    spawn_blocking(ctx, [services, client = backend_client(ctx, api_url), owned, weak] {
      services->store->load_store_catalog(*client, owned, weak);
    });
  start_account_loads(offline);
}

void spawn_startup_tasks(const HandlerContext& ctx, const core::config::LauncherConfig& config) {
  auto services = ctx.services;
  auto weak = ctx.main_window;
  if (!config.auth_token) {
    if (ctx.backend) {
      auto state = ctx.app_state;
      spawn_blocking(ctx, [services, client = backend_client(ctx, config.api_url), state, weak] {
        auto owned = state->with([](AppStateData& d) { return owned_ids(d.config); });
        services->store->load_store_catalog(*client, std::move(owned), weak);
      });
    }
    return;
  }
  const std::string token = *config.auth_token;
  if (auto handle =
          services->social->presence_start(config.api_url, token, config.persona_status)) {
    if (config.offline_mode) handle->send_disconnect(true);
    ctx.presence_slot->set(std::move(handle));
  }
  if (auto main = weak.upgrade()) {
    handlers::auth::apply_account_state(*main, config, !config.offline_mode, *services->pictures);
  }
  if (ctx.backend)
    spawn_blocking(ctx, [services, client = backend_client(ctx, config.api_url), token, weak] {
      services->store->load_inventory(*client, token, weak);
    });
  if (config.offline_mode) return;
  HandlerContext copy = ctx;
  const std::string api_url = config.api_url;
  spawn_blocking(ctx, [copy, api_url, token] { validate_session_at_start(copy, api_url, token); });
}

}  // namespace halvolauncher::main
