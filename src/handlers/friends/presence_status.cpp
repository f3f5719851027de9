/*
 * Takes the selected status, the offline flag and the running game out of the app state in one
 * pass and merges them into a single presence. The friends state is told to expect the own status
 * before anything is sent, so the server's echo counts as new. Channel commands go out on the
 * calling thread; the windows change later, from values copied into the posted closure.
 */
#include "handlers/friends/presence_status.h"

#include "core/logging/logging.h"
#include "core/presence/connection.h"
#include "handlers/friends/state.h"
#include "ui/frame.h"
#include "ui/post.h"

namespace halvolauncher::handlers::friends {
namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::friends"};

}  // namespace

void sync_effective_presence(const HandlerContext& ctx) {
  struct Inputs {
    std::string selected;
    bool offline = false;
    std::optional<core::presence::PresenceActivity> activity;
  };
  const auto in = ctx.app_state->with([](AppStateData& d) {
    Inputs i{d.persona_status, d.config.offline_mode, std::nullopt};
    if (d.running_game && shown_under(*d.running_game, d.config.auth_user)) {
      const auto& g = *d.running_game;
      std::optional<std::int32_t> app_id;
      // An id of 0 or above 2147483647 leaves app_id empty, because the cast could not keep it:
      // 1000 passes, 3000000000 does not.
      if (g.app_id != 0 && g.app_id <= static_cast<std::uint64_t>(INT32_MAX))
        app_id = static_cast<std::int32_t>(g.app_id);
      // An empty title falls back to the game id.
      i.activity = core::presence::PresenceActivity{
          g.game_id.str(), g.title.empty() ? g.game_id.str() : g.title, g.rich_presence, app_id};
    }
    return i;
  });
  const auto presence = core::presence::own_presence(in.selected, in.offline, in.activity);
  // A game can change its rich presence at any rate: identical lines are counted, not repeated.
  static auto* const limiter =
      new core::logging::RepeatLimiter(kLogger, core::logging::Level::info);
  limiter->log("Syncing effective presence", {{"selected", in.selected},
                                              {"effective", presence.status},
                                              {"game", presence.game_id.value_or("")}});
  // The status sent comes back from the server: that one is synced again.
  ctx.areas->social->friends->expect_own_status();
  // With no channel in the slot nothing is sent, but the windows below still get the new status.
  ctx.presence_slot->with([&](std::optional<std::shared_ptr<PresenceChannel>>& handle) {
    if (!handle || !*handle) return;
    // The test is on the effective status, not the selected one; when offline, no presence follows
    // the disconnect command.
    if (presence.status == "offline") {
      (*handle)->send_disconnect(true);
    } else {
      (*handle)->send_disconnect(false);
      (*handle)->send_set_presence(presence);
    }
  });
  const bool hosting = ctx.services->bridge->net_bridge_current_hosting().has_value();
  ui::post([ctx, selected = in.selected, effective = presence.status, hosting] {
    ui::set_presence_status(ctx.main_window, effective);
    ui::set_presence_choice(ctx.main_window, selected);
    ui::set_hosting_world(ctx.main_window, hosting);
    if (auto created = ctx.areas->social->friends->created_window())
      if (auto w = created->upgrade()) {
        w->set_effective_status(effective);
        w->set_persona_status(selected);
        w->set_hosting_world(hosting);
      }
  });
}

}  // namespace halvolauncher::handlers::friends
