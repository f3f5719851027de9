#pragma once

// The library's catalog ("catalog.json" under the content base URL) and the selected game's
// status check: the verified manifest (content API, else the public manifest), the comparison of
// the installed files with it, and the main action it leaves ("INSTALAR (", "ATUALIZAR (",
// "RETOMAR (" with the size to fetch, "JOGAR", or a failure). The check's manifest and plan stay
// in the AppState for the download and the play action. UI-thread entry points; the network and
// disk work runs on the runtime's blocking pool and posts its outcome.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/handler_context.h"
#include "core/config/file.h"
#include "core/content_api.h"
#include "core/http.h"
#include "core/secrets.h"

namespace halvolauncher::handlers::library {

// What the library's handlers share: the start-up context and the HTTP settings of their
// backend calls (a test CA). The services are held weakly: they hold the library's entries.
struct Library {
  SharedAppState state;
  ui::Weak<ui::MainWindow> main;
  core::runtime::Runtime* runtime = nullptr;
  std::weak_ptr<const Services> services;
  core::config::Store config_store;
  std::shared_ptr<core::config::SaveQueue> config_saves;
  core::http::ClientOptions http;
  // The games' properties windows, whose block reasons follow the library's state.
  std::weak_ptr<game_settings::PropertiesWindows> properties_windows;
};
using SharedLibrary = std::shared_ptr<const Library>;

SharedLibrary make_library(const HandlerContext& ctx, core::http::ClientOptions http = {});

// Saves a copy of the configuration taken under the lock (after releasing it).
void save_config(const Library& lib, core::config::LauncherConfig config);

// "catalog.json" under the content base URL (one "/" between).
std::string catalog_url(const std::string& manifest_url);

// Fetches the catalog on the blocking pool; a fetched catalog replaces the AppState's and the
// library view follows; in every case the achievements and the status check of the selected
// game run afterwards. Failures are silent: the catalog keeps what it held.
void reload_catalog(const SharedLibrary& lib);

// The branch and access code of the game's manifest request: none for no branch or "default";
// the code from the vault ("beta:" + id), else the settings' fallback, else none.
std::pair<std::optional<std::string>, std::optional<std::string>> beta_access(
    core::secrets::Secrets& secrets, std::string_view game_id,
    const core::config::GameLaunchSettings& settings);

// The selected game's status check (deep: every file hashed, orphans pruned when nothing is to
// fetch). Nothing for a signed-out user, a game not owned or not in the catalog. The check of a
// game whose download runs only shows that download.
void refresh_selected_game(const SharedLibrary& lib, bool deep);

// The one manifest path of the status check and the play action: the game's signed manifest for
// this platform from the content API on the chosen branch (with its access code), else, for the
// public version, the public manifest of the catalog entry. Blocking.
core::Result<core::content_api::ResolvedManifest> resolve_game_manifest(
    core::secrets::Secrets& secrets, const core::http::ClientOptions& http,
    const std::string& api_url, const std::string& token, const core::GameId& game_id,
    const core::config::GameLaunchSettings& settings, const std::optional<std::string>& public_url);

// A failed check: CheckFailed and "Falha na conexão com o servidor" with the message.
void report_check_failure(const SharedLibrary& lib, const core::GameId& game_id,
                          const std::string& message);

}  // namespace halvolauncher::handlers::library
