#pragma once

// The library's play action ("JOGAR", LibraryArea::on_play_game): starts the selected game when
// it is installed in its library folder (its installed marker is present). The executable is
// the `exec_linux` of the selected game's manifest: the launch texts the library's manifest check
// stored in the AppState, else those of the game's signed manifest fetched the way that check
// fetches it (and then stored there). Nothing happens while the game is launching or running, or
// while its download runs.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "core/content/records.h"
#include "core/http.h"
#include "core/ids.h"
#include "core/installer/status.h"
#include "core/library/jobs.h"
#include "core/secrets.h"
#include "game_session/types.h"

namespace halvolauncher::handlers::library {

// What the play action needs of the selected game.
struct PlayTarget {
  core::GameId game_id;
  std::string title;  // the catalog's name; empty when the catalog has none
  std::uint64_t app_id = 0;
  std::filesystem::path install_dir;
  // The launch texts of the game's manifest, when the last status check or play left them.
  std::optional<core::installer::LaunchTexts> launch;
  // For fetching the manifest as the status check does: the backend, the session token, the
  // game's settings (its branch) and the catalog's public manifest.
  std::string api_url;
  std::string token;
  core::config::GameLaunchSettings settings;
  std::optional<std::string> public_url;
};

// Under the AppState lock: the selected game's target, all but its install folder (which
// play_selected_game resolves after releasing the lock), or none when nothing can be played now
// (no selection, a game launching or running, a download under way).
std::optional<PlayTarget> play_target(const AppStateData& data,
                                      const core::library::GameJobs& jobs);

// The game's verified manifest for this platform, by the status check's path. Blocking.
base::Result<core::content::GameManifest> fetch_game_manifest(
    const PlayTarget& target, core::secrets::Secrets& secrets,
    const core::http::ClientOptions& options = {});

// UI thread: the handler of the play callback.
void play_selected_game(const HandlerContext& ctx, const game_session::Host& host,
                        const core::http::ClientOptions& options = {});

}  // namespace halvolauncher::handlers::library
