#include "app/social_wiring.h"

#include "app/presence_fanout.h"
#include "app/presence_link.h"
#include "context/backend.h"
#include "handlers/friends/actions.h"
#include "handlers/friends/service.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/cache.h"
#include "handlers/inbox/inbox.h"
#include "ui/post.h"

namespace halvolauncher::main {

namespace {

// The presence channel (started on the runtime with these settings) with the notifications'
// fan-out. The services hold this object: it holds them, and the window slots, weakly.
class PresenceWork final : public PresenceService {
 public:
  PresenceWork(const HandlerContext& ctx, core::runtime::Runtime& runtime,
               std::vector<PresenceSubscriber> as_received, core::presence::Settings settings)
      : runtime_(&runtime),
        settings_(std::move(settings)),
        handler_(make_presence_handler(ctx, std::move(as_received))),
        ctx_(ctx) {}

  std::shared_ptr<PresenceChannel> presence_start(const std::string& api_url,
                                                  const std::string& token,
                                                  const std::string& persona_status) override {
    // The new connection's own status is synced even when it repeats the last one.
    auto ctx = ctx_.get();
    if (!ctx) return start_presence(*runtime_, api_url, token, persona_status, settings_, handler_);
    ctx->areas->social->friends->expect_own_status();
    // A session the presence connection is refused for ends as any refused call's does.
    core::presence::Settings settings = settings_;
    settings.on_refused = [client = backend_client(*ctx, api_url), token] {
      if (const auto& refused = client->settings().on_refused_token) refused(token);
    };
    // Each event is handled as a request of the account the connection is started under: what
    // its handling posts lands only while that account lasts.
    return start_presence(*runtime_, api_url, token, persona_status, std::move(settings),
                          ctx->account_scope->bind(handler_));
  }

 private:
  core::runtime::Runtime* runtime_;
  core::presence::Settings settings_;
  core::presence::Handler handler_;
  WindowContext ctx_;
};

}  // namespace

void register_social_services(Services& services, const HandlerContext& ctx,
                              core::runtime::Runtime& runtime,
                              std::vector<PresenceSubscriber> as_received,
                              core::presence::Settings settings) {
  services.presence =
      std::make_shared<PresenceWork>(ctx, runtime, std::move(as_received), std::move(settings));
  services.friends = std::make_shared<handlers::friends::FriendsWork>(ctx);
  services.inbox = std::make_shared<handlers::inbox::InboxWork>(ctx);
}

void register_social_callbacks(const ui::MainWindow& main, const HandlerContext& ctx) {
  handlers::friends::register_callbacks(main.side_panel(), ctx);
  handlers::inbox::register_callbacks(main.inbox(), ctx);
}

}  // namespace halvolauncher::main
