/*
 * Each call does its work only if the weakly held context can still be taken. A sync ignores both
 * arguments: it uses the stored token, and does nothing without one.
 */
#include "handlers/friends/service.h"

#include "handlers/friends/actions.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"

namespace halvolauncher::handlers::friends {

void FriendsWork::friends_sync(const std::string&, ui::Weak<ui::MainWindow>) {
  auto ctx = ctx_.get();
  if (!ctx) return;
  auto token = ctx->app_state->with([](AppStateData& d) { return d.config.auth_token; });
  if (token) sync(*ctx, *token, ctx->areas->social->friends->open_window());
}

void FriendsWork::hide_friends_windows() {
  if (auto ctx = ctx_.get()) friends::hide_friends_windows(*ctx);
}

}  // namespace halvolauncher::handlers::friends
