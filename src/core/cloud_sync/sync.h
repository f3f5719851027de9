#pragma once

// The two sync runs: the download before play and the upload after it. Each builds on the
// status call, the local scan, the state of the last sync and its planner, talks to the backend
// one request at a time and stops at the first error. Neither logs nor shows anything: the
// game session reports the outcome. Blocking (run on the blocking pool). Progress is reported
// after each file sent or received ("downloading" / "uploading", done of total files, the key as
// the file name); a stop through the job control is checked before each file and ends the run
// there, like an error, with its ending in the outcome.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/cloud_sync/local.h"
#include "core/cloud_sync/plan.h"
#include "core/cloud_sync/records.h"
#include "core/ids.h"
#include "core/job.h"

namespace halvolauncher::core::cloud_sync {

inline constexpr std::string_view kTempExtension = "halvo-cloud-tmp";
// The largest save file downloaded: it is held whole in memory (never parsed) before it is
// written.
inline constexpr std::uint64_t kSaveFileMaxBytes = 256ull << 20;
inline constexpr std::string_view kCorruptDownload = "Save corrompido no download: ";
inline constexpr std::string_view kChangedDuringSync = "O arquivo mudou durante a sincronização: ";
inline constexpr std::string_view kReading = "lendo ";

struct DownloadOutcome {
  std::size_t downloaded = 0;
  std::size_t deleted = 0;                       // local deletions attempted
  std::vector<std::filesystem::path> conflicts;  // backup copies made, in order
  std::vector<std::string> refused;              // keys whose destination was refused
  job::JobEnd end = job::JobEnd::done;           // paused or cancelled: stopped before the end
};

// Brings the local saves up to date; none when the game has no cloud saves. On an error the
// state file is left as it was; files already replaced and backup copies already made stay.
base::Result<std::optional<DownloadOutcome>> download_saves(
    const CloudClient& client, const std::string& user_id, const GameId& game_id,
    const std::filesystem::path& install_dir, const job::ProgressFn& progress = {},
    const job::JobControl& control = {});

struct UploadSummary {
  std::size_t uploaded = 0;  // changed files sent and committed
  std::size_t deleted = 0;
  std::vector<std::string> unsent;      // changed files the backend gave no address for
  job::JobEnd end = job::JobEnd::done;  // paused or cancelled: stopped before the commit
};

// Sends changed saves and reported deletions, then commits; none when the game has no cloud
// saves. A changed file without a signed URL is left out of the commit and of the state (it
// goes up next time). Only a committed run changes the state file.
base::Result<std::optional<UploadSummary>> upload_saves(const CloudClient& client,
                                                        const std::string& user_id,
                                                        const GameId& game_id,
                                                        const std::filesystem::path& install_dir,
                                                        const job::ProgressFn& progress = {},
                                                        const job::JobControl& control = {});
// The same upload of the files kept for an owed upload (core/cloud_sync/pending.h) instead of
// the game's folder: exactly those go up; nothing is deleted in the cloud by it.
base::Result<std::optional<UploadSummary>> upload_kept_saves(const CloudClient& client,
                                                             const std::string& user_id,
                                                             const GameId& game_id,
                                                             const LocalIndex& kept);

}  // namespace halvolauncher::core::cloud_sync
