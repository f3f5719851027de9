#include "game_session/cloud.h"

#include "core/cloud_sync/pending.h"
#include "core/cloud_sync/sync.h"
#include "core/config/library.h"
#include "core/logging/logging.h"
#include "core/write_failure.h"
#include "platform/process.h"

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

bool owed_process_runs(const core::cloud_sync::OwedProcess& process) {
  const auto now = platform::process::start_token(process.pid);
  return now && *now == process.start;
}

namespace {

// The game has ended: the files its cloud rules name are kept as they are now for its owed
// upload (kNotProtectedMessage when they cannot be), and its record names its process no more.
void keep_at_end(const Host& host, const SessionAccount& account, const core::GameId& game_id,
                 const std::filesystem::path& install_dir) {
  namespace cs = core::cloud_sync;
  if (auto rules = cs::kept_rules(account.user_id, game_id)) {
    if (auto kept = cs::keep_owed_files(account.user_id, game_id, *rules, install_dir); !kept) {
      kLog.warn("Saves of the ended game not kept for their upload: " + kept.error().chain(),
                {{"game_id", game_id.str()}});
      post_cloud_notice(*host, kCloudNoticeTitle, kNotProtectedMessage,
                        with_reason(kept.error(), kNotProtectedDetail));
    }
  }
  if (auto owed = cs::mark_pending(account.user_id, game_id); !owed)
    kLog.warn("Cloud save upload not recorded as owed: " + owed.error().chain(),
              {{"game_id", game_id.str()}});
}

// The upload itself, once its turn has come.
// `was_pending`: owed from an earlier session, whose success is told. The record is written
// before the first request (it is there already when the game's start wrote it).
void upload_now(const Host& host, const SessionAccount& account, const core::GameId& game_id,
                const std::filesystem::path& install_dir, bool was_pending) {
  namespace cs = core::cloud_sync;
  // A game that an earlier launcher left running still writes its saves: its end uploads them.
  // One whose process has ended since had its end seen by no launcher: it is now.
  if (auto process = cs::owed_process(account.user_id, game_id)) {
    if (owed_process_runs(*process)) {
      kLog.info("Owed cloud save upload waits for the game left running",
                {{"game_id", game_id.str()}, {"pid", process->pid}});
      return;
    }
    keep_at_end(host, account, game_id, install_dir);
  }
  if (!cs::is_pending(account.user_id, game_id))
    if (auto kept = cs::mark_pending(account.user_id, game_id); !kept)
      kLog.warn("Cloud save upload not recorded as owed: " + kept.error().chain(),
                {{"game_id", game_id.str()}});
  cs::CloudClient client(account.api_url, account.token, host->http_options);
  // The files kept at the game's end, when there are: exactly those are owed.
  const auto kept = cs::owed_files(account.user_id, game_id);
  auto result = kept ? cs::upload_kept_saves(client, account.user_id, game_id, *kept)
                     : cs::upload_saves(client, account.user_id, game_id, install_dir);
  if (!result) {
    kLog.warn("Cloud save upload failed: " + result.error().chain(), {{"game_id", game_id.str()}});
    post_cloud_notice(*host, kCloudNoticeTitle, kUploadFailedMessage,
                      with_reason(result.error(), kUploadFailedDetail));
    return;
  }
  cs::clear_pending(account.user_id, game_id);
  cs::clear_owed_files(account.user_id, game_id);
  if (was_pending) {
    kLog.info("Pending cloud save upload made", {{"game_id", game_id.str()}});
    post_cloud_notice(*host, kCloudNoticeTitle, kPendingSentMessage,
                      kept ? kPendingSentKeptDetail : "");
  }
  if (!*result) return;
  for (const auto& key : (*result)->unsent)
    kLog.warn("Cloud save not sent: no upload address", {{"game_id", game_id.str()}, {"key", key}});
  kLog.info("Cloud saves synced (up)", {{"game_id", game_id.str()},
                                        {"uploaded", (*result)->uploaded},
                                        {"deleted", (*result)->deleted}});
}

}  // namespace

void download_cloud_saves(const Host& host, const SessionAccount& account,
                          const core::GameId& game_id, const std::filesystem::path& install_dir) {
  host->post_panel(GamePanelState{std::string(kCloudSyncingTitle), "", std::nullopt, game_id});
  auto place = host->sync_gate->reserve(game_id);
  place.wait();
  // What this account still owes the backend goes up first, so that the download compares
  // against it instead of taking the remote copy over it.
  if (core::cloud_sync::is_pending(account.user_id, game_id))
    upload_now(host, account, game_id, install_dir, true);
  core::cloud_sync::CloudClient client(account.api_url, account.token, host->http_options);
  auto result = core::cloud_sync::download_saves(client, account.user_id, game_id, install_dir);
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

void upload_cloud_saves(const Host& host, const SessionAccount& account,
                        const core::GameId& game_id, const std::filesystem::path& install_dir,
                        core::cloud_sync::SyncGate::Place place, bool owed_before) {
  place.wait();
  // What the game wrote, kept before anything else may change the shared folder.
  keep_at_end(host, account, game_id, install_dir);
  upload_now(host, account, game_id, install_dir, owed_before);
}

void end_left_running(const Host& host, const std::string& user_id, const core::GameId& game_id,
                      const std::filesystem::path& install_dir,
                      core::cloud_sync::SyncGate::Place place,
                      const std::optional<SessionAccount>& account) {
  place.wait();
  keep_at_end(host, account ? *account : SessionAccount{"", "", user_id}, game_id, install_dir);
  if (account) upload_now(host, *account, game_id, install_dir, true);
}

void upload_pending_saves(const Host& host, const SessionAccount& account) {
  auto running = [&](const core::GameId& game_id) {
    bool is = false;
    host->with_state(
        [&](SessionFields& s) { is = s.running_game && s.running_game->game_id == game_id; });
    return is;
  };
  for (const auto& game_id : core::cloud_sync::pending_games(account.user_id)) {
    std::optional<core::config::LauncherConfig> config;
    host->with_state([&](SessionFields& s) {
      if (!s.running_game || s.running_game->game_id != game_id) config = s.config;
    });
    if (!config) continue;
    auto install_dir = core::config::game_dir(*config, game_id.str());
    if (!install_dir) {
      kLog.warn("Pending cloud save upload skipped: " + install_dir.error().chain(),
                {{"game_id", game_id.str()}});
      continue;
    }
    auto place = host->sync_gate->reserve(game_id);
    place.wait();
    // A launch may have come first; its saves are in use until its own upload.
    if (running(game_id) || !core::cloud_sync::is_pending(account.user_id, game_id)) continue;
    upload_now(host, account, game_id, *install_dir, true);
  }
}

}  // namespace halvolauncher::game_session
