#include "game_session/cloud.h"

#include "core/cloud_sync/sync.h"
#include "core/logging/logging.h"
#include "core/write_failure.h"

namespace halvolauncher::game_session {

namespace {
constexpr core::logging::Logger kLog{"halvolauncher::game_session"};

// A notice's detail led by the reason a write failed, when that is why the sync failed.
std::string with_reason(const base::Error& error, std::string_view detail) {
  auto reason = core::write_failure_reason(error);
  return reason ? *reason + ". " + std::string(detail) : std::string(detail);
}
}  // namespace

void post_cloud_notice(const SessionHost& host, std::string_view title, std::string_view message,
                       std::string_view detail) {
  host.post_notice(std::string(title), std::string(message), std::string(detail));
}

void download_cloud_saves(const Host& host, const CloudContext& cloud, const core::GameId& game_id,
                          const std::filesystem::path& install_dir) {
  host->post_panel(GamePanelState{std::string(kCloudSyncingTitle), "", std::nullopt});
  auto place = host->sync_gate->reserve(game_id);
  place.wait();
  core::cloud_sync::CloudClient client(cloud.api_url, cloud.token, host->http_options);
  auto result = core::cloud_sync::download_saves(client, cloud.user_id, game_id, install_dir);
  if (!result) {
    kLog.warn("Cloud save download failed: " + result.error().chain(),
              {{"game_id", game_id.str()}});
    post_cloud_notice(*host, kCloudNoticeTitle, kDownloadFailedMessage,
                      with_reason(result.error(), kDownloadFailedDetail));
    return;
  }
  if (!*result) return;  // no cloud saves for this game
  const auto& out = **result;
  for (const auto& key : out.refused)
    kLog.warn("Cloud save destination refused", {{"game_id", game_id.str()}, {"key", key}});
  kLog.info("Cloud saves synced (down)", {{"game_id", game_id.str()},
                                          {"downloaded", out.downloaded},
                                          {"deleted", out.deleted},
                                          {"conflicts", out.conflicts.size()}});
  if (!out.conflicts.empty()) {
    std::string folder = out.conflicts.front().parent_path().string();
    post_cloud_notice(*host, kCloudNoticeTitle, kConflictMessage,
                      std::string(kConflictDetailPrefix) + folder);
  }
}

void upload_cloud_saves(const Host& host, const CloudContext& cloud, const core::GameId& game_id,
                        const std::filesystem::path& install_dir,
                        core::cloud_sync::SyncGate::Place place) {
  place.wait();
  core::cloud_sync::CloudClient client(cloud.api_url, cloud.token, host->http_options);
  auto result = core::cloud_sync::upload_saves(client, cloud.user_id, game_id, install_dir);
  if (!result) {
    kLog.warn("Cloud save upload failed: " + result.error().chain(), {{"game_id", game_id.str()}});
    post_cloud_notice(*host, kCloudNoticeTitle, kUploadFailedMessage,
                      with_reason(result.error(), kUploadFailedDetail));
    return;
  }
  if (!*result) return;
  for (const auto& key : (*result)->unsent)
    kLog.warn("Cloud save not sent: no upload address", {{"game_id", game_id.str()}, {"key", key}});
  kLog.info("Cloud saves synced (up)", {{"game_id", game_id.str()},
                                        {"uploaded", (*result)->uploaded},
                                        {"deleted", (*result)->deleted}});
}

}  // namespace halvolauncher::game_session
