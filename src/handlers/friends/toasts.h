#pragma once

// The social toasts: one notice per social event, with its exact texts, letter and buttons.
// UI thread only; every one is a call of notices::show_notification, the invitation's of
// notices::show_invite_notification (nothing once the main window is gone).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/notices.h"
#include "core/inbox/records.h"
#include "core/presence/messages.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher::handlers::friends {

using notices::NoticeBoard;
namespace incoming = core::presence::incoming;

// " (#10002)" for an account id, "" without one.
std::string account_suffix(const std::optional<std::int32_t>& account_id);

// The invitation goes into `pending_invite` as its notice shows
// (notices::show_invite_notification).
void show_game_invite_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                            const incoming::GameInvite& invite,
                            const SharedSlot<PendingInvite>& pending_invite);
// game: the shown game of the friend (catalog title, else id); none: "um jogo".
void show_friend_playing_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const std::string& username, const std::optional<std::string>& game,
                               const std::optional<std::string>& rich_presence);
void show_friend_request_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const incoming::FriendRequestReceived& request);
void show_friend_accepted_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                                const incoming::FriendRequestAccepted& accepted);
void show_direct_message_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const incoming::DirectMessage& message);
void show_platform_error_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                               const std::string& message);
// "profile_comment" and "purchase" show a toast (a purchase not while the checkout or the
// product-activation dialog shows); other kinds none.
void show_notification_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                             const core::inbox::NotificationItem& item);
void show_announcement_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                             const core::inbox::AnnouncementItem& item);
// A chat message that could not be delivered; error: its outermost message.
void show_send_failed_toast(const NoticeBoard& board, const ui::Weak<ui::MainWindow>& main,
                            std::string_view error);

// Whether a presence update announces that the friend has just started playing.
bool started_playing(const std::optional<std::string>& previous_status,
                     const std::optional<std::string>& previous_game, std::string_view status,
                     const std::optional<std::string>& game);

}  // namespace halvolauncher::handlers::friends
