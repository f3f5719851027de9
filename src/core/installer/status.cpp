#include "core/installer/status.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/downloader/resume.h"
#include "core/downloader/verify.h"
#include "platform/memory.h"

namespace halvolauncher::core::installer {

LaunchTexts launch_texts(const content::GameManifest& manifest) {
  return {manifest.game_name, manifest.version, manifest.exec_linux};
}

StatusSummary summary_of(const GameStatus& status) {
  return {status.game_id,      status.source, status.action,
          status.plan->size(), status.size,   launch_texts(*status.manifest)};
}

bool has_entries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  return !ec && it != std::filesystem::directory_iterator();
}

namespace {

base::Result<GameStatus> compare(const GameId& game_id, content::GameManifest manifest,
                                 ManifestSource source, const std::filesystem::path& game_dir,
                                 const std::filesystem::path& staging_dir, bool deep,
                                 const job::ProgressFn& progress) {
  // The pass reports every file, from several threads; the caller gets a record at most every
  // kStatusProgressInterval, and the last one, whatever the number of files.
  std::mutex mu;
  job::Throttle throttle(kStatusProgressInterval);
  job::ProgressFn throttled;
  if (progress)
    throttled = [&](const job::JobProgress& p) {
      std::lock_guard lock(mu);
      if (throttle.due(p.done == p.total)) progress(p);
    };
  downloader::VerifyReport report =
      downloader::verify_local_files(manifest, game_dir, deep, throttled);
  if (report.error) return std::unexpected(*report.error);
  if (report.end != job::JobEnd::done) return base::fail("A verificação foi interrompida");
  GameStatus status;
  status.game_id = game_id;
  status.source = source;
  const bool encrypted = manifest.encryption.has_value();
  status.manifest = std::make_shared<const content::GameManifest>(std::move(manifest));
  if (report.planned.empty()) return status;
  // What an earlier attempt left in staging is not fetched again: the size names what remains.
  const bool staged = has_entries(staging_dir);
  std::uint64_t remaining = report.bytes_to_fetch;
  if (staged)
    for (const auto& planned : report.planned)
      remaining -= std::min(remaining, downloader::staged_bytes(planned, staging_dir, encrypted));
  status.action = staged                  ? StatusAction::resume
                  : has_entries(game_dir) ? StatusAction::update
                                          : StatusAction::install;
  status.size = remaining;
  status.plan =
      std::make_shared<const std::vector<downloader::PlannedFile>>(std::move(report.planned));
  return status;
}

}  // namespace

base::Result<GameStatus> check_status(const GameId& game_id, content::GameManifest manifest,
                                      ManifestSource source, const std::filesystem::path& game_dir,
                                      const std::filesystem::path& staging_dir, bool deep,
                                      const job::ProgressFn& progress) {
  auto status =
      compare(game_id, std::move(manifest), source, game_dir, staging_dir, deep, progress);
  // A failed pass keeps nothing: the manifest's records and the pass's blocks go back to the
  // system now. A result's caller hands them back once it lets go of the manifest and the plan
  // (a download's check gives them to the download, whose staging reuses the freed blocks).
  if (!status) platform::memory::return_free_memory();
  return status;
}

}  // namespace halvolauncher::core::installer
