#include "app/presence_fanout.h"

#include <memory>
#include <utility>

#include "core/logging/logging.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/state.h"
#include "handlers/inbox/inbox.h"
#include "handlers/store/service.h"

namespace halvolauncher::main {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::auth"};

using core::presence::WsServerNotification;

class PresenceFanout {
 public:
  PresenceFanout(const HandlerContext& ctx, PresenceSubscribers subscribers)
      : ctx_(ctx), subscribers_(std::move(subscribers)) {}

  void handle(WsServerNotification n) {
    // The services end with the launcher: nothing is handed on after them.
    auto live = ctx_.get();
    if (!live) return;
    const HandlerContext& ctx = *live;
    const auto [own_id, own_name] = ctx.app_state->with([](AppStateData& d) {
      return d.config.auth_user ? std::pair{d.config.auth_user->id, d.config.auth_user->username}
                                : std::pair{std::string(), std::string()};
    });
    const auto& friends = *ctx.areas->social->friends.get();
    if (auto ignored = handlers::friends::filter_notification(n, own_id, friends)) {
      // A flood of them writes one line per reason and interval, with its count.
      if (friends.snapshot_loaded())
        ignored_.log("Ignored platform notification from a non-friend", {{"reason", *ignored}});
      else
        ignored_early_.log("Ignored platform notification received before the friends list loaded",
                           {{"reason", *ignored}});
      return;
    }
    // The notification's texts were cut to their bounds as it was read (its record declares
    // them): no long text is posted to the UI thread or stored.
    for (const auto& subscriber : subscribers_.as_received) subscriber({n, own_id, own_name, ctx});
    for (const auto& subscriber : subscribers_.areas) subscriber({n, own_id, own_name, ctx});
  }

 private:
  WindowContext ctx_;
  const PresenceSubscribers subscribers_;
  core::logging::RepeatLimiter ignored_{kLogger, core::logging::Level::warn};
  core::logging::RepeatLimiter ignored_early_{kLogger, core::logging::Level::debug};
};

}  // namespace

core::presence::Handler make_presence_fanout(const HandlerContext& ctx,
                                             PresenceSubscribers subscribers) {
  auto fanout = std::make_shared<PresenceFanout>(ctx, std::move(subscribers));
  return [fanout](WsServerNotification n) { fanout->handle(std::move(n)); };
}

core::presence::Handler make_presence_handler(const HandlerContext& ctx,
                                              std::vector<PresenceSubscriber> as_received) {
  return make_presence_fanout(
      ctx, {std::move(as_received),
            {handlers::friends::presence_subscriber(ctx), handlers::store::take_presence_event,
             handlers::inbox::take_presence_event}});
}

}  // namespace halvolauncher::main
