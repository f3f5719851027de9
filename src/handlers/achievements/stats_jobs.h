#pragma once

// The stats jobs of running games: the SDK server starts one per `request_stats` and per
// `store_stats` message, on the blocking pool, with the connection's reply sink. Each job makes
// its backend call and queues its answers on the sink; a store that unlocks achievements also
// announces them as notices on the main window (UI thread, through a post).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/notices.h"
#include "core/achievements/records.h"
#include "core/auth/client.h"
#include "halvo_sdk/client_message.h"
#include "halvo_sdk/server_message.h"
#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::achievements {

// Queues one message on the game's connection. Called from the job's thread.
using ReplySink = std::function<void(halvo_sdk::ServerMessage message)>;

inline constexpr std::string_view kUnlockNoticeTitle = "CONQUISTA DESBLOQUEADA";
inline constexpr std::string_view kUnlockNoticeIcon = "🏆";

// Blocking: exactly one `stats` or `error` answer for `request_id`.
void answer_request_stats(const core::auth::AuthClient& client, std::string_view token,
                          std::string_view game_id, std::uint64_t request_id,
                          const ReplySink& reply);

// Blocking: on success one `achievement_unlocked` per newly unlocked achievement, in the
// backend's order, then one `stats_stored`; on failure one `error`. Unlocks are logged and
// shown as notices.
void answer_store_stats(const core::auth::AuthClient& client, std::string_view token,
                        std::string_view game_id, const halvo_sdk::client::StoreStats& message,
                        const ReplySink& reply, notices::SharedNoticeBoard notices,
                        ui::Weak<ui::MainWindow> main);

// One unlock notice: the achievement's name (the notice's message) and description (its detail),
// cut to the notice's bounds where they leave the backend's answer, before the UI thread.
struct UnlockNotice {
  std::string name;
  std::string description;
  bool operator==(const UnlockNotice&) const = default;
};
std::vector<UnlockNotice> unlock_notices(
    const std::vector<core::achievements::UnlockedAchievement>& unlocked);

// UI thread: one "CONQUISTA DESBLOQUEADA" notice per achievement, in order.
void show_unlock_notices(const notices::NoticeBoard& notices, const ui::Weak<ui::MainWindow>& main,
                         const std::vector<UnlockNotice>& unlocked);

}  // namespace halvolauncher::handlers::achievements
