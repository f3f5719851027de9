#include "core/installer/install.h"

#include <memory>
#include <optional>
#include <system_error>

#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/downloader/engine.h"
#include "core/installer/staging.h"
#include "platform/file_lock.h"
#include "platform/keys.h"
#include "platform/memory.h"

namespace halvolauncher::core::installer {
namespace {

namespace fs = std::filesystem;

// Fetches the plan into staging; the engine's outcome, or the error before it.
job::JobOutcome fetch(runtime::Runtime& runtime, const InstallRequest& r,
                      const job::JobControl& control, const job::ProgressFn& progress) {
  auto staged = downloader::stage_plan(*r.plan, r.staging_dir, r.game_dir);
  if (!staged) return job::JobOutcome::failed(staged.error());
  std::uint64_t total = 0;
  std::vector<std::string> paths;
  for (const auto& planned : *staged) {
    total += downloader::bytes_to_transfer(planned);
    for (auto& p : downloader::object_paths(planned)) paths.push_back(std::move(p));
  }
  downloader::DownloadSource source;
  std::optional<content_api::ContentApiClient> client;
  if (r.from_content_api || r.manifest->encryption) {
    if (r.token.empty())
      return job::JobOutcome::failed(base::Error(std::string(kSignInToDownload)));
    client.emplace(r.api_url, r.token, r.http);
  }
  if (r.from_content_api)
    source.signer = std::make_shared<content_api::UrlSigner>(
        *client, r.game_id.str(), std::string(platform::keys::kContent), std::move(paths));
  else
    source.base_url = r.manifest->base_url;
  if (r.manifest->encryption) {
    auto key = content_api::fetch_content_key(*client, r.game_id, *r.manifest->encryption);
    if (!key) return job::JobOutcome::failed(key.error());
    source.content_key = *key;
  }
  downloader::Downloader engine(runtime, r.http);
  return downloader::download_files(engine, control, source, *staged, total, progress);
}

}  // namespace

job::JobOutcome run_install(runtime::Runtime& runtime, const InstallRequest& r,
                            const job::JobControl& control, const job::ProgressFn& progress,
                            const logging::Logger& log) {
  // A failure to create it shows as the lock's error.
  std::error_code ec;
  fs::create_directories(r.staging_dir, ec);
  // One process at a time works in a staging folder: two launchers on one library folder would
  // otherwise write the same files at once. The lock is held until this function returns.
  auto lock = platform::file_lock::try_lock_in(r.staging_dir, kStagingLockName);
  if (!lock) {
    log.error("Game download failed: " + lock.error().chain());
    // Something that is not a file at the lock's name keeps every later download of the game
    // from starting: the player is told what it is and what to do.
    const fs::path at = r.staging_dir / std::string(kStagingLockName);
    const auto st = fs::symlink_status(at, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_symlink(st))
      return job::JobOutcome::failed(
          base::fail(
              std::string(fs::is_directory(st) ? kStagingLockFolderText : kStagingLockOtherText) +
                  at.string(),
              lock.error())
              .error());
    return job::JobOutcome::failed(lock.error());
  }
  if (!*lock) {
    log.warn("Game download refused: another process holds the staging folder's lock",
             {{"staging_dir", r.staging_dir}});
    return job::JobOutcome::failed(base::Error(std::string(kStagingBusyText),
                                               "the staging folder is locked by another process"));
  }
  job::JobOutcome result = fetch(runtime, r, control, progress);
  // The staging's copy of the plan was made and dropped on this thread: its freed blocks are
  // sorted here rather than by the next allocations in this thread's arena, which may be the UI
  // thread's.
  platform::memory::settle_freed_blocks();
  // A cancel discards the staging folder once the fetch has stopped writing into it, also when a
  // pause came first or the fetch failed meanwhile: the owner asked for nothing to be kept.
  if (result.end != job::JobEnd::done && control.cancel_requested())
    result = {job::JobEnd::cancelled, base::Error(std::string(job::kCancelledText))};
  switch (result.end) {
    case job::JobEnd::done:
      break;
    case job::JobEnd::paused:
      log.info("Game download paused by user");
      return result;
    case job::JobEnd::cancelled:
      log.info("Game download cancelled by user");
      (void)remove_held_staging(r.staging_dir);
      return result;
    case job::JobEnd::failed:
      log.error("Game download failed: " + (result.error ? result.error->chain() : std::string()));
      return result;
  }
  log.info("All game files downloaded and verified in staging. Committing to game directory...",
           {{"install_dir", r.game_dir},
            {"staging_dir", r.staging_dir},
            {"version", r.manifest->version}});
  if (auto committed = commit_staging(r.staging_dir, r.game_dir, *r.manifest); !committed) {
    log.error("Failed to commit staging directory to game dir: " + committed.error().chain());
    return job::JobOutcome::failed(committed.error());
  }
  if (auto pruned = prune_orphans(r.game_dir, *r.manifest); pruned > 0)
    log.info("Pruned orphaned files from game directory", {{"pruned", pruned}});
  content::write_installed_marker(r.game_dir, r.manifest->version);
  return job::JobOutcome::done();
}

}  // namespace halvolauncher::core::installer
