#include "handlers/game_settings/maintenance.h"

namespace halvolauncher::handlers::game_settings {

std::string maintenance_block_reason(const AppStateData& d, std::string_view game_id) {
  const core::GameId id(game_id);
  const bool launching = d.action_state == ActionState::running && d.selected_game_id == id;
  if ((d.running_game && d.running_game->game_id == id) || launching)
    return std::string(kCloseGameText);
  // A move's rule: any job that holds the game's folders.
  if (auto refused = d.jobs->refusal(id, core::library::JobKind::move))
    return std::string(refused->reason);
  return {};
}

std::string library_block_reason(const AppStateData& d, std::string_view game_id) {
  std::string reason = maintenance_block_reason(d, game_id);
  // An uninstall's rule: also a paused or interrupted download of the game.
  if (reason.empty())
    if (auto refused = d.jobs->refusal(core::GameId(game_id), core::library::JobKind::uninstall))
      reason = refused->reason;
  return reason;
}

}  // namespace halvolauncher::handlers::game_settings
