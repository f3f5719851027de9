/*
 * Derives from the shared record what the windows need: the first selected game, the copies a view
 * is drawn from and the action the selected game offers. Functions taking AppStateData leave
 * locking to the caller, while the AppState overloads lock, copy and return values that no longer
 * need the lock. Launches and downloads are asked of GameJobs at each call and take precedence
 * over the recorded action.
 */
#include "context/app_state.h"

#include <algorithm>

namespace halvolauncher {
namespace {

bool catalog_holds(const core::content::GameCatalog& catalog, const std::string& id) {
  return std::ranges::any_of(catalog.games, [&](const auto& g) { return g.id == id; });
}

}  // namespace

core::GameId initial_selected_game(const std::optional<std::string>& launch_id,
                                   const core::config::LauncherConfig& config,
                                   const core::content::GameCatalog& catalog) {
  if (launch_id) return core::GameId(*launch_id);
  const std::string& configured = config.selected_game_id;
  const bool configured_known = catalog_holds(catalog, configured);
  // Without a user or a known owned list, the catalog decides alone. A known but empty list is
  // treated differently below: it does not fall back to the first catalog game.
  if (!config.auth_user || !config.auth_user->owned_game_ids) {
    if (configured_known) return core::GameId(configured);
    return catalog.games.empty() ? core::GameId() : core::GameId(catalog.games.front().id);
  }
  const auto& owned = *config.auth_user->owned_game_ids;
  if (owned.empty()) return configured_known ? core::GameId(configured) : core::GameId();
  // Being in the catalog is not enough here: with "b" configured, a catalog of "a" and "b" and
  // only "c" owned, the result is "c". That id is not looked up in the catalog, so selection_view
  // may find no entry for it.
  if (configured_known && std::ranges::find(owned, configured) != owned.end())
    return core::GameId(configured);
  return core::GameId(owned.front());
}

SharedAppState make_app_state(core::config::LauncherConfig config,
                              core::content::GameCatalog catalog, core::GameId selected_game_id) {
  auto state = std::make_shared<AppState>();
  // Must precede the move of config on the next line, or it would read a moved-from object.
  state->data.persona_status = config.offline_mode ? std::string("offline") : config.persona_status;
  state->data.config = std::move(config);
  state->data.catalog = std::move(catalog);
  state->data.selected_game_id = std::move(selected_game_id);
  return state;
}

LibraryView library_view(const AppStateData& data) {
  return LibraryView{data.config, data.catalog, data.selected_game_id, data.catalog_load};
}

LibraryView selection_view(const AppStateData& data) {
  // Starts with an empty catalog, so that one entry is copied instead of the whole list.
  LibraryView view{data.config, {}, data.selected_game_id, data.catalog_load};
  auto entry = std::ranges::find(data.catalog.games, data.selected_game_id.str(),
                                 &core::content::GameEntry::id);
  if (entry != data.catalog.games.end()) view.catalog.games.push_back(*entry);
  return view;
}

LibraryView library_view(AppState& state) {
  return state.with([](const AppStateData& d) { return library_view(d); });
}

LibraryView selection_view(AppState& state) {
  return state.with([](const AppStateData& d) { return selection_view(d); });
}

bool has_stored_session(const core::config::LauncherConfig& config) {
  return config.auth_token.has_value() && config.auth_user.has_value();
}

ActionState selected_action(const AppStateData& data, const core::library::GameJobs& jobs) {
  if (!data.selected_game_id.empty()) {
    // Asked before the download, so a play lease wins when the same game has both.
    if (auto phase = jobs.play_phase(data.selected_game_id)) {
      if (*phase == core::library::PlayPhase::launching) return ActionState::launching;
      if (*phase == core::library::PlayPhase::running) return ActionState::running;
      // Ended, its end work under way: it may be launched again ("JOGAR"); what its files need
      // is offered once the lease has ended.
      return ActionState::ready;
    }
    // Asks about this game alone; another game's download leaves the recorded action standing.
    if (jobs.downloading(data.selected_game_id)) return ActionState::downloading;
  }
  return data.action_state;
}

// Looks beyond the selected game: with A selected and ready while B downloads, this is true
// although selected_action gives ready for A.
bool is_busy(const AppStateData& data, const core::library::GameJobs& jobs) {
  return data.running_game.has_value() || jobs.downloading() ||
         jobs.holds_any(core::library::JobKind::play) ||
         data.action_state == ActionState::resolving;
}

}  // namespace halvolauncher
