#pragma once

// One download task of the library: what it owns and its run on the blocking pool. The task
// runs the status check first when its start had no plan, then the install job of core, then
// settles its end with the games' jobs (the cancel that came meanwhile, the download record)
// and the selected game's state, and posts the outcome.

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/file.h"
#include "core/job.h"
#include "core/library/jobs.h"
#include "core/library/library.h"
#include "handlers/library/library.h"

namespace halvolauncher::handlers::library {

// What the task needs to run the game's status check itself, when the start had no plan: the
// manifest's path as the check takes it.
struct CheckFirst {
  core::config::GameLaunchSettings settings;
  std::optional<std::string> public_url;
};

// Everything one download task owns: its request, its control and its hold on the game.
struct DownloadTask {
  core::library::InstallRequest request;
  std::optional<CheckFirst> check_first;
  std::string name;
  core::job::JobControl control;
  std::uint64_t serial = 0;
  core::library::JobLease lease;
};

// A start of the game's download is refused: no game, or the games' jobs' rule of a download
// refuses it (a play lease or another job holds the game; an earlier task of the game that
// still runs is logged).
// Under the AppState lock.
bool start_held(const Library& lib, const AppStateData& d, const core::GameId& id);

// Runs the task to its end (blocking: on the blocking pool).
void run_download_task(const SharedLibrary& lib, DownloadTask task);

// Frees what the download queue let go of (a replaced download's plan and manifest may be their
// last holders) on the blocking pool: never under the lock nor on the UI thread.
void free_off_ui(const SharedLibrary& lib, std::optional<core::library::ActiveDownload> dropped);

}  // namespace halvolauncher::handlers::library
