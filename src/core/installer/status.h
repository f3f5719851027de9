#pragma once

// The status check of one installed game: its verified manifest compared with the game folder,
// leaving the files still to fetch and the main action they call for. Blocking; never on the UI
// thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/content/records.h"
#include "core/downloader/plan.h"
#include "core/ids.h"
#include "core/job.h"

namespace halvolauncher::core::installer {

// The main action a status check leaves: nothing to fetch (play), or files to fetch into an empty
// game folder (install), over an installed one (update), or after an earlier attempt left
// entries in the staging folder (resume).
enum class StatusAction { play, install, update, resume };

// Where the manifest came from: the signed content API, else the public manifest.
enum class ManifestSource { content_api, public_manifest };

inline constexpr std::chrono::milliseconds kStatusProgressInterval{50};

// The manifest and the plan are shared and never changed once made: the launcher's state and a
// download started from them hold the same ones, and replacing one means a new one.
struct GameStatus {
  GameId game_id;
  std::shared_ptr<const content::GameManifest> manifest =
      std::make_shared<const content::GameManifest>();
  ManifestSource source = ManifestSource::public_manifest;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan =
      std::make_shared<const std::vector<downloader::PlannedFile>>();  // manifest order
  StatusAction action = StatusAction::play;
  std::uint64_t size = 0;  // bytes still to fetch (what staging holds already not counted)
};

// The manifest's texts that a launch of the game reads.
struct LaunchTexts {
  std::string game_name;
  std::string version;
  std::string exec_linux;
};

// What the launcher keeps of a status check while its game stays selected: what the page shows
// (the action, the files and bytes still to fetch) and the texts a launch reads, never the
// manifest or the plan, which go with the check (a large manifest's records take hundreds of
// megabytes). A download starts from a check of its own.
struct StatusSummary {
  GameId game_id;
  ManifestSource source = ManifestSource::public_manifest;
  StatusAction action = StatusAction::play;
  std::size_t files = 0;   // files still to fetch
  std::uint64_t size = 0;  // bytes still to fetch, as GameStatus::size
  LaunchTexts launch;
};

// The summary of a check's result, and the launch texts of a manifest.
StatusSummary summary_of(const GameStatus& status);
LaunchTexts launch_texts(const content::GameManifest& manifest);

// The folder lists at least one entry (a missing folder, a file or a listing error: false).
bool has_entries(const std::filesystem::path& dir);

// Compares the game folder with the manifest (deep: every file hashed) and counts what the
// staging folder holds of the plan. A refused pass (a manifest path that leads out of the game
// folder through a link) fails with its error; a stopped one with "A verificação foi
// interrompida". Progress: files verified of all, at most one record per
// kStatusProgressInterval and always the last one. After a failed pass the free memory goes back
// to the system; after a result, once its caller lets go of it (core::library::release_check).
base::Result<GameStatus> check_status(const GameId& game_id, content::GameManifest manifest,
                                      ManifestSource source, const std::filesystem::path& game_dir,
                                      const std::filesystem::path& staging_dir, bool deep,
                                      const job::ProgressFn& progress = {});

}  // namespace halvolauncher::core::installer
