#pragma once

// The library's jobs as its handlers start them: the install of a game, its status check's
// manifest, the catalog fetch, moving a game folder and measuring it. Each is blocking and runs
// off the UI thread; the handler copies what it needs out of the AppState first and shows the
// result afterwards. The primitives they use live in core::installer, core::downloader and
// core::content_api.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "core/config/file.h"
#include "core/content/records.h"
#include "core/content_api.h"
#include "core/http.h"
#include "core/installer/install.h"
#include "core/installer/status.h"
#include "core/job.h"
#include "core/secrets.h"

namespace halvolauncher::core::library {

using InstallRequest = installer::InstallRequest;
using GameStatus = installer::GameStatus;
using StatusSummary = installer::StatusSummary;
using StatusAction = installer::StatusAction;
using ManifestSource = installer::ManifestSource;

// The status check of the game folder against its verified manifest (see
// core/installer/status.h).
base::Result<GameStatus> check_status(const GameId& game_id, content::GameManifest manifest,
                                      ManifestSource source, const std::filesystem::path& game_dir,
                                      const std::filesystem::path& staging_dir, bool deep,
                                      const job::ProgressFn& progress = {});

// Lets go of a check's result (its manifest and plan are freed here unless a download shares
// them) and hands the memory freed back to the system. Blocking: off the UI thread.
void release_check(GameStatus status);

// Lets go of a download's manifest and plan; when this held the last of either, the blocks freed
// are sorted on this thread and the free memory goes back to the system (tens of milliseconds
// after a 300,000-file manifest, each arena held meanwhile), else nothing more happens. Blocking:
// off the UI thread, on the thread that made them where it can (see platform/memory.h).
void release_plan(std::shared_ptr<const content::GameManifest> manifest,
                  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan);

// The install job (see core/installer/install.h): one JobOutcome, branched on by its end.
job::JobOutcome install(runtime::Runtime& runtime, const InstallRequest& request,
                        const job::JobControl& control, const job::ProgressFn& progress,
                        const logging::Logger& log);

// The catalog at `url` (8 s in all); none when it cannot be fetched or parsed.
std::optional<content::GameCatalog> fetch_catalog(const std::string& url,
                                                  const http::ClientOptions& http);

// The kept copies: the last fetched catalog ("catalog.json") and each game's last verified
// manifest ("manifests/<game id>.json"), in the folder of the configuration file, so that the
// library shows the account's games and starts an installed one while the backend cannot be
// reached. None where the configuration is not written either (a test run without its own save
// path) or no folder is known.
// `own_save_path` is the configuration's own save path. Blocking (the default folder is made).
std::optional<std::filesystem::path> kept_folder(
    const std::optional<std::filesystem::path>& own_save_path, bool test_env);
// The largest copy written or read: a catalog as large as its fetch accepts, a manifest as large
// as the content API's.
inline constexpr std::uint64_t kKeptCatalogMaxBytes = http::kDefaultMaxBodyBytes;
inline constexpr std::uint64_t kKeptManifestMaxBytes = content_api::kManifestMaxBytes;
// Replace the copy atomically (the folder is made when missing); a record over its bound is
// refused and the old copy stays. Blocking.
base::Status keep_catalog(const std::filesystem::path& folder, const content::GameCatalog& catalog);
base::Status keep_manifest(const std::filesystem::path& folder, const GameId& game_id,
                           const content::GameManifest& manifest);
// The copy, read by the strict record reader; none when it is missing, a link, over its bound
// or damaged (logged). Blocking.
std::optional<content::GameCatalog> read_kept_catalog(const std::filesystem::path& folder);
std::optional<content::GameManifest> read_kept_manifest(const std::filesystem::path& folder,
                                                        const GameId& game_id);

// The branch and access code of the game's manifest request: none for no branch or "default";
// the code from the vault ("beta:" + id), else the settings' fallback, else none.
std::pair<std::optional<std::string>, std::optional<std::string>> beta_access(
    secrets::Secrets& secrets, std::string_view game_id,
    const config::GameLaunchSettings& settings);

// The one manifest path of the status check and the play action: the game's signed manifest for
// this platform from the content API on the chosen branch (with its access code), else, for the
// public version, the public manifest of the catalog entry.
base::Result<content_api::ResolvedManifest> resolve_game_manifest(
    secrets::Secrets& secrets, const http::ClientOptions& http, const std::string& api_url,
    const std::string& token, const GameId& game_id, const config::GameLaunchSettings& settings,
    const std::optional<std::string>& public_url);

// Moves a game folder to `dest` (see core/installer/move_tree.h).
base::Status move_game_folder(const std::filesystem::path& source,
                              const std::filesystem::path& dest, bool* complete = nullptr);

// Deletes the files of the game folder that the manifest does not list (see
// core/installer/staging.h); the number of files deleted.
std::uint64_t prune_orphans(const std::filesystem::path& game,
                            const content::GameManifest& manifest);

// Deletes a staging folder with everything in it; a missing one is success.
base::Status remove_staging(const std::filesystem::path& staging);

// The logical size of the files under `folder`; links are neither followed nor counted, and
// what cannot be listed or read is skipped. 0 for a missing folder.
std::uint64_t measure_install_size(const std::filesystem::path& folder);

// The folder lists at least one entry (a missing folder, a file or a listing error: false).
bool has_entries(const std::filesystem::path& dir);

}  // namespace halvolauncher::core::library
