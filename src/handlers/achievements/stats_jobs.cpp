#include "handlers/achievements/stats_jobs.h"

#include <string>

#include "core/achievements/calls.h"
#include "core/logging/logging.h"
#include "ui/text_bounds.h"

namespace halvolauncher::handlers::achievements {

namespace {

constexpr core::logging::Logger kLogger{"halvolauncher::handlers::achievements"};

halvo_sdk::ServerMessage error_answer(std::uint64_t request_id, const base::Error& error) {
  return halvo_sdk::server::Error{request_id, error.chain()};
}

}  // namespace

void answer_request_stats(const core::auth::AuthClient& client, std::string_view token,
                          std::string_view game_id, std::uint64_t request_id,
                          const ReplySink& reply) {
  auto stats = core::achievements::fetch_player_stats(client, token, game_id);
  if (!stats) {
    reply(error_answer(request_id, stats.error()));
    return;
  }
  reply(halvo_sdk::server::Stats{request_id, std::move(stats->stats),
                                 std::move(stats->achievements)});
}

void answer_store_stats(const core::auth::AuthClient& client, std::string_view token,
                        std::string_view game_id, const halvo_sdk::client::StoreStats& message,
                        const ReplySink& reply, notices::SharedNoticeBoard notices,
                        ui::Weak<ui::MainWindow> main) {
  auto unlocked =
      core::achievements::store_stats(client, token, game_id, message.achievements, message.stats);
  if (!unlocked) {
    reply(error_answer(message.request_id, unlocked.error()));
    return;
  }
  std::vector<halvo_sdk::SdkAchievement> sdk;
  sdk.reserve(unlocked->size());
  for (const auto& a : *unlocked)
    sdk.push_back(halvo_sdk::SdkAchievement{a.api_name, a.display_name, a.description, a.icon_url});
  for (const auto& a : sdk) reply(halvo_sdk::server::AchievementUnlocked{a});
  reply(halvo_sdk::server::StatsStored{message.request_id, std::move(sdk)});
  if (unlocked->empty()) return;
  kLogger.info("Conquistas desbloqueadas",
               {{"game", std::string(game_id)}, {"count", unlocked->size()}});
  ui::post([main, notices, list = unlock_notices(*unlocked)] {
    if (!main.expired() && notices) show_unlock_notices(*notices, main, list);
  });
}

std::vector<UnlockNotice> unlock_notices(
    const std::vector<core::achievements::UnlockedAchievement>& unlocked) {
  namespace bounds = ui::text_bounds;
  std::vector<UnlockNotice> out;
  out.reserve(unlocked.size());
  for (const auto& a : unlocked)
    out.push_back({bounds::cut(a.display_name, bounds::kNoticeText),
                   bounds::cut(a.description, bounds::kNoticeText)});
  return out;
}

void show_unlock_notices(const notices::NoticeBoard& notices, const ui::Weak<ui::MainWindow>& main,
                         const std::vector<UnlockNotice>& unlocked) {
  for (const auto& a : unlocked)
    notices::show_notification(notices, main, kUnlockNoticeTitle, a.name, a.description,
                               notices::NoticeKind::System, kUnlockNoticeIcon, false, "", "");
}

}  // namespace halvolauncher::handlers::achievements
