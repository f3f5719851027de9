#pragma once

// The records of a game session and what the session needs of the application around it.
//
// The session is written against SessionHost, a small set of callbacks, so that it plugs into
// the application state and the main window without knowing them: the host locks its state and
// hands the session the fields it reads and writes (SessionFields), and posts panel updates,
// notices and the other follow-ups to wherever they belong. Every callback may be called from
// any thread; an unset callback does nothing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "context/running_game.h"
#include "core/cloud_sync/gate.h"
#include "core/config.h"
#include "core/config/store.h"
#include "core/http.h"
#include "core/ids.h"
#include "core/launch/launch_options.h"

namespace halvolauncher::core::runtime {
class Runtime;
}

namespace halvolauncher::game_session {

using EnvPair = std::pair<std::string, std::string>;

struct LaunchRequest {
  core::GameId game_id;
  std::string title;
  std::filesystem::path install_dir;
  std::string exec;  // relative to install_dir: the manifest's `exec_linux`
  std::vector<std::string> extra_args;
  std::vector<EnvPair> extra_envs;
  std::string playing_text;
  std::string running_title;
  std::string running_message;
  std::uint64_t app_id = 0;
};

// The request of the library's play action for a game.
LaunchRequest play_request(core::GameId game_id, std::string title,
                           std::filesystem::path install_dir, std::string exec,
                           std::uint64_t app_id);

// The two values of the library's action state that the session sets.
enum class GameAction { ReadyToPlay, Launching, Other };

struct GamePanelState {
  std::string title;
  std::string message;
  std::optional<std::pair<std::string, bool>> action;  // label, enabled; kind is always "play"
  bool operator==(const GamePanelState&) const = default;
};

// The application-state fields a session reads and writes, valid only inside the host's lock.
struct SessionFields {
  core::config::LauncherConfig& config;
  std::optional<RunningGame>& running_game;  // with its IPC token
  GameAction& game_action;
  // The library's selected game (empty when none).
  core::GameId selected_game_id;
};

struct SessionHost {
  // Runs fn with the application state locked. Required.
  std::function<void(const std::function<void(SessionFields&)>&)> with_state;
  // Saves a copy of the configuration (hands it to the save queue); called outside with_state.
  // Required.
  std::function<void(core::config::LauncherConfig)> save_config;

  // Main-window updates (each posts to the UI thread itself, through a weak window handle).
  std::function<void(const GamePanelState&)> post_panel;
  // notices::show_notification with kind "system" and icon "☁".
  std::function<void(const std::string& title, const std::string& message,
                     const std::string& detail)>
      post_notice;
  std::function<void(const std::string& playtime_text)> post_playtime_text;
  // The library's re-check of the selected game (library::refresh_selected_game).
  std::function<void()> refresh_selected_game;

  // handlers::friends::sync_effective_presence (reads running_game), sdk_server::end_game_session,
  // achievements::reload_for_selected_game (starts its own task).
  std::function<void()> sync_presence;
  std::function<void()> end_sdk_session;
  std::function<void()> reload_achievements;

  // Where session work runs (the blocking pool). Required.
  core::runtime::Runtime* runtime = nullptr;
  // One sync at a time per game, shared by every session.
  std::shared_ptr<core::cloud_sync::SyncGate> sync_gate =
      std::make_shared<core::cloud_sync::SyncGate>();
  // Extra HTTP settings of the backend calls (a test CA).
  core::http::ClientOptions http_options;
  // How often the running game's playtime is added to the local counter.
  std::chrono::seconds playtime_step{60};
};

using Host = std::shared_ptr<SessionHost>;

// The credentials of the cloud-save upload after play.
struct CloudContext {
  std::string api_url;
  std::string token;
  std::string user_id;
};

}  // namespace halvolauncher::game_session
