#pragma once

// Comparison of a game folder with a verified manifest: the least work per file that brings the
// folder to the manifest's build. Blocking; the full pass hashes many files at once (oneTBB).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/content/records.h"
#include "core/downloader/plan.h"
#include "core/job.h"

namespace halvolauncher::core::downloader {

struct VerifyReport {
  std::vector<PlannedFile> planned;  // manifest order
  std::size_t up_to_date_count = 0;
  std::uint64_t bytes_to_fetch = 0;
  // paused or cancelled when the control stopped the pass, failed when a manifest path cannot be
  // joined safely to the game folder (`error` says which path and which link): the rest of the
  // report is empty then.
  job::JobEnd end = job::JobEnd::done;
  std::optional<base::Error> error;
};

// "verifying" once per file (done: files checked, total: files, detail: the manifest path and
// done of total); in the full pass from several threads.

// Quick pass when the marker names the manifest's version and `deep` is false (sizes trusted),
// else the full pass by content. Unreadable files become Missing or Replace; only a path that
// leads out of the game folder fails the pass. Writes
// the installed marker when nothing is to be fetched and the folder exists. A stop requested
// through `control` skips the files not yet checked.
VerifyReport verify_local_files(const content::GameManifest& manifest,
                                const std::filesystem::path& game, bool deep,
                                const job::ProgressFn& progress = {},
                                const job::JobControl& control = {});

// Up to date (none) or an Assemble plan from the file's local copy.
std::optional<PlannedFile> plan_assemble(const content::ManifestFile& file,
                                         const std::filesystem::path& local);

}  // namespace halvolauncher::core::downloader
