#pragma once

// The records of a game session and what the session needs of the application around it.
//
// The session is written against SessionHost, an interface that start-up implements, so that it
// plugs into the application state and the main window without knowing them: the host locks its
// state and hands the session the fields it reads and writes (SessionFields), and posts panel
// updates, notices and the other follow-ups to wherever they belong. Every member may be called
// from any thread; a host implements each one.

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
#include "core/auth/client.h"
#include "core/cloud_sync/gate.h"
#include "core/config.h"
#include "core/config/store.h"
#include "core/http.h"
#include "core/ids.h"
#include "core/launch/launch_options.h"
#include "core/library/jobs.h"
#include "game_session/holds.h"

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

// One update of the game panel, for the session's game: the host shows it only while that game
// is the selected one (an empty id: whatever is selected).
struct GamePanelState {
  std::string title;
  std::string message;
  std::optional<std::pair<std::string, bool>> action;  // label, enabled; kind is always "play"
  core::GameId game_id = {};
  bool operator==(const GamePanelState&) const = default;
};

// The application-state fields a session reads and writes, valid only inside the host's lock.
struct SessionFields {
  core::config::LauncherConfig& config;
  std::optional<RunningGame>& running_game;  // with its IPC token
  // The library's selected game (empty when none).
  core::GameId selected_game_id;
};

class SessionHost {
 public:
  virtual ~SessionHost() = default;

  // Runs fn with the application state locked.
  virtual void with_state(const std::function<void(SessionFields&)>& fn) const = 0;
  // Saves a copy of the configuration (hands it to the save queue); called outside with_state.
  virtual void save_config(core::config::LauncherConfig config) const = 0;

  // Main-window updates (each posts to the UI thread itself, through a weak window handle).
  virtual void post_panel(const GamePanelState& panel) const = 0;
  // A "system" notice with the cloud icon.
  virtual void post_notice(const std::string& title, const std::string& message,
                           const std::string& detail) const = 0;
  virtual void post_playtime_text(const std::string& playtime_text) const = 0;
  // The library's re-check of the selected game.
  virtual void refresh_selected_game() const = 0;
  // The game's play lease has ended (its end work done): the library checks the game again when
  // it is the selected one and a check was left for this moment. None by default.
  virtual void play_released(const core::GameId& game) const { (void)game; }

  // The user's presence again (it reads running_game), the SDK server's and the bridge's end of
  // the game's session, the selected game's achievements again (each starts its own task).
  virtual void sync_presence() const = 0;
  virtual void end_sdk_session() const = 0;
  virtual void reload_achievements() const = 0;

  // Where session work runs (the blocking pool). Required.
  core::runtime::Runtime* runtime = nullptr;
  // One sync at a time per game, shared by every session.
  std::shared_ptr<core::cloud_sync::SyncGate> sync_gate =
      std::make_shared<core::cloud_sync::SyncGate>();
  // The run's backend client (the ticket and the playtime report), on the configured address at
  // each call; a host that sets none has one of its own.
  std::shared_ptr<core::auth::SharedClient> backend =
      std::make_shared<core::auth::SharedClient>(nullptr);
  // Extra HTTP settings of the cloud-save calls and the library's re-check (a test CA).
  core::http::ClientOptions http_options;
  // How often the running game's playtime is added to the local counter.
  std::chrono::seconds playtime_step{60};
  // The shortest session reported to the backend.
  std::chrono::seconds min_playtime_report{60};
  // The sessions that games and their end work still hold, shared by every session.
  std::shared_ptr<SessionHolds> holds = std::make_shared<SessionHolds>();
  // The owner of the games' jobs, whose play lease a launch holds to the end of its end work
  // (one launch at a time). A copy of a GameJobs is the same owner: the launcher's host holds
  // the AppState's; a host that sets none has one of its own.
  core::library::GameJobs jobs;
};

using Host = std::shared_ptr<SessionHost>;

// The account a game was launched under, when the launch was online and signed in: the
// session's backend calls to its end (the cloud saves before and after play, the playtime
// report) go under it, whoever is signed in by then.
struct SessionAccount {
  std::string api_url;
  std::string token;
  std::string user_id;
};

}  // namespace halvolauncher::game_session
