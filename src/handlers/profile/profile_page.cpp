#include "handlers/profile/profile_page.h"

#include <optional>
#include <string>

#include "context/backend.h"
#include "core/auth/calls.h"
#include "handlers/profile/profile_fill.h"
#include "ui/post.h"
#include "ui/windows/profile_area.h"

namespace halvolauncher::handlers::profile {

namespace calls = core::auth;

namespace {

void refresh(const HandlerContext& ctx, const calls::AuthClient& client, const std::string& token) {
  auto me = calls::fetch_me(client, token);
  if (!me) return;
  const std::string user_id = me->id;
  auto config = ctx.app_state->with([&](AppStateData& d) {
    d.config.auth_user = *me;
    return d.config;
  });
  save_config(ctx, config);
  const auto services = ctx.services;
  ui::post([ctx, config] {
    ctx.account_scope->announce(ctx, AccountChange::changed, config, !config.offline_mode);
  });

  if (auto profile = calls::fetch_profile(client, token, user_id)) {
    ui::post([services, main = ctx.main_window, profile = std::move(*profile)] {
      if (auto page = ui::ProfileArea::of(main))
        profile::fill_profile_page(*page, main, profile, *services->pictures);
    });
  }

  services->inventory->load_inventory(client, token, ctx.main_window);
}

}  // namespace

void refresh_profile_page(const HandlerContext& ctx) {
  const auto session = backend_session(ctx);
  if (!session.client || !session.token || session.token->empty() || ctx.runtime == nullptr) return;
  ctx.start(
      [ctx, backend = session.client, token = *session.token] { refresh(ctx, *backend, token); });
}

}  // namespace halvolauncher::handlers::profile
