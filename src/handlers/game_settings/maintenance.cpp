#include "handlers/game_settings/maintenance.h"

namespace halvolauncher::handlers::game_settings {

std::string maintenance_block_reason(const AppStateData& d, std::string_view game_id) {
  const core::GameId id(game_id);
  const bool launching = d.action_state == ActionState::running && d.selected_game_id == id;
  if ((d.running_game && d.running_game->game_id == id) || launching)
    return std::string(kCloseGameText);
  if (d.download_tasks.contains(id) || d.verifying_games.contains(id) ||
      d.moving_games.contains(id) || d.removing_games.contains(id))
    return std::string(kWaitForWorkText);
  return {};
}

std::string library_block_reason(const AppStateData& d, std::string_view game_id) {
  std::string reason = maintenance_block_reason(d, game_id);
  if (reason.empty() && d.active_download && d.active_download->game_id.str() == game_id)
    reason = kWaitForWorkText;
  return reason;
}

}  // namespace halvolauncher::handlers::game_settings
