#pragma once

// In-place delta patch: only the chunks that differ are fetched and written at their offsets into
// the staged copy of the installed file; then its length is fixed and its whole hash checked.

#include <cstdint>

#include "core/downloader/engine.h"

namespace halvolauncher::core::downloader {

class DeltaPatcher {
 public:
  explicit DeltaPatcher(downloader::Downloader& downloader);
  downloader::Downloader& downloader;
  http::Client http;  // "HalvoLauncher/0.1.5 (Delta-Patcher)", the engine's other settings
};

inline constexpr std::string_view kDeltaCancelledText = "Download delta cancelado pelo usuário";

// Patches planned.dest (a Patch file). A copy whose final hash differs is removed. Reports
// "downloading_chunks" after each chunk (done: transfer sizes of the chunks written so far of
// the bytes to fetch; detail: chunk k of n, the rate since the start) and "verifying" before
// the final hash. A cancel ends with kDeltaCancelledText.
job::JobOutcome apply_delta(DeltaPatcher& patcher, const job::JobControl& control,
                            const downloader::DownloadSource& source,
                            const downloader::PlannedFile& planned, const job::ProgressFn& report);

}  // namespace halvolauncher::core::downloader
