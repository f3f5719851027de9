#pragma once

// The library's catalog ("catalog.json" under the content base URL) and the selected game's
// status check: the verified manifest (content API, else the public manifest), the comparison of
// the installed files with it, and the main action it leaves ("INSTALAR (", "ATUALIZAR (",
// "RETOMAR (" with the size to fetch, "JOGAR", or a failure). The check's manifest and plan stay
// in the AppState for the download and the play action. UI-thread entry points; the network and
// disk work runs on the runtime's blocking pool and posts its outcome.

#include <filesystem>
#include <string>

#include "context/app_state.h"
#include "core/content/records.h"
#include "core/ids.h"
#include "handlers/library/library.h"

namespace halvolauncher::handlers::library {

// Keeps the manifest of a game folder that holds its version (a check found it up to date, an
// install committed it) in the kept copies' folder, for a start while the backend cannot be
// reached; nothing when this run kept that version already. Blocking; a failure is logged.
void keep_manifest(const Library& lib, const std::filesystem::path& folder,
                   const core::GameId& game_id, const core::content::GameManifest& manifest);

// "catalog.json" under the content base URL (one "/" between).
std::string catalog_url(const std::string& manifest_url);

// Fetches the catalog on the blocking pool (nothing when a fetch already runs); a fetched catalog
// replaces the AppState's and is kept on disk for the next start (core::library::keep_catalog);
// the state's CatalogLoad records the fetch, and the library view follows in every case (a
// failure leaves the catalog it held: the page says so when no row shows). Then the
// achievements and the status check of the selected game run.
void reload_catalog(const SharedLibrary& lib);

// The selected game's status check (deep: every file hashed, orphans pruned when nothing is to
// fetch). Nothing for a signed-out user, a game not owned or not in the catalog. The check of a
// game whose download runs only shows that download. A folder found up to date keeps its
// manifest on disk; when no manifest can be fetched, the kept one is checked against instead,
// and only a folder it finds up to date counts ("JOGAR" while the backend cannot be reached).
void refresh_selected_game(const SharedLibrary& lib, bool deep);

// The selected game's record of what its files call for, as its last status check found it: the
// one writer of AppStateData::action_state. A download's end and a cancel record what a check
// would find then (a finished download "JOGAR", a cancelled one to install, a stopped one to
// resume), so that the panel shows it without a new check. What a job of the game is doing
// (downloading, being launched, running) is the jobs owner's, never recorded here. Under the
// AppState lock.
void record_status(AppStateData& d, ActionState found);

// A failed check: CheckFailed and "Falha na conexão com o servidor" with the message.
void report_check_failure(const SharedLibrary& lib, const core::GameId& game_id,
                          const std::string& message);

}  // namespace halvolauncher::handlers::library
