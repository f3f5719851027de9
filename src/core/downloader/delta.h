#pragma once

// In-place delta patch: only the chunks that differ are fetched and written at their offsets into
// the staged copy of the installed file; then its length is fixed and its whole hash checked.

#include <cstdint>
#include <functional>

#include "core/downloader/engine.h"

namespace halvolauncher::core::downloader {

class DeltaPatcher {
 public:
  explicit DeltaPatcher(downloader::Downloader& downloader);
  downloader::Downloader& downloader;
  http::Client http;  // "HalvoLauncher/0.1.5 (Delta-Patcher)", the engine's other settings
};

struct DeltaReport {
  std::uint64_t k = 0;
  std::uint64_t n = 0;
  std::uint64_t bytes_done = 0;  // transfer sizes of the chunks written so far
  std::uint64_t rate = 0;
  bool verifying = false;
};

// Patches planned.dest (a Patch file). A copy whose final hash differs is removed.
Status apply_delta(DeltaPatcher& patcher, const downloader::DownloadSource& source,
                   const downloader::PlannedFile& planned,
                   const std::function<void(const DeltaReport&)>& report);

}  // namespace halvolauncher::core::downloader
