/*
 * Runs again the loads the page is missing, the friends sync and the store catalog, and keeps a
 * busy flag up until the last of them is done. The flag also turns away a second retry meanwhile.
 * It is cleared by the destructor of an object that the started tasks share, so no task has to
 * know whether it is the last.
 */
#include "handlers/community/community.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/backend.h"
#include "ui/post.h"
#include "ui/windows/side_panel_area.h"
#include "ui/windows/store_area.h"

namespace halvolauncher::handlers::community {
namespace {

// Held by each load of one retry: the last one to end clears community_reloading. Its post
// comes after the ones its load made, so the page never shows the sections in between.
class ReloadEnd {
 public:
  explicit ReloadEnd(ui::Weak<ui::MainWindow> main) : main_(std::move(main)) {}
  ReloadEnd(const ReloadEnd&) = delete;
  ReloadEnd& operator=(const ReloadEnd&) = delete;
  // Runs on whichever thread lets go last, hence the post. A task dropped without having run lets
  // go too, so the flag does not stay up because of it.
  ~ReloadEnd() {
    ui::post_to_area<ui::CommunityArea>(
        main_, [](const ui::CommunityArea& area) { area.set_community_reloading(false); });
  }

 private:
  ui::Weak<ui::MainWindow> main_;
};

}  // namespace

void retry_load(const ui::CommunityArea& area, const HandlerContext& ctx) {
  if (area.get_community_reloading() || ctx.runtime == nullptr || ctx.runtime->is_shut_down() ||
      !ctx.backend)
    return;
  struct Session {
    bool signed_in = false;
    std::string api_url;
    std::vector<std::string> owned;
  };
  // Copied out in one call, so the tasks need no further look at the state. Without a user or an
  // owned list, `owned` stays empty.
  const Session session = ctx.app_state->with([](AppStateData& d) {
    Session s{d.config.auth_token.has_value(), d.config.api_url, {}};
    if (d.config.auth_user && d.config.auth_user->owned_game_ids)
      s.owned = *d.config.auth_user->owned_game_ids;
    return s;
  });
  const auto panel = ui::SidePanelArea::of(ctx.main_window);
  const auto store = ui::StoreArea::of(ctx.main_window);
  const bool friends = session.signed_in && panel && panel->get_friends_load_failed();
  const bool games = store && !store->get_store_catalog_loaded();
  if (!friends && !games) return;
  area.set_community_reloading(true);
  // This local hold ends when the function returns; from then on only the started tasks keep the
  // flag up.
  auto end = std::make_shared<const ReloadEnd>(ctx.main_window);
  const auto services = ctx.services;
  if (friends)
    ctx.start([services, main = ctx.main_window, api_url = session.api_url, end] {
      services->friends->friends_sync(api_url, main);
    });
  if (games)
    ctx.start([ctx, owned = session.owned, api_url = session.api_url, end]() mutable {
      ctx.services->store->load_store_catalog(*backend_client(ctx, api_url), std::move(owned),
                                              ctx.main_window);
    });
}

void register_callbacks(const ui::CommunityArea& area, const HandlerContext& ctx) {
  area.on_retry_community_load([weak = area.as_weak(), ctx] {
    if (auto a = weak.upgrade()) retry_load(*a, ctx);
  });
}

}  // namespace halvolauncher::handlers::community
