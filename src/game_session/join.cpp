/*
 * Turns a game id and a server address into a LaunchRequest in three layers. join_request fills it
 * from the application state, installed_join_request adds the install folder once the lock is
 * released, and join_friend_game posts the finished request to the UI thread. An empty result from
 * an inner layer stops the outer ones, but the game stays selected.
 */
#include "game_session/join.h"

#include <algorithm>

#include "core/config/library.h"
#include "core/content/marker.h"
#include "core/logging/logging.h"
#include "game_session/session.h"
#include "ui/post.h"

namespace halvolauncher::game_session {

namespace {
constexpr core::logging::Logger kJoinLogger{"halvolauncher::handlers::library"};
}

std::optional<LaunchRequest> join_request(AppStateData& data, const core::GameId& game_id,
                                          const std::string& server_address,
                                          const std::string& host_name) {
  // Compared before the selection is overwritten: game_status is used below only when this game
  // was already the selected one, as it could otherwise describe another game.
  const bool was_selected = data.selected_game_id == game_id;
  data.selected_game_id = game_id;
  data.config.selected_game_id = game_id.str();

  if (!core::config::is_safe_game_id(game_id.str())) {
    kJoinLogger.warn(kNotInstalledLog, {{"game_id", game_id.str()}});
    return std::nullopt;
  }
  std::optional<core::installer::LaunchTexts> launch;
  if (was_selected && data.game_status) launch = data.game_status->launch;

  const auto& games = data.catalog.games;
  const auto entry = std::find_if(games.begin(), games.end(),
                                  [&](const auto& g) { return g.id == game_id.str(); });
  std::string title = game_id.str();
  // The catalog's name wins, then the launch texts' name; with neither, the id itself is shown.
  if (entry != games.end())
    title = entry->name;
  else if (launch)
    title = launch->game_name;
  std::string exec;
  if (launch)
    exec = launch->exec_linux;
  else
    exec = game_id.str() == "stonewake" ? "brackenfold-client" : game_id.str();
  // Stays 0 when the catalog gives no positive id. The check comes before the cast because -1
  // would turn into 18446744073709551615.
  std::uint64_t app_id = 0;
  if (entry != games.end() && entry->app_id && *entry->app_id > 0)
    app_id = static_cast<std::uint64_t>(*entry->app_id);

  LaunchRequest request;
  request.game_id = game_id;
  request.title = title;
  request.exec = exec;
  request.extra_args = {"+connect", server_address};
  request.extra_envs = {{"HALVO_SERVER", server_address}, {"HALVO_JOIN_HOST", host_name}};
  request.playing_text = title + " (Conectado a " + server_address + ")";
  request.running_title = std::string(kJoinRunningTitle);
  request.running_message = std::string(kJoinRunningPrefix) + server_address;
  request.app_id = app_id;
  return request;
}

std::optional<LaunchRequest> installed_join_request(const SharedAppState& state,
                                                    const core::GameId& game_id,
                                                    const std::string& server_address,
                                                    const std::string& host_name) {
  // Copied in the same locked call that builds the request, so the folder lookup below needs no
  // lock.
  core::config::LauncherConfig config;
  auto request = state->with([&](AppStateData& d) {
    config = d.config;
    return join_request(d, game_id, server_address, host_name);
  });
  if (!request) return std::nullopt;
  auto dir = core::config::game_dir(config, game_id.str());
  // A missing folder ends the test before the marker is read; both cases log the same warning.
  if (!dir || !core::content::read_installed_version(*dir)) {
    kJoinLogger.warn(kNotInstalledLog, {{"game_id", game_id.str()}});
    return std::nullopt;
  }
  request->install_dir = std::move(*dir);
  return request;
}

bool join_friend_game(const SharedAppState& state, const core::GameId& game_id,
                      const std::string& server_address, const std::string& host_name,
                      const Host& host) {
  auto request = installed_join_request(state, game_id, server_address, host_name);
  if (!request) return false;
  kJoinLogger.info(kJoiningLog, {{"game_id", game_id.str()}, {"server", server_address}});
  // launch_game runs on the UI thread.
  ui::post(
      [request = std::move(*request), host]() mutable { launch_game(std::move(request), host); });
  return true;
}

}  // namespace halvolauncher::game_session
