/*
 * Compares three views of each save key: the cloud's hash, the local hash and the hash of the last
 * sync. The last one tells which side moved, so a one-sided change is settled without a conflict.
 * Nothing is read or written here; the sync run carries out the returned plans.
 */
#include "core/cloud_sync/plan.h"

#include <unordered_map>

namespace halvolauncher::core::cloud_sync {

std::vector<DownloadPlanItem> plan_download(const std::vector<RemoteFile>& cloud,
                                            const std::map<std::string, LocalFile>& local,
                                            const CloudState& state) {
  using Kind = DownloadPlanItem::Kind;
  std::vector<DownloadPlanItem> plan;
  // The map's keys view the paths inside `cloud`, which must outlive it.
  std::unordered_map<std::string_view, const RemoteFile*> in_cloud;
  for (const auto& remote : cloud) {
    in_cloud.emplace(remote.path, &remote);
    auto l = local.find(remote.path);
    if (l == local.end()) {
      plan.push_back({Kind::Download, remote.path});
      continue;
    }
    if (l->second.sha256 == remote.sha256) continue;
    auto s = state.find(remote.path);
    if (s != state.end() && s->second == remote.sha256) continue;  // only the local copy changed
    if (s != state.end() && s->second == l->second.sha256) {
      plan.push_back({Kind::Download, remote.path});  // only the cloud copy changed
      continue;
    }
    // Both sides moved, or no sync is recorded: a tie goes to the cloud, and a newer local file
    // gets no item.
    if (remote.updated_at >= l->second.modified)
      plan.push_back({Kind::ConflictDownload, remote.path});
  }
  // With state h1, a local file still at h1 is deleted; one edited to h2 stays, and plan_upload
  // lists it as changed.
  for (const auto& [key, hash] : state) {
    if (in_cloud.contains(key)) continue;
    auto l = local.find(key);
    if (l != local.end() && l->second.sha256 == hash) plan.push_back({Kind::DeleteLocal, key});
  }
  return plan;
}

std::vector<std::string> collect_download_keys(const std::vector<DownloadPlanItem>& plan) {
  std::vector<std::string> keys;
  for (const auto& item : plan)
    if (item.kind != DownloadPlanItem::Kind::DeleteLocal) keys.push_back(item.key);
  return keys;
}

UploadPlan plan_upload(const std::vector<RemoteFile>& cloud, const LocalIndex& local,
                       const CloudState& state) {
  UploadPlan plan;
  std::unordered_map<std::string_view, const RemoteFile*> in_cloud;
  for (const auto& remote : cloud) in_cloud.emplace(remote.path, &remote);
  for (const auto& [key, file] : local.files) {
    auto r = in_cloud.find(key);
    if (r == in_cloud.end() || r->second->sha256 != file.sha256) plan.changed.push_back(key);
  }
  for (const auto& [key, hash] : state) {
    if (local.files.contains(key) || local.unreadable.contains(key)) continue;
    auto rule = key_rule_index(key);
    if (!rule || !local.walked_rules.contains(*rule)) continue;
    auto r = in_cloud.find(key);
    // If the cloud has moved from h1 to h2 since the last sync, the local deletion is not passed
    // on.
    if (r != in_cloud.end() && r->second->sha256 == hash) plan.deleted.push_back(key);
  }
  return plan;
}

}  // namespace halvolauncher::core::cloud_sync
