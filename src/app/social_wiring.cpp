#include "app/social_wiring.h"

#include "app/presence_link.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/sync.h"
#include "handlers/inbox/inbox.h"
#include "ui/post.h"

namespace halvolauncher::main {

void register_social_services(Services& services, const HandlerContext& ctx,
                              core::runtime::Runtime& runtime, core::presence::Settings settings) {
  register_presence_service(services, runtime, std::move(settings),
                            handlers::friends::make_presence_handler(ctx));
  services.friends_sync = [ctx](const std::string&, ui::Weak<ui::MainWindow>) {
    auto token = ctx.app_state->with([](AppStateData& d) { return d.config.auth_token; });
    if (token) handlers::friends::sync(ctx, *token, ctx.friends->open_window());
  };
  services.inbox_refresh = [ctx](const std::string& api_url, const std::string& token,
                                 ui::Weak<ui::MainWindow>) {
    // The inbox belongs to the signed-in account: a new session starts from an empty one.
    ctx.inbox->clear_all();
    ui::post_to(ctx.main_window,
                [ctx](const ui::MainWindow& main) { handlers::inbox::clear_all(ctx, main); });
    handlers::inbox::load_inbox(
        ctx, AuthenticatedApi{make_backend_client(api_url, std::chrono::seconds(20)), token});
  };
  services.hide_friends_windows = [ctx] { handlers::friends::hide_friends_windows(ctx); };
}

void register_social_callbacks(const ui::MainWindow& main, const HandlerContext& ctx) {
  handlers::friends::register_callbacks(main, ctx);
  handlers::inbox::register_callbacks(main, ctx);
}

}  // namespace halvolauncher::main
