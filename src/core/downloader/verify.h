#pragma once

// Comparison of a game folder with a verified manifest: the least work per file that brings the
// folder to the manifest's build. Blocking; the full pass hashes many files at once (oneTBB).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/content/records.h"
#include "core/downloader/plan.h"

namespace halvolauncher::core::downloader {

struct VerifyReport {
  std::vector<PlannedFile> planned;  // manifest order
  std::size_t up_to_date_count = 0;
  std::uint64_t bytes_to_fetch = 0;
};

// Called once per file (current, total, manifest path); in the full pass from several threads.
using VerifyProgress =
    std::function<void(std::size_t current, std::size_t total, const std::string& path)>;

// Quick pass when the marker names the manifest's version and `deep` is false (sizes trusted),
// else the full pass by content. Never fails: unreadable files become Missing or Replace. Writes
// the installed marker when nothing is to be fetched and the folder exists.
VerifyReport verify_local_files(const content::GameManifest& manifest,
                                const std::filesystem::path& game, bool deep,
                                const VerifyProgress& progress = {});

// Up to date (none) or an Assemble plan from the file's local copy.
std::optional<PlannedFile> plan_assemble(const content::ManifestFile& file,
                                         const std::filesystem::path& local);

}  // namespace halvolauncher::core::downloader
