#pragma once

// The two sync planners: which files come down before play and which go up after it, from the
// cloud's file list, the local scan and the state of the last sync. Pure functions; all hash
// comparisons are exact, case-sensitive text comparisons.

#include <string>
#include <vector>

#include "core/cloud_sync/local.h"
#include "core/cloud_sync/records.h"

namespace halvolauncher::core::cloud_sync {

struct DownloadPlanItem {
  enum class Kind {
    Download,          // local copy missing, or only the cloud copy changed since the last sync
    ConflictDownload,  // both changed (or never synced) and the cloud copy is not older
    DeleteLocal,       // gone from the cloud, local copy unchanged since the last sync
  };
  Kind kind;
  std::string key;
  bool operator==(const DownloadPlanItem&) const = default;
};

// Cloud files in their order first, then the state's keys that the cloud no longer holds.
std::vector<DownloadPlanItem> plan_download(const std::vector<RemoteFile>& cloud,
                                            const std::map<std::string, LocalFile>& local,
                                            const CloudState& state);
// The keys of the Download and ConflictDownload items, in plan order.
std::vector<std::string> collect_download_keys(const std::vector<DownloadPlanItem>& plan);

struct UploadPlan {
  std::vector<std::string> changed;  // local keys the cloud lacks or holds with another hash
  std::vector<std::string> deleted;  // synced keys gone locally, the cloud still at that hash
  bool operator==(const UploadPlan&) const = default;
};

// A state key counts as deleted only when the scan walked its rule completely and did not meet
// the file at all (an unreadable file, a skipped or unreachable folder is never a deletion).
UploadPlan plan_upload(const std::vector<RemoteFile>& cloud, const LocalIndex& local,
                       const CloudState& state);

}  // namespace halvolauncher::core::cloud_sync
